/*
 * Shows one icon, tinted at paint time with its tone's colour from the current theme, or with that
 * colour at 0.38 opacity while disabled. m_side and the fixed size change together, so the pixmap
 * stays square.
 */
#include "ui/core/widgets/bd_icon_label.h"

#include "ui/core/widgets/bd_glyphs.h"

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
    // Without an icon the label still takes up its space.
    if (m_icon.isNull())
        return;
    const QRgb argb = AppTheme::current().toneColor(m_tone);
    QPainter painter(this);
    painter.drawPixmap(rect(),
                       BdGlyphs::tinted(m_icon, size(), devicePixelRatioF(),
                                        isEnabled() ? toColor(argb) : withOpacity(argb, 0.38)));
}
