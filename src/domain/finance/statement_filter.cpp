/*
 * Gives the statement filter the order and hash it needs as a container key, and its category a
 * text name. Both must cover the same fields as the defaulted equality, so a new field belongs in
 * each.
 */
#include "domain/finance/statement_filter.h"

#include <QHashFunctions>

#include <tuple>

QString stmtCatName(StmtCat category)
{
    switch (category) {
    case StmtCat::Income:
        return QStringLiteral("income");
    case StmtCat::Expense:
        return QStringLiteral("expense");
    case StmtCat::All:
        break;
    }
    return QStringLiteral("all");
}

bool StmtFilter::operator<(const StmtFilter &other) const
{
    return std::tie(account, query, from, to, category)
           < std::tie(other.account, other.query, other.from, other.to, other.category);
}

size_t qHash(const StmtFilter &filter, size_t seed) noexcept
{
    // The has_value flags keep an absent account apart from an empty one, and an absent date from
    // second 0.
    return qHashMulti(seed, filter.account.value_or(QString()), filter.account.has_value(),
                      filter.query, filter.from.value_or(0), filter.from.has_value(),
                      filter.to.value_or(0), filter.to.has_value(), int(filter.category));
}
