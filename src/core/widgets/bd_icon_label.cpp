/*
 * Shows an icon in a single theme colour. The tone and the enabled state choose the colour at
 * paint time, and the icon's own colours are replaced while its shape is kept.
 */
#include "core/widgets/bd_icon_label.h"

#include <QPainter>
#include <QPixmap>

BdIconLabel::BdIconLabel(QWidget *parent)
    : QWidget(parent)
{
    setFixedSize(AppTheme::iconSize, AppTheme::iconSize);
}

void BdIconLabel::setIcon(const QIcon &icon)
{
    m_icon = icon;
    update();
}

void BdIconLabel::setTone(AppTextTone tone)
{
    m_tone = tone;
    update();
}

void BdIconLabel::setIconSize(int side)
{
    // Both are needed: m_side feeds sizeHint(), and the fixed size is what paintEvent() renders
    // at.
    m_side = side;
    setFixedSize(side, side);
    update();
}

QSize BdIconLabel::sizeHint() const
{
    return {m_side, m_side};
}

void BdIconLabel::paintEvent(QPaintEvent *)
{
    if (m_icon.isNull())
        return;
    const AppColorScheme &colors = AppTheme::current().colors;
    QRgb argb = colors.onSurface;
    switch (m_tone) {
    case AppTextTone::Default:
        argb = colors.onSurface;
        break;
    case AppTextTone::Muted:
        argb = colors.onSurfaceVariant;
        break;
    case AppTextTone::Primary:
        argb = colors.primary;
        break;
    case AppTextTone::Error:
        argb = colors.error;
        break;
    }
    // Asking with the device pixel ratio gets a sharp image on scaled screens.
    QPixmap pixmap = m_icon.pixmap(size(), devicePixelRatioF());
    {
        // The inner block ends this painter before the pixmap is drawn below.
        QPainter tint(&pixmap);
        // SourceIn keeps the icon's alpha and takes the colour from the fill.
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(pixmap.rect(), isEnabled() ? toColor(argb) : withOpacity(argb, 0.38));
    }
    QPainter painter(this);
    painter.drawPixmap(rect(), pixmap);
}
