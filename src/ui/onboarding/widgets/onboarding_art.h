#pragma once

#include "ui/core/widgets/bd_glyphs.h"

#include <QPixmap>
#include <QString>
#include <QWidget>

// A picture of the first-run screens: the image asset scaled to fit, or, when the asset does not
// load, the fallback icon in the accent colour (in a tinted box when boxed).
class OnboardingArt final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OnboardingArt)

public:
    // aspect: width over height of the art's frame, or 0 to fill the widget.
    OnboardingArt(const QString &asset, BdGlyphs::Glyph fallback, int fallbackSize, bool boxed,
                  double aspect, QWidget *parent = nullptr);

    [[nodiscard]] bool showsFallback() const { return m_image.isNull(); }
    // The frame the art is drawn in, within the widget.
    [[nodiscard]] QRectF frame() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap m_image;
    BdGlyphs::Glyph m_fallback;
    int m_fallbackSize;
    bool m_boxed;
    double m_aspect;
};
