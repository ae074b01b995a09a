/*
 * Books and voids purchases through the DAO and turns what was written into sync operations, and
 * serves the local reads. Both writes follow one path: take numbers and ids first, let the DAO
 * write inside WriteSupport::storeWith, build the operations in that same callback, and hand them
 * to the recorder only after it returns. Without a recorder the rows are still written, but no
 * operations are made. The operations for statements and stock are built from rows read back from
 * the DAO, so the callback must write before it builds them.
 */
#include "application/purchase/data/purchase_repository.h"

#include "foundation/utils/app_constants.h"
#include "foundation/utils/app_exception.h"
#include "foundation/utils/clock.h"
#include "foundation/utils/id_gen.h"
#include "foundation/utils/json.h"
#include "data/local/cloud_collections.h"
#include "data/local/daos/purchase_dao.h"
#include "data/sync/sync_mappers.h"
#include "data/sync/sync_recorder.h"
#include "application/common/data/write_support.h"

#include <utility>

namespace {

const QString kCreate = QStringLiteral("create");

// The line's base quantity and subtotal, and the purchase total, refused when any overflows.
struct CheckedAmounts
{
    // Kept in the order of the input lines; create pairs the two lists by index.
    QList<std::pair<qint64, qint64>> lines; // base qty, subtotal
    qint64 total = 0;
};

// The price is per unit bought, not per base unit: qty 3, factor 12 and price 5000 give a base
// quantity of 36 and a subtotal of 15000.
CheckedAmounts checkedAmounts(const QList<PurchaseLineInput> &lines)
{
    const auto tooLarge = [] {
        return AppException(
            QStringLiteral("Jumlah atau nilai pembelian terlalu besar untuk dicatat."));
    };
    CheckedAmounts out;
    // Only a guard and never returned: it refuses lines whose base quantities fit one by one but
    // not together. Two lines of 5,000,000,000,000,000,000 each pass alone, yet their sum exceeds
    // the 64-bit limit of about 9.22 quintillion.
    qint64 allUnits = 0;
    for (const PurchaseLineInput &line : lines) {
        qint64 baseQty = 0;
        qint64 subtotal = 0;
        // Each builtin stores its result and returns true when the exact value does not fit. The
        // order matters: both products must be ready before they are added to the sums, and ||
        // stops at the first overflow.
        if (__builtin_mul_overflow(line.qty, line.conversionFactor, &baseQty)
            || __builtin_mul_overflow(line.price, line.qty, &subtotal)
            || __builtin_add_overflow(out.total, subtotal, &out.total)
            || __builtin_add_overflow(allUnits, baseQty, &allUnits))
            throw tooLarge();
        out.lines.append({baseQty, subtotal});
    }
    return out;
}

// Serves both the payment and the refund. An unset amount goes out as null, not 0, and a statement
// without its own time takes the time of the write.
Json statementPayload(const AccountStatement &statement, qint64 fallbackTime)
{
    return {{"local_id", statement.id},
            {"number", statement.number},
            {"type", WriteSupport::nullable(statement.type)},
            {"account", WriteSupport::nullable(statement.account)},
            {"amount", statement.amount ? Json(*statement.amount) : Json(nullptr)},
            {"created_at", SyncMappers::unixToIso(statement.createdAt.value_or(fallbackTime))},
            {"entity", WriteSupport::nullable(statement.entity)},
            {"entity_id", WriteSupport::nullable(statement.entityId)},
            {"description", WriteSupport::nullable(statement.description)},
            {"is_deleted", false}};
}

// The row's branch is not part of the payload; stockRecords puts it on the operation itself.
Json stockPayload(const Stock &row)
{
    // Keeps an unset source quantity or factor as null, so it cannot be read as 0.
    const auto number = [](const std::optional<qint64> &value) {
        return value ? Json(*value) : Json(nullptr);
    };
    // Every till numbers its ledger from 1: the recorder gives the row the key it goes out with.
    // The outbox keeps the integer id.
    return {{"local_id", QString::number(row.id)},
            {"item", row.item},
            {"stock_card", WriteSupport::nullable(row.stockCard)},
            {"type", row.type},
            {"qty", row.qty},
            {"stock", row.stock},
            {"unit", WriteSupport::nullable(row.unit)},
            {"source_qty", number(row.sourceQty)},
            {"conversion_factor", number(row.conversionFactor)},
            {"created_at", SyncMappers::unixToIso(row.createdAt)},
            {"note", WriteSupport::nullable(row.note)},
            {"is_deleted", row.isDeleted}};
}

} // namespace

