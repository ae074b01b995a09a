/*
 * Draws a rounded, outlined box around one child and turns a left click into a tap when a handler
 * is set. The mouse events record press and hover, and paintEvent picks the tint from them.
 * Without a handler there is no tint and the cursor stays an arrow.
 */
#include "core/widgets/bd_card.h"

#include "core/theme/app_theme.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

BdCard::BdCard(QWidget *parent)
    : QWidget(parent)
    , m_layout(new QVBoxLayout(this))
{
    setPadding(defaultPadding);
    m_layout->setSpacing(0);
}

void BdCard::setChild(QWidget *child)
{
    // Deleting the old child also takes it out of the layout; null then leaves the card empty.
    delete m_child;
    m_child = child;
    if (child)
        m_layout->addWidget(child);
}

void BdCard::setPadding(const QMargins &padding)
{
    // The border is drawn inside the padding, as the frame of a box decoration.
    m_layout->setContentsMargins(padding);
}

void BdCard::setOnTap(Handler onTap)
{
    m_onTap = std::move(onTap);
    setCursor(m_onTap ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
}

void BdCard::mousePressEvent(QMouseEvent *event)
{
    m_pressed = m_onTap && event->button() == Qt::LeftButton;
    update();
    QWidget::mousePressEvent(event);
}

void BdCard::mouseReleaseEvent(QMouseEvent *event)
{
    // Press and release must both fall on the card: dragging out before letting go cancels the
    // tap.
    const bool tapped = m_pressed && event->button() == Qt::LeftButton
                        && rect().contains(event->position().toPoint());
    m_pressed = false;
    update();
    if (tapped && m_onTap)
        m_onTap();
}

void BdCard::enterEvent(QEnterEvent *event)
{
    // Recorded even without a handler, so that one set while the pointer is inside shows the hover
    // tint at once.
    m_hovered = true;
    if (m_onTap)
        update();
    QWidget::enterEvent(event);
}

void BdCard::leaveEvent(QEvent *event)
{
    m_hovered = false;
    if (m_onTap)
        update();
    QWidget::leaveEvent(event);
}

void BdCard::paintEvent(QPaintEvent *)
{
    const AppColorScheme &colors = AppTheme::current().colors;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A stroke is centred on its path, so the half-pixel inset keeps a line one pixel wide inside
    // the widget: at width 100 the box runs from 0.5 to 99.5.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(box, AppTheme::radius, AppTheme::radius);
    painter.fillPath(shape, toColor(colors.surface));
    // Press wins over hover: 0.10 while pressed, 0.04 when only hovered.
    if (m_onTap && (m_pressed || m_hovered))
        painter.fillPath(shape, withOpacity(colors.onSurface, m_pressed ? 0.10 : 0.04));
    painter.setPen(QPen(toColor(colors.outline), AppTheme::outlineWidth));
    painter.drawPath(shape);
}
