#pragma once

#include "data/local/table_macros.h"

// stocks: the ledger of stock movements; stock_cards: documents grouping manual adjustments.
BD_TABLE_Stocks(BD_DECLARE_TABLE) BD_TABLE_StockCards(BD_DECLARE_TABLE)

    // The stock companion with its id or branch replaced; a field not given is kept.
    [[nodiscard]] StocksCompanion
    copyWith(const StocksCompanion &companion, const std::optional<Value<qint64>> &id,
             const std::optional<Value<QString>> &branch);
