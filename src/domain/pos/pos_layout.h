#pragma once

#include "domain/products/product_models.h"

#include <QSize>
#include <QString>

#include <optional>

// Sizes and figures of the catalogue selling faces, kept free of widgets so they can be checked
// on their own.
namespace PosLayout {

// The split face (catalogue beside the cart): shortest side at least 600 and width at least 900.
[[nodiscard]] bool usesSplitPosLayoutForSize(QSize screen);
// 6 above 1440 wide, 4 on a tablet, else 2.
[[nodiscard]] int posCatalogColumnCount(QSize screen);
// Fixed grid cell height, so the grid never measures its cells; the text scale counts from 1.0
// to 1.5.
[[nodiscard]] int catalogCellHeight(double availableWidth, int columns, bool tablet,
                                    double textScale);
[[nodiscard]] int categoryBarHeight(bool split, double textScale);
// Units left to sell of a single tracked product; none when the row shows no stock line.
[[nodiscard]] std::optional<qint64> catalogRemaining(const ProductListItem &row, qint64 inCart);
// The phone cart sheet: 82 a line plus 140, 44 more for each banner, from 240 up to 72 % of the
// screen height.
[[nodiscard]] int cartSheetHeight(int lines, bool resumedOrder, bool table, int screenHeight);
// The cashier's notice for a refused unit.
[[nodiscard]] QString stockRefusal(const QString &productName, qint64 available);

} // namespace PosLayout
