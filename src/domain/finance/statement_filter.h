#pragma once

#include <QString>

#include <optional>

// The categories of the statement history, in this order.
enum class StmtCat { All, Income, Expense };

// "all", "income" or "expense": the name the local history query compares.
[[nodiscard]] QString stmtCatName(StmtCat category);

// What the statement history lists; one paged list per distinct value.
struct StmtFilter
{
    std::optional<QString> account{}; // none: every account
    QString query{};                  // trimmed before use; blank searches nothing
    std::optional<qint64> from{};     // first second listed
    std::optional<qint64> to{};       // last second listed
    StmtCat category = StmtCat::All;  // income: amount >= 0, expense: amount < 0

    bool operator==(const StmtFilter &) const = default;
    // Orders the keys of the list family.
    bool operator<(const StmtFilter &other) const;
};

[[nodiscard]] size_t qHash(const StmtFilter &filter, size_t seed = 0) noexcept;

// One line of the statement history.
struct StatementRow
{
    qint64 amount = 0; // signed
    std::optional<qint64> createdAt{};
    QString number{};
    std::optional<QString> description{};
    std::optional<QString> accountName{}; // only when the filter names no account

    bool operator==(const StatementRow &) const = default;
};
