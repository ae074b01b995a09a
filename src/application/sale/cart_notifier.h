#pragma once

#include "application/core/providers/provider_container.h"
#include "domain/sale/cart_state.h"

#include <QFuture>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class StockDao;
struct Customer;

// Where the till reads stock. mirrorReady finishes with whether the local stock copy is complete
// (it may fail); stockDao is asked on the GUI thread and read on a worker.
struct CartStockSource
{
    std::function<QFuture<bool>()> mirrorReady;
    std::function<std::shared_ptr<StockDao>()> stockDao;
};

// How long the till waits for the stock mirror: per added unit, and per line of a re-check.
struct CartWaits
{
    std::chrono::milliseconds add{1500};
    std::chrono::milliseconds load{20000};
};

// The one cart of the till. Every operation publishes a new state; the stock-checked ones wait
// for a balance and then act on the state as it is at that moment, in one GUI-thread step.
class CartNotifier final : public ValueNotifier<CartState>
{
public:
    explicit CartNotifier(CartStockSource stock, CartWaits waits = {});

    // No stock check: qty units more on the item's line (its price, cost and note stay), or a
    // new line at the end. A qty below 1 changes nothing; a line never passes CartLine::maxQty.
    void addItem(const CartItem &item, qint64 qty);
    // One unit, refused while a known balance less the qty in the cart is below 1.
    QFuture<CartAddResult> tryAddItem(const CartItem &item);
    // The same check against a balance the caller already holds; none adds without a check.
    CartAddResult addItemFromStockSnapshot(const CartItem &item, std::optional<qint64> balance);
    // The item's balance, or none when the stock mirror is not ready within the wait (a failed
    // readiness check counts as ready). Fails when the balance cannot be read.
    QFuture<std::optional<qint64>> knownBalance(const QString &itemId);
    QFuture<std::optional<qint64>> knownBalance(const QString &itemId,
                                                std::chrono::milliseconds wait);
    // False when there is no line, or its qty has reached the item's known balance or
    // CartLine::maxQty.
    QFuture<bool> tryIncrement(const QString &itemId);

    void increment(const QString &itemId);
    void decrement(const QString &itemId);
    // A qty of 0 or less removes the line; one above CartLine::maxQty is held at it.
    void setQty(const QString &itemId, qint64 qty);
    void remove(const QString &itemId);
    // Trimmed; an empty text clears the note.
    void setLineNote(const QString &itemId, const QString &text);

    // Clamped when set: an amount to 0 … the subtotal, a percentage to 0 … 100.
    void setDiscount(std::optional<AdjustType> type, qint64 value);
    // An amount has no upper bound; a percentage is clamped to 0 … 100.
    void setAdditional(std::optional<AdjustType> type, qint64 value);
    void setRestaurantCharges(int servicePercent, int taxPercent);
    // Only on a cart that has neither had its charges set nor was resumed from a stored order.
    void applyRestaurantDefaults(int servicePercent, int taxPercent);
    // Any type but dine-in unbinds the table.
    void setOrderType(OrderType type);
    const CartState &setDiningTable(const QString &tableId, const QString &tableName);
    // A dine-in cart becomes takeaway.
    const CartState &clearDiningTable();
    // None also drops the loyalty selection; a customer with another id drops it too.
    const CartState &setCustomer(const std::optional<CartCustomer> &customer);
    const CartState &setCustomer(const Customer &row);
    const CartState &setLoyalty(const std::optional<LoyaltySelection> &selection);

    // Replaces the cart with the given one (a recalled order) after re-checking its stock-tracked
    // lines one after another. A later load, or clear, wins over a load still waiting.
    QFuture<CartLoadResult> loadValidated(const CartState &given);
    // Re-checks the current lines the same way, then applies the cuts to the cart as it is by
    // then, so that edits made while waiting are kept.
    QFuture<CartLoadResult> validateForCheckout();
    const CartState &clear();

private:
    using Balances = QHash<QString, qint64>;
    struct BalanceWalk;

    // A cart left without lines also loses its resumed order.
    void setLines(QList<CartLine> lines);
    CartAddResult addUnderCheck(const CartItem &item, std::optional<qint64> balance);
    // The known balances of the tracked lines, read one line after another.
    QFuture<Balances> balancesOf(const QList<CartLine> &lines);
    void walkBalances(std::shared_ptr<BalanceWalk> walk);

    CartStockSource m_stock;
    CartWaits m_waits;
    quint64 m_loadGeneration = 0;
};

// The cart of the till, for the life of the container; a change of user or tenant discards it.
extern const NotifierProvider<CartNotifier> cartProvider;
// Whether balances of the local stock copy can be trusted yet: the answer of the stock mirror
// check (stockMirrorReadyProvider), which mirrors the ledger first when a tenant that works
// straight on the cloud has no complete local copy.
extern const Provider<std::function<QFuture<bool>()>> cartStockReadinessProvider;
