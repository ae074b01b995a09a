/*
 * Lays out one item per column, in the order added, with the horizontal spans computed by
 * BdRowGeometry from the column list. Both contentHeight() and setGeometry() use those spans, so
 * the height asked for and the placement follow the same columns. Height depends on width, since a
 * narrower cell may need more lines.
 */
#include "ui/core/widgets/bd_row_layout.h"

#include <QWidget>

#include <cmath>

namespace {

int itemHeight(QLayoutItem *item, int width)
{
    return item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height();
}

} // namespace

BdRowLayout::BdRowLayout(QList<BdColumn> columns, QWidget *parent)
    : QLayout(parent)
    , m_columns(std::move(columns))
{
    // The gaps between cells come from BdRowGeometry, not from the layout's spacing.
    setSpacing(0);
}

BdRowLayout::~BdRowLayout()
{
    // The layout owns its items but not the widgets in them, which belong to their parent widget.
    qDeleteAll(m_items);
}

void BdRowLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
}

QLayoutItem *BdRowLayout::itemAt(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items[index] : nullptr;
}

QLayoutItem *BdRowLayout::takeAt(int index)
{
    // The caller owns the item taken out; null past the end tells Qt's removal loops to stop.
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

int BdRowLayout::contentHeight(int contentWidth) const
{
    const QList<BdCellSpan> spans = BdRowGeometry::spans(m_columns, contentWidth);
    int height = 0;
    for (int i = 0; i < m_items.size() && i < spans.size(); ++i)
        height = std::max(height, itemHeight(m_items[i], int(spans[i].width)));
    return height;
}

void BdRowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    const QRect content = contentsRect();
    const QList<BdCellSpan> spans = BdRowGeometry::spans(m_columns, content.width());
    for (int i = 0; i < m_items.size(); ++i) {
        if (i >= spans.size()) {
            // Items beyond the last column get an empty rectangle, so they take no room.
            m_items[i]->setGeometry({});
            continue;
        }
        const int left = content.left() + int(std::round(spans[i].x));
        // Both edges are rounded, then subtracted, so rounding errors do not add up. A span at
        // 10.4 of width 20.3 runs from 10 to 31, 21 wide.
        const int right = int(std::round(spans[i].x + spans[i].width));
        const int width = right - int(std::round(spans[i].x));
        const int height = std::min(itemHeight(m_items[i], width), content.height());
        // Centred vertically: an item 20 high in a content height of 50 starts 15 down.
        const int top = content.top() + (content.height() - height) / 2;
        m_items[i]->setGeometry(QRect(left, top, width, height));
    }
}

QSize BdRowLayout::sizeHint() const
{
    const QMargins margins = contentsMargins();
    double width = 0;
    for (int i = 0; i < m_columns.size(); ++i) {
        if (m_columns[i].width)
            width += *m_columns[i].width;
        else if (i < m_items.size())
            width += m_items[i]->sizeHint().width();
    }
    // One gap fewer than columns, and none when there are no columns.
    width += BdRowGeometry::cellGap * std::max<qsizetype>(m_columns.size() - 1, 0);
    const int contentWidth = int(width);
    return {contentWidth + margins.left() + margins.right(),
            contentHeight(contentWidth) + margins.top() + margins.bottom()};
}

// Margins only, so the row may be squeezed below the widths its cells would like.
QSize BdRowLayout::minimumSize() const
{
    const QMargins margins = contentsMargins();
    return {margins.left() + margins.right(), margins.top() + margins.bottom()};
}

int BdRowLayout::heightForWidth(int width) const
{
    const QMargins margins = contentsMargins();
    return contentHeight(width - margins.left() - margins.right()) + margins.top()
           + margins.bottom();
}
