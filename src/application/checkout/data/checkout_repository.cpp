/*
 * Turns the till's cart into a stored order, paid or held, and turns a held order back into a
 * cart. A write passes three stages: checks that refuse it before anything is stored, one local
 * transaction that settles the number and writes the rows, and then the cloud sync. Once a plain
 * sale is committed, a sync failure becomes a pending notice; a hold does the same, except that a
 * conflict in the cloud undoes it. Loyalty sales take a path of their own through the journal, and
 * online their local write is only a rehearsal.
 */
#include "application/checkout/data/checkout_repository.h"

#include "foundation/utils/json.h"
#include "foundation/utils/app_constants.h"
#include "foundation/utils/date_x.h"
#include "foundation/utils/error_code.h"
#include "foundation/utils/id_gen.h"
#include "foundation/utils/money.h"
#include "data/local/cloud_collections.h"
#include "data/local/daos/document_numbers.h"
#include "data/local/database_connection.h"
#include "data/local/daos/production_dao.h"
#include "data/local/daos/stock_dao.h"
#include "domain/sale/order_rules.h"
#include "data/local/tables/production_rules.h"
#include "data/local/loyalty_pending_exception.h"
#include "data/local/tables/loyalty_rules.h"
#include "data/sync/loyalty_journal.h"
#include "data/sync/sync_recorder.h"
#include "data/sync/sync_service.h"
#include "data/sync/sale_sync_records.h"
#include "domain/sale/cart_state.h"
#include "domain/checkout/dining_table_claim_conflict.h"
#include "application/production/data/production_models.h"
#include "domain/production/insufficient_production_materials_exception.h"
#include "domain/production/production_rule_exception.h"

#include <QDateTime>
#include <QHash>

#include <tuple>
#include <utility>

namespace {

const QString OnSale = QStringLiteral("on_sale");

// Thrown inside the rehearsal of an online loyalty sale once its request is built, so that the
// transaction rolls back; it never leaves completeSale.
struct LoyaltyPreparationComplete final : std::exception
{
    const char *what() const noexcept override { return "loyalty preparation complete"; }
};

// An empty id counts as no table, the same reading cartFromOrder gives a stored one.
bool hasDiningTable(const CartState &cart)
{
    return cart.diningTableId && !cart.diningTableId->isEmpty();
}

// A blank text names no account.
std::optional<QString> accountOrNone(const std::optional<QString> &account)
{
    if (!account || account->trimmed().isEmpty())
        return std::nullopt;
    return account;
}

QString materialName(const ProductionDao::OnSaleRequirement &requirement)
{
    return itemDisplayName(requirement.materialProductName.value_or(QString()),
                           requirement.materialItemName.value_or(QString()));
}

QList<MaterialShortage> shortagesOf(const AtomicInsufficientStockException &error,
                                    const QList<ProductionDao::OnSaleRequirement> &requirements)
{
    QList<MaterialShortage> shortages;
    for (const StockShortage &shortage : error.shortages()) {
        // Starts as the item's id, so that a shortage no requirement matches is still listed. The
        // first match is enough, since the further requirements of the same material only repeat
        // it for other recipes.
        QString name = shortage.item;
        for (const ProductionDao::OnSaleRequirement &requirement : requirements) {
            if (requirement.materialItem == shortage.item) {
                name = materialName(requirement);
                break;
            }
        }
        shortages << MaterialShortage{name, shortage.available, shortage.requested};
    }
    return shortages;
}

} // namespace

CheckoutRepository::CheckoutRepository(Dependencies dependencies)
    : m_deps(std::move(dependencies))
{}

// The checks run from the journal to the cart to the payment, and only then does a loyalty cart
// branch off. completeLoyaltySale relies on that order: it repeats none of these checks.
QString CheckoutRepository::completeSale(const CartState &cart, qint64 amountPaid,
                                         const std::optional<QString> &paymentMethod,
                                         const std::optional<QString> &receiptAccount)
{
    // The journal first, at every call: while an online request's outcome is unknown, these
    // goods may be sold already, whatever this call holds.
    const std::shared_ptr<LoyaltyJournal> journal =
        m_deps.loyaltySync ? m_deps.loyaltySync->loyaltyJournal() : nullptr;
    refusePendingLoyalty(journal.get());
    // Then what is paid, for every path: no empty, unstorable or short sale. The pay screens
    // refuse a short payment before this, and before the till turns busy.
    if (cart.isEmpty())
        throw AppException(QStringLiteral("Keranjang kosong"));
    refuseOutOfRange(cart);
    // Paying more than the total is allowed: for a total of 45000, both 45000 and 50000 pass and
    // 44999 is refused.
    if (amountPaid < cart.total())
        throw AppException(QStringLiteral("Nominal pembayaran kurang"));
    if (cart.loyalty)
        return completeLoyaltySale(cart, amountPaid, paymentMethod, receiptAccount, journal);

    QList<QString> itemIds;
    itemIds.reserve(cart.lines.size());
    for (const CartLine &line : cart.lines)
        itemIds << line.itemId;
    // Done before the transaction opens, so that a recipe mirror does not run while the write
    // transaction is held. The set returned names the items whose stock the sale will move.
    const QSet<QString> tracked = checkProductionRules(
        itemIds, true,
        QStringLiteral("Data resep produksi belum selesai disinkronkan. Periksa koneksi lalu "
                       "coba pembayaran kembali."));

    // Both are filled inside the transaction and read after it. If the callback throws, the
    // exception leaves this method before the empty optional is dereferenced.
    std::optional<WrittenSale> sale;
    QList<SyncWriteOperation> records;
    m_deps.orders.transaction([&] {
        sale = writeSale(cart, amountPaid, paymentMethod, receiptAccount, tracked);
        // Kept with the sale, so that a crash or a failed queue write after the commit
        // cannot leave it unsent.
        if (m_deps.recorder)
            records = m_deps.recorder->stageCheckoutBatch(sale->ref.id, saleRecords(*sale));
    });
    // The sale is stored: from here on nothing may report it as failed, or a second press of
    // the pay button would sell the same goods again.
    syncSale(*sale, records);
    return sale->ref.id;
}

