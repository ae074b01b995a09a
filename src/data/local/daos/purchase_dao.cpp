/*
 * Plans, stores, voids and reports purchases on the connection of one DatabaseContext.
 * planPurchase only reads: it turns the lines into Effects, which savePurchase then writes as
 * given along with the head, lines and payment, so a plan belongs right before its save, while its
 * balances still hold. voidPurchase finds the stored stock rows and payment again by the note
 * text, time and entity link they were written with, so those values must stay alike on both
 * sides. The list and its summary share one filter, so that their figures cover the same
 * purchases.
 */
#include "data/local/daos/purchase_dao.h"

#include "foundation/models/purchase_cost.h"
#include "foundation/utils/app_constants.h"
#include "foundation/utils/app_exception.h"
#include "data/local/daos/dao_reads.h"
#include "data/local/daos/document_numbers.h"
#include "data/local/daos/stock_balance.h"
#include "data/local/daos/stock_dao.h"
#include "data/local/database_connection.h"
#include "data/local/database_context.h"
#include "data/local/stock_mutation.h"

#include <QHash>

#include <algorithm>

using DaoReads::intOf;
using DaoReads::optionalInt;
using DaoReads::optionalText;
using DaoReads::textOf;

namespace {

// Stored on refunds and matched when a payment is looked up, so another text would no longer find
// the statements already stored with this one.
const QString PurchaseEntity = QStringLiteral("Purchase");

// Callers name T outright because a literal such as 0 is an int, which would clash with the qint64
// deduced from the Value.
template<typename T>
T valueOr(const Value<T> &value, T fallback)
{
    return value.value().value_or(std::move(fallback));
}

// Brings a line into the form the costing and the stock rows use, with a default for each absent
// figure.
PurchaseLineAmounts amountsOf(const PurchaseItemsCompanion &line)
{
    PurchaseLineAmounts amounts;
    amounts.price = valueOr<qint64>(line.price, 0);
    amounts.qty = valueOr<qint64>(line.qty, 0);
    // A missing, zero or negative factor counts as 1, so the product below never loses the
    // quantity.
    amounts.conversionFactor = std::max<qint64>(valueOr<qint64>(line.conversionFactor, 1), 1);
    // A base quantity given on the line wins over the computed one. Quantity 3 with factor 12
    // gives 36 when none is given, but a given 30 stays 30.
    amounts.baseQty = valueOr<qint64>(line.baseQty, amounts.qty * amounts.conversionFactor);
    return amounts;
}

// The WHERE text and its arguments of the purchase list and its summary.
std::pair<QString, SqlArgs> listFilter(std::optional<qint64> start, const QString &search,
                                       std::optional<qint64> end)
{
    // This condition is always present, so each optional one below can simply start with AND.
    QString where = QStringLiteral("is_deleted = 0");
    SqlArgs args;
    const QString trimmed = search.trimmed();
    if (!trimmed.isEmpty()) {
        where += QStringLiteral(" AND (supplier_name LIKE ? OR number LIKE ?)");
        // The search text is bound as an argument and never becomes part of the SQL, so quotes in
        // it cannot end the statement. It is bound twice, once for each placeholder.
        const QString pattern = QLatin1Char('%') + trimmed + QLatin1Char('%');
        args << pattern << pattern;
    }
    if (start && end) {
        where += QStringLiteral(" AND created_at BETWEEN ? AND ?");
        // Arguments must be added in the order of their placeholders; callers append theirs after
        // these.
        args << *start << *end;
    }
    return {where, args};
}

// The queries read through this must name their columns total and cnt.
PurchaseDao::Totals totalsOf(const std::optional<ResultRow> &row)
{
    if (!row)
        return {};
    return {.total = intOf(*row, "total"), .cnt = intOf(*row, "cnt")};
}

} // namespace

PurchaseDao::PurchaseDao(DatabaseContext &db)
    : m_db(db)
{}

