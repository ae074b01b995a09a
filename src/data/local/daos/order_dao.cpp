/*
 * Writes a sale with all that hangs on it: lines, productions, stock movements, item costs and the
 * account statement. saveOrder and replaceOrder both pass these rows to writeSale inside their own
 * transaction, and voidOrder later undoes a completed sale through restoreSaleStock and
 * writeRefund. Rows in other tables are tied to the order by its id and by a note built from its
 * number, which is why takeNumber and renumber change the number and those notes together. New
 * numbers are worked out from the stored ones.
 */
#include "data/local/daos/order_dao.h"

#include "foundation/utils/app_constants.h"
#include "foundation/utils/date_x.h"
#include "data/local/daos/dao_reads.h"
#include "data/local/daos/document_numbers.h"
#include "data/local/daos/stock_balance.h"
#include "data/local/database_connection.h"
#include "data/local/database_context.h"
#include "data/local/tables/catalogue_tables.h"
#include "data/local/tables/production_rules.h"
#include "data/local/tables/settings_tables.h"
#include "data/local/tables/stock_tables.h"

#include <QRegularExpression>

using DaoReads::intOf;
using DaoReads::optionalBool;
using DaoReads::optionalInt;
using DaoReads::optionalText;
using DaoReads::textOf;

namespace {

// The entity value that ties a statement to an order. writeRefund and renumber find stored
// statements by it, so another spelling would miss the rows already written.
const QString OrdersEntity = QStringLiteral("Orders");

// The joins and filter shared by the cart and receipt reads of an order's lines, in the order
// the lines were written (the order's index runs by product after the order id).
const QString LineJoins =
    QStringLiteral(" FROM order_items"
                   " LEFT JOIN products ON products.id = order_items.product"
                   " LEFT JOIN items ON items.id = order_items.item"
                   " WHERE order_items.orders = ? AND order_items.is_deleted = 0"
                   " ORDER BY order_items.rowid");

} // namespace

OrderDao::OrderDao(DatabaseContext &db)
    : m_db(db)
{}

// Lets a caller group several calls of this DAO on the connection they all use, so that they are
// committed or rolled back as one.
void OrderDao::transaction(const std::function<void()> &body)
{
    m_db.connection().transaction(body);
}

void OrderDao::saveOrder(const OrdersCompanion &order, const QList<OrderItemsCompanion> &items,
                         const SaleRows &sale)
{
    DatabaseConnection &connection = m_db.connection();
    // One transaction, so a failing line, stock change or statement also takes back the order row.
    connection.transaction([&] {
        OrdersTable().insert(connection, order);
        writeSale(connection, items, sale);
    });
}

QList<OrderItem> OrderDao::replaceOrder(const OrdersCompanion &order, const QString &orderId,
                                        const QList<OrderItemsCompanion> &items,
                                        const SaleRows &sale)
{
    DatabaseConnection &connection = m_db.connection();
    return connection.transaction([&] {
        // Must be read before the DELETE below, which removes the lines for good. The result
        // includes lines marked deleted and can be handed to rollbackSavedOrder.
        QList<OrderItem> previous = itemsOfOrder(orderId);
        OrdersTable().update(connection, order, QStringLiteral("id = ?"), {orderId});
        connection.execute(QStringLiteral("DELETE FROM order_items WHERE orders = ?"), {orderId});
        writeSale(connection, items, sale);
        return previous;
    });
}

// Covers the orders row and its lines only. Without a previous row the order was new and is
// removed altogether; with one, the row is replaced as a whole and the old lines are inserted
// again.
void OrderDao::rollbackSavedOrder(const QString &orderId, const QList<OrderItem> &previousItems,
                                  const std::optional<OrderRow> &previous)
{
    DatabaseConnection &connection = m_db.connection();
    connection.transaction([&] {
        // Goes first in each case: the new lines must leave whether the order is removed or put
        // back, and the old lines could not return under their ids beside rows that still hold
        // them.
        connection.execute(QStringLiteral("DELETE FROM order_items WHERE orders = ?"), {orderId});
        if (!previous) {
            connection.execute(QStringLiteral("DELETE FROM orders WHERE id = ?"), {orderId});
            return;
        }
        // A row that vanished meanwhile stays gone: its lines would be left without an order.
        if (!OrdersTable().replace(connection, *previous))
            return;
        const OrderItemsTable lines;
        // Inserted in the order of the list, since the reads sort lines by rowid and so by the
        // order of writing.
        for (const OrderItem &item : previousItems)
            lines.insert(connection, item);
    });
}