void CheckoutRepository::refuseOutOfRange(const CartState &cart)
{
    // A saturated amount would be stored as a real sale of the wrong size.
    if (!cart.amountsInRange())
        throw AppException(QString::fromUtf8(CartState::amountsOutOfRangeMessage));
}

void CheckoutRepository::refusePendingLoyalty(LoyaltyJournal *journal) const
{
    if (!journal)
        return;
    const QString failed = LoyaltyCheckoutStateX::storageName(LoyaltyCheckoutState::Failed);
    // An online request whose outcome nobody has seen may have sold these goods already.
    for (const LoyaltyJournalEntry &entry : journal->entries()) {
        // A local commit, an acknowledgement or the failed state each clears an entry by itself.
        // The first entry with none of them stops the sale and passes its own id to the exception.
        if (!entry.localCommitted && !entry.acknowledged && entry.state != failed)
            throw LoyaltyPendingException(entry.id);
    }
}

// One call of writeSale serves both modes. Offline, the transaction stores the sale, its journal
// entry and its loyalty columns together. Online, it only yields the order id and the request,
// then rolls back; the request is journalled, sent and acknowledged afterwards, outside any
// transaction opened here. The id returned is the same one the request carries.
QString CheckoutRepository::completeLoyaltySale(const CartState &cart, qint64 amountPaid,
                                                const std::optional<QString> &paymentMethod,
                                                const std::optional<QString> &receiptAccount,
                                                const std::shared_ptr<LoyaltyJournal> &journal)
{
    const std::optional<QString> branch = recorderBranch();
    if (!journal || !m_deps.recorder || !branch || branch->isEmpty())
        throw AppException(QStringLiteral("Loyalty memerlukan sesi Pro dan cabang aktif."));
    const bool online = m_deps.recorder->isOnline();
    // Offline, 0 points pass and 1 is refused. The offline branch below depends on this when it
    // writes the redeemed points and their discount as 0.
    if (!online && cart.loyalty->redeemPoints >= 1)
        throw AppException(QStringLiteral("Penukaran poin wajib online."));

    QList<QString> itemIds;
    itemIds.reserve(cart.lines.size());
    for (const CartLine &line : cart.lines)
        itemIds << line.itemId;
    const QSet<QString> tracked =
        checkProductionRules(itemIds, online, QStringLiteral("Data produksi belum siap."));
    if (online)
        m_deps.loyaltySync->prepareLoyaltyCheckout(*branch);

    const LoyaltySelection &selection = *cart.loyalty;
    QString orderId;
    Json request;
    try {
        m_deps.orders.transaction([&] {
            const WrittenSale sale =
                writeSale(cart, amountPaid, paymentMethod, receiptAccount, tracked);
            // The id and the request are copied out before the throw, so they survive the rollback
            // of the rows they were built from.
            orderId = sale.ref.id;
            request = loyaltyRequest(sale, cart, *branch, online);
            // Online the server writes the sale; this one was only a rehearsal.
            if (online)
                throw LoyaltyPreparationComplete();
            // Staged before the commit: if this throws, the sale rolls back with it, and no
            // offline loyalty sale is stored without the request that reports it.
            journal->stage(QStringLiteral("complete"), *branch, orderId, true, orderId, request);
            OrdersCompanion loyalty;
            loyalty.loyaltyState = QStringLiteral("pending");
            loyalty.loyaltyAccount = selection.accountId;
            loyalty.loyaltyProgram = selection.programId;
            loyalty.loyaltyProgramVersion = selection.programVersion;
            // An estimate from the subtotal and the discount, worked out on this device; the state
            // set above stays pending beside it.
            loyalty.loyaltyEarned = selection.estimate(cart.subtotal(), cart.discountAmount());
            loyalty.loyaltyRedeemed = qint64(0);
            loyalty.loyaltyDiscountAmount = qint64(0);
            m_deps.orders.updateOrder(orderId, loyalty);
        });
    } catch (const LoyaltyPreparationComplete &) {
        // The rehearsal rolled back as meant.
    }
    if (online) {
        // Journalled before it is sent. If recoverLoyalty throws, acknowledge is not reached, and
        // unless the entry is marked failed, refusePendingLoyalty stops the next sale on it.
        // Acknowledging earlier would let the same goods be sold again while the outcome is
        // unknown.
        journal->stage(QStringLiteral("complete"), *branch, orderId, false, orderId, request);
        m_deps.loyaltySync->recoverLoyalty();
        journal->acknowledge(orderId);
    }
    return orderId;
}

