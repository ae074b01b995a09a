#pragma once

#include <QLatin1StringView>
#include <QString>

#include <optional>

class DatabaseContext;

// An item's stock balance: the sum of qty over its ledger rows that are not deleted, as seen from
// a branch (the branch's own rows and those without a branch). The one place the data-access
// objects and the stock mutations take it from.
namespace StockBalance {

// The alias of the ledger in subquery(); pass stockBranchFilter(LedgerAlias) with it.
inline constexpr QLatin1StringView LedgerAlias{"s"};

// The balance query of one bound item id, as seen from the active stock branch; 0 without rows.
[[nodiscard]] QString itemQuery(const DatabaseContext &db);
// The item's balance as seen from the active stock branch.
[[nodiscard]] qint64 ofItem(DatabaseContext &db, const QString &itemId);
// The item's balance as seen from `branch`, bound as a value so that any stored branch id
// counts; as seen from the active stock branch when none is given.
[[nodiscard]] qint64 ofItemFrom(DatabaseContext &db, const QString &itemId,
                                const std::optional<QString> &branch);
// A sub-select of the balance of the item whose id is the SQL expression `itemColumn`, over the
// per-branch totals of stock_balances aliased LedgerAlias; NULL when no row counts. `branchFilter`
// is the context's stockBranchFilter(LedgerAlias), read once per statement.
[[nodiscard]] QString subquery(const QString &itemColumn, const QString &branchFilter);
// The same within the active stock branch, for a statement that takes one balance.
[[nodiscard]] QString subquery(const DatabaseContext &db, const QString &itemColumn);

} // namespace StockBalance
