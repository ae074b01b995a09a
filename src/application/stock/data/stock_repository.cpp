/*
 * Stores stock movements and stock cards in the local database and queues them for the cloud. Both
 * writes follow one order: in a single transaction the row is inserted and its sync operation
 * staged, and after the commit the staged operations are enqueued. The recorder is optional;
 * without it rows are only stored and ids pass through unchanged. The reads ask the DAO and map
 * its rows to the domain types.
 */
#include "application/stock/data/stock_repository.h"

#include "foundation/utils/date_x.h"
#include "foundation/utils/id_gen.h"
#include "foundation/utils/json.h"
#include "data/local/cloud_collections.h"
#include "data/local/daos/stock_dao.h"
#include "data/sync/sync_mappers.h"
#include "data/sync/sync_recorder.h"
#include "application/common/data/write_support.h"

#include <exception>
#include <utility>

namespace {

const QString kItems = QString(Collection::Items);
const QString kStocks = QString(Collection::Stocks);
const QString kStockCards = QString(Collection::StockCards);
const QString kCreate = QStringLiteral("create");

// An unset value becomes an explicit null, so its key is still present in the payload.
template<typename T>
Json orNull(const std::optional<T> &value)
{
    return value ? Json(*value) : Json();
}

// The row's columns may be null; names then become empty strings and the balance 0, so callers of
// the domain type need no such checks.
ItemBalance itemBalance(const ItemBalanceRow &row)
{
    return ItemBalance{.itemId = row.itemId,
                       .itemName = row.itemName.value_or(QString()),
                       .productName = row.productName.value_or(QString()),
                       .balance = row.balance.value_or(0)};
}

QList<ItemBalance> itemBalanceList(const QList<ItemBalanceRow> &rows)
{
    QList<ItemBalance> out;
    out.reserve(rows.size());
    for (const ItemBalanceRow &row : rows)
        out << itemBalance(row);
    return out;
}

QList<StockMovementRow> movementList(const QList<MovementRow> &rows)
{
    QList<StockMovementRow> out;
    out.reserve(rows.size());
    for (const MovementRow &row : rows) {
        out << StockMovementRow{.type = row.type,
                                .qty = row.qty,
                                .stock = row.stock,
                                .createdAt = row.createdAt,
                                .name = stockItemName(row.productName.value_or(QString()),
                                                      row.itemName.value_or(QString())),
                                .note = row.note};
    }
    return out;
}

} // namespace

StockRepository::StockRepository(StockDao &dao, std::shared_ptr<SyncRecorder> recorder)
    : m_dao(dao)
    , m_recorder(std::move(recorder))
{}

void StockRepository::adjust(const StockAdjustment &adjustment)
{
    // The ids may come from a cloud read, while local rows refer to local ids, so both are
    // translated before anything is stored.
    const QString itemId = localItemId(adjustment.itemId);
    const std::optional<QString> cardId =
        adjustment.stockCardId ? std::optional(localIdFor(kStockCards, *adjustment.stockCardId))
                               : std::nullopt;
    const qint64 qty = adjustment.qty;
    // The type follows from the sign alone, and a quantity of 0 counts as In.
    const QString type = qty < 0 ? QString(StockMovementType::Out) : QString(StockMovementType::In);
    const qint64 createdAt = DateX::nowUnix();
    // Declared outside the transaction because the lambda fills them by reference and the queueing
    // after the commit needs the row id and the staged records.
    qint64 rowId = 0;
    qint64 after = 0;
    QList<SyncWriteOperation> records;
    m_dao.transaction([&] {
        // Read inside the transaction, so the check, the new balance and the insert rest on the
        // same figure.
        const qint64 balance = m_dao.lastStockBalance(itemId);
        // With a balance of 5, a quantity of -8 would leave -3, so it throws with 5 available and
        // 8 requested, and nothing is inserted. Only outgoing movements are refused: 2 in on a
        // balance of -4 is stored and leaves -2.
        if (qty < 0 && qty + balance < 0)
            throw InsufficientStockException(balance, -qty);
        after = qty + balance;
        StocksCompanion row;
        row.item = itemId;
        row.type = type;
        row.qty = qty;
        // Each movement carries the balance after it, so this value has to come from the balance
        // just read.
        row.stock = after;
        row.unit = adjustment.unitId;
        // The quantity as entered and its factor are kept beside the base quantity, so the
        // movement can still be shown in the unit the user chose.
        row.sourceQty = adjustment.sourceQty;
        row.conversionFactor = adjustment.conversionFactor;
        row.note = adjustment.note;
        row.createdAt = createdAt;
        row.stockCard = cardId;
        rowId = m_dao.insertMovement(row);
        // Leaves the lambda, not the method: the movement is stored, and with no recorder there is
        // nothing to stage.
        if (!m_recorder)
            return;
        Json payload = Json::object();
        // Every till numbers its rows from 1: the recorder gives the row the key it goes out
        // with. The outbox keeps the integer id.
        payload["local_id"] = QString::number(rowId);
        payload["item"] = itemId;
        payload["type"] = type;
        payload["qty"] = qty;
        payload["stock"] = after;
        payload["unit"] = orNull(adjustment.unitId);
        payload["source_qty"] = adjustment.sourceQty;
        payload["conversion_factor"] = orNull(adjustment.conversionFactor);
        // The same moment as in the local row, read once before the transaction, so the two copies
        // agree.
        payload["created_at"] = SyncMappers::unixToIso(createdAt);
        payload["note"] = orNull(adjustment.note);
        payload["stock_card"] = orNull(cardId);
        payload["is_deleted"] = false;
        // Kept with the movement: a crash or a failed queue write after the commit cannot
        // leave it unsent.
        records = m_recorder->stage(
            {{kStocks, kCreate, QString::number(rowId), std::move(payload), std::nullopt}});
    });
    // The movement is stored; its write is queued later if it cannot be now, and reporting a
    // failure here would have the user adjust twice.
    if (m_recorder) {
        (void)WriteSupport::queueAfterCommit(kStocks, QString::number(rowId),
                                             [&] { m_recorder->enqueueAll(records); });
    }
}

