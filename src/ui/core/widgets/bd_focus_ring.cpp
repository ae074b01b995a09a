/*
 * Remembers on the widget itself, as a dynamic property, whether its focus came from the keyboard.
 * focusIn() writes the property, shown() combines it with the current focus, and paint() draws the
 * ring when the control asks for it.
 */
#include "ui/core/widgets/bd_focus_ring.h"

#include "ui/core/theme/app_theme.h"

#include <QFocusEvent>
#include <QPainter>
#include <QVariant>
#include <QWidget>

namespace {

constexpr const char *keyboardProperty = "bdKeyboardFocus";

} // namespace

void BdFocusRing::focusIn(QWidget *widget, const QFocusEvent &event)
{
    switch (event.reason()) {
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
    case Qt::ShortcutFocusReason:
        widget->setProperty(keyboardProperty, true);
        break;
    case Qt::ActiveWindowFocusReason:
    case Qt::PopupFocusReason:
    case Qt::MenuBarFocusReason:
        break;
    default:
        widget->setProperty(keyboardProperty, false);
        break;
    }
}

bool BdFocusRing::shown(const QWidget *widget)
{
    // A widget that never had the property set yields an invalid QVariant, which reads as false.
    return widget->hasFocus() && widget->property(keyboardProperty).toBool();
}

void BdFocusRing::paint(QPainter &painter, const QRectF &box, const QColor &color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, width));
    painter.setBrush(Qt::NoBrush);
    // The line is centred 2 + 2 / 2 = 3 units in, so it covers the band from 2 to 4.
    const double edge = inset + width / 2;
    painter.drawRoundedRect(box.adjusted(edge, edge, -edge, -edge), AppTheme::radius,
                            AppTheme::radius);
    painter.restore();
}
