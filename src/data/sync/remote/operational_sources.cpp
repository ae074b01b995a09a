/*
 * Mirrors sales, purchases, statements, stock cards, recipes and productions, mostly by naming a
 * declaration and leaving fetch, planning and writing to RemoteCollectionSource. Orders and
 * account statements override upsertRow, because a value they bring may already be held by another
 * local row. Both deal with the cloud's number before the row is written, and an order may also
 * come in without its dining table. The overrides work on the connection of the batch's
 * transaction, so their side changes stand or fall with the row.
 */
#include "data/sync/remote/operational_sources.h"

#include "foundation/utils/app_constants.h"
#include "foundation/utils/json.h"
#include "data/local/cloud_collections.h"
#include "data/local/daos/document_numbers.h"
#include "data/local/daos/order_dao.h"
#include "data/local/database_connection.h"
#include "data/sync/remote/cloud_mapping.h"
#include "data/sync/remote/cloud_row.h"

#include <algorithm>

namespace {

namespace C = Collection;

const CloudCollection &declared(QLatin1StringView collection)
{
    return CloudCollections::get(collection);
}

// The table the order may keep: none when another held order on this device holds it.
std::optional<QString> diningTableFor(DatabaseConnection &db, const QString &orderId,
                                      const Json &row)
{
    using namespace CloudRow;
    const std::optional<QString> table = text(row, "dining_table");
    const QString saved = QString(DocStatus::Saved);
    // Only a live held order with a table can clash, so a row that is deleted, has another status
    // or names no table keeps what the cloud says.
    if (!table || table->isEmpty() || text(row, "status") != saved || boolOf(row, "is_deleted"))
        return table;
    // The order's own id is left out; otherwise an order pulled again would lose its table to
    // itself. On a clash the order already here keeps the table and the pulled one gets none.
    const std::optional<ResultRow> holder =
        db.selectOne(QStringLiteral("SELECT id FROM orders WHERE dining_table = ? AND status = ? "
                                    "AND is_deleted = 0 AND id != ? LIMIT 1"),
                     {*table, saved, orderId});
    return holder ? std::nullopt : table;
}

// "TRX/250115/" of "TRX/250115/007": the part before the running number.
QString statementNumberPrefix(const QString &number)
{
    const qsizetype slash = number.lastIndexOf(QLatin1Char('/'));
    const QString running = number.mid(slash + 1);
    const bool digits = !running.isEmpty()
                        && std::all_of(running.cbegin(), running.cend(),
                                       [](QChar c) { return c >= u'0' && c <= u'9'; });
    // A number without a numeric tail becomes the prefix as a whole: "TRX/25A" gives "TRX/25A/",
    // and "007", which has no slash, gives "007/".
    return digits && slash >= 0 ? number.left(slash + 1) : number + QLatin1Char('/');
}

// Has to run before the keeper's row is written, so that the number is free by then. A deleted
// statement counts as a holder too, as the query does not look at is_deleted.
void freeStatementNumber(DatabaseConnection &db, const QString &number, const QString &keeper)
{
    const std::optional<ResultRow> holder = db.selectOne(
        QStringLiteral("SELECT id FROM account_statements WHERE number = ? AND id != ?"),
        {number, keeper});
    if (!holder)
        return;
    // The new number is sought under the contested number's own prefix: a holder of
    // "TRX/250115/007" gets another one under "TRX/250115/".
    const QString free = DocumentNumbers::nextByHighestSuffix(
        db, DocumentNumbers::NumberedTable::AccountStatements, statementNumberPrefix(number));
    db.execute(QStringLiteral("UPDATE account_statements SET number = ? WHERE id = ?"),
               {free, holder->at(0).toText()});
}

} // namespace

OrdersRemoteDataSource::OrdersRemoteDataSource(DirectusClient &client)
    : RemoteCollectionSource(client, declared(C::Orders))
{}

void OrdersRemoteDataSource::upsertRow(DatabaseConnection &db, const QString &key,
                                       const Json &row) const
{
    ColumnValues columns = CloudMapping::mirrorColumns(declaration(), row);
    // Both adjustments must come before the write below. The table check changes the value about
    // to be stored, while takeNumber changes what is already in the database.
    for (ColumnValue &column : columns) {
        if (column.name == QLatin1StringView("dining_table"))
            column.value = diningTableFor(db, key, row);
        // The cloud gives each number once: an order here that holds it steps aside, and a sale
        // of this device whose number the cloud replaced takes the cloud's with its texts,
        // whatever stopped it when the answer came.
        if (column.name == QLatin1StringView("number") && !column.value.isNull())
            OrderDao::takeNumber(db, key, column.value.toText());
    }
    CloudMapping::upsertMirrored(db, declaration(), key, columns);
}

// includeCost picks the field list that the base class requests from the cloud.
OrderItemsRemoteDataSource::OrderItemsRemoteDataSource(DirectusClient &client, bool includeCost)
    : RemoteCollectionSource(client, declared(C::OrderItems), includeCost)
{}

PurchaseRemoteDataSource::PurchaseRemoteDataSource(DirectusClient &client)
    : RemoteCollectionSource(client, declared(C::Purchase))
{}

PurchaseItemsRemoteDataSource::PurchaseItemsRemoteDataSource(DirectusClient &client)
    : RemoteCollectionSource(client, declared(C::PurchaseItems))
{}

AccountStatementsRemoteDataSource::AccountStatementsRemoteDataSource(DirectusClient &client)
    : RemoteCollectionSource(client, declared(C::AccountStatements))
{}

void AccountStatementsRemoteDataSource::upsertRow(DatabaseConnection &db, const QString &key,
                                                  const Json &row) const
{
    const ColumnValues columns = CloudMapping::mirrorColumns(declaration(), row);
    for (const ColumnValue &column : columns) {
        // A null number claims nothing, so no statement is moved for it. When this row already
        // holds the number itself, passing its key as keeper leaves it where it is.
        if (column.name == QLatin1StringView("number") && !column.value.isNull())
            freeStatementNumber(db, column.value.toText(), key);
    }
    CloudMapping::upsertMirrored(db, declaration(), key, columns);
}

StockCardsRemoteDataSource::StockCardsRemoteDataSource(DirectusClient &client)
    : RemoteCollectionSource(client, declared(C::StockCards))
{}

ProductionRecipesRemoteDataSource::ProductionRecipesRemoteDataSource(DirectusClient &client)
    : RemoteCollectionSource(client, declared(C::ProductionRecipes))
{}

ProductionRecipeItemsRemoteDataSource::ProductionRecipeItemsRemoteDataSource(DirectusClient &client)
    : RemoteCollectionSource(client, declared(C::ProductionRecipeItems))
{}

ProductionsRemoteDataSource::ProductionsRemoteDataSource(DirectusClient &client, bool includeCost)
    : RemoteCollectionSource(client, declared(C::Productions), includeCost)
{}

ProductionMaterialsRemoteDataSource::ProductionMaterialsRemoteDataSource(DirectusClient &client,
                                                                         bool includeCost)
    : RemoteCollectionSource(client, declared(C::ProductionMaterials), includeCost)
{}