// Has to run inside the transaction that wrote the sale: saleRecords reads the stock movements
// back from the database, and online the rollback removes them right after. The records become one
// list of operations nested in the checkout, which is nested in the request.
Json CheckoutRepository::loyaltyRequest(const WrittenSale &sale, const CartState &cart,
                                        const QString &branch, bool online) const
{
    const QString &orderId = sale.ref.id;
    Json operations = Json::array();
    // The stock rows go out with the sale's keys, kept beside them when the sale stays here.
    for (const SyncWriteOperation &record :
         m_deps.recorder->keyStockRows(orderId, saleRecords(sale, true))) {
        Json operation = Json::object();
        operation["collection"] = record.collection;
        operation["op"] = record.op;
        operation["local_pk"] = record.localPk;
        // The request's branch goes before the record's own, and without either the value is JSON
        // null. completeLoyaltySale refuses an empty branch, so from there the first case applies.
        operation["branch"] =
            !branch.isEmpty() ? Json(branch) : (record.branch ? Json(*record.branch) : Json());
        operation["payload"] = record.payload;
        operations.push_back(std::move(operation));
    }
    Json checkout = Json::object();
    checkout["version"] = 1;
    checkout["checkout_id"] = orderId;
    checkout["operations"] = std::move(operations);
    Json request = Json::object();
    // The order id also serves as the request id and the checkout id, so sending this stored
    // request again repeats the same ids instead of making new ones.
    request["request_id"] = orderId;
    request["branch"] = branch;
    request["account"] = cart.loyalty->accountId;
    request["program_version"] = cart.loyalty->programVersion;
    request["redeem_points"] = cart.loyalty->redeemPoints;
    request["offline"] = !online;
    request["checkout"] = std::move(checkout);
    return request;
}

// The first pass works on what the device has and already refuses raw materials. The mirror runs
// only in Pro, when the caller allows it and at least one item is untracked. The second pass then
// reads everything again, because the mirror may have changed which items are tracked or raw;
// returning the first set would sell by old data.
QSet<QString> CheckoutRepository::checkProductionRules(const QList<QString> &itemIds,
                                                       bool mayMirror,
                                                       const QString &mirrorFailure) const
{
    QSet<QString> tracked = trackedUnlessRaw(itemIds);
    bool untracked = false;
    // One untracked item is enough: with A tracked and B not, the flag ends up true and the mirror
    // may run; with both tracked it stays false and the mirror is skipped.
    for (const QString &id : itemIds)
        untracked = untracked || !tracked.contains(id);
    // An untracked item may be made on sale from a recipe the device has not pulled yet.
    if (!mayMirror || !m_deps.isPro || !untracked || !m_deps.productionMirror)
        return tracked;
    if (!m_deps.productionMirror())
        throw ProductionRuleException(mirrorFailure);
    return trackedUnlessRaw(itemIds);
}

QSet<QString> CheckoutRepository::trackedUnlessRaw(const QList<QString> &itemIds) const
{
    ProductionDao::SoldItems sold = m_deps.production.soldItems(itemIds);
    // One raw material refuses the whole sale, not just its own line.
    if (!sold.rawMaterials.isEmpty()) {
        throw ProductionRuleException(
            QStringLiteral("Bahan baku tidak dapat dijual melalui Kasir."));
    }
    return std::move(sold.stockTracked);
}

