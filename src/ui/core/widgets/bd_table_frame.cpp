/*
 * Stacks header, divider and a replaceable body over a painted, outlined surface. Two nested
 * layouts split the spacing: the outer margins are the space around the border, the inner ones the
 * border's own width. The surface is therefore derived from the outer margins alone.
 */
#include "ui/core/widgets/bd_table_frame.h"

#include "ui/core/theme/app_theme.h"
#include "ui/core/widgets/bd_table_header.h"

#include <QFrame>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

BdTableFrame::BdTableFrame(const QList<BdColumn> &columns, QWidget *parent)
    : QWidget(parent)
    , m_outer(new QVBoxLayout(this))
    , m_inner(new QVBoxLayout)
    , m_header(new BdTableHeader(columns, this))
{
    m_outer->setContentsMargins(0, 0, 0, 0);
    m_outer->addLayout(m_inner);
    // Children stay inside the 1-px border.
    m_inner->setContentsMargins(1, 1, 1, 1);
    m_inner->setSpacing(0);
    m_inner->addWidget(m_header);
    auto *divider = new QFrame(this);
    divider->setProperty("bdDivider", true);
    m_inner->addWidget(divider);
}

// The repaint is needed because surfaceRect() follows these margins.
void BdTableFrame::setMargin(const QMargins &margin)
{
    m_outer->setContentsMargins(margin);
    update();
}

// Until its deferred deletion the old body still exists, so it is hidden and taken out of the
// layout to leave its place to the new one. Null leaves just the header and divider.
void BdTableFrame::setBody(QWidget *body, int stretch)
{
    // Later, not now: a tap on a row may be what asked for the new body.
    if (m_body) {
        m_body->hide();
        m_inner->removeWidget(m_body);
        m_body->deleteLater();
    }
    m_body = body;
    if (body)
        m_inner->addWidget(body, stretch);
}

QRectF BdTableFrame::surfaceRect() const
{
    // Half a pixel inward puts a 1-px pen on pixel centres: at width 100 without margin the
    // outline runs from 0.5 to 99.5 and fills columns 0 and 99.
    return QRectF(rect().marginsRemoved(m_outer->contentsMargins())).adjusted(0.5, 0.5, -0.5, -0.5);
}

void BdTableFrame::paintEvent(QPaintEvent *)
{
    const AppColorScheme &colors = AppTheme::current().colors;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(surfaceRect(), AppTheme::radius, AppTheme::radius);
    painter.fillPath(shape, toColor(colors.surface));
    painter.setPen(QPen(toColor(colors.outline), AppTheme::outlineWidth));
    painter.drawPath(shape);
}