PurchaseDao::Effects PurchaseDao::planPurchase(const PurchaseCompanion &purchase,
                                               const QList<PurchaseItemsCompanion> &lines) const
{
    // ownStockIn builds the same text from the purchase number to find these rows when the
    // purchase is voided; a change here must be made there too.
    const QString note = NotePrefix::Purchase + valueOr<QString>(purchase.number, QString());
    // All stock rows of the purchase carry this one time, which is how a void tells them from rows
    // of another purchase with the same number.
    const qint64 createdAt = valueOr<qint64>(purchase.createdAt, 0);
    // A purchase that does not say otherwise adjusts stock.
    const bool adjustsStock = valueOr<bool>(purchase.stockAdjustment, true);
    const CostMethod method =
        CostMethodX::fromStorage(valueOr<QString>(purchase.costAdjustment, QString()));

    // What is known of one item while the lines are walked. The two balances are kept apart
    // because the ledger may be negative while costing starts from zero or more.
    struct Standing
    {
        bool tracked = false;
        qint64 balance = 0; // the ledger balance, for the stock rows
        CostBasis basis;    // what the next line is costed against
    };
    QHash<QString, Standing> standings;
    Effects effects;
    for (const PurchaseItemsCompanion &line : lines) {
        const QString item = valueOr<QString>(line.item, QString());
        // The database is read only at an item's first line. Later lines must use the running
        // figures, as the effects of the earlier ones are not stored yet.
        if (!standings.contains(item)) {
            const std::optional<Item> row = getItem(item);
            const qint64 balance = lastStockBalance(item);
            // With a ledger balance of -5 and a line of 10 base units, the stock row shows 5,
            // while the costing basis starts at 0 and ends at 10. An item that is not found counts
            // as untracked with cost 0.
            standings.insert(item,
                             Standing{.tracked = row && row->stockEnabled,
                                      .balance = balance,
                                      .basis = {.balance = std::max<qint64>(balance, 0),
                                                .cost = row ? row->cost.value_or(0.0) : 0.0}});
        }
        // A reference, so that the changes below reach the item's next line. It stays valid
        // because nothing is inserted into the hash before the next pass.
        Standing &standing = standings[item];
        const PurchaseLineAmounts amounts = amountsOf(line);
        if (adjustsStock && standing.tracked) {
            // Raised before the row is built, so the row shows the balance after the movement:
            // from 10, lines of 5 and 3 give 15 and 18.
            standing.balance += amounts.baseQty;
            StocksCompanion row = StocksCompanion::insert({.item = item,
                                                           .type = StockMovementType::In,
                                                           .qty = amounts.baseQty,
                                                           .stock = standing.balance,
                                                           .createdAt = createdAt});
            // Unit, quantity and factor are kept as entered on the line, without the defaults of
            // amountsOf; only qty above is in base units.
            row.unit = line.unit;
            row.sourceQty = line.qty;
            row.conversionFactor = line.conversionFactor;
            row.note = note;
            row.stockCard = Value<QString>(std::nullopt);
            effects.stockRows << row;
        }
        // Costed whether or not a stock row was made, and before this line's quantity joins the
        // basis, since the basis must describe the stock the line is added to.
        const std::optional<double> cost = costAfterPurchase(method, standing.basis, amounts);
        if (cost) {
            effects.newCosts << std::pair{item, *cost};
            standing.basis.cost = *cost;
        }
        // Grows even for untracked items and when no new cost came out, so a second line of the
        // item is costed against the first one's quantity as well.
        standing.basis.balance += amounts.baseQty;
    }
    return effects;
}

QList<qint64> PurchaseDao::savePurchase(const PurchaseCompanion &purchase,
                                        const QList<PurchaseItemsCompanion> &lines,
                                        const Effects &effects,
                                        const std::optional<AccountStatementsCompanion> &payment)
{
    DatabaseConnection &connection = m_db.connection();
    QList<qint64> stockIds;
    connection.transaction([&] {
        PurchaseTable().insert(connection, purchase);
        const PurchaseItemsTable lineRows;
        for (const PurchaseItemsCompanion &line : lines)
            lineRows.insert(connection, line);
        const StocksTable stocks;
        // The plan's balances were read in the active branch and the branch is filled in only
        // here, so the active branch must not change between planning and saving.
        for (const StocksCompanion &row : effects.stockRows)
            stockIds << stocks.insert(connection, m_db.withStockBranch(row));
        const ItemsTable items;
        // An item bought on two lines has two entries here; applied in order, the last one
        // remains, and it already takes the first into account.
        for (const auto &[itemId, cost] : effects.newCosts)
            items.update(connection, ItemsCompanion{.cost = cost}, QStringLiteral("id = ?"),
                         {itemId});
        if (payment)
            AccountStatementsTable().insert(connection, *payment);
    });
    return stockIds;
}