// Must be called inside a transaction, since it takes numbers and writes, and the caller decides
// whether the result is kept. The rows are first gathered in memory, line by line, and only the
// last step hands the order, its items and the side rows to the data-access object. The returned
// WrittenSale holds what was written, so that the sync records can be built from it without
// working the sale out again.
CheckoutRepository::WrittenSale CheckoutRepository::writeSale(
    const CartState &cart, qint64 amountPaid, const std::optional<QString> &paymentMethod,
    const std::optional<QString> &receiptAccount, const QSet<QString> &tracked)
{
    // One reading of the clock: the day of the numbers and the day counted agree at midnight.
    const qint64 now = DateX::nowUnix();
    const QDateTime local = DateX::fromUnix(now);
    const QString day = DateX::receiptDate(local);

    WrittenSale sale;
    IdGen::V4Run ids;
    // Numbers are taken here, inside the write transaction, so two sales never share one.
    sale.ref = resolveOrderRef(cart, day, ids);
    sale.order =
        orderRow(sale.ref, cart, now, QString(DocStatus::Completed), paymentMethod, amountPaid);
    const QString &orderId = sale.ref.id;
    const QString note = NotePrefix::Sale + sale.ref.number;
    const std::optional<QString> branch = recorderBranch();

    QList<QString> itemIds;
    for (const CartLine &line : cart.lines)
        itemIds << line.itemId;
    // Keyed by item, so one recipe is kept for each; should an item have several on-sale recipes,
    // the last one read wins. The requirements below are matched to that recipe by its id, or the
    // materials of two recipes would be added up.
    QHash<QString, ProductionRecipe> onSaleRecipes;
    for (const ProductionRecipe &recipe : m_deps.production.activeRecipesForItems(itemIds)) {
        if (recipe.mode == OnSale)
            onSaleRecipes.insert(recipe.item, recipe);
    }
    // Only the materials of the recipe kept for each item.
    const QList<ProductionDao::OnSaleRequirement> requirements =
        onSaleRecipes.isEmpty() ? QList<ProductionDao::OnSaleRequirement>()
                                : m_deps.production.onSaleRequirements(itemIds);
    QHash<QString, QList<ProductionDao::OnSaleRequirement>> requirementsOf;
    for (const ProductionDao::OnSaleRequirement &row : requirements) {
        const auto recipe = onSaleRecipes.constFind(row.outputItem);
        if (recipe != onSaleRecipes.cend() && recipe->id == row.recipeId)
            requirementsOf[row.outputItem] << row;
    }
    // A kept recipe without materials refuses the sale before the order is saved; otherwise goods
    // would be produced out of nothing, at no material cost.
    for (auto recipe = onSaleRecipes.cbegin(); recipe != onSaleRecipes.cend(); ++recipe) {
        if (requirementsOf.value(recipe.key()).isEmpty()) {
            throw ProductionRuleException(
                QStringLiteral("Resep produksi saat terjual belum memiliki bahan baku."));
        }
    }

    // Only productions are numbered by it.
    const qint64 runsToday =
        onSaleRecipes.isEmpty()
            ? 0
            : m_deps.production.sequenceToday(DateX::startOfDay(local), DateX::endOfDay(local));
    // Counts the runs of this sale, which are not stored yet and so are missing from runsToday.
    // With 4 runs stored today, two lines made on sale are numbered 5 and 6.
    qint64 running = 0;
    QHash<QString, qint64> productionCost;
    OrderSaleRows &rows = sale.rows;
    for (const CartLine &line : cart.lines) {
        const auto recipe = onSaleRecipes.constFind(line.itemId);
        // The recipe is tested before the tracking. An item made on sale takes its materials from
        // stock and gets no movement of its own, even when it is tracked; an item with neither a
        // recipe nor tracking moves no stock at all.
        if (recipe == onSaleRecipes.cend()) {
            if (tracked.contains(line.itemId)) {
                rows.stockMutations << AtomicStockMutation{.item = line.itemId,
                                                           .qty = -line.qty,
                                                           .createdAt = now,
                                                           .note = note,
                                                           .orders = orderId,
                                                           .production = std::nullopt,
                                                           .strict = false};
            }
            continue;
        }

        // Taken before the run row is built, because the material rows and the stock movements
        // already refer to it.
        const QString runId = ids.next();
        QList<RecipeLineCost> recipeLines;
        for (const ProductionDao::OnSaleRequirement &requirement : requirementsOf[line.itemId]) {
            recipeLines << RecipeLineCost{requirement.materialItem, requirement.qty,
                                          requirement.materialCost};
        }
        const RunCosting costing = costRun(recipeLines, line.qty);
        for (const MaterialCosting &material : costing.materials) {
            rows.productionMaterialRows
                << ProductionMaterialsCompanion::insert({.id = ids.next(),
                                                         .production = runId,
                                                         .materialItem = material.materialItem,
                                                         .qty = material.qty,
                                                         .unitCost = material.unitCost,
                                                         .totalCost = material.totalCost});
            // Only recipe materials are held to their balance.
            rows.stockMutations << AtomicStockMutation{.item = material.materialItem,
                                                       .qty = -material.qty,
                                                       .createdAt = now,
                                                       .note = note,
                                                       .orders = orderId,
                                                       .production = runId,
                                                       .strict = true};
        }
        // Handed to itemRows below, so that the order line is costed by the materials used and not
        // by the cost the cart carried.
        productionCost.insert(line.itemId, costing.unitCost);

        const std::optional<Item> item = m_deps.production.itemById(line.itemId);
        // The stored item's cost is used when there is one; a missing item or an item without a
        // cost falls back to the cost on the cart line. It is read before this sale's own cost
        // update is written, so it is still the old value.
        const qint64 previousCost = item && item->cost ? roundHalfAwayFromZero(*item->cost)
                                                       : roundHalfAwayFromZero(line.cost);
        // The run records its new unit cost in any case; the item itself takes that cost over only
        // when its recipe says so.
        if (recipe->autoUpdateCost)
            rows.itemCostUpdates << std::pair{line.itemId, costing.unitCost};

        ProductionsCompanion run = ProductionsCompanion::insert(
            {.id = runId,
             .number = DocumentNumbers::compose(DocPrefix::Production, day, runsToday + running + 1,
                                                false),
             .item = line.itemId,
             .mode = OnSale,
             .qty = line.qty,
             .createdAt = now});
        run.totalCost = costing.totalCost;
        run.unitCost = costing.unitCost;
        run.previousCost = previousCost;
        run.costAutoUpdated = recipe->autoUpdateCost;
        run.orders = orderId;
        run.branch = branch;
        run.note = note;
        rows.productionRows << run;
        ++running;
    }

    // Comes after the loop, which has to have costed the produced items first.
    sale.items = itemRows(orderId, cart, ids, productionCost);

    // A method read from the cloud list names the cloud's account.
    std::optional<QString> account = accountOrNone(receiptAccount);
    if (account)
        account = localIdOf(QString(Collection::Accounts), *account);
    // The payment method's own account is asked for only when the caller named none or a blank
    // one. If that is blank too, the sale is stored without a statement.
    if (!account && paymentMethod)
        account = accountOrNone(m_deps.orders.receiptAccount(*paymentMethod));
    const qint64 total = cart.total();
    // A sale with a total of 0 moves no money: it gets no statement and takes no statement number.
    if (account && total != 0) {
        AccountStatementsCompanion statement = AccountStatementsCompanion::insert(
            {.id = ids.next(), .number = m_deps.orders.nextStatementNumber(day)});
        statement.type = QString(StatementType::Debit);
        statement.account = *account;
        // The total is booked, not the amount handed over: 45000 paid with 50000 makes a statement
        // of 45000.
        statement.amount = total;
        statement.createdAt = now;
        statement.entity = QString(Collection::Orders);
        statement.entityId = orderId;
        statement.description = note;
        rows.statement = statement;
    }

    try {
        // A resumed order is replaced under its own id, and the items it had before are kept for
        // the sync records, which have to account for them in the cloud. A new order has none, so
        // previousItems stays empty.
        if (sale.ref.resumed) {
            sale.previousItems = m_deps.orders.replaceOrder(sale.order, orderId, sale.items, rows);
        } else {
            m_deps.orders.saveOrder(sale.order, sale.items, rows);
        }
    } catch (const AtomicInsufficientStockException &error) {
        // Translated here because the requirements, which hold the materials' names, are at hand;
        // the data-access object's error knows only item ids. The new exception still leaves
        // through the transaction.
        throw InsufficientProductionMaterialsException(shortagesOf(error, requirements));
    }
    return sale;
}

