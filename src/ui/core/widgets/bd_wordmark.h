#pragma once

#include <QWidget>

// The brand name as an image, `height` high and scaled to fit whole: the light-on-dark version
// under a dark theme, the dark-on-light one otherwise.
class BdWordmark final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BdWordmark)

public:
    static constexpr int defaultHeight = 32;
    static constexpr const char *lightAsset = ":/assets/images/logo_wordmark.png";
    static constexpr const char *darkAsset = ":/assets/images/logo_wordmark_dark.png";

    explicit BdWordmark(int height = defaultHeight, QWidget *parent = nullptr);

    // The asset for the current theme.
    [[nodiscard]] static QString assetForTheme();

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_height;
};
