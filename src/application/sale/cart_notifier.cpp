/*
 * Holds the till's cart as one state that each edit copies, changes and publishes with set. Plain
 * line edits go through setLines. Stock-checked steps first ask knownBalance, which settles the
 * readiness of the stock mirror, reads the balance on a worker, and lets the step continue against
 * the state current at that moment. Recall and checkout collect the balances of all tracked lines
 * through balancesOf and walkBalances, then publish what checkedAgainst returns. A generation
 * counter decides whether a finished recall may still replace the cart. The providers at the end
 * connect the cart to the container it lives in.
 */
#include "application/sale/cart_notifier.h"

#include "application/core/app_mode/app_mode_providers.h"
#include "application/core/database/database_providers.h"
#include "application/core/providers/future_reads.h"
#include "application/core/sync/mirror_providers.h"
#include "application/core/session/session_providers.h"
#include "foundation/utils/run_async.h"
#include "data/local/daos/stock_dao.h"
#include "data/local/tables/customer_supplier_tables.h"

#include <QPointer>
#include <QPromise>
#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <exception>
#include <type_traits>
#include <utility>

namespace {

template<typename T>
QFuture<T> readyFuture(T value)
{
    return QtFuture::makeReadyFuture(std::move(value));
}

// A readiness check that failed counts as ready: the balance is read anyway.
bool isReady(const QFuture<bool> &ready)
{
    // resultOf rethrows the failure a future carries, so a failed check ends in the catch below
    // rather than in the caller.
    try {
        return resultOf(ready);
    } catch (...) {
        return true;
    }
}

} // namespace

// The state shared by the steps of one walk, kept alive by the shared pointer each pending
// callback holds. An item whose balance stayed unknown has no entry in known, which is different
// from an entry of 0.
struct CartNotifier::BalanceWalk
{
    QStringList items;
    qsizetype next = 0;
    Balances known;
    QPromise<Balances> promise;
};

CartNotifier::CartNotifier(CartStockSource stock, CartWaits waits)
    : m_stock(std::move(stock))
    , m_waits(waits)
{}

void CartNotifier::setLines(QList<CartLine> lines)
{
    // Read before lines is moved into the change below; afterwards its content can no longer be
    // relied on.
    const bool empty = lines.isEmpty();
    set(state().copyWith({.lines = std::move(lines), .clearResumed = empty}));
}

void CartNotifier::addItem(const CartItem &item, qint64 qty)
{
    if (qty < 1)
        return;
    QList<CartLine> lines = state().lines;
    for (CartLine &line : lines) {
        if (line.itemId == item.itemId) {
            // The requested qty is capped before the sum as well as after it, so a huge request
            // cannot overflow: with 3 in the cart the sum is at most 3 + maxQty, which the outer
            // min then brings back to maxQty.
            line.qty = std::min(line.qty + std::min(qty, CartLine::maxQty), CartLine::maxQty);
            setLines(std::move(lines));
            return;
        }
    }
    lines << CartLine::of(item, std::min(qty, CartLine::maxQty));
    setLines(std::move(lines));
}

// Adds one unit or none, and reports which. An available of -1 means that no balance was applied,
// either because the item is untracked or because its balance is unknown.
CartAddResult CartNotifier::addUnderCheck(const CartItem &item, std::optional<qint64> balance)
{
    const CartLine *held = state().lineOf(item.itemId);
    // A full line is refused first, even for untracked items, since addItem would cap the qty
    // silently and the result would still claim one unit added.
    if (held && held->qty >= CartLine::maxQty)
        return {.added = 0, .rejected = 1, .available = balance.value_or(-1)};
    if (!item.stockEnabled || !balance) {
        addItem(item, 1);
        return {.added = 1, .rejected = 0, .available = -1};
    }
    // Read now, after the balance arrived: adds that waited together see each other.
    const CartLine *line = state().lineOf(item.itemId);
    // With a balance of 5 and 4 in the cart the difference is 1 and the unit is added; with 5 in
    // the cart it is 0 and the unit is rejected. The clamp also turns a negative balance into 0.
    const qint64 added = std::clamp<qint64>(*balance - (line ? line->qty : 0), 0, 1);
    if (added == 1)
        addItem(item, 1);
    return {.added = added, .rejected = 1 - added, .available = *balance};
}