QList<OrderItemsCompanion>
CheckoutRepository::itemRows(const QString &orderId, const CartState &cart, IdGen::V4Run &ids,
                             const QHash<QString, qint64> &productionCost) const
{
    QList<OrderItemsCompanion> items;
    items.reserve(cart.lines.size());
    for (const CartLine &line : cart.lines) {
        // A production cost goes before the cart's. writeHeld passes no production costs, so a
        // held order keeps those of the cart until it is paid.
        const auto produced = productionCost.constFind(line.itemId);
        const OrderLineAmounts amounts =
            orderLineAmounts(produced != productionCost.cend() ? double(*produced) : line.cost,
                             line.price, line.qty);
        items << OrderItemsCompanion{.id = ids.next(),
                                     .orders = orderId,
                                     .product = line.productId,
                                     .item = line.itemId,
                                     .cost = amounts.cost,
                                     .price = line.price,
                                     .qty = line.qty,
                                     .totalCost = amounts.totalCost,
                                     .subtotal = amounts.subtotal,
                                     .note = line.note};
    }
    return items;
}

// A resumed cart keeps the order's id and number only while that order is still held. If it has
// another status by now, or is gone, the cart gets a new id and number, so an order that was
// completed in the meantime is not overwritten. Call it inside the write transaction, where the
// held status is read and the next number is taken.
CheckoutRepository::OrderRef CheckoutRepository::resolveOrderRef(const CartState &cart,
                                                                 const QString &day,
                                                                 IdGen::V4Run &ids) const
{
    if (cart.resumedOrderId) {
        const std::optional<OrderRow> held = m_deps.orders.getOrder(*cart.resumedOrderId);
        if (held && held->status == DocStatus::Saved)
            return {held->id, held->number, true};
    }
    return {ids.next(), m_deps.orders.nextOrderNumber(day), false};
}

