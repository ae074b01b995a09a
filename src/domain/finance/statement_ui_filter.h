#pragma once

#include "domain/finance/statement_filter.h"

#include <QDate>
#include <QString>

#include <optional>

// Whole days, both ends listed.
struct StmtDayRange
{
    QDate first;
    QDate last;

    bool operator==(const StmtDayRange &) const = default;
};

// What the user chose in a statement history: search, category and days.
struct StmtUiFilter
{
    QString query{};
    StmtCat category = StmtCat::All;
    std::optional<StmtDayRange> range{};

    // The range is passed in a holder so that it can also be cleared.
    [[nodiscard]] StmtUiFilter
    copyWith(std::optional<StmtCat> category = std::nullopt,
             std::optional<QString> query = std::nullopt,
             std::optional<std::optional<StmtDayRange>> range = std::nullopt) const;
    // A search, a range or a category other than all narrows the list.
    [[nodiscard]] bool isFiltered() const;
    // The query for the list: trimmed text, 00:00:00 of the first day to 23:59:59 of the last.
    [[nodiscard]] StmtFilter toFilter(const std::optional<QString> &account) const;

    bool operator==(const StmtUiFilter &) const = default;
};

// "3/2–9/2": day/month of both ends, no year.
[[nodiscard]] QString stmtShortRangeLabel(const StmtDayRange &range);
// "3/2/2025 – 9/2/2025".
[[nodiscard]] QString stmtRangeLabel(const StmtDayRange &range);