// The DAO is held by reference and must outlive this object, while the recorder is shared and may
// be null. Code that uses the recorder directly has to test it first.
PurchaseRepository::PurchaseRepository(PurchaseDao &dao, std::shared_ptr<SyncRecorder> recorder)
    : m_dao(dao)
    , m_recorder(std::move(recorder))
{}

// Works in a fixed order: check amounts, look for a repeat, prepare rows, plan effects, write,
// queue. What the transaction needs is computed before it opens, so an error up to that point
// leaves nothing written.
CreatedPurchase PurchaseRepository::create(const NewPurchase &input)
{
    // Runs before the repeat check, so amounts that overflow are refused even when the request id
    // is already booked.
    const CheckedAmounts amounts = checkedAmounts(input.lines);
    // A save repeated after its purchase was booked must not book the goods and payment twice.
    if (input.requestId && m_dao.getPurchase(*input.requestId))
        return {*input.requestId, true};
    // The request id becomes the purchase's own id, which is what lets the lookup above recognise
    // a repeat. Without one, two calls book two purchases.
    const QString id = input.requestId.value_or(IdGen::v4());
    // One time is taken for the purchase, its payment and their records, so they cannot differ by
    // a second.
    const qint64 now = Clock::nowUnix();
    // The resolved id goes into both the stored row and the sync record. The product, item, unit
    // and account ids are used as given.
    const QString supplier =
        WriteSupport::localId(m_recorder.get(), QString(Collection::Suppliers), input.supplierId);
    // Both day counts are read before the transaction; a repeated "PO/" number is accepted.
    const QString number = m_dao.nextPurchaseNumber();

    PurchaseCompanion purchase = PurchaseCompanion::insert({.id = id,
                                                            .number = number,
                                                            .supplierName = input.supplierName,
                                                            .status = QString(DocStatus::Completed),
                                                            .createdAt = now});
    purchase.supplierPhone = Value<QString>(input.supplierPhone);
    purchase.supplier = supplier;
    purchase.total = amounts.total;
    purchase.payFromAccount = input.payFromAccount;
    purchase.isDeleted = false;
    purchase.stockAdjustment = input.stockAdjustment;
    purchase.costAdjustment = CostMethodX::storageName(input.costMethod);

    QList<PurchaseItemsCompanion> lines;
    // Walks by index because amounts.lines[i] belongs to input.lines[i]; skipping or reordering
    // lines here would give a row another line's amounts.
    for (qsizetype i = 0; i < input.lines.size(); ++i) {
        const PurchaseLineInput &line = input.lines[i];
        PurchaseItemsCompanion row = PurchaseItemsCompanion::insert(
            {.id = IdGen::v4(), .purchase = id, .product = line.product, .item = line.item});
        row.price = line.price;
        row.qty = line.qty;
        row.unit = line.unit;
        row.conversionFactor = line.conversionFactor;
        row.baseQty = amounts.lines[i].first;
        row.subtotal = amounts.lines[i].second;
        row.isDeleted = false;
        lines << row;
    }
    // Balances and costs are read here, outside the transaction, one line after another.
    const PurchaseDao::Effects effects = m_dao.planPurchase(purchase, lines);

    std::optional<AccountStatementsCompanion> payment;
    // A purchase with a total of 0 gets no payment statement, and so no payment number is taken
    // for it either.
    if (amounts.total != 0) {
        payment = AccountStatementsCompanion::insert(
            {.id = IdGen::v4(), .number = m_dao.nextPaymentNumber()});
        payment->type = QString(StatementType::Credit);
        payment->account = input.payFromAccount;
        // Negative because the money leaves the account: a total of 15000 is booked as -15000.
        payment->amount = -amounts.total;
        payment->createdAt = now;
        payment->description = NotePrefix::Purchase + number;
        // The entity and its id tie the statement to the purchase.
        payment->entity = QString(Collection::Purchase);
        payment->entityId = id;
    }

    // The records are made inside the purchase's transaction and kept with it, so that a crash
    // or a failed queue write after the commit cannot leave it unsent.
    const QList<SyncWriteOperation> records = WriteSupport::storeWith(m_recorder.get(), [&] {
        // The stock row ids are known only once the rows are written, so the stock records have to
        // be built after this call. The effects passed in are the ones planned above, and their
        // new costs are reused for the item records below.
        const QList<qint64> stockIds = m_dao.savePurchase(purchase, lines, effects, payment);
        QList<SyncWriteOperation> made;
        // The save above has already happened at this point; without a recorder there is just
        // nothing to send.
        if (!m_recorder)
            return made;
        // The purchase heads the list, ahead of the lines and the payment that refer to its id.
        made.append({QString(Collection::Purchase), kCreate, id,
                     Json{{"local_id", id},
                          {"number", number},
                          {"supplier_name", input.supplierName},
                          {"supplier_phone", WriteSupport::nullable(input.supplierPhone)},
                          {"supplier", supplier},
                          {"total", amounts.total},
                          {"status", QString(DocStatus::Completed)},
                          {"pay_from_account", input.payFromAccount},
                          {"created_at", SyncMappers::unixToIso(now)},
                          {"is_deleted", false},
                          {"stock_adjustment", input.stockAdjustment},
                          {"cost_adjustment", CostMethodX::storageName(input.costMethod)}},
                     std::nullopt});
        // Each field dereferenced here was assigned in the loop that built the rows. A field added
        // to this record must be set there too, since dereferencing an empty optional is undefined
        // behaviour.
        for (const PurchaseItemsCompanion &line : lines) {
            const QString lineId = line.id.value().value();
            made.append({QString(Collection::PurchaseItems), kCreate, lineId,
                         Json{{"local_id", lineId},
                              {"purchase", id},
                              {"product", line.product.value().value()},
                              {"item", line.item.value().value()},
                              {"price", *line.price.value()},
                              {"qty", *line.qty.value()},
                              {"unit", *line.unit.value()},
                              {"conversion_factor", *line.conversionFactor.value()},
                              {"base_qty", *line.baseQty.value()},
                              {"subtotal", *line.subtotal.value()},
                              {"is_deleted", false}},
                         std::nullopt});
        }
        if (payment) {
            const QString paymentId = payment->id.value().value();
            // Read back inside the transaction, so the record carries the statement as stored. If
            // no row is found, no payment record is made.
            if (const std::optional<AccountStatement> paid = m_dao.statementById(paymentId)) {
                made.append({QString(Collection::AccountStatements), kCreate, paymentId,
                             statementPayload(*paid, now), std::nullopt});
            }
        }
        // Carries only the cost, so the update says nothing about the item's other fields.
        for (const auto &[itemId, cost] : effects.newCosts) {
            made.append({QString(Collection::Items), QStringLiteral("update"), itemId,
                         Json{{"cost", cost}}, std::nullopt});
        }
        made.append(stockRecords(stockIds));
        return made;
    });

    // The purchase is booked: a failure to queue it now is reported, not thrown, so that the
    // form does not invite a second booking.
    const bool allQueued =
        !m_recorder || WriteSupport::queueAfterCommit(QString(Collection::Purchase), id, [&] {
            // Sends the list built in the transaction, not a fresh read, so later changes to the
            // rows cannot alter it.
            m_recorder->enqueueAll(records);
        });
    // Without a recorder allQueued is true: there was nothing to queue, so nothing failed.
    return {id, allQueued};
}