QFuture<CartAddResult> CartNotifier::tryAddItem(const CartItem &item)
{
    if (!item.stockEnabled)
        return readyFuture(addUnderCheck(item, std::nullopt));
    // The item is captured by value because the caller's reference may be gone by the time the
    // balance arrives.
    return mapOn(this, knownBalance(item.itemId), [this, item](std::optional<qint64> balance) {
        return addUnderCheck(item, balance);
    });
}

CartAddResult CartNotifier::addItemFromStockSnapshot(const CartItem &item,
                                                     std::optional<qint64> balance)
{
    return addUnderCheck(item, balance);
}

QFuture<std::optional<qint64>> CartNotifier::knownBalance(const QString &itemId)
{
    return knownBalance(itemId, m_waits.add);
}

// Answers through a promise that the callbacks share, as the decision can come after this call has
// returned. The wait limits only the readiness check; once the mirror counts as ready, the balance
// read takes as long as it needs.
QFuture<std::optional<qint64>> CartNotifier::knownBalance(const QString &itemId,
                                                          std::chrono::milliseconds wait)
{
    auto promise = std::make_shared<QPromise<std::optional<qint64>>>();
    promise->start();
    QFuture<std::optional<qint64>> answer = promise->future();
    // Shared, because decide is copied into both the timer and the readiness callback; a flag
    // captured by value would let each copy decide once and finish the promise twice.
    auto decided = std::make_shared<bool>(false);
    // The first of the readiness answer and the end of the wait decides.
    const auto decide = [this, promise, decided, itemId](bool ready) {
        // exchange returns the old value: the first caller gets false and goes on, a later one
        // gets true and leaves.
        if (std::exchange(*decided, true))
            return;
        try {
            // Not ready is an answer without a balance, not a failure, so the callers let the unit
            // through unchecked.
            if (!ready) {
                promise->addResult(std::nullopt);
                promise->finish();
                return;
            }
            // Asked for only once the decision is made. The task's copy of the shared pointer
            // keeps the object alive while the worker reads.
            const std::shared_ptr<StockDao> dao = m_stock.stockDao();
            whenFinished(runAsync([dao, itemId] { return dao->lastStockBalance(itemId); }), this,
                         [promise](const QFuture<qint64> &done) {
                             try {
                                 promise->addResult(std::optional<qint64>(resultOf(done)));
                             } catch (...) {
                                 promise->setException(std::current_exception());
                             }
                             promise->finish();
                         });
        } catch (...) {
            // Reached when the stock object cannot be obtained or the read cannot be started; the
            // error goes to whoever holds the future instead of escaping from a timer callback.
            promise->setException(std::current_exception());
            promise->finish();
        }
    };
    const QFuture<bool> ready = m_stock.mirrorReady();
    // An answer that is already there is used at once, without starting a timer.
    if (ready.isFinished()) {
        decide(isReady(ready));
        return answer;
    }
    // With the default wait for an add, a mirror that answers after 2000 ms is too late: the timer
    // decides at 1500 ms and the flag drops the later answer.
    QTimer::singleShot(wait, this, [decide] { decide(false); });
    whenFinished(ready, this, [decide](const QFuture<bool> &done) { decide(isReady(done)); });
    return answer;
}

QFuture<bool> CartNotifier::tryIncrement(const QString &itemId)
{
    const CartLine *line = state().lineOf(itemId);
    if (!line || line->qty >= CartLine::maxQty)
        return readyFuture(false);
    if (!line->stockEnabled) {
        increment(itemId);
        return readyFuture(true);
    }
    return mapOn(this, knownBalance(itemId), [this, itemId](std::optional<qint64> balance) {
        // Looked up again because the line may have been removed or changed during the wait. An
        // unknown balance does not block; with a known balance of 5, a qty of 4 may grow and a qty
        // of 5 may not.
        const CartLine *now = state().lineOf(itemId);
        if (!now || now->qty >= CartLine::maxQty || (balance && now->qty >= *balance))
            return false;
        increment(itemId);
        return true;
    });
}

void CartNotifier::increment(const QString &itemId)
{
    if (const CartLine *line = state().lineOf(itemId); line && line->qty < CartLine::maxQty)
        setQty(itemId, line->qty + 1);
}

