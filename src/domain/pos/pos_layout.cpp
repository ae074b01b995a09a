/*
 * Computes the sizes and figures of the selling screen from plain numbers, with no state kept
 * between calls.
 */
#include "domain/pos/pos_layout.h"

#include <algorithm>
#include <cmath>

namespace PosLayout {

bool usesSplitPosLayoutForSize(QSize screen)
{
    return std::min(screen.width(), screen.height()) >= 600 && screen.width() >= 900;
}

int posCatalogColumnCount(QSize screen)
{
    // Width is tested first, so a 1500 by 500 screen gets 6 columns despite its short side.
    if (screen.width() > 1440)
        return 6;
    if (std::min(screen.width(), screen.height()) >= 600)
        return 4;
    return 2;
}

int catalogCellHeight(double availableWidth, int columns, bool tablet, double textScale)
{
    // At least one column is assumed, which avoids dividing by zero. For 800 wide, 4 columns, a
    // tablet and scale 1.5, the cell is 200 + 86 + 17 = 303.
    const double width = std::max(0.0, availableWidth / std::max(1, columns));
    const double scale = std::clamp(textScale, 1.0, 1.5);
    return int(std::lround(width + (tablet ? 86 : 90) + 34 * (scale - 1)));
}

int categoryBarHeight(bool split, double textScale)
{
    return int(std::lround((split ? 48 : 44) + 20 * std::clamp(textScale - 1, 0.0, 0.5)));
}

std::optional<qint64> catalogRemaining(const ProductListItem &row, qint64 inCart)
{
    if (!row.isSingle() || !row.stock || row.soldOut)
        return std::nullopt;
    // A cart holding more than the stock gives 0, not a negative figure.
    return std::max<qint64>(0, *row.stock - inCart);
}

int cartSheetHeight(int lines, bool resumedOrder, bool table, int screenHeight)
{
    const int wanted = 82 * lines + 140 + (resumedOrder ? 44 : 0) + (table ? 44 : 0);
    const int most = int(screenHeight * 0.72);
    // The cap is itself held at 240, so a 300 high screen, whose 72 % is 216, still gets 240.
    return std::min(std::max(wanted, 240), std::max(240, most));
}

QString stockRefusal(const QString &productName, qint64 available)
{
    if (available > 0)
        return QStringLiteral("Stok %1 hanya %2.").arg(productName).arg(available);
    return QStringLiteral("Stok %1 sudah habis.").arg(productName);
}

} // namespace PosLayout