// Shared by sales and holds, which differ only in the status and in the payment: a hold passes
// none for both the method and the amount. The branch and the local ids are settled here, so
// callers can pass the cart as it is.
OrdersCompanion CheckoutRepository::orderRow(const OrderRef &ref, const CartState &cart,
                                             qint64 createdAt, const QString &status,
                                             const std::optional<QString> &paymentMethod,
                                             std::optional<qint64> paymentAmount) const
{
    const auto typeName = [](const std::optional<AdjustType> &type) -> std::optional<QString> {
        return type ? std::optional(AdjustTypeX::storageName(*type)) : std::nullopt;
    };
    // A discount of 10 percent stores 10 here and its computed amount in the amount column; a
    // fixed discount stores 0 here. The stored type tells cartFromOrder which of the two columns
    // to read back.
    const auto percentOf = [](const std::optional<AdjustType> &type, qint64 value) {
        return type == AdjustType::Percentage ? value : 0;
    };
    OrdersCompanion order = OrdersCompanion::insert(
        {.id = ref.id, .number = ref.number, .subtotal = cart.subtotal(), .total = cart.total()});
    // Every column is written, NULL included, so that completing a held order clears its old
    // values.
    // A customer picked from the cloud list carries the cloud's id.
    if (cart.customer)
        order.customer = localIdOf(QString(Collection::Customers), cart.customer->id);
    else
        order.customer = std::nullopt;
    order.discountType = typeName(cart.discountType);
    order.discountPercentage = percentOf(cart.discountType, cart.discountValue);
    order.discountAmount = cart.discountAmount();
    order.additionalCostType = typeName(cart.additionalType);
    order.additionalCostPercentage = percentOf(cart.additionalType, cart.additionalValue);
    order.additionalCostAmount = cart.additionalAmount();
    order.paymentMethod = paymentMethod;
    order.paymentAmount = paymentAmount;
    order.paymentNote = QStringLiteral("-");
    order.note = QStringLiteral("-");
    order.status = status;
    order.createdAt = createdAt;
    order.branch = recorderBranch();
    order.orderType = OrderTypeX::storageName(cart.orderType);
    order.taxPercentage = qint64(cart.taxPercentage);
    order.taxAmount = cart.taxAmount();
    order.serviceChargePercentage = qint64(cart.serviceChargePercentage);
    order.serviceChargeAmount = cart.serviceChargeAmount();
    order.diningTable = cart.diningTableId;
    return order;
}

// Builds the cloud records for a stored sale in a fixed order: the order with its items,
// productions, item costs, the statement, then stock. Call it after writeSale and inside the same
// transaction. Without the right to see costs, the item cost updates are left out here, and the
// order and production records are told to do without them.
QList<SyncWriteOperation> CheckoutRepository::saleRecords(const WrittenSale &sale,
                                                          bool localStatementEntity) const
{
    const bool withCosts = m_deps.canSeeCost;
    QList<SyncWriteOperation> batch =
        SaleSyncRecords::order(sale.order, sale.items, sale.previousItems, withCosts);
    batch << SaleSyncRecords::productions(sale.rows.productionRows,
                                          sale.rows.productionMaterialRows, withCosts);
    if (withCosts) {
        for (const auto &[itemId, cost] : sale.rows.itemCostUpdates)
            batch << SaleSyncRecords::itemCost(itemId, cost);
    }
    if (sale.rows.statement) {
        // The loyalty request passes true and names the order by its local id. A plain sale asks
        // for the cloud id and keeps the local one when there is none yet. The recorder is not
        // tested here: completeSale calls this only with one, and completeLoyaltySale refuses to
        // go on without it.
        const QString entityId =
            localStatementEntity
                ? sale.ref.id
                : m_deps.recorder->cloudIdOr(QString(Collection::Orders), sale.ref.id, sale.ref.id);
        batch << SaleSyncRecords::statement(*sale.rows.statement, entityId);
    }
    // Read back from the database by the note writeSale put on them, so the rows must be stored by
    // now; the note built here has to match that one, prefix and number.
    batch << SaleSyncRecords::stocks(
        m_deps.stock.movementsByNote(NotePrefix::Sale + sale.ref.number));
    return batch;
}

// Runs after the commit, so a standard exception ends in a pending notice instead of reaching the
// pay screen. That covers a failed queue write as well as a failed change of number.
void CheckoutRepository::syncSale(const WrittenSale &sale, const QList<SyncWriteOperation> &records)
{
    if (!m_deps.recorder)
        return;
    try {
        // The cloud may answer with a number of its own. None, an empty text or the number the
        // order already has change nothing; any other replaces the local number.
        const std::optional<QString> number =
            m_deps.recorder->enqueueCheckoutBatch(sale.ref.id, records);
        // As in the outbox push: another order that holds the number steps aside.
        if (number && !number->isEmpty() && *number != sale.ref.number)
            m_deps.orders.applyAuthoritativeOrderNumber(*number, sale.ref.id);
    } catch (const std::exception &error) {
        reportSyncPending(sale.ref.id, QStringLiteral("Penjualan"), error);
    }
}

void CheckoutRepository::reportSyncPending(const QString &orderId, const QString &what,
                                           const std::exception &error) const
{
    // Without a callback the failure goes unreported, but the caller still treats the order as
    // stored.
    if (!m_deps.onSyncPending)
        return;
    try {
        m_deps.onSyncPending(
            orderId, QStringLiteral("%1 tersimpan, tetapi sinkronisasi ke cloud tertunda (%2).")
                         .arg(what, errorCode(error)));
    } catch (const std::exception &) {
        // The notice is a courtesy; the order is stored either way.
    }
}

