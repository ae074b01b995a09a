/*
 * Draws a one-icon button by hand from its icon, its tone and its hover, press and focus state.
 * The setters store a value and ask for a repaint or a new layout, and paintEvent reads them
 * together with the current theme. It paints in layers: the shade first, the icon over it, the
 * focus ring on top.
 */
#include "ui/core/widgets/bd_icon_button.h"

#include "ui/core/widgets/bd_focus_ring.h"
#include "ui/core/widgets/bd_glyphs.h"
#include "ui/core/widgets/bd_tap.h"

#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int padding = 6;

} // namespace

BdIconButton::BdIconButton(const QIcon &icon, QWidget *parent)
    : QAbstractButton(parent)
{
    setIcon(icon);
    setIconSize(QSize(AppTheme::iconSize, AppTheme::iconSize));
    setCursor(Qt::PointingHandCursor);
    // Makes Qt repaint when the pointer enters or leaves, which the underMouse() test in
    // paintEvent relies on.
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void BdIconButton::setTone(AppTextTone tone)
{
    m_tone = tone;
    update();
}

void BdIconButton::setTinted(bool tinted)
{
    m_tinted = tinted;
    update();
}

void BdIconButton::setIconSide(int side)
{
    setIconSize(QSize(side, side));
    updateGeometry();
}

QSize BdIconButton::sizeHint() const
{
    // A 20-pixel icon gives 20 + 2 * 6 = 32 pixels a side, and the Fixed size policy holds layouts
    // to that.
    return iconSize() + QSize(2 * padding, 2 * padding);
}

void BdIconButton::focusInEvent(QFocusEvent *event)
{
    BdFocusRing::focusIn(this, *event);
    QAbstractButton::focusInEvent(event);
}

void BdIconButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isEnabled() && (isDown() || underMouse())) {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), AppTheme::radius, AppTheme::radius);
        painter.fillPath(shape, BdTap::shade(isDown()));
    }
    QRect box(QPoint(0, 0), iconSize());
    box.moveCenter(rect().center());
    if (m_tinted) {
        const QRgb argb = AppTheme::current().toneColor(m_tone);
        painter.drawPixmap(box,
                           BdGlyphs::tinted(icon(), iconSize(), devicePixelRatioF(),
                                            isEnabled() ? toColor(argb) : withOpacity(argb, 0.38)));
    } else {
        icon().paint(&painter, box, Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);
    }
    if (BdFocusRing::shown(this))
        BdFocusRing::paint(painter, QRectF(rect()), toColor(AppTheme::current().colors.primary));
}