// Lets the DAO decide inside the transaction whether the purchase can still be voided; the check
// before it only spares an unknown id the transaction.
bool PurchaseRepository::voidPurchase(const QString &id, bool refundPayment, bool returnStock)
{
    const qint64 now = Clock::nowUnix();
    // The statement day count comes first, before anything else is read.
    const QString refundNumber = m_dao.nextRefundNumber();
    // From here on the resolved id is used for the lookup, the write and the record alike.
    const QString purchaseId =
        WriteSupport::localId(m_recorder.get(), QString(Collection::Purchase), id);
    if (!m_dao.getPurchase(purchaseId))
        return false;
    // Chosen before the write so that the refund statement can be found again by its id when its
    // record is built.
    const QString refundId = IdGen::v4();
    // Set from inside the callback, whose return value is already taken by the records.
    bool voided = false;
    const QList<SyncWriteOperation> records = WriteSupport::storeWith(m_recorder.get(), [&] {
        QList<SyncWriteOperation> made;
        // No value means nothing was voided, whereas an empty list means a void that wrote no
        // stock rows. Testing for an empty list instead would report such a void as failed.
        const std::optional<QList<qint64>> stockIds =
            m_dao.voidPurchase(now, purchaseId, refundPayment, returnStock, refundId, refundNumber);
        voided = stockIds.has_value();
        // Leaves with no records in both cases, but voided already holds the outcome, so a void
        // without a recorder still returns true.
        if (!voided || !m_recorder)
            return made;
        // Only the status is sent, as an update to the existing purchase; the lines get no record
        // of their own.
        made.append({QString(Collection::Purchase), QStringLiteral("update"), purchaseId,
                     Json{{"status", QString(DocStatus::Void)}}, std::nullopt});
        if (returnStock)
            made.append(stockRecords(*stockIds));
        if (refundPayment) {
            // Asking for a refund does not by itself make a record: one is added only if the DAO
            // stored a statement under refundId.
            if (const std::optional<AccountStatement> refund = m_dao.statementById(refundId)) {
                made.append({QString(Collection::AccountStatements), kCreate, refundId,
                             statementPayload(*refund, now), std::nullopt});
            }
        }
        return made;
    });
    // Nothing is queued for a refused void.
    if (!voided)
        return false;
    if (m_recorder)
        m_recorder->enqueueAll(records);
    return true;
}

