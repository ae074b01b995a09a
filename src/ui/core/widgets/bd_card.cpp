/*
 * Lays one child out inside a padding and paints a rounded, outlined surface behind it. The paint
 * routine is static and keeps no state, so paintEvent just passes it the card and the current tap
 * shade.
 */
#include "ui/core/widgets/bd_card.h"

#include "ui/core/theme/app_theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

BdCard::BdCard(QWidget *parent)
    : BdTappable(parent)
    , m_layout(new QVBoxLayout(this))
{
    setPadding(defaultPadding);
    m_layout->setSpacing(0);
}

void BdCard::setChild(QWidget *child)
{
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

void BdCard::paintEvent(QPaintEvent *)
{
    paintSurface(this, tapShade());
}

void BdCard::paintSurface(QWidget *widget, const std::optional<QColor> &shade)
{
    const AppColorScheme &colors = AppTheme::current().colors;
    QPainter painter(widget);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset keeps a 1-px outline whole: a widget 100 wide gets a box from 0.5 to
    // 99.5.
    const QRectF box = QRectF(widget->rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(box, AppTheme::radius, AppTheme::radius);
    painter.fillPath(shape, toColor(colors.surface));
    // Filled before the outline is drawn, so the shade never tints the border.
    if (shade)
        painter.fillPath(shape, *shade);
    painter.setPen(QPen(toColor(colors.outline), AppTheme::outlineWidth));
    painter.drawPath(shape);
}
