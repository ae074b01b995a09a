#pragma once

#include <QImage>
#include <QRgb>
#include <QWidget>

#include <array>
#include <memory>

class AssetCache;
class ImageDecodeCache;
class ProviderContainer;
class QThreadPool;

// How a product's picture is found and what stands in for it.
namespace BdProductImageRules {

inline constexpr std::array<QRgb, 10> initialsColors = {
    0xFF1DC0B6, 0xFF2F80ED, 0xFFB8860B, 0xFFD1436D, 0xFF16B070,
    0xFFCC8E30, 0xFF8E7CFF, 0xFF00A3A3, 0xFFE2725B, 0xFF6C7BD1,
};

// Up to two upper-case characters (whole code points) from the name's first two words, or the
// first two characters of a single word; empty for a blank name.
[[nodiscard]] QString initials(const QString &name);
// Index into initialsColors from the untrimmed name, stable for a name.
[[nodiscard]] int colorIndex(const QString &name);
// A cloud file id (a UUID in either case), as opposed to base64 bytes.
[[nodiscard]] bool isFileId(const QString &image);
// Width in physical pixels a picture is decoded at.
[[nodiscard]] int decodeWidth(double devicePixelRatio, int size, bool fill);
// The bytes as a picture `width` pixels wide (height by its proportions); null when unreadable.
[[nodiscard]] QImage decodeAt(const QByteArray &bytes, int width);

} // namespace BdProductImageRules

// A product's (or business's) picture: a cloud file fetched through the asset cache, base64
// bytes decoded through the shared decode cache, or, when there is none or it cannot be shown,
// the name's initials on a colour of the name. No picture problem shows as an error.
class BdProductImage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BdProductImage)

public:
    static constexpr int defaultSize = 48;
    static constexpr int fillDecodeSize = 240;

    explicit BdProductImage(ProviderContainer &container, QWidget *parent = nullptr);

    void setImage(const QString &image);
    void setName(const QString &name);
    // Side of the square tile, with corners of 4.
    void setSize(int size);
    // Fill the space given, with square corners, instead of a `size` square.
    void setFill(bool fill);

    [[nodiscard]] bool showsPicture() const { return !m_picture.isNull(); }
    [[nodiscard]] const QImage &picture() const { return m_picture; }

    // The fallback tile for `name` in `box`.
    static void paintFallback(QPainter &painter, const QRectF &box, const QString &name, bool fill,
                              int size);
    // The picture covering `box`, cut at the edges when the proportions differ, clipped to
    // corners of `radius`.
    static void paintPicture(QPainter &painter, const QRectF &box, const QImage &picture,
                             double radius);

    [[nodiscard]] QSize sizeHint() const override;

Q_SIGNALS:
    // A cloud file's fetch ended, with its picture or with the fallback.
    void fileLoadFinished();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void reload();

    std::shared_ptr<AssetCache> m_assets;
    std::shared_ptr<QThreadPool> m_fetchPool;
    std::shared_ptr<ImageDecodeCache> m_decodes;
    QString m_image;
    QString m_name;
    QImage m_picture;
    int m_size = defaultSize;
    bool m_fill = false;
    quint64 m_request = 0;
};