// Opens no transaction of its own; saveOrder and replaceOrder call it inside theirs, after the
// order row is written. Called alone, a failure halfway would leave part of the sale stored.
void OrderDao::writeSale(DatabaseConnection &connection, const QList<OrderItemsCompanion> &items,
                         const SaleRows &sale)
{
    const OrderItemsTable lines;
    for (const OrderItemsCompanion &item : items)
        lines.insert(connection, item);
    const ProductionsTable productions;
    for (const ProductionsCompanion &production : sale.productionRows)
        productions.insert(connection, production);
    const ProductionMaterialsTable materials;
    for (const ProductionMaterialsCompanion &material : sale.productionMaterialRows)
        materials.insert(connection, material);
    applyAtomicStockMutations(m_db, sale.stockMutations);
    const ItemsTable itemsTable;
    for (const auto &[itemId, cost] : sale.itemCostUpdates) {
        // Only cost is set, so the item's other columns stay. The column holds a real number,
        // hence the conversion.
        itemsTable.update(connection, ItemsCompanion{.cost = double(cost)},
                          QStringLiteral("id = ?"), {itemId});
    }
    // A sale without a statement writes none, and writeRefund will then find nothing to refund
    // unless an older statement matches.
    if (sale.statement)
        AccountStatementsTable().insert(connection, *sale.statement);
}

// Has no is_deleted filter, so a deleted order is returned as well.
std::optional<OrderRow> OrderDao::getOrder(const QString &orderId) const
{
    return OrdersTable().selectOne(m_db.connection(), QStringLiteral("id = ?"), {orderId});
}

QList<OrderItem> OrderDao::itemsOfOrder(const QString &orderId) const
{
    // Live lines first, each group in the order written.
    return OrderItemsTable().select(
        m_db.connection(), QStringLiteral("orders = ? ORDER BY is_deleted, rowid"), {orderId});
}

QList<OrderDao::CartLine> OrderDao::orderItemsForCart(const QString &orderId) const
{
    // price and cost come from the line as it was sold, item_cost and the names from the catalogue
    // as it is now. The LEFT JOINs keep a line whose product or item is gone; its names are then
    // none.
    const QString sql =
        QStringLiteral(
            "SELECT order_items.item AS item_id, order_items.product AS product_id,"
            " order_items.price AS price, order_items.cost AS cost, order_items.qty AS qty,"
            " order_items.note AS note, products.name AS product_name, items.name AS item_name,"
            " items.stock_enabled AS stock_enabled, items.cost AS item_cost")
        + LineJoins;
    QList<CartLine> lines;
    for (const ResultRow &row : m_db.connection().select(sql, {orderId})) {
        lines << CartLine{
            .itemId = optionalText(row, "item_id"),
            .productId = optionalText(row, "product_id"),
            .price = optionalInt(row, "price"),
            .cost = optionalInt(row, "cost"),
            .qty = optionalInt(row, "qty"),
            .note = optionalText(row, "note"),
            .productName = optionalText(row, "product_name"),
            .itemName = optionalText(row, "item_name"),
            .stockEnabled = optionalBool(row, "stock_enabled"),
            .itemCost = DaoReads::optionalReal(row, "item_cost"),
        };
    }
    return lines;
}

