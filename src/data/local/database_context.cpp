/*
 * Settles which branch applies and turns the answer into either SQL text for reads or a column
 * value for new stock rows. Both ways go through activeStockBranch, which keeps nothing between
 * calls, so a filter and a row made one after the other can differ if the resolver's answer
 * changes in between.
 */
#include "data/local/database_context.h"

namespace {

bool isSafeChar(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
           || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
           || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('_')
           || c == QLatin1Char('-');
}

} // namespace

bool isSafeBranchId(const QString &id)
{
    if (id.isEmpty() || id.size() > 64)
        return false;
    for (const QChar c : id) {
        if (!isSafeChar(c))
            return false;
    }
    return true;
}

std::optional<QString> DatabaseContext::activeStockBranch() const
{
    try {
        const std::optional<QString> branch = resolveStockBranch();
        if (branch && isSafeBranchId(*branch))
            return branch;
    } catch (...) {
        // A failing resolver means no branch applies; the statement goes on.
    }
    return std::nullopt;
}

QString DatabaseContext::stockBranchFilter(const QString &alias) const
{
    const std::optional<QString> branch = activeStockBranch();
    if (!branch)
        return {};
    const QString column =
        alias.isEmpty() ? QStringLiteral("branch") : alias + QStringLiteral(".branch");
    // The id is spliced in as text, which holds together only because the check admits no quote.
    // Alias "s" and branch "b1" give " AND (s.branch IS NULL OR s.branch = 'b1')".
    return QStringLiteral(" AND (%1 IS NULL OR %1 = '%2')").arg(column, *branch);
}

StocksCompanion DatabaseContext::withStockBranch(const StocksCompanion &companion) const
{
    if (companion.branch.isPresent())
        return companion;
    StocksCompanion filled = companion;
    filled.branch = Value<QString>(activeStockBranch());
    return filled;
}