std::optional<QList<qint64>> PurchaseDao::voidPurchase(qint64 at, const QString &purchaseId,
                                                       bool refundPayment, bool reverseStock,
                                                       const QString &refundStatementId,
                                                       const QString &refundStatementNumber)
{
    DatabaseConnection &connection = m_db.connection();
    return connection.transaction([&]() -> std::optional<QList<qint64>> {
        // Read inside the transaction, so that the check and the writes below belong together.
        const std::optional<PurchaseRow> purchase = getPurchase(purchaseId);
        if (!purchase || purchase->status != DocStatus::Completed)
            return std::nullopt;
        // Guarded on the status, so two voids never both reverse.
        const int changed = PurchaseTable().update(
            connection, PurchaseCompanion{.status = QString(DocStatus::Void)},
            QStringLiteral("id = ? AND status = ?"), {purchaseId, QString(DocStatus::Completed)});
        // No row changed means the purchase was no longer "Completed" at the update, so leave
        // before anything is reversed.
        if (changed == 0)
            return std::nullopt;
        // Stays empty when no stock is returned, which tells a successful void from the none
        // returned above.
        QList<qint64> stockIds;
        // An exception from here leaves the transaction and undoes the status change too, so the
        // purchase stays "Completed".
        if (reverseStock)
            stockIds = writeStockReversal(connection, at, *purchase);
        if (refundPayment)
            writeRefund(connection, at, *purchase, refundStatementId, refundStatementNumber);
        return stockIds;
    });
}

QList<qint64> PurchaseDao::writeStockReversal(DatabaseConnection &connection, qint64 at,
                                              const PurchaseRow &purchase)
{
    QList<qint64> written;
    // A purchase that does not adjust stock wrote no rows; any with its note are another's.
    if (!purchase.stockAdjustment)
        return written;
    const QList<ResultRow> groups = ownStockIn(connection, purchase);
    // One movement per item and branch: two lines of 12 and 6 of an item in the same branch come
    // back as a single row of -18.
    for (const ResultRow &group : groups) {
        const std::optional<qint64> id =
            insertStockReversal(m_db, {.item = textOf(group, "item"),
                                       .qty = -intOf(group, "added"),
                                       .createdAt = at,
                                       .note = NotePrefix::Void + purchase.number,
                                       .branch = optionalText(group, "branch"),
                                       .orders = std::nullopt});
        // A group for which no row id comes back is left out, so the result can be shorter than
        // the groups.
        if (id)
            written << *id;
    }
    return written;
}

QList<ResultRow> PurchaseDao::ownStockIn(DatabaseConnection &connection,
                                         const PurchaseRow &purchase) const
{
    // Grouped by branch so that each branch gives back what it received.
    const QString note = NotePrefix::Purchase + purchase.number;
    // The placeholder %1 takes either a time condition or nothing, and the bound arguments must
    // match that choice. Ordering by the smallest id reverses the items in the order they were
    // first written.
    const QString sql = QStringLiteral("SELECT item AS item, branch AS branch, SUM(qty) AS added"
                                       " FROM stocks WHERE type = 'In' AND is_deleted = 0"
                                       " AND note = ?%1 GROUP BY item, branch ORDER BY MIN(id)");
    const auto writtenAt = [&](qint64 time) {
        return connection.select(sql.arg(QStringLiteral(" AND created_at = ?")), {note, time});
    };
    // The note alone could name another purchase that got the same number; the rows of this one
    // share its time.
    if (QList<ResultRow> groups = writtenAt(purchase.createdAt); !groups.isEmpty())
        return groups;
    // A purchase mirrored without its time: its payment, linked by id, keeps the time its rows
    // were written with.
    const SqlValue paidAt = connection.scalar(
        QStringLiteral("SELECT created_at FROM account_statements WHERE entity = ?"
                       " AND entity_id = ? AND created_at IS NOT NULL ORDER BY created_at LIMIT 1"),
        {PurchaseEntity, purchase.id});
    // Null means no linked statement has a time. A time equal to the purchase's own was already
    // tried above, so it is not searched again.
    if (!paidAt.isNull() && paidAt.toInt() != purchase.createdAt) {
        if (QList<ResultRow> groups = writtenAt(paidAt.toInt()); !groups.isEmpty())
            return groups;
    }
    // Failing that, rows with its note are its own only while no other purchase has the number.
    const QList<ResultRow> groups = connection.select(sql.arg(QString()), {note});
    // Without any row there is nothing to confuse, so a shared number raises no error here.
    if (groups.isEmpty())
        return {};
    // Counts deleted and void purchases too, because their stock rows may carry the same note. The
    // purchase itself is included, so 1 means that the number is unique.
    const qint64 sharing =
        connection
            .scalar(QStringLiteral("SELECT COUNT(*) FROM purchase WHERE number = ?"),
                    {purchase.number})
            .toInt();
    if (sharing != 1) {
        // The message tells the user to void without returning stock, which works because
        // voidPurchase then skips this search.
        throw AppException(QStringLiteral("Stok pembelian %1 tidak dapat dikenali karena nomornya "
                                          "juga dipakai pembelian lain. Batalkan tanpa membalik "
                                          "stok.")
                               .arg(purchase.number));
    }
    return groups;
}