QList<OrderDao::ReceiptLine> OrderDao::orderItemsDetailed(const QString &orderId) const
{
    const QString sql =
        QStringLiteral(
            "SELECT order_items.id AS id, order_items.qty AS qty, order_items.price AS price,"
            " order_items.subtotal AS subtotal, order_items.note AS note,"
            " products.name AS product_name, items.name AS item_name")
        + LineJoins;
    QList<ReceiptLine> lines;
    for (const ResultRow &row : m_db.connection().select(sql, {orderId})) {
        lines << ReceiptLine{
            .id = textOf(row, "id"),
            .qty = optionalInt(row, "qty"),
            .price = optionalInt(row, "price"),
            .subtotal = optionalInt(row, "subtotal"),
            .note = optionalText(row, "note"),
            .productName = optionalText(row, "product_name"),
            .itemName = optionalText(row, "item_name"),
        };
    }
    return lines;
}

std::optional<OrderDao::TableSummary> OrderDao::diningTableSummary(const QString &tableId) const
{
    // A removed table gives none, just like an unknown id.
    const std::optional<ResultRow> row =
        m_db.connection().selectOne(QStringLiteral("SELECT id, name, area FROM dining_tables"
                                                   " WHERE id = ? AND is_deleted = 0"),
                                    {tableId});
    if (!row)
        return std::nullopt;
    return TableSummary{
        .id = textOf(*row, "id"), .name = textOf(*row, "name"), .area = optionalText(*row, "area")};
}

std::optional<QString> OrderDao::receiptAccount(const QString &paymentMethod) const
{
    // Looked up by the method's name, not its id. None comes back both when no live method has
    // that name and when the method has no account set.
    const std::optional<SettingPaymentMethod> method = SettingPaymentMethodsTable().selectOne(
        m_db.connection(), QStringLiteral("name = ? AND is_deleted = 0"), {paymentMethod});
    return method ? method->receiptAccount : std::nullopt;
}

std::optional<AccountStatement> OrderDao::statementById(const QString &statementId) const
{
    return AccountStatementsTable().selectOne(m_db.connection(), QStringLiteral("id = ?"),
                                              {statementId});
}

QList<Production> OrderDao::productionsOfOrder(const QString &orderId) const
{
    // Voided productions are included, and the rows come in no set order.
    return ProductionsTable().select(m_db.connection(), QStringLiteral("orders = ?"), {orderId});
}

// Takes the highest stored running part of that date plus one: with SO-250107041 as the highest,
// 250107 gives SO-250107042. Nothing is reserved, so a second call before the order is stored
// returns the same number.
QString OrderDao::nextOrderNumber(const QString &datePart) const
{
    return DocumentNumbers::nextByHighestSuffix(
        m_db.connection(), DocumentNumbers::NumberedTable::Orders, DocPrefix::Sale + datePart);
}

QString OrderDao::nextStatementNumber(const QString &datePart) const
{
    // The slash belongs to the prefix. Without it the stored suffix would read "/012", which is
    // not all digits and counts as 0, so each call would end in 001.
    return DocumentNumbers::nextByHighestSuffix(m_db.connection(),
                                                DocumentNumbers::NumberedTable::AccountStatements,
                                                DocPrefix::Statement + datePart + QLatin1Char('/'));
}

qint64 OrderDao::countToday(qint64 start, qint64 end) const
{
    // Counts account statements created in the span, not orders.
    return DocumentNumbers::countCreatedBetween(
        m_db.connection(), DocumentNumbers::CountedTable::AccountStatements, start, end);
}

