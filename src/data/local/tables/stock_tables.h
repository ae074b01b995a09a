#pragma once

#include "data/local/table_macros.h"

#include <QString>

// stocks.type: a movement into stock or out of it.
namespace StockMovementType {

inline constexpr QLatin1StringView In{"In"};
inline constexpr QLatin1StringView Out{"Out"};

// In for a quantity above zero, else Out.
[[nodiscard]] inline QString ofQty(qint64 qty)
{
    return qty > 0 ? QString(In) : QString(Out);
}

} // namespace StockMovementType

// stocks: the ledger of stock movements; stock_cards: documents grouping manual adjustments.
BD_TABLE_Stocks(BD_DECLARE_TABLE) BD_TABLE_StockCards(BD_DECLARE_TABLE)

    // The stock companion with its id or branch replaced; a field not given is kept.
    [[nodiscard]] StocksCompanion
    copyWith(const StocksCompanion &companion, const std::optional<Value<qint64>> &id,
             const std::optional<Value<QString>> &branch);
