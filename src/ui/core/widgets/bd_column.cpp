/*
 * Splits a row's width into cells: fixed widths and gaps come off first, and flex columns share
 * the rest.
 */
#include "ui/core/widgets/bd_column.h"

#include <algorithm>

QList<BdCellSpan> BdRowGeometry::spans(const QList<BdColumn> &columns, double width)
{
    QList<BdCellSpan> out;
    if (columns.isEmpty())
        return out;
    double fixed = 0;
    int flexTotal = 0;
    for (const BdColumn &column : columns) {
        if (column.width)
            fixed += *column.width;
        else
            flexTotal += std::max(column.flex, 1);
    }
    // Width 316 with a fixed 100 and flexes 1 and 3 leaves 200, shared as 50 and 150; when nothing
    // is left, flex cells get width 0.
    const double free = std::max(0.0, width - fixed - cellGap * double(columns.size() - 1));
    double x = 0;
    for (const BdColumn &column : columns) {
        const double w =
            column.width ? *column.width : free * std::max(column.flex, 1) / std::max(flexTotal, 1);
        out.append({x, w});
        x += w + cellGap;
    }
    return out;
}