void CartNotifier::decrement(const QString &itemId)
{
    // At a qty of 1 this passes 0 to setQty, which removes the line.
    if (const CartLine *line = state().lineOf(itemId))
        setQty(itemId, line->qty - 1);
}

void CartNotifier::setQty(const QString &itemId, qint64 qty)
{
    // An unknown item publishes nothing, so watchers are not told of a change that did not happen.
    if (!state().lineOf(itemId))
        return;
    QList<CartLine> lines;
    for (const CartLine &line : state().lines) {
        if (line.itemId != itemId)
            lines << line;
        else if (qty > 0)
            lines << line.copyWith(std::min(qty, CartLine::maxQty));
    }
    setLines(std::move(lines));
}

void CartNotifier::remove(const QString &itemId)
{
    setQty(itemId, 0);
}

void CartNotifier::setLineNote(const QString &itemId, const QString &text)
{
    if (!state().lineOf(itemId))
        return;
    // Text made of spaces alone trims to empty and takes the clearing path through the last
    // argument of copyWith.
    const QString note = text.trimmed();
    QList<CartLine> lines = state().lines;
    for (CartLine &line : lines) {
        if (line.itemId == itemId)
            line = line.copyWith(std::nullopt, note, note.isEmpty());
    }
    setLines(std::move(lines));
}

void CartNotifier::setDiscount(std::optional<AdjustType> type, qint64 value)
{
    if (!type) {
        set(state().copyWith({.clearDiscount = true}));
        return;
    }
    // With a subtotal of 50000, an amount of 60000 becomes 50000; a percentage of 150 becomes 100.
    // Negative values end at 0 in both cases.
    const qint64 upper = *type == AdjustType::Amount ? state().subtotal() : 100;
    set(state().copyWith(
        {.discountType = type, .discountValue = std::max<qint64>(0, std::min(value, upper))}));
}

void CartNotifier::setAdditional(std::optional<AdjustType> type, qint64 value)
{
    if (!type) {
        set(state().copyWith({.clearAdditional = true}));
        return;
    }
    const qint64 clamped = *type == AdjustType::Amount ? std::max<qint64>(0, value)
                                                       : std::clamp<qint64>(value, 0, 100);
    set(state().copyWith({.additionalType = type, .additionalValue = clamped}));
}

// Also marks the defaults as applied, so a later applyRestaurantDefaults leaves these percentages
// alone.
void CartNotifier::setRestaurantCharges(int servicePercent, int taxPercent)
{
    set(state().copyWith({.taxPercentage = std::clamp(taxPercent, 0, 100),
                          .serviceChargePercentage = std::clamp(servicePercent, 0, 100),
                          .restaurantDefaultsApplied = true}));
}

void CartNotifier::applyRestaurantDefaults(int servicePercent, int taxPercent)
{
    // A resumed order keeps the percentages it was stored with.
    if (state().restaurantDefaultsApplied || state().resumedOrderId)
        return;
    setRestaurantCharges(servicePercent, taxPercent);
}

void CartNotifier::setOrderType(OrderType type)
{
    set(state().copyWith({.orderType = type, .clearDiningTable = type != OrderType::DineIn}));
}

const CartState &CartNotifier::setDiningTable(const QString &tableId, const QString &tableName)
{
    set(state().copyWith(
        {.diningTableId = tableId, .diningTableName = tableName, .orderType = OrderType::DineIn}));
    return state();
}

const CartState &CartNotifier::clearDiningTable()
{
    CartChange change{.clearDiningTable = true};
    // Only a dine-in cart changes its type here; another type is kept as it is.
    if (state().orderType == OrderType::DineIn)
        change.orderType = OrderType::Takeaway;
    set(state().copyWith(change));
    return state();
}

const CartState &CartNotifier::setCustomer(const std::optional<CartCustomer> &customer)
{
    set(customer ? state().copyWith({.customer = customer})
                 : state().copyWith({.clearCustomer = true}));
    return state();
}

const CartState &CartNotifier::setCustomer(const Customer &row)
{
    return setCustomer(CartCustomer{.id = row.id, .name = row.name, .phone = row.phone});
}

const CartState &CartNotifier::setLoyalty(const std::optional<LoyaltySelection> &selection)
{
    set(selection ? state().copyWith({.loyalty = selection})
                  : state().copyWith({.clearLoyalty = true}));
    return state();
}

