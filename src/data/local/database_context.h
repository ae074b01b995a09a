#pragma once

#include "data/local/tables/stock_tables.h"

#include <QString>

#include <optional>

class DatabaseConnection;

// What data-access objects need of the main database: its one connection (opened on first use)
// and the stock branch that balances and new stock rows are scoped to.
class DatabaseContext
{
public:
    virtual ~DatabaseContext() = default;

    // Opens the database on first use; throws the opening's error, remembered.
    [[nodiscard]] virtual DatabaseConnection &connection() = 0;
    // The resolver's answer (may throw); see activeStockBranch for the checked form.
    [[nodiscard]] virtual std::optional<QString> resolveStockBranch() const = 0;

    // The branch stock rows are scoped to, asked anew at every call: none when the resolver
    // throws, answers none or answers an id that fails isSafeBranchId.
    [[nodiscard]] std::optional<QString> activeStockBranch() const;

    // " AND (branch IS NULL OR branch = '<id>')" for the active branch, or "" when none applies.
    // Only ids of 1 to 64 letters, digits, "_" and "-" ever reach the SQL text.
    [[nodiscard]] QString stockBranchFilter(const QString &alias = {}) const;
    // The companion with its branch filled from the active branch, unless already present.
    [[nodiscard]] StocksCompanion withStockBranch(const StocksCompanion &companion) const;
};

// The branch id pattern of the filter: ^[A-Za-z0-9_-]{1,64}$.
[[nodiscard]] bool isSafeBranchId(const QString &id);
