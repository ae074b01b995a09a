/*
 * Searches, pages and counts customers by combining conditions, each of which supplies its SQL and
 * its arguments. The page and the summary share one list filter, so for the same text the totals
 * describe the rows being paged; the search builds its own condition and sets no order or limit.
 */
#include "data/local/daos/customer_dao.h"

#include "data/local/database_connection.h"
#include "data/local/database_context.h"
#include "data/local/sql_condition.h"

namespace {

SqlCondition nameOrPhoneContains(const QString &text)
{
    const CustomersTable table;
    return SqlCondition::contains(table.name(), text)
           || SqlCondition::contains(table.phone(), text);
}

// The list filter: not deleted and, for a non-empty text, name or phone containing it. The text
// is not trimmed: the caller decides.
SqlCondition listFilter(const QString &text)
{
    const SqlCondition live = SqlCondition::equals(CustomersTable().isDeleted(), false);
    return text.isEmpty() ? live : live && nameOrPhoneContains(text);
}

} // namespace

CustomerDao::CustomerDao(DatabaseContext &db)
    : SoftDeleteDao(db)
{}

QList<Customer> CustomerDao::search(const QString &text) const
{
    // Unlike the list filter, an empty text still goes through LIKE as "%%".
    const SqlCondition filter =
        SqlCondition::equals(CustomersTable().isDeleted(), false) && nameOrPhoneContains(text);
    return CustomersTable().select(m_db.connection(), filter.sql(), filter.args());
}

QList<Customer> CustomerDao::getPaged(int offset, const QString &text) const
{
    const SqlCondition filter = listFilter(text);
    const QString order = QStringLiteral(" ORDER BY name ASC LIMIT ? OFFSET ?");
    // The LIMIT and OFFSET placeholders come after those of the filter, so their values must be
    // appended after its arguments. The offset counts rows, not pages: the third page starts at
    // 100.
    return CustomersTable().select(m_db.connection(), filter.sql() + order,
                                   filter.args() + SqlArgs{kPageSize, offset});
}

CustomerSummary CustomerDao::summary(const QString &text) const
{
    const SqlCondition filter = listFilter(text);
    CustomerSummary counts;
    counts.total = countWithFilters(filter);
    // Narrows the same filter, so this counts a subset of the customers in the total.
    counts.withPhone =
        countWithFilters(filter && SqlCondition::isNotBlank(CustomersTable().phone()));
    return counts;
}

qint64 CustomerDao::countWithFilters(const SqlCondition &condition) const
{
    // The condition lands directly after WHERE, so it must not render as empty SQL.
    return m_db.connection()
        .scalar(QStringLiteral("SELECT COUNT(customers.id) FROM customers WHERE ")
                    + condition.sql(),
                condition.args())
        .toInt();
}