QString StockRepository::createCard(const std::optional<QString> &title)
{
    // Made here and not by the database, so the same id serves as the row's key, the payload's
    // local id and the return value.
    const QString id = IdGen::v4();
    const qint64 createdAt = DateX::nowUnix();
    QString number;
    // The day's count and the insert together, so two cards never share a number.
    QList<SyncWriteOperation> records;
    m_dao.transaction([&] {
        number = m_dao.nextStockCardNumber();
        StockCardsCompanion card;
        card.id = id;
        card.number = number;
        card.title = title;
        card.createdAt = createdAt;
        (void)m_dao.createStockCard(card);
        // As in adjust, this ends only the lambda; the card is kept and its id is still returned.
        if (!m_recorder)
            return;
        Json payload = Json::object();
        payload["local_id"] = id;
        payload["number"] = number;
        payload["title"] = orNull(title);
        payload["created_at"] = SyncMappers::unixToIso(createdAt);
        payload["is_deleted"] = false;
        // Staged in the same transaction as the insert, so the card and its pending write are
        // recorded together or not at all.
        records = m_recorder->stage({{kStockCards, kCreate, id, std::move(payload), std::nullopt}});
    });
    if (m_recorder)
        m_recorder->enqueueAll(records);
    return id;
}

QList<ItemBalance> StockRepository::itemBalancesAll() const
{
    return itemBalanceList(m_dao.itemBalances());
}

QList<ItemBalance> StockRepository::itemBalances(const std::optional<QString> &categoryId,
                                                 std::optional<qint64> maxBalance,
                                                 std::optional<qint64> minBalance, int offset,
                                                 const QString &search) const
{
    // The bounds and the search go down to the DAO, which narrows and pages the rows; nothing is
    // filtered here.
    ItemBalanceFilter filter;
    filter.categoryId = categoryId;
    filter.maxBalance = maxBalance;
    filter.minBalance = minBalance;
    filter.search = search;
    return itemBalanceList(m_dao.itemBalancesPaged(filter, offset));
}

StockSummary StockRepository::summary(qint64 lowThreshold) const
{
    const BalanceSummary summary = m_dao.balanceSummary(lowThreshold);
    return StockSummary{summary.total, summary.items, summary.low};
}

QList<StockMovementRow> StockRepository::allMovements(int offset) const
{
    return movementList(m_dao.allMovements(offset));
}

QList<StockMovementRow> StockRepository::itemMovements(const QString &itemId, int offset) const
{
    // The id is passed on as given. Unlike adjust, the movement reads do not translate it, so a
    // caller holding a cloud id needs the local one first.
    return movementList(m_dao.movementsByItem(itemId, offset));
}

QList<StockMovementRow> StockRepository::movements(const QString &cardId, int offset) const
{
    return movementList(m_dao.movementsByCard(cardId, offset));
}

QList<StockCard> StockRepository::stockCards() const
{
    return m_dao.allStockCards();
}

QString StockRepository::localItemId(const QString &itemId) const
{
    return localIdFor(kItems, itemId);
}

QString StockRepository::localCardIdForCache(const QString &cardId) const
{
    return localIdFor(kStockCards, cardId);
}

QString StockRepository::cloudCardIdForRead(const QString &localCardId) const
{
    if (!m_recorder)
        return localCardId;
    // A card without a known cloud id falls back to its local id, so the caller always gets an id
    // to ask with.
    return m_recorder->cloudIdFor(kStockCards, localCardId).value_or(localCardId);
}

QString StockRepository::localIdFor(const QString &collection, const QString &id) const
{
    if (!m_recorder)
        return id;
    // An id the recorder does not know comes back unchanged, so ids that are already local can be
    // passed in too.
    return m_recorder->localIdFor(collection, id).value_or(id);
}