QFuture<CartNotifier::Balances> CartNotifier::balancesOf(const QList<CartLine> &lines)
{
    auto walk = std::make_shared<BalanceWalk>();
    for (const CartLine &line : lines) {
        if (line.stockEnabled)
            walk->items << line.itemId;
    }
    walk->promise.start();
    // Without tracked lines the walk finishes in its first step, and the future already carries an
    // empty map.
    QFuture<Balances> future = walk->promise.future();
    walkBalances(walk);
    return future;
}

// Each step reads one item and starts the next from its callback. With two tracked items, next
// goes 0, 1, 2, and at 2 the map is delivered. The wait applies to each item separately, so
// several lines can add up to more than one load wait.
void CartNotifier::walkBalances(std::shared_ptr<BalanceWalk> walk)
{
    if (walk->next == walk->items.size()) {
        walk->promise.addResult(walk->known);
        walk->promise.finish();
        return;
    }
    const QString itemId = walk->items.at(walk->next);
    whenFinished(knownBalance(itemId, m_waits.load), this,
                 [this, walk, itemId](const QFuture<std::optional<qint64>> &done) {
                     try {
                         // An item without a known balance is left out of the map, and the walk
                         // goes on.
                         if (const std::optional<qint64> balance = resultOf(done))
                             walk->known.insert(itemId, *balance);
                     } catch (...) {
                         // The first read that fails ends the whole walk; the items after it are
                         // not read and the balances found so far are not delivered.
                         walk->promise.setException(std::current_exception());
                         walk->promise.finish();
                         return;
                     }
                     ++walk->next;
                     walkBalances(walk);
                 });
}

QFuture<CartLoadResult> CartNotifier::loadValidated(const CartState &given)
{
    // Each load takes a new number. If load 1 is waiting when clear raises the counter to 2, load
    // 1 no longer matches and leaves the cart alone.
    const quint64 generation = ++m_loadGeneration;
    return mapOn(this, balancesOf(given.lines), [this, given, generation](const Balances &known) {
        CartStockCheck checked = given.checkedAgainst(known);
        // An overtaken load still returns its result to its caller; only the publishing is
        // skipped.
        if (generation == m_loadGeneration)
            set(std::move(checked.state));
        return checked.result;
    });
}

QFuture<CartLoadResult> CartNotifier::validateForCheckout()
{
    // The balances belong to the lines held when the check began.
    return mapOn(this, balancesOf(state().lines), [this](const Balances &known) {
        // Applied to the cart as it is now: a discount, customer or order type set meanwhile
        // stays, and lines are matched by item.
        CartStockCheck checked = state().checkedAgainst(known);
        set(std::move(checked.state));
        return checked.result;
    });
}

const CartState &CartNotifier::clear()
{
    ++m_loadGeneration; // a recall still waiting must not refill the emptied cart
    set(CartState{});
    return state();
}

const Provider<std::function<QFuture<bool>()>>
    cartStockReadinessProvider(QStringLiteral("cartStockReadinessProvider"), [](ProviderRef &ref) {
        // The returned function can outlive the container, so it holds a guarded pointer that
        // becomes null when the container is destroyed; the answer is then simply ready.
        const QPointer<ProviderContainer> container = &ref.container();
        return std::function<QFuture<bool>()>([container]() -> QFuture<bool> {
            if (!container)
                return readyFuture(true);
            // Kept until it answers; a failed check counts as ready (isReady).
            return settledRead(*container, stockMirrorReadyProvider);
        });
    });

const NotifierProvider<CartNotifier>
    cartProvider(QStringLiteral("cartProvider"), [](ProviderRef &ref) {
        // One user's or tenant's cart never carries over to another.
        ref.watch(accountScopeProvider);
        // Read at each check, never watched: only a change of account discards the cart.
        ProviderContainer *container = &ref.container();
        // Both functions go back to the container on every call, so a replaced data-access object
        // is used from the next check on without rebuilding the cart.
        CartStockSource stock{
            .mirrorReady = [container] { return container->read(cartStockReadinessProvider)(); },
            .stockDao = [container] { return container->read(stockDaoProvider); }};
        return std::make_shared<CartNotifier>(std::move(stock));
    });