// Checks only that the cart has lines and amounts in range: no payment, no recipes, no pending
// loyalty request. A held order moves no stock and books no money either, as writeHeld saves just
// the order and its lines. All that follows when completeSale takes the resumed cart.
QString CheckoutRepository::holdOrder(const CartState &given)
{
    // A held order never carries points: its amounts are those without redemption.
    const CartState cart = given.copyWith({.clearLoyalty = true});
    if (cart.isEmpty())
        throw AppException(QStringLiteral("Keranjang kosong"));
    refuseOutOfRange(cart);

    std::optional<WrittenSale> held;
    QList<SyncWriteOperation> records;
    try {
        m_deps.orders.transaction([&] {
            held = writeHeld(cart);
            if (m_deps.recorder) {
                records = m_deps.recorder->stage(SaleSyncRecords::order(
                    held->order, held->items, held->previousItems, m_deps.canSeeCost));
            }
        });
    } catch (const std::exception &error) {
        // A second hold on a table in use breaks a unique rule of the local database. That error
        // becomes a conflict naming the table, but only when this cart has a table; any other
        // error goes on unchanged.
        if (hasDiningTable(cart) && isLocalDiningTableConflict(error))
            throw DiningTableClaimConflict(cart.diningTableName);
        throw;
    }
    syncHeld(*held, cart, records);
    return held->ref.id;
}

CheckoutRepository::WrittenSale CheckoutRepository::writeHeld(const CartState &cart)
{
    const qint64 now = DateX::nowUnix();
    WrittenSale held;
    // Inside the write transaction, like a sale's: two holds never share a number.
    IdGen::V4Run ids;
    held.ref = resolveOrderRef(cart, DateX::receiptDate(DateX::fromUnix(now)), ids);
    // No payment method and no amount are passed, so a held order stores NULL in both until it is
    // paid.
    held.order =
        orderRow(held.ref, cart, now, QString(DocStatus::Saved), std::nullopt, std::nullopt);
    held.items = itemRows(held.ref.id, cart, ids);
    if (held.ref.resumed) {
        // Kept to put the order back if the cloud refuses the change.
        held.previousOrder = m_deps.orders.getOrder(held.ref.id);
        // Has to follow the reading of previousOrder, since it overwrites that row. The old items
        // it returns serve twice: for the sync records and for a rollback.
        held.previousItems = m_deps.orders.replaceOrder(held.order, held.ref.id, held.items);
    } else {
        m_deps.orders.saveOrder(held.order, held.items);
    }
    return held;
}

// Runs after the local commit. A conflict takes the hold back and is thrown on, while any other
// standard exception leaves it stored and becomes a pending notice.
void CheckoutRepository::syncHeld(const WrittenSale &held, const CartState &cart,
                                  const QList<SyncWriteOperation> &records)
{
    if (!m_deps.recorder)
        return;
    try {
        // One by one in this order: a table already held in the cloud refuses the order first.
        m_deps.recorder->enqueueAll(records);
    } catch (const DirectWriteConflict &conflict) {
        // previousOrder is none for a new hold and set for a resumed one, so the rollback can tell
        // whether there is an earlier state to put back. It comes before the throw, or the till
        // would report a refusal while the order stayed in the table.
        m_deps.orders.rollbackSavedOrder(held.ref.id, held.previousItems, held.previousOrder);
        if (conflict.collection() == Collection::Orders && hasDiningTable(cart))
            throw DiningTableClaimConflict(cart.diningTableName);
        throw;
    } catch (const std::exception &error) {
        // The order is stored and its records wait or were partly sent: reporting a failure
        // here would have the cashier hold it again, and a table its own earlier hold.
        reportSyncPending(held.ref.id, QStringLiteral("Pesanan"), error);
    }
}

// Both parts must hold: a unique rule was broken, and the text names the table's column or its
// index. "UNIQUE constraint failed: orders.dining_table" passes, while the same failure on
// orders.number does not. The text is lowered first because the patterns are in lower case. An
// exception of another type is judged by its text alone.
bool CheckoutRepository::isLocalDiningTableConflict(const std::exception &error)
{
    const auto *database = dynamic_cast<const DatabaseException *>(&error);
    const QString text =
        database ? database->message().toLower() : QString::fromUtf8(error.what()).toLower();
    const bool unique = (database && database->isUniqueViolation())
                        || text.contains(QLatin1StringView("unique constraint failed"));
    return unique
           && (text.contains(QLatin1StringView("orders.dining_table"))
               || text.contains(QLatin1StringView("idx_orders_active_dining_table")));
}