// Returns false, with nothing changed, when the order is missing, its status does not allow the
// void or another void came first. All steps share one transaction, so a failure in a late step
// also takes back the status change.
bool OrderDao::voidOrder(qint64 at, const QString &orderId, bool refundPayment, bool restoreStock,
                         const QString &refundStatementId, const QString &refundStatementNumber,
                         bool heldOnly)
{
    DatabaseConnection &connection = m_db.connection();
    return connection.transaction([&] {
        const std::optional<OrderRow> order = getOrder(orderId);
        if (!order)
            return false;
        const QString status = order->status.value_or(QString());
        // Saved passes in both modes, Completed only when heldOnly is false. A missing status has
        // become "" and is refused, as is an order already void.
        if (status != DocStatus::Saved && (heldOnly || status != DocStatus::Completed))
            return false;
        // Guarded on the status just read, so two voids never both compensate.
        const int changed =
            OrdersTable().update(connection, OrdersCompanion{.status = QString(DocStatus::Void)},
                                 QStringLiteral("id = ? AND status = ?"), {orderId, status});
        if (changed == 0)
            return false;
        // A Saved order is finished with the status change: stock, productions and statements are
        // left alone whatever the flags say.
        if (status == DocStatus::Saved)
            return true;

        // Newest first, so that two runs of one item in this sale unwind in reverse.
        const ProductionsTable productions;
        // Read before the update below sets these rows to Void; afterwards the same condition
        // would find none and no cost would be restored.
        const QList<Production> completed = productions.select(
            connection,
            QStringLiteral("orders = ? AND status = ? ORDER BY created_at DESC, number DESC"),
            {orderId, QString(DocStatus::Completed)});
        if (restoreStock)
            restoreSaleStock(connection, at, orderId, order->number);
        productions.update(connection, ProductionsCompanion{.status = QString(DocStatus::Void)},
                           QStringLiteral("orders = ? AND status = ?"),
                           {orderId, QString(DocStatus::Completed)});
        // Runs even when restoreStock is false: costs are put back independently of the stock.
        for (const Production &production : completed)
            restoreRaisedCost(connection, production, AbsentCosts::Differ);
        if (refundPayment) {
            writeRefund(connection, at, orderId, order->number, refundStatementId,
                        refundStatementNumber);
        }
        return true;
    });
}

// Sums what the sale took out and books it back with one reversal per item and branch. Rows
// without an order id are matched by the sale note instead, so number must be the one in that
// note.
void OrderDao::restoreSaleStock(DatabaseConnection &connection, qint64 at, const QString &orderId,
                                const QString &number)
{
    // Grouped by branch too: stock goes back to the branch it was taken from, whatever branch is
    // active when the void runs.
    const QList<ResultRow> groups = connection.select(
        QStringLiteral("SELECT item AS item, branch AS branch, SUM(-qty) AS deducted FROM stocks"
                       " WHERE type = 'Out' AND is_deleted = 0"
                       " AND (orders = ? OR (orders IS NULL AND note = ?))"
                       " GROUP BY item, branch"),
        {orderId, NotePrefix::Sale + number});
    // Out rows hold negative quantities, hence SUM(-qty): rows of -2 and -3 for one item in one
    // branch give a single reversal of 5. The same rows in two branches give two reversals, of 2
    // and 3.
    for (const ResultRow &group : groups) {
        insertStockReversal(m_db, {.item = textOf(group, "item"),
                                   .qty = intOf(group, "deducted"),
                                   .createdAt = at,
                                   .note = NotePrefix::Void + number,
                                   .branch = optionalText(group, "branch"),
                                   .orders = orderId});
    }
}

void OrderDao::writeRefund(DatabaseConnection &connection, qint64 at, const QString &orderId,
                           const QString &number, const QString &statementId,
                           const QString &statementNumber)
{
    const AccountStatementsTable statements;
    // A refund carries the same entity and order id and would match as well; oldest first puts the
    // sale's own statement ahead of later ones.
    const std::optional<AccountStatement> sale = statements.selectOne(
        connection,
        QStringLiteral("entity = ? AND is_deleted = 0 AND (entity_id = ? OR description = ?)"
                       " ORDER BY created_at ASC"),
        {OrdersEntity, orderId, NotePrefix::Sale + number});
    // With no statement, no amount or an amount of zero there is nothing to pay back, and the void
    // goes on without a refund row.
    if (!sale || !sale->amount || *sale->amount == 0)
        return;
    AccountStatementsCompanion refund =
        AccountStatementsCompanion::insert({.id = statementId, .number = statementNumber});
    refund.type = QString(StatementType::Credit);
    refund.account = Value<QString>(sale->account);
    // Booked to the sale's account with the sign turned: a sale of 1500 gets a refund of -1500,
    // and the two add up to zero.
    refund.amount = -*sale->amount;
    refund.createdAt = at;
    refund.entity = OrdersEntity;
    refund.entityId = orderId;
    refund.description = NotePrefix::Void + number;
    statements.insert(connection, refund);
}

