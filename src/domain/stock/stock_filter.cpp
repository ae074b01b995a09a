/*
 * Derives changed copies of a stock filter and translates its level into inclusive balance bounds.
 */
#include "domain/stock/stock_filter.h"

namespace {

// Wider than the status words' "Menipis" band (up to 5): the filter is for restocking.
constexpr qint64 kLowMin = 1;
constexpr qint64 kLowMax = 10;

} // namespace

StockFilter StockFilter::copyWith(const Changes &changes) const
{
    StockFilter next;
    // min and max are carried along whatever the level, so custom bounds survive a switch to
    // another level and back.
    next.categoryId = changes.categoryId.applyTo(categoryId);
    next.level = changes.level.value_or(level);
    next.min = changes.min.applyTo(min);
    next.max = changes.max.applyTo(max);
    return next;
}

bool StockFilter::isActive() const
{
    // min and max alone do not count, as they have no effect outside Custom.
    return categoryId.has_value() || level != StockLevel::All;
}

StockBounds StockFilter::bounds() const
{
    switch (level) {
    case StockLevel::All:
        return {};
    case StockLevel::Out:
        // The lower end stays open so that negative balances are listed as out of stock too.
        return {std::nullopt, 0};
    case StockLevel::Low:
        return {kLowMin, kLowMax};
    case StockLevel::Custom:
        return {min, max};
    }
    return {};
}
