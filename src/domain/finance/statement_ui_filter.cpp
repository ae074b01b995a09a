/*
 * Keeps the user's statement choices as whole days and turns them into the bounds in seconds of a
 * StmtFilter. copyWith edits a copy and leaves its source unchanged; toFilter then adds the
 * account, which is not part of the user's choice.
 */
#include "domain/finance/statement_ui_filter.h"

#include "foundation/utils/date_x.h"

#include <QDateTime>
#include <QTime>

StmtUiFilter StmtUiFilter::copyWith(std::optional<StmtCat> nextCategory,
                                    std::optional<QString> nextQuery,
                                    std::optional<std::optional<StmtDayRange>> nextRange) const
{
    StmtUiFilter next = *this;
    if (nextCategory)
        next.category = *nextCategory;
    if (nextQuery)
        next.query = *nextQuery;
    // The outer optional says whether to change the range, the inner one holds the new value: an
    // empty inner one clears it.
    if (nextRange)
        next.range = *nextRange;
    return next;
}

bool StmtUiFilter::isFiltered() const
{
    // Text of spaces alone does not count, in step with the trim in toFilter.
    return !query.trimmed().isEmpty() || range.has_value() || category != StmtCat::All;
}

StmtFilter StmtUiFilter::toFilter(const std::optional<QString> &account) const
{
    StmtFilter filter;
    filter.account = account;
    filter.query = query.trimmed();
    // Without a range both bounds stay absent.
    if (range) {
        filter.from = DateX::startOfDay(QDateTime(range->first, QTime(0, 0)));
        filter.to = DateX::endOfDay(QDateTime(range->last, QTime(0, 0)));
    }
    filter.category = category;
    return filter;
}

QString stmtShortRangeLabel(const StmtDayRange &range)
{
    return range.first.toString(QStringLiteral("d/M")) + QStringLiteral("–")
           + range.last.toString(QStringLiteral("d/M"));
}

QString stmtRangeLabel(const StmtDayRange &range)
{
    return range.first.toString(QStringLiteral("d/M/yyyy")) + QStringLiteral(" – ")
           + range.last.toString(QStringLiteral("d/M/yyyy"));
}
