/*
 * Draws a switch, a radio mark or a checkbox from a kind, a checked flag and the current kit
 * theme. The kind is fixed at construction and sets the widget's size; setChecked repaints only
 * when the flag really changes.
 */
#include "ui/core/widgets/bd_mark.h"

#include "ui/core/theme/app_theme.h"
#include "ui/core/widgets/bd_glyphs.h"

#include <QPainter>
#include <QPainterPath>

namespace {

constexpr QSize switchSize(44, 24);
constexpr QSize markSize(20, 20);
// The ring and the box are 15 px wide; half of the 1.5 px pen falls outside on each side, so an
// outline reaches 16.5 px and fits the 20 px widget.
constexpr double markBox = 16;

} // namespace

BdMark::BdMark(Kind kind, QWidget *parent)
    : QWidget(parent)
    , m_kind(kind)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(sizeHint());
}

void BdMark::setChecked(bool checked)
{
    if (checked == m_checked)
        return;
    m_checked = checked;
    update();
}

QSize BdMark::sizeHint() const
{
    return m_kind == Kind::Switch ? switchSize : markSize;
}

void BdMark::paintEvent(QPaintEvent *)
{
    const AppKitTheme &kit = AppTheme::current().kit;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(kit.disabledOpacity);
    const QRectF area(rect());
    switch (m_kind) {
    case Kind::Switch: {
        const QRectF track = area.adjusted(0.5, 0.5, -0.5, -0.5);
        // The 44 x 24 area shrinks to a 43 x 23 track, and a radius of 11.5 makes its ends full
        // half circles.
        const double radius = track.height() / 2;
        painter.setPen(Qt::NoPen);
        painter.setBrush(toColor(m_checked ? kit.primary : kit.border));
        painter.drawRoundedRect(track, radius, radius);
        const double knob = track.height() - 4;
        // The knob is 23 - 4 = 19 px wide and keeps 2 px from the track's edge: its left side sits
        // at 2.5 when off and at 43.5 - 2 - 19 = 22.5 when on.
        const double x = m_checked ? track.right() - 2 - knob : track.left() + 2;
        painter.setBrush(toColor(m_checked ? kit.primaryForeground : kit.background));
        painter.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
        break;
    }
    case Kind::Radio: {
        QRectF ring(0, 0, markBox - 1, markBox - 1);
        ring.moveCenter(area.center());
        painter.setPen(QPen(toColor(m_checked ? kit.primary : kit.mutedForeground), 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(ring);
        if (m_checked) {
            QRectF dot(0, 0, 8, 8);
            dot.moveCenter(area.center());
            painter.setPen(Qt::NoPen);
            painter.setBrush(toColor(kit.primary));
            painter.drawEllipse(dot);
        }
        break;
    }
    case Kind::Checkbox: {
        QRectF box(0, 0, markBox - 1, markBox - 1);
        box.moveCenter(area.center());
        QPainterPath path;
        path.addRoundedRect(box, kit.radius, kit.radius);
        if (m_checked) {
            painter.fillPath(path, toColor(kit.primary));
            BdGlyphs::check(painter, box.adjusted(1, 1, -1, -1), toColor(kit.primaryForeground),
                            2.0);
        } else {
            // No brush has been set, so only the outline is drawn and the background shows
            // through.
            painter.setPen(QPen(toColor(kit.mutedForeground), 1.5));
            painter.drawPath(path);
        }
        break;
    }
    }
}
