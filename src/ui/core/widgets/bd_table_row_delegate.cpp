/*
 * Paints table rows straight into an item view, without a widget per cell. paint() shades the row
 * under the pointer, takes the column rectangles from cellRects() and hands each to the subclass's
 * paintCell(). sizeHint() builds the height from cellsHeight(), which a subclass with taller cells
 * overrides to match what it paints.
 */
#include "ui/core/widgets/bd_table_row_delegate.h"

#include "ui/core/theme/app_theme.h"

#include <QFontMetrics>
#include <QPainter>

#include <cmath>

BdTableRowDelegate::BdTableRowDelegate(QList<BdColumn> columns, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_columns(std::move(columns))
{}

QList<QRect> BdTableRowDelegate::cellRects(const QRect &rowRect) const
{
    const QRect content = rowRect.marginsRemoved(m_padding);
    QList<QRect> out;
    for (const BdCellSpan &span : BdRowGeometry::spans(m_columns, content.width())) {
        // Both edges are rounded, not the width, so cells that meet stay flush: spans of 33.4 at 0
        // and 33.4 give edges 0, 33 and 67, where rounded widths would end at 66.
        const int left = int(std::round(span.x));
        const int right = int(std::round(span.x + span.width));
        out.append(QRect(content.left() + left, content.top(), right - left, content.height()));
    }
    return out;
}

void BdTableRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                               const QModelIndex &index) const
{
    // The view uses one painter for many items, so a pen or font set in paintCell() must not leak
    // into the next.
    painter->save();
    if (m_tappable && option.state.testFlag(QStyle::State_MouseOver))
        painter->fillRect(option.rect, withOpacity(AppTheme::current().colors.onSurface, 0.04));
    const QList<QRect> cells = cellRects(option.rect);
    for (int column = 0; column < cells.size(); ++column)
        paintCell(painter, cells[column], index, column);
    painter->restore();
}

QSize BdTableRowDelegate::sizeHint(const QStyleOptionViewItem &option,
                                   const QModelIndex &index) const
{
    const int height = cellsHeight(index) + m_padding.top() + m_padding.bottom();
    // A 17-px line with the default padding makes 17 + 4 + 4 = 25, which the default minimum
    // raises to 40.
    return {option.rect.width(), std::max(height, m_minHeight)};
}

int BdTableRowDelegate::cellsHeight(const QModelIndex &) const
{
    return QFontMetrics(AppTheme::current().text.bodyMedium.font()).height();
}

void BdTableRowDelegate::paintText(QPainter *painter, const QRect &cell, const QString &text,
                                   Qt::Alignment align, bool muted)
{
    const AppTheme &theme = AppTheme::current();
    const QFont font = theme.text.bodyMedium.font();
    painter->setFont(font);
    painter->setPen(toColor(muted ? theme.colors.onSurfaceVariant : theme.colors.onSurface));
    // Vertical centring is added here, so callers pass only a horizontal alignment.
    const QString shown = QFontMetrics(font).elidedText(text, Qt::ElideRight, cell.width());
    painter->drawText(cell, int(align | Qt::AlignVCenter), shown);
}
