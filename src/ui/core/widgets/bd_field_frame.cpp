/*
 * Paints a field's rounded box and follows the focus of another widget, the editor, through an
 * event filter. Setters and focus events only update flags and ask for a repaint; border() turns
 * the flags into a colour and a width, and paintEvent() draws them.
 */
#include "ui/core/widgets/bd_field_frame.h"

#include "ui/core/theme/app_theme.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

BdFieldFrame::BdFieldFrame(QWidget *parent)
    : QWidget(parent)
{
    setMinimumHeight(AppTheme::controlHeight);
}

void BdFieldFrame::setFilled(bool filled)
{
    m_filled = filled;
    update();
}

void BdFieldFrame::setError(bool error)
{
    if (error == m_error)
        return;
    m_error = error;
    update();
}

void BdFieldFrame::setFocusWatch(QWidget *widget)
{
    // Without this the previous editor would go on sending its events through this filter.
    if (m_focusWatch)
        m_focusWatch->removeEventFilter(this);
    m_focusWatch = widget;
    // Read directly, because a widget that already has focus sends no FocusIn when it starts being
    // watched.
    m_focused = widget && widget->hasFocus();
    if (widget)
        widget->installEventFilter(this);
    update();
}

BdFieldBorder BdFieldFrame::border() const
{
    // An error keeps its colour under focus; focus alone turns the border primary.
    const AppColorScheme &colors = AppTheme::current().colors;
    const bool focused = m_focused && isEnabled();
    const double width = focused ? AppTheme::focusedBorderWidth : double(AppTheme::outlineWidth);
    if (m_error)
        return {colors.error, width};
    return {focused ? colors.primary : colors.outline, width};
}

bool BdFieldFrame::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_focusWatch
        && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        m_focused = event->type() == QEvent::FocusIn;
        update();
    }
    return QWidget::eventFilter(watched, event);
}

void BdFieldFrame::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const BdFieldBorder line = border();
    // A pen is centred on its path, so half its width would fall outside the widget and be
    // clipped. A 1.6 line moves the box in by 0.8 on each side.
    const double inset = line.width / 2;
    const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    QPainterPath path;
    path.addRoundedRect(box, AppTheme::radius, AppTheme::radius);
    if (m_filled)
        painter.fillPath(path, toColor(AppTheme::current().colors.inputFill));
    painter.setPen(QPen(toColor(line.color), line.width));
    painter.drawPath(path);
}