void PurchaseDao::writeRefund(DatabaseConnection &connection, qint64 at,
                              const PurchaseRow &purchase, const QString &statementId,
                              const QString &statementNumber)
{
    const AccountStatementsTable statements;
    // A payment without a link to the purchase is still recognised by its description together
    // with its time. The earliest match is taken.
    const std::optional<AccountStatement> paid = statements.selectOne(
        connection,
        QStringLiteral("entity = ? AND is_deleted = 0"
                       " AND (entity_id = ? OR (description = ? AND created_at = ?))"
                       " ORDER BY created_at ASC"),
        {PurchaseEntity, purchase.id, NotePrefix::Purchase + purchase.number, purchase.createdAt});
    // Nothing paid means nothing to refund; the void itself still goes through.
    if (!paid || !paid->amount || *paid->amount == 0)
        return;
    AccountStatementsCompanion refund =
        AccountStatementsCompanion::insert({.id = statementId, .number = statementNumber});
    refund.type = QString(StatementType::Debit);
    // The money goes back to the account the payment was booked on.
    refund.account = Value<QString>(paid->account);
    // The opposite sign makes the two statements cancel out: a payment of -50000 is refunded as
    // 50000.
    refund.amount = -*paid->amount;
    // Dated at the void and not at the purchase, so figures of the earlier day keep their payment.
    refund.createdAt = at;
    refund.entity = PurchaseEntity;
    refund.entityId = purchase.id;
    refund.description = NotePrefix::Void + purchase.number;
    statements.insert(connection, refund);
}

// Finds void and deleted purchases as well; callers check the status themselves, as voidPurchase
// does.
std::optional<PurchaseRow> PurchaseDao::getPurchase(const QString &purchaseId) const
{
    return PurchaseTable().selectOne(m_db.connection(), QStringLiteral("id = ?"), {purchaseId});
}

std::optional<AccountStatement> PurchaseDao::statementById(const QString &statementId) const
{
    return AccountStatementsTable().selectOne(m_db.connection(), QStringLiteral("id = ?"),
                                              {statementId});
}

// Deleted items are found too, so planPurchase still takes their cost and tracking into account.
std::optional<Item> PurchaseDao::getItem(const QString &itemId) const
{
    return ItemsTable().selectOne(m_db.connection(), QStringLiteral("id = ?"), {itemId});
}

QList<Stock> PurchaseDao::stockRowsByIds(const QList<qint64> &ids) const
{
    return StockDao(m_db).movementsByIds(ids);
}

qint64 PurchaseDao::lastStockBalance(const QString &itemId) const
{
    return StockBalance::ofItem(m_db, itemId);
}

qint64 PurchaseDao::purchaseSeqToday(qint64 start, qint64 end) const
{
    return DocumentNumbers::countCreatedBetween(
        m_db.connection(), DocumentNumbers::CountedTable::Purchase, start, end);
}

qint64 PurchaseDao::statementSeqToday(qint64 start, qint64 end) const
{
    return DocumentNumbers::countCreatedBetween(
        m_db.connection(), DocumentNumbers::CountedTable::AccountStatements, start, end);
}

// Derived from a count and not reserved, so two calls without a save in between give the same
// number. ownStockIn allows for purchases that share one.
QString PurchaseDao::nextPurchaseNumber() const
{
    return DocumentNumbers::nextByDayCount(
        m_db.connection(), DocumentNumbers::CountedTable::Purchase, DocPrefix::Purchase, true);
}

QString PurchaseDao::nextPaymentNumber() const
{
    return DocumentNumbers::nextByDayCount(m_db.connection(),
                                           DocumentNumbers::CountedTable::AccountStatements,
                                           DocPrefix::Statement, true);
}

// Payments and refunds count the same table and differ only in prefix: after 4 statements today,
// either kind would get 5.
QString PurchaseDao::nextRefundNumber() const
{
    return DocumentNumbers::nextByDayCount(m_db.connection(),
                                           DocumentNumbers::CountedTable::AccountStatements,
                                           DocPrefix::VoidStatement, true);
}

