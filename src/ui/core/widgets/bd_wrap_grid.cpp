/*
 * Lays its children out in a grid whose column count follows its own width. Children go in by
 * insertion order, and a resize that changes the count makes place() put them all back in again.
 */
#include "ui/core/widgets/bd_wrap_grid.h"

#include <QGridLayout>
#include <QResizeEvent>

#include <algorithm>

BdWrapGrid::BdWrapGrid(Columns columns, int gap, QWidget *parent)
    : QWidget(parent)
    , m_columns(std::move(columns))
{
    m_grid = new QGridLayout(this);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setSpacing(gap);
}

void BdWrapGrid::addWidget(QWidget *child)
{
    m_children.append(child);
    const int index = int(m_children.size()) - 1;
    m_grid->addWidget(child, index / m_shown, index % m_shown);
}

void BdWrapGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // At least 1, because the count becomes a divisor in addWidget() and place().
    place(std::max(1, m_columns(event->size().width())));
}

void BdWrapGrid::place(int columns)
{
    if (columns == m_shown)
        return;
    for (QWidget *child : std::as_const(m_children))
        m_grid->removeWidget(child);
    // Runs to the larger count so that dropped columns lose their stretch: from 4 to 2, columns 2
    // and 3 go back to 0 and take no share of the width.
    for (int c = 0; c < std::max(columns, m_shown); ++c)
        m_grid->setColumnStretch(c, c < columns ? 1 : 0);
    m_shown = columns;
    for (int i = 0; i < m_children.size(); ++i)
        m_grid->addWidget(m_children[i], i / columns, i % columns);
}
