/*
 * Places given cells in columns and makes the row tappable when a handler is set. The mouse and
 * hover events keep m_pressed and m_hovered up to date, and paintEvent() derives the shade from
 * them.
 */
#include "core/widgets/bd_table_row.h"

#include "core/theme/app_theme.h"
#include "core/widgets/bd_row_layout.h"

#include <QMouseEvent>
#include <QPainter>

BdTableRow::BdTableRow(const QList<BdColumn> &columns, const QList<QWidget *> &cells,
                       QWidget *parent)
    : QWidget(parent)
    , m_cells(cells)
{
    auto *layout = new BdRowLayout(columns, this);
    for (QWidget *cell : cells)
        layout->addWidget(cell);
    // setPadding() works on the layout, so the layout has to be installed first.
    setPadding(defaultPadding);
    setMinHeight(defaultMinHeight);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void BdTableRow::setOnTap(Handler onTap)
{
    // An empty handler turns tapping off and brings back the arrow cursor.
    m_onTap = std::move(onTap);
    setCursor(m_onTap ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
}

void BdTableRow::setPadding(const QMargins &padding)
{
    layout()->setContentsMargins(padding);
}

void BdTableRow::setMinHeight(int height)
{
    setMinimumHeight(height);
}

void BdTableRow::mousePressEvent(QMouseEvent *event)
{
    m_pressed = m_onTap && event->button() == Qt::LeftButton;
    update();
    QWidget::mousePressEvent(event);
}

void BdTableRow::mouseReleaseEvent(QMouseEvent *event)
{
    // A tap needs press and release of the left button with the release inside the row, so
    // dragging off cancels it.
    const bool tapped = m_pressed && event->button() == Qt::LeftButton
                        && rect().contains(event->position().toPoint());
    // Cleared before the handler runs, so the row is not left in its pressed state while the
    // handler works.
    m_pressed = false;
    update();
    if (tapped && m_onTap)
        m_onTap();
}

void BdTableRow::enterEvent(QEnterEvent *event)
{
    // Tracked even without a handler, so a handler set while the pointer is over the row shades it
    // at once.
    m_hovered = true;
    if (m_onTap)
        update();
    QWidget::enterEvent(event);
}

void BdTableRow::leaveEvent(QEvent *event)
{
    m_hovered = false;
    if (m_onTap)
        update();
    QWidget::leaveEvent(event);
}

void BdTableRow::paintEvent(QPaintEvent *)
{
    if (!m_onTap || !(m_hovered || m_pressed))
        return;
    QPainter painter(this);
    painter.fillRect(rect(),
                     withOpacity(AppTheme::current().colors.onSurface, m_pressed ? 0.10 : 0.04));
}