QList<PurchaseDao::ListRow> PurchaseDao::purchaseListRows(std::optional<qint64> start, int offset,
                                                          const QString &search,
                                                          std::optional<qint64> end) const
{
    auto [where, args] = listFilter(start, search, end);
    // The offset counts rows, not pages, so the third page starts at 100. These two follow the
    // filter's arguments because LIMIT and OFFSET come last in the SQL.
    args << PageSize << offset;
    // The number settles the order of purchases created in the same second, so that they do not
    // move between pages.
    const QString sql =
        QStringLiteral("SELECT id, number, supplier_name, total, status, created_at FROM purchase"
                       " WHERE %1 ORDER BY created_at DESC, number DESC LIMIT ? OFFSET ?")
            .arg(where);
    QList<ListRow> out;
    for (const ResultRow &row : m_db.connection().select(sql, args)) {
        out << ListRow{.id = textOf(row, "id"),
                       .number = textOf(row, "number"),
                       .supplierName = textOf(row, "supplier_name"),
                       .total = optionalInt(row, "total"),
                       .status = textOf(row, "status"),
                       .createdAt = intOf(row, "created_at")};
    }
    return out;
}

PurchaseDao::Totals PurchaseDao::purchaseListSummary(std::optional<qint64> start,
                                                     const QString &search,
                                                     std::optional<qint64> end) const
{
    // Covers the whole filtered list and not just one page. Void purchases are included in the
    // sum, unlike in purchaseSummary.
    const auto [where, args] = listFilter(start, search, end);
    return totalsOf(m_db.connection().selectOne(
        QStringLiteral("SELECT COALESCE(SUM(total),0) AS total, COUNT(id) AS cnt FROM purchase"
                       " WHERE %1")
            .arg(where),
        args));
}

PurchaseDao::Totals PurchaseDao::purchaseSummary(qint64 start, qint64 end) const
{
    // SUM over no rows is NULL, so COALESCE makes an empty period read as 0.
    return totalsOf(m_db.connection().selectOne(
        QStringLiteral("SELECT COALESCE(SUM(total),0) AS total, COUNT(id) AS cnt FROM purchase"
                       " WHERE status = ? AND is_deleted = 0 AND created_at BETWEEN ? AND ?"),
        {QString(DocStatus::Completed), start, end}));
}

QList<PurchaseDao::SupplierTotal> PurchaseDao::purchaseBySupplier(qint64 start, qint64 end) const
{
    // Groups by the name stored on the purchase, so suppliers with the same name are merged. In
    // ORDER BY, total means the summed result column, which SQLite looks up before the table's own
    // column.
    const QString sql = QStringLiteral(
        "SELECT supplier_name AS name, COUNT(id) AS cnt, COALESCE(SUM(total),0) AS total"
        " FROM purchase"
        " WHERE status = ? AND is_deleted = 0 AND created_at BETWEEN ? AND ?"
        " GROUP BY supplier_name ORDER BY total DESC LIMIT ?");
    QList<SupplierTotal> out;
    for (const ResultRow &row : m_db.connection().select(
             sql, {QString(DocStatus::Completed), start, end, SupplierLimit})) {
        out << SupplierTotal{
            .name = textOf(row, "name"), .cnt = intOf(row, "cnt"), .total = intOf(row, "total")};
    }
    return out;
}

QList<PurchaseDao::LineDetail> PurchaseDao::purchaseItemsDetailed(const QString &purchaseId) const
{
    // Left joins keep a line whose product, item or unit row is gone, with that name as none.
    // Names are the catalogue's present ones, and rowid follows the order in which savePurchase
    // inserted the lines.
    const QString sql = QStringLiteral(
        "SELECT pi.id AS id, pi.price AS price, pi.qty AS qty, pi.subtotal AS subtotal,"
        " pi.base_qty AS base_qty, u.name AS unit_name, p.name AS product_name,"
        " i.name AS item_name"
        " FROM purchase_items pi"
        " LEFT JOIN products p ON p.id = pi.product"
        " LEFT JOIN items i ON i.id = pi.item"
        " LEFT JOIN measurement_units u ON u.id = pi.unit"
        " WHERE pi.purchase = ? AND pi.is_deleted = 0"
        " ORDER BY pi.rowid");
    QList<LineDetail> out;
    for (const ResultRow &row : m_db.connection().select(sql, {purchaseId})) {
        out << LineDetail{.id = textOf(row, "id"),
                          .price = optionalInt(row, "price"),
                          .qty = optionalInt(row, "qty"),
                          .subtotal = optionalInt(row, "subtotal"),
                          .baseQty = optionalInt(row, "base_qty"),
                          .unitName = optionalText(row, "unit_name"),
                          .productName = optionalText(row, "product_name"),
                          .itemName = optionalText(row, "item_name")};
    }
    return out;
}