void OrderDao::updateOrder(const QString &orderId, const OrdersCompanion &fields)
{
    // Writes only the fields that are set. An unknown id changes nothing and is not reported.
    OrdersTable().update(m_db.connection(), fields, QStringLiteral("id = ?"), {orderId});
}

void OrderDao::applyAuthoritativeOrderNumber(const QString &number, const QString &orderId)
{
    DatabaseConnection &connection = m_db.connection();
    connection.transaction([&] {
        // Without this check a number meant for an order that is not stored would still push its
        // present holder to another number.
        if (getOrder(orderId))
            takeNumber(connection, orderId, number);
    });
}

// Gives the order this number even if another one holds it; the holder then moves to the next free
// number of the same day. Needs the caller's transaction, since both orders change.
void OrderDao::takeNumber(DatabaseConnection &connection, const QString &orderId,
                          const QString &number)
{
    if (number.isEmpty())
        return;
    // The holder must move first, because order numbers are unique and two rows cannot carry the
    // same one even for a moment. Deleted orders hold their numbers too, so they are not filtered
    // out.
    if (const std::optional<ResultRow> holder = connection.selectOne(
            QStringLiteral("SELECT id FROM orders WHERE number = ? AND id != ?"),
            {number, orderId})) {
        // The number in question is still stored at this point, so the result lies beyond it. If
        // SO-250107005 is taken and the day's highest is SO-250107012, the holder becomes
        // SO-250107013.
        const QString free =
            DocumentNumbers::nextByHighestSuffix(connection, DocumentNumbers::NumberedTable::Orders,
                                                 DocPrefix::Sale + datePartOf(number));
        renumber(connection, holder->at(0).toText(), number, free);
    }
    const std::optional<ResultRow> own =
        connection.selectOne(QStringLiteral("SELECT number FROM orders WHERE id = ?"), {orderId});
    // An order that already has the number is left alone, so applying the same number twice
    // changes nothing more.
    if (own && own->at(0).toText() != number)
        renumber(connection, orderId, own->at(0).toText(), number);
}

// Changes the number and the texts that quote it in stocks, productions and statements. Only texts
// equal to the old sale note are rewritten; a row of the order with any other text keeps it.
void OrderDao::renumber(DatabaseConnection &connection, const QString &orderId, const QString &from,
                        const QString &to)
{
    const QString oldNote = NotePrefix::Sale + from;
    const QString newNote = NotePrefix::Sale + to;
    OrdersTable().update(connection, OrdersCompanion{.number = to}, QStringLiteral("id = ?"),
                         {orderId});
    connection.execute(QStringLiteral("UPDATE stocks SET note = ? WHERE orders = ? AND note = ?"),
                       {newNote, orderId, oldNote});
    connection.execute(
        QStringLiteral("UPDATE productions SET note = ? WHERE orders = ? AND note = ?"),
        {newNote, orderId, oldNote});
    connection.execute(QStringLiteral("UPDATE account_statements SET description = ?"
                                      " WHERE entity = ? AND entity_id = ? AND description = ?"),
                       {newNote, OrdersEntity, orderId, oldNote});
}

QString OrderDao::datePartOf(const QString &number)
{
    // "SO-" + yyMMdd + running part; a number of another form takes today's date.
    static const QRegularExpression pattern(QStringLiteral("^SO-([0-9]{6})[0-9]+$"));
    // SO-250107042 gives 250107. At least one digit must follow the date, so SO-250107 alone does
    // not match.
    const QRegularExpressionMatch match = pattern.match(number);
    return match.hasMatch() ? match.captured(1) : DateX::receiptDate();
}

qint64 OrderDao::lastStockBalance(const QString &item) const
{
    return StockBalance::ofItem(m_db, item);
}