// An unknown id gives an empty cart, while an order that is no longer held throws, so the caller
// has to handle the two differently. Reading changes nothing in the database: the order stays held
// until the cart is paid or held again.
CartState CheckoutRepository::cartFromOrder(const QString &orderId) const
{
    const std::optional<OrderRow> order = m_deps.orders.getOrder(orderId);
    if (!order)
        return {};
    // A paid or voided order in the till would be sold again.
    if (order->status != DocStatus::Saved)
        throw AppException(QStringLiteral("Pesanan ini sudah tidak tertunda."));

    // A line made without a cost (by a guest, on the server, or held by a cashier) would be
    // sold as free goods: it costs what a line added now would.
    const auto costOf = [this](const OrderDao::CartLine &row) -> double {
        // The first cost found wins: the line's own, then the branch's, then the item's, then 0.
        // With no cost on the line, a branch cost of 900 goes before an item cost of 800. A stored
        // 0 counts as a cost. A role that may not see costs gets 0 and no lookup.
        if (row.cost)
            return double(*row.cost);
        if (!m_deps.canSeeCost)
            return 0;
        const QString item = row.itemId.value_or(QString());
        std::optional<double> branch;
        if (m_deps.branchCost && !item.isEmpty())
            branch = m_deps.branchCost(item);
        return branch.value_or(row.itemCost.value_or(0));
    };
    CartState cart;
    for (const OrderDao::CartLine &row : m_deps.orders.orderItemsForCart(orderId)) {
        const QString itemName = row.itemName.value_or(QString());
        // The item's name becomes the variant only when it adds something: product "Kopi" with
        // item "Large" gets the variant "Large", with item "Kopi" it gets none.
        const bool ownName = !itemName.isEmpty() && row.itemName != row.productName;
        cart.lines << CartLine{.itemId = row.itemId.value_or(QString()),
                               .productId = row.productId.value_or(QString()),
                               .name = row.productName.value_or(QStringLiteral("-")),
                               .variant = ownName ? row.itemName : std::nullopt,
                               .price = row.price.value_or(0),
                               .cost = costOf(row),
                               .qty = row.qty.value_or(1),
                               // A line whose item is gone is checked like a tracked one.
                               .stockEnabled = row.stockEnabled.value_or(true),
                               .note = row.note};
    }

    // Reverses the split made by orderRow: the type picks the column that holds what the cashier
    // entered. "percentage" with 10 gives back 10 percent, and its amount is left for the cart to
    // compute again. A missing or unknown type gives no adjustment and 0.
    const auto adjustment = [](const std::optional<QString> &type,
                               const std::optional<qint64> &amount,
                               const std::optional<qint64> &percentage)
        -> std::pair<std::optional<AdjustType>, qint64> {
        if (type == QLatin1StringView("amount"))
            return {AdjustType::Amount, amount.value_or(0)};
        if (type == QLatin1StringView("percentage"))
            return {AdjustType::Percentage, percentage.value_or(0)};
        return {std::nullopt, 0};
    };
    std::tie(cart.discountType, cart.discountValue) =
        adjustment(order->discountType, order->discountAmount, order->discountPercentage);
    std::tie(cart.additionalType, cart.additionalValue) = adjustment(
        order->additionalCostType, order->additionalCostAmount, order->additionalCostPercentage);

    const QString customerId = order->customer.value_or(QString());
    // A customer that can no longer be found leaves the cart without one, unlike the table below,
    // whose id is kept.
    if (!customerId.isEmpty() && m_deps.customerById) {
        if (const std::optional<Customer> customer = m_deps.customerById(customerId))
            cart.customer = CartCustomer{customer->id, customer->name, customer->phone};
    }

    const QString tableId = order->diningTable.value_or(QString());
    if (!tableId.isEmpty()) {
        // The table stays even when it is gone: the cashier sees it and picks another.
        cart.diningTableId = tableId;
        if (const std::optional<OrderDao::TableSummary> table =
                m_deps.orders.diningTableSummary(tableId))
            cart.diningTableName = table->name;
    }
    cart.orderType = OrderTypeX::fromStorage(order->orderType, !tableId.isEmpty());
    cart.taxPercentage = int(order->taxPercentage.value_or(0));
    cart.serviceChargePercentage = int(order->serviceChargePercentage.value_or(0));
    // This id is the link back: resolveOrderRef finds the held order by it, so paying or holding
    // the cart again updates that order instead of adding a second one.
    cart.resumedOrderId = orderId;
    cart.resumedOrderNumber = order->number;
    cart.restaurantDefaultsApplied = true;
    return cart;
}

// Callers may pass either kind of id: one without a known local counterpart comes back unchanged,
// as does any id when there is no recorder.
QString CheckoutRepository::localIdOf(const QString &collection, const QString &id) const
{
    if (!m_deps.recorder)
        return id;
    return m_deps.recorder->localIdFor(collection, id).value_or(id);
}

// Without a recorder there is no branch: orders and productions are then stored with none, and
// completeLoyaltySale refuses the sale.
std::optional<QString> CheckoutRepository::recorderBranch() const
{
    return m_deps.recorder ? m_deps.recorder->branch() : std::nullopt;
}