// Called inside the write callbacks of create and voidPurchase, where the new rows can already be
// read. The operation's id and the payload's "local_id" are the same row number as text.
QList<SyncWriteOperation> PurchaseRepository::stockRecords(const QList<qint64> &ids) const
{
    QList<SyncWriteOperation> records;
    for (const Stock &row : m_dao.stockRowsByIds(ids)) {
        // A void books each row into the branch its stock went into, which need not be the
        // branch this device works in now.
        // Made in place: GCC 12 at -O3 takes a moved copy's empty outbox id for unset.
        records.emplaceBack(QString(Collection::Stocks), kCreate, QString::number(row.id),
                            stockPayload(row), row.branch);
    }
    return records;
}

// An empty number or supplier name is shown as "-" and an unset total as 0, so the page needs no
// checks of its own.
QList<PurchaseListItem> PurchaseRepository::list(const PurchaseFilter &filter, int offset) const
{
    QList<PurchaseListItem> items;
    for (const PurchaseDao::ListRow &row :
         m_dao.purchaseListRows(filter.from, offset, filter.search, filter.to)) {
        items << PurchaseListItem{.id = row.id,
                                  .number = row.number.isEmpty() ? QStringLiteral("-") : row.number,
                                  .supplierName = row.supplierName.isEmpty() ? QStringLiteral("-")
                                                                             : row.supplierName,
                                  .status = row.status,
                                  .total = row.total.value_or(0),
                                  .createdAt = row.createdAt};
    }
    return items;
}

// The DAO returns the count and total ready made, from the same three filter fields that list
// passes.
PurchaseListSummary PurchaseRepository::summary(const PurchaseFilter &filter) const
{
    const PurchaseDao::Totals totals =
        m_dao.purchaseListSummary(filter.from, filter.search, filter.to);
    return {.count = totals.cnt, .total = totals.total};
}

// Unset amounts become 0, but unitName and baseQty stay unset when the row has none. The id is
// passed on as given, without the localId step of voidPurchase.
QList<PurchaseLineDetail> PurchaseRepository::lines(const QString &purchaseId) const
{
    QList<PurchaseLineDetail> out;
    for (const PurchaseDao::LineDetail &row : m_dao.purchaseItemsDetailed(purchaseId)) {
        out << PurchaseLineDetail{.name = purchaseLineName(row.productName.value_or(QString()),
                                                           row.itemName.value_or(QString())),
                                  .qty = row.qty.value_or(0),
                                  .price = row.price.value_or(0),
                                  .subtotal = row.subtotal.value_or(0),
                                  .unitName = row.unitName,
                                  .baseQty = row.baseQty};
    }
    return out;
}

// Also takes the id as given; an id that needs resolving must be resolved by the caller.
std::optional<PurchaseRow> PurchaseRepository::getPurchase(const QString &id) const
{
    return m_dao.getPurchase(id);
}
