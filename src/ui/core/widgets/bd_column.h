#pragma once

#include <QList>
#include <QString>

#include <optional>

// One column of a kit table: a fixed width when given, otherwise a share of the free width in
// proportion to flex.
struct BdColumn
{
    QString label;
    int flex = 1;
    std::optional<double> width;
    Qt::Alignment align = Qt::AlignLeft;

    bool operator==(const BdColumn &) const = default;
};

// Where one cell of a row stands: left edge and width, from the row's content left.
struct BdCellSpan
{
    double x = 0;
    double width = 0;
    bool operator==(const BdCellSpan &) const = default;
};

namespace BdRowGeometry {

inline constexpr double cellGap = 8;

// One span per column, in column order, for a row `width` wide; cells stand cellGap apart.
[[nodiscard]] QList<BdCellSpan> spans(const QList<BdColumn> &columns, double width);

} // namespace BdRowGeometry
