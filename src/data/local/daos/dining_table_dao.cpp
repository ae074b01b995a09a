/*
 * Serves a branch's dining tables and the orders held on them. Single tables go through their
 * table class, while the name check and the board use hand-written SQL. Whether a table is taken
 * is not read from its own row: it follows from a live order in the Saved status that points at
 * it. The board gathers tables, orders and customers in one select and maps each result row by
 * column alias through DaoReads.
 */
#include "data/local/daos/dining_table_dao.h"

#include "foundation/utils/app_constants.h"
#include "data/local/daos/dao_reads.h"
#include "data/local/daos/dao_writes.h"
#include "data/local/database_connection.h"
#include "data/local/database_context.h"

using DaoReads::intOf;
using DaoReads::optionalInt;
using DaoReads::optionalText;
using DaoReads::textOf;

DiningTableDao::DiningTableDao(DatabaseContext &db)
    : m_db(db)
{}

QList<DiningTable> DiningTableDao::forBranch(const QString &branch) const
{
    return DiningTablesTable().select(m_db.connection(),
                                      QStringLiteral("branch = ? AND is_deleted = 0 "
                                                     "ORDER BY area ASC, sort ASC, name ASC"),
                                      {branch});
}

std::optional<DiningTable> DiningTableDao::getById(const QString &id) const
{
    return DiningTablesTable().selectOne(m_db.connection(), QStringLiteral("id = ?"), {id});
}

int DiningTableDao::upsert(const DiningTablesCompanion &companion)
{
    DatabaseConnection &connection = m_db.connection();
    // Held in one transaction so that changes() reports this statement and no other thread's.
    return connection.transaction([&] {
        DiningTablesTable().upsert(connection, companion);
        // changes() reports the latest insert, update or delete on this connection, so no other
        // write may come between the upsert and this line.
        return int(connection.scalar(QStringLiteral("SELECT changes()")).toInt());
    });
}

int DiningTableDao::softDelete(const QString &id)
{
    return DaoWrites::softDeleteById<DiningTablesTable>(m_db.connection(), id);
}

bool DiningTableDao::nameExists(const QString &branch, const QString &name,
                                const std::optional<QString> &exceptId) const
{
    // lower() on both sides: SQLite folds ASCII letters only, and so must the bound name, or a
    // name with other capitals would never find itself.
    QString sql = QStringLiteral("SELECT 1 FROM dining_tables WHERE branch = ? "
                                 "AND lower(trim(name)) = lower(?) AND is_deleted = 0 ");
    // SQL trims the stored name and this trims the searched one, so " T1 " finds a stored "t1".
    SqlArgs args{branch, name.trimmed()};
    // While a table is being edited its own id is left out, or its unchanged name would count as
    // taken. The placeholder and its argument are added together to keep their order in step.
    if (exceptId) {
        sql += QStringLiteral("AND id != ? ");
        args << *exceptId;
    }
    sql += QStringLiteral("LIMIT 1");
    return !m_db.connection().select(sql, args).isEmpty();
}

std::optional<OrderRow> DiningTableDao::activeOrderForTable(const QString &tableId) const
{
    // The board's join spells the same test with the literal 'Saved'; change the two together, or
    // the board and this lookup disagree on which tables are taken.
    return OrdersTable().selectOne(
        m_db.connection(), QStringLiteral("dining_table = ? AND status = ? AND is_deleted = 0"),
        {tableId, DocStatus::Saved});
}

QList<DiningBoardRow> DiningTableDao::boardForBranch(const QString &branch) const
{
    // The order's status and deletion tests belong in the ON clause: in WHERE they would drop the
    // free tables, whose order columns are all NULL. The customer is reached through the order, so
    // a free table has no customer name either. The aliases keep apart columns that several of the
    // joined tables have, such as id and name.
    const QString sql = QStringLiteral(
        "SELECT dt.id AS id, dt.branch AS branch, dt.name AS name, dt.area AS area, "
        "dt.capacity AS capacity, dt.sort AS sort, o.id AS order_id, o.number AS order_number, "
        "o.total AS order_total, o.created_at AS order_created_at, c.name AS customer_name "
        "FROM dining_tables dt "
        "LEFT JOIN orders o ON o.dining_table = dt.id AND o.status = 'Saved' "
        "AND o.is_deleted = 0 "
        "LEFT JOIN customers c ON c.id = o.customer "
        "WHERE dt.branch = ? AND dt.is_deleted = 0 "
        "ORDER BY COALESCE(dt.area, ''), dt.sort, dt.name");
    QList<DiningBoardRow> out;
    for (const ResultRow &row : m_db.connection().select(sql, {branch})) {
        // An order without a customer leaves only customerName empty, so test orderId, not the
        // name, to tell whether the table is free.
        out << DiningBoardRow{
            .id = textOf(row, "id"),
            .branch = textOf(row, "branch"),
            .name = textOf(row, "name"),
            .area = optionalText(row, "area"),
            .capacity = optionalInt(row, "capacity"),
            .sort = intOf(row, "sort"),
            .orderId = optionalText(row, "order_id"),
            .orderNumber = optionalText(row, "order_number"),
            .orderTotal = optionalInt(row, "order_total"),
            .orderCreatedAt = optionalInt(row, "order_created_at"),
            .customerName = optionalText(row, "customer_name"),
        };
    }
    return out;
}
