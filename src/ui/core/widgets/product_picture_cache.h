#pragma once

#include <QCache>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QString>

#include <memory>

class AssetCache;
class ImageDecodeCache;
class ProviderContainer;
class QThreadPool;

// Product pictures for list and grid delegates, which paint synchronously: base64 pictures are
// decoded at once, cloud files (file ids) are fetched through the asset cache in the background
// and kept decoded, announced by pictureReady so the view can repaint. A file that cannot be
// fetched or read is not asked for again while this object lives; the name's initials show.
class ProductPictureCache final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProductPictureCache)

public:
    // Decoded cloud pictures kept, in kilobytes.
    static constexpr int maxKilobytes = 32 * 1024;

    explicit ProductPictureCache(ProviderContainer &container, QObject *parent = nullptr);

    // The stored picture (a file id or base64 bytes) `width` pixels wide, or a null image while
    // a file is still loading or when there is nothing to show.
    [[nodiscard]] QImage picture(const QString &image, int width);
    // The same for a tile `side` logical pixels wide (or a filled box) on a screen of this
    // pixel ratio, decoded at the width BdProductImage uses.
    [[nodiscard]] QImage picture(const QString &image, double pixelRatio, int side, bool fill);

Q_SIGNALS:
    // A cloud file's fetch ended; picture() now answers for it.
    void pictureReady(const QString &image);

private:
    void fetch(const QString &image, int width, const QString &key);

    std::shared_ptr<AssetCache> m_assets;
    std::shared_ptr<QThreadPool> m_fetchPool;
    std::shared_ptr<ImageDecodeCache> m_decodes;
    QCache<QString, QImage> m_files{maxKilobytes};
    QSet<QString> m_loading;
    QSet<QString> m_failed;
};
