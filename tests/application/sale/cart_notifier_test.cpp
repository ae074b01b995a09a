/*
 * Tests the cart of the till: its lines, adjustments, table, customer and loyalty, the stock
 * checks on adding and loading, and the provider that builds it. Till joins a CartNotifier to a
 * real stock ledger in a test database and to FakeMirror, which decides whether the ledger counts
 * as ready to be read. Checks that depend on stock return futures, so a test can hold the mirror's
 * answer back, edit the cart meanwhile and then release it to try out the order of events. The
 * last tests read the cart from a provider container, with a session and a server behind it where
 * needed.
 */
#include "application/sale/cart_notifier.h"

#include "foundation/utils/json.h"
#include "application/core/app_mode/app_mode_providers.h"
#include "application/core/app/app_providers.h"
#include "application/core/database/database_providers.h"
#include "application/core/session/session_providers.h"
#include "foundation/storage/memory_preferences.h"
#include "foundation/storage/memory_secure_storage.h"
#include "data/remote/session_cache.h"
#include "data/remote/token_store.h"
#include "data/remote/write_queue.h"
#include "foundation/utils/run_async.h"
#include "data/local/daos/stock_dao.h"
#include "data/local/tables/customer_supplier_tables.h"
#include "data/remote/auth_repository.h"
#include "data/remote/directus_auth_api.h"
#include "data/remote/directus_client.h"
#include "application/core/sync/mirror_providers.h"
#include "support/cloud_session_container.h"
#include "support/fake_http_transport.h"
#include "support/test_database.h"

#include <QFutureWatcher>
#include <QPromise>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace std::chrono_literals;

namespace {

// The stock mirror's readiness as the test decides it; `asked` fires on every check.
class FakeMirror
{
public:
    // Waits leaves the future open until answerWaiting(); the others finish it before ask()
    // returns.
    enum class Answer { Ready, NotReady, Fails, Waits };

    QFuture<bool> ask()
    {
        // Counted before the signal goes out, so that a waiter woken by the signal already sees
        // the new number.
        ++asks;
        Q_EMIT asked.changed();
        auto promise = std::make_shared<QPromise<bool>>();
        promise->start();
        switch (answer) {
        case Answer::Ready:
        case Answer::NotReady:
            promise->addResult(answer == Answer::Ready);
            promise->finish();
            break;
        case Answer::Fails:
            promise->setException(std::make_exception_ptr(std::runtime_error("pull failed")));
            promise->finish();
            break;
        case Answer::Waits:
            // The promise has to be kept: a QPromise destroyed before it is finished cancels its
            // future, and the cart would see a cancelled check and not a late one.
            waiting.push_back(promise);
            break;
        }
        return promise->future();
    }

    // Answers the checks still waiting, oldest first.
    void answerWaiting(bool ready)
    {
        // The list is emptied before the first answer. Finishing a promise can make the cart ask
        // again at once, and that new check must go into a fresh list, not into the one being
        // walked through.
        for (const auto &promise : std::exchange(waiting, {})) {
            promise->addResult(ready);
            promise->finish();
        }
    }

    Answer answer = Answer::Ready;
    int asks = 0;
    ChangeNotifier asked;
    std::vector<std::shared_ptr<QPromise<bool>>> waiting;
};

// Waits for the future on the event loop, so that the cart's continuations run meanwhile.
template<typename T>
T await(const QFuture<T> &future)
{
    QFutureWatcher<T> watcher;
    // Connected before setFuture, so that a future finishing early is not missed.
    QSignalSpy finished(&watcher, &QFutureWatcherBase::finished);
    watcher.setFuture(future);
    // A future that has already finished is not waited for. Otherwise the event loop runs for up
    // to five seconds, and a timeout is recorded as a failure.
    if (!watcher.isFinished()) {
        EXPECT_TRUE(finished.wait(5000));
    }
    return resultOf(future);
}

// Runs the event loop until the cart has asked at least this many times. The count is looked at
// before waiting, so checks made earlier are included, and a timeout ends the loop with a failure
// instead of hanging.
void waitForAsk(FakeMirror &mirror, int asks)
{
    QSignalSpy asked(&mirror.asked, &ChangeNotifier::changed);
    while (mirror.asks < asks) {
        if (!asked.wait(5000)) {
            ADD_FAILURE() << "the cart asked " << mirror.asks << " times, not " << asks;
            return;
        }
    }
}

CartItem item(const char *id, qint64 price = 10000, bool tracked = true)
{
    return CartItem{.itemId = QString::fromLatin1(id),
                    .productId = QStringLiteral("p-") + QString::fromLatin1(id),
                    .name = QString::fromLatin1(id),
                    .price = price,
                    .cost = 4000.5,
                    .stockEnabled = tracked};
}

CartLine line(const char *id, qint64 qty, bool tracked = true)
{
    return CartLine::of(item(id, 10000, tracked), qty);
}

// One point is worth 100 here, so 20 points take 2000 off. Any change of the lines is expected to
// bring redeemPoints back to 0 while the rest of the selection stays, which tests express as
// points(0).
LoyaltySelection points(qint64 redeemed)
{
    return LoyaltySelection{.accountId = QStringLiteral("acc-1"),
                            .programId = QStringLiteral("prog-1"),
                            .programVersion = 1,
                            .earnEvery = 10000,
                            .redeemValue = 100,
                            .balance = 500,
                            .redeemPoints = redeemed};
}

// Adds one movement and does not replace the balance: after 3 and then 2 the cart is expected to
// find 5. The stock column just repeats qty, so it matches the running balance only for the first
// row of an item.
void putStock(TestDatabase &db, const char *itemId, qint64 qty)
{
    StocksTable().insert(db.connection(), StocksCompanion::insert({.item = itemId,
                                                                   .type = qty > 0 ? "In" : "Out",
                                                                   .qty = qty,
                                                                   .stock = qty,
                                                                   .createdAt = 1750000000}));
}

// A till over a real stock ledger and a scripted stock mirror.
struct Till
{
    // Both lambdas capture this and run later, on each check, so a Till must not be copied or
    // moved.
    explicit Till(CartWaits waits = {})
        : cart(std::make_shared<CartNotifier>(
            CartStockSource{.mirrorReady = [this] { return mirror.ask(); },
                            .stockDao = [this] { return dao; }},
            waits))
    {}

    const CartState &state() const { return cart->state(); }
    // Gives 0 for an item without a line, so a removed line and an absent one look the same.
    qint64 qtyOf(const char *id) const
    {
        const CartLine *found = state().lineOf(QString::fromLatin1(id));
        return found ? found->qty : 0;
    }

    TestDatabase db;
    std::shared_ptr<StockDao> dao = std::make_shared<StockDao>(db);
    FakeMirror mirror;
    // Declared last: the mirror and the ledger exist before the cart that calls them and are
    // destroyed after it.
    std::shared_ptr<CartNotifier> cart;
};

} // namespace

// The item's id decides which line grows. The second kopi comes at 99999, but the line keeps 12500
// and goes to 2.
TEST(CartNotifierTest, AddingAnItemAgainGrowsItsLineAndKeepsTheFirstPrice)
{
    Till till;
    QSignalSpy changed(till.cart.get(), &ChangeNotifier::changed);
    till.cart->addItem(item("kopi", 12500), 1);
    till.cart->addItem(item("roti", 7750), 2);
    till.cart->addItem(item("kopi", 99999), 1);
    till.cart->addItem(item("kopi"), 0); // nothing to add
    ASSERT_EQ(till.state().lines.size(), 2);
    EXPECT_EQ(till.state().lines[0].itemId, QStringLiteral("kopi"));
    EXPECT_EQ(till.state().lines[0].qty, 2);
    EXPECT_EQ(till.state().lines[0].price, 12500);
    EXPECT_EQ(till.state().lines[1].qty, 2);
    // Four calls but three signals, since adding 0 changes nothing.
    EXPECT_EQ(changed.count(), 3);
}

// The result lists the units added, the units refused and the balance used, with -1 when no
// balance was looked at or known. An answer of not ready lets the unit through unchecked, while a
// check that fails still reads the ledger and refuses at 0.
TEST(CartNotifierTest, StockCheckedAddRefusesOnceTheKnownBalanceIsUsedUp)
{
    const struct
    {
        const char *name;
        FakeMirror::Answer mirror;
        bool tracked;
        // Without rows the balance counts as 0 and the unit is refused; it is not treated as
        // unknown.
        std::optional<qint64> balance; // none: no ledger rows
        qint64 inCart;
        CartAddResult expected;
    } cases[] = {
        {"balance used up", FakeMirror::Answer::Ready, true, 3, 3, {0, 1, 3}},
        {"nothing in stock", FakeMirror::Answer::Ready, true, 0, 0, {0, 1, 0}},
        {"below zero", FakeMirror::Answer::Ready, true, -2, 0, {0, 1, -2}},
        {"room for one more", FakeMirror::Answer::Ready, true, 5, 2, {1, 0, 5}},
        {"no movements count as 0", FakeMirror::Answer::Ready, true, std::nullopt, 0, {0, 1, 0}},
        {"untracked item", FakeMirror::Answer::Ready, false, 0, 0, {1, 0, -1}},
        {"mirror not ready", FakeMirror::Answer::NotReady, true, 0, 0, {1, 0, -1}},
        {"a failed readiness check reads the balance",
         FakeMirror::Answer::Fails,
         true,
         0,
         0,
         {0, 1, 0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Till till;
        till.mirror.answer = c.mirror;
        if (c.balance)
            putStock(till.db, "kopi", *c.balance);
        // addItem does not look at the stock, so it can fill the cart up to the starting quantity.
        // With inCart 0 it does nothing.
        till.cart->addItem(item("kopi", 10000, c.tracked), c.inCart);
        EXPECT_EQ(await(till.cart->tryAddItem(item("kopi", 10000, c.tracked))), c.expected);
        EXPECT_EQ(till.qtyOf("kopi"), c.inCart + c.expected.added);
    }
}

// The caller passes the balance it already has, and the result comes back directly instead of as a
// future. With 3 in the cart a balance of 3 refuses, 4 lets one more in, and no balance lets
// another in with -1, which makes 5.
TEST(CartNotifierTest, SnapshotAddChecksTheGivenBalanceWithoutWaiting)
{
    Till till;
    till.cart->addItem(item("kopi"), 3);
    EXPECT_EQ(till.cart->addItemFromStockSnapshot(item("kopi"), 3), (CartAddResult{0, 1, 3}));
    EXPECT_EQ(till.cart->addItemFromStockSnapshot(item("kopi"), 4), (CartAddResult{1, 0, 4}));
    EXPECT_EQ(till.cart->addItemFromStockSnapshot(item("kopi"), std::nullopt),
              (CartAddResult{1, 0, -1}));
    EXPECT_EQ(till.qtyOf("kopi"), 5);
    // The mirror was not asked, so this way of adding does not depend on its readiness.
    EXPECT_EQ(till.mirror.asks, 0);
}

TEST(CartNotifierTest, UnitIsAddedWithoutBalanceWhenTheMirrorIsNotReadyInTime)
{
    // One millisecond for the mirror to answer, which it does not do here, so each check runs into
    // the limit.
    Till till(CartWaits{.add = 1ms});
    till.mirror.answer = FakeMirror::Answer::Waits;
    EXPECT_EQ(await(till.cart->knownBalance(QStringLiteral("kopi"))), std::nullopt);
    EXPECT_EQ(await(till.cart->tryAddItem(item("kopi"))), (CartAddResult{1, 0, -1}));
    EXPECT_EQ(till.qtyOf("kopi"), 1);

    // A late answer changes nothing.
    till.mirror.answerWaiting(true);
    // Lets anything the late answers set off run before the quantity is checked again.
    QCoreApplication::processEvents();
    EXPECT_EQ(till.qtyOf("kopi"), 1);
}

// Both adds start while the cart is empty and one unit is in stock. If the quantity in the cart
// were read before the wait, both would see 0 and both would be added. It has to be compared when
// the unit goes in.
TEST(CartNotifierTest, AddsWaitingTogetherSeeEachOthersUnits)
{
    Till till;
    putStock(till.db, "kopi", 1);
    till.mirror.answer = FakeMirror::Answer::Waits;
    const QFuture<CartAddResult> first = till.cart->tryAddItem(item("kopi"));
    const QFuture<CartAddResult> second = till.cart->tryAddItem(item("kopi"));
    till.mirror.answerWaiting(true);
    const CartAddResult results[] = {await(first), await(second)};
    // Only the sum is fixed, so the test does not depend on which of the two gets the unit.
    EXPECT_EQ(results[0].added + results[1].added, 1);
    EXPECT_EQ(results[0].rejected + results[1].rejected, 1);
    EXPECT_EQ(results[0].available, 1);
    EXPECT_EQ(till.qtyOf("kopi"), 1);
}

// The step is refused when the line already holds the full balance: 4 of 4 stays at 4, 4 of 5
// becomes 5. An untracked item goes up even with 0 in stock.
TEST(CartNotifierTest, IncrementStopsAtTheKnownBalance)
{
    const struct
    {
        const char *name;
        bool tracked;
        qint64 balance;
        // Without a line the answer is false even with 9 in stock, as incrementing does not create
        // one.
        bool inCart;
        bool expected;
        qint64 qtyAfter;
    } cases[] = {
        {"at the balance", true, 4, true, false, 4},
        {"below the balance", true, 5, true, true, 5},
        {"untracked", false, 0, true, true, 5},
        {"no line", true, 9, false, false, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Till till;
        putStock(till.db, "kopi", c.balance);
        if (c.inCart)
            till.cart->addItem(item("kopi", 10000, c.tracked), 4);
        EXPECT_EQ(await(till.cart->tryIncrement(QStringLiteral("kopi"))), c.expected);
        EXPECT_EQ(till.qtyOf("kopi"), c.qtyAfter);
    }

    // The line removed while the balance was read is not brought back.
    Till till;
    putStock(till.db, "kopi", 9);
    till.cart->addItem(item("kopi"), 1);
    till.mirror.answer = FakeMirror::Answer::Waits;
    const QFuture<bool> step = till.cart->tryIncrement(QStringLiteral("kopi"));
    // Happens between the start of the step and the mirror's answer, so the step has to look the
    // line up again after the wait.
    till.cart->remove(QStringLiteral("kopi"));
    till.mirror.answerWaiting(true);
    EXPECT_FALSE(await(step));
    EXPECT_TRUE(till.state().isEmpty());
}

// Each way of raising a quantity has to stop at CartLine::maxQty: adding, incrementing with and
// without the stock check, and setting it directly. The item is untracked, so the stock plays no
// part in the refusals.
TEST(CartNotifierTest, NoLineGrowsPastTheLargestQuantity)
{
    constexpr qint64 most = CartLine::maxQty;
    Till till;
    // The price is chosen for overflow: 1,100,000 of these would come to about 9.9e18, above the
    // 9.2e18 that a qint64 can hold.
    const CartItem roti = item("roti", 8'991'234'567'890, false);
    till.cart->addItem(roti, 1'100'000);
    EXPECT_EQ(till.qtyOf("roti"), most);
    till.cart->addItem(roti, 1);
    EXPECT_EQ(till.qtyOf("roti"), most);
    till.cart->increment(QStringLiteral("roti"));
    EXPECT_EQ(till.qtyOf("roti"), most);
    EXPECT_FALSE(await(till.cart->tryIncrement(QStringLiteral("roti"))));
    // Refused because the line is full and not for lack of stock, hence -1 as the balance.
    EXPECT_EQ(await(till.cart->tryAddItem(roti)), (CartAddResult{0, 1, -1}));
    EXPECT_EQ(till.qtyOf("roti"), most);

    // Brought down first, so that the next call has to apply the limit itself and cannot pass by
    // leaving the line as it was.
    till.cart->setQty(QStringLiteral("roti"), 2);
    till.cart->setQty(QStringLiteral("roti"), 1'100'000);
    EXPECT_EQ(till.qtyOf("roti"), most);
    // Held at the end of the range: the cart never shows a wrapped, negative amount.
    EXPECT_GT(till.state().total(), 0);
    // The total alone does not tell that it was cut off, so the state reports it separately.
    EXPECT_FALSE(till.state().amountsInRange());
}

// Starts from a resumed order with two untracked lines, so that loading cuts nothing, and then
// edits the lines down to none.
TEST(CartNotifierTest, LineEditsRemoveEmptyLinesAndTheResumedOrderWithTheLast)
{
    Till till;
    (void)await(till.cart->loadValidated(
        CartState{.loyalty = points(20),
                  .lines = {line("kopi", 2, false), line("roti", 1, false)},
                  .resumedOrderId = QStringLiteral("o1"),
                  .resumedOrderNumber = QStringLiteral("SO-250617001")}));
    ASSERT_EQ(till.state().loyalty, points(20)); // loaded unchanged

    till.cart->setLineNote(QStringLiteral("kopi"), QStringLiteral("  tanpa gula "));
    // The note is stored without the spaces around it. One made of spaces only, as below, removes
    // the note.
    EXPECT_EQ(till.state().lines[0].note, QStringLiteral("tanpa gula"));
    EXPECT_EQ(till.state().loyalty, points(0)); // a note is a change of the lines
    till.cart->setLineNote(QStringLiteral("kopi"), QStringLiteral("   "));
    EXPECT_FALSE(till.state().lines[0].note);

    till.cart->increment(QStringLiteral("roti"));
    EXPECT_EQ(till.qtyOf("roti"), 2);
    // Quantity 0 takes the line out. After this roti goes from 2 to 1, and teh is not created, as
    // setQty works on existing lines only.
    till.cart->setQty(QStringLiteral("kopi"), 0);
    till.cart->decrement(QStringLiteral("roti"));
    till.cart->setQty(QStringLiteral("teh"), 3); // no such line
    ASSERT_EQ(till.state().lines.size(), 1);
    // One line is left, so the cart is still the resumed order.
    EXPECT_EQ(till.state().resumedOrderId, QStringLiteral("o1"));

    till.cart->decrement(QStringLiteral("roti"));
    EXPECT_TRUE(till.state().isEmpty());
    // With the last line gone the cart must forget o1. Otherwise the next sale rung up on it would
    // still carry the old order's id and number.
    EXPECT_FALSE(till.state().resumedOrderId);
    EXPECT_FALSE(till.state().resumedOrderNumber);
}

// Percentages are held between 0 and 100 and amounts at 0 or more. Only a discount amount has an
// upper limit as well, the subtotal: 999999 on a cart of 50000 is stored as 50000.
TEST(CartNotifierTest, AdjustmentsAreClampedWhenSet)
{
    const struct
    {
        const char *name;
        bool discount;
        std::optional<AdjustType> type;
        qint64 value;
        qint64 stored;
    } cases[] = {
        {"discount above the subtotal", true, AdjustType::Amount, 999999, 50000},
        {"discount above 100 %", true, AdjustType::Percentage, 150, 100},
        {"negative discount percentage", true, AdjustType::Percentage, -5, 0},
        {"negative discount amount", true, AdjustType::Amount, -5, 0},
        {"negative extra cost", false, AdjustType::Amount, -5, 0},
        {"extra cost has no upper bound", false, AdjustType::Amount, 5000000, 5000000},
        {"extra cost above 100 %", false, AdjustType::Percentage, 150, 100},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Till till;
        till.cart->addItem(item("kopi", 50000), 1);
        if (c.discount) {
            till.cart->setDiscount(c.type, c.value);
            EXPECT_EQ(till.state().discountType, c.type);
            EXPECT_EQ(till.state().discountValue, c.stored);
        } else {
            till.cart->setAdditional(c.type, c.value);
            EXPECT_EQ(till.state().additionalType, c.type);
            EXPECT_EQ(till.state().additionalValue, c.stored);
        }
    }

    // The clamp holds when set: a later, smaller subtotal leaves the discount above it.
    Till till;
    till.cart->addItem(item("kopi", 50000), 1);
    till.cart->addItem(item("roti", 10000), 1);
    till.cart->setDiscount(AdjustType::Amount, 55000);
    till.cart->remove(QStringLiteral("kopi"));
    // The subtotal is down to 10000, yet the stored 55000 is not cut again. The total stops at 0
    // instead of going to -45000.
    EXPECT_EQ(till.state().discountAmount(), 55000);
    EXPECT_EQ(till.state().total(), 0);
    // Without a type the value is dropped as well: the 10 given here is stored as 0.
    till.cart->setDiscount(std::nullopt, 10);
    till.cart->setAdditional(AdjustType::Amount, 1000);
    till.cart->setAdditional(std::nullopt, 0);
    EXPECT_FALSE(till.state().discountType);
    EXPECT_EQ(till.state().discountValue, 0);
    EXPECT_FALSE(till.state().additionalType);
    EXPECT_EQ(till.state().additionalValue, 0);
}

// A table belongs to dine-in only. Binding one switches the cart to DineIn, switching to another
// type lets the table go, and clearing the table turns DineIn into Takeaway.
TEST(CartNotifierTest, OrderTypeAndDiningTableGoTogether)
{
    const struct
    {
        const char *name;
        // Runs on a cart that is already bound to table t1, so an empty action shows the effect of
        // the binding alone.
        std::function<void(CartNotifier &)> act;
        OrderType type;
        bool hasTable;
    } cases[] = {
        {"binding a table dines in", [](CartNotifier &) {}, OrderType::DineIn, true},
        {"takeaway unbinds", [](CartNotifier &c) { c.setOrderType(OrderType::Takeaway); },
         OrderType::Takeaway, false},
        {"delivery unbinds", [](CartNotifier &c) { c.setOrderType(OrderType::Delivery); },
         OrderType::Delivery, false},
        {"dine-in keeps the table", [](CartNotifier &c) { c.setOrderType(OrderType::DineIn); },
         OrderType::DineIn, true},
        {"clearing a dine-in table makes takeaway",
         [](CartNotifier &c) { (void)c.clearDiningTable(); }, OrderType::Takeaway, false},
        {"clearing keeps delivery",
         [](CartNotifier &c) {
             // The first switch drops the table, the binding after it goes back to dine-in, and
             // the second switch drops the table again. Clearing then meets a delivery order
             // without a table and must not turn it into takeaway.
             c.setOrderType(OrderType::Delivery);
             (void)c.setDiningTable(QStringLiteral("t1"), QStringLiteral("Meja 1"));
             c.setOrderType(OrderType::Delivery);
             (void)c.clearDiningTable();
         },
         OrderType::Delivery, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Till till;
        const CartState &bound =
            till.cart->setDiningTable(QStringLiteral("t1"), QStringLiteral("Meja 1"));
        // Checked before the action, which may unbind the table again.
        EXPECT_EQ(bound.diningTableName, QStringLiteral("Meja 1"));
        c.act(*till.cart);
        EXPECT_EQ(till.state().orderType, c.type);
        EXPECT_EQ(till.state().diningTableId.has_value(), c.hasTable);
        EXPECT_EQ(till.state().diningTableName.has_value(), c.hasTable);
    }
}

// The shop's percentages are taken over by the first call only. The second one, with 10 and 10,
// leaves 5 and 11 in place, so a later call cannot undo what was set by hand.
TEST(CartNotifierTest, RestaurantDefaultsApplyOnceAndNeverToAResumedCart)
{
    Till till;
    till.cart->applyRestaurantDefaults(5, 11);
    till.cart->applyRestaurantDefaults(10, 10);
    EXPECT_EQ(till.state().serviceChargePercentage, 5);
    EXPECT_EQ(till.state().taxPercentage, 11);
    EXPECT_TRUE(till.state().restaurantDefaultsApplied);

    till.cart->setRestaurantCharges(150, -3); // by hand, clamped
    EXPECT_EQ(till.state().serviceChargePercentage, 100);
    EXPECT_EQ(till.state().taxPercentage, 0);

    (void)till.cart->clear();
    till.cart->applyRestaurantDefaults(5, 10); // a new cart takes them again
    EXPECT_EQ(till.state().taxPercentage, 10);

    // A resumed order keeps its stored percentages.
    Till resumed;
    (void)await(resumed.cart->loadValidated(CartState{.lines = {line("kopi", 1, false)},
                                                      .resumedOrderId = QStringLiteral("o1"),
                                                      .taxPercentage = 11}));
    resumed.cart->applyRestaurantDefaults(5, 10);
    EXPECT_EQ(resumed.state().taxPercentage, 11);
    EXPECT_EQ(resumed.state().serviceChargePercentage, 0);
    // The flag stays false on a resumed cart, so it cannot be what holds the defaults back here.
    EXPECT_FALSE(resumed.state().restaurantDefaultsApplied);
}

// Loyalty points belong to one customer, so the selection is dropped when the customer's id
// changes or the customer is removed.
TEST(CartNotifierTest, AnotherCustomerDropsTheLoyaltySelection)
{
    Till till;
    till.cart->addItem(item("kopi", 50000), 1);
    Customer sari;
    sari.id = QStringLiteral("c1");
    sari.name = QStringLiteral("Sari");
    sari.phone = QStringLiteral("0812");
    EXPECT_EQ(till.cart->setCustomer(sari).customer,
              (CartCustomer{QStringLiteral("c1"), QStringLiteral("Sari"), QStringLiteral("0812")}));
    EXPECT_EQ(till.cart->setLoyalty(points(20)).loyalty, points(20));
    // 50000 less 20 points at 100 each.
    EXPECT_EQ(till.state().restaurantChargeBase(), 48000);

    sari.name = QStringLiteral("Sari W");
    // Only the name differs. The id is the same, so the selection and its points stay.
    EXPECT_EQ(till.cart->setCustomer(sari).loyalty, points(20)); // same customer

    EXPECT_FALSE(till.cart->setCustomer(CartCustomer{.id = QStringLiteral("c2")}).loyalty);
    (void)till.cart->setLoyalty(points(5));
    const CartState &walkIn = till.cart->setCustomer(std::nullopt);
    EXPECT_FALSE(walkIn.customer);
    EXPECT_FALSE(walkIn.loyalty);

    (void)till.cart->setLoyalty(points(5));
    EXPECT_FALSE(till.cart->setLoyalty(std::nullopt).loyalty);
}

// Lines above their balance are cut to it and lines with none are dropped; the result counts the
// two cases. Here a goes from 5 to 3, b is dropped and the untracked c stays, which gives 1 and 1.
TEST(CartNotifierTest, LoadValidatedCutsTheGivenCartToTheKnownBalances)
{
    Till till;
    putStock(till.db, "a", 3);
    putStock(till.db, "b", 0);
    const CartState given{.loyalty = points(20),
                          .lines = {line("a", 5), line("b", 2), line("c", 1, false)},
                          .customer = CartCustomer{.id = QStringLiteral("c1")},
                          .resumedOrderId = QStringLiteral("o1")};
    EXPECT_EQ(await(till.cart->loadValidated(given)), (CartLoadResult{1, 1}));
    ASSERT_EQ(till.state().lines.size(), 2);
    EXPECT_EQ(till.qtyOf("a"), 3);
    EXPECT_EQ(till.qtyOf("c"), 1);
    // The points were chosen for the larger cart, so a cut sets them back to 0. The customer and
    // the resumed order stay.
    EXPECT_EQ(till.state().loyalty, points(0));
    EXPECT_EQ(till.state().resumedOrderId, QStringLiteral("o1"));
    EXPECT_EQ(till.state().customer, given.customer);
    EXPECT_EQ(till.mirror.asks, 2); // the untracked line is not checked

    // Nothing cut: the selection keeps its points.
    putStock(till.db, "a", 2); // 5 now
    const CartState fits{.loyalty = points(20), .lines = {line("a", 5)}};
    EXPECT_EQ(await(till.cart->loadValidated(fits)), CartLoadResult{});
    // Compares the whole state, so loading a cart that fits must not change anything in it.
    EXPECT_EQ(till.state(), fits);

    // Every line dropped: the resumed order is dropped too.
    const CartState gone{.lines = {line("b", 1)},
                         .resumedOrderId = QStringLiteral("o2"),
                         .resumedOrderNumber = QStringLiteral("SO-250617002")};
    EXPECT_EQ(await(till.cart->loadValidated(gone)), (CartLoadResult{0, 1}));
    EXPECT_TRUE(till.state().isEmpty());
    // As with removing the last line by hand, an empty cart does not stay tied to the order it
    // came from.
    EXPECT_FALSE(till.state().resumedOrderId);
    EXPECT_FALSE(till.state().resumedOrderNumber);
}

// The lines are checked one after another, not all at once. The number of checks the mirror has
// seen shows how far the load has come.
TEST(CartNotifierTest, LoadValidatedWaitsForEachLineInTurn)
{
    Till till;
    putStock(till.db, "a", 1);
    putStock(till.db, "b", 1);
    till.mirror.answer = FakeMirror::Answer::Waits;
    const QFuture<CartLoadResult> load =
        till.cart->loadValidated(CartState{.lines = {line("a", 3), line("b", 3)}});
    // The first check goes out within the call itself; b has not been asked for yet.
    EXPECT_EQ(till.mirror.asks, 1);
    till.mirror.answerWaiting(true);
    waitForAsk(till.mirror, 2); // b is asked only once a is settled
    till.mirror.answerWaiting(true);
    // Both lines are cut from 3 to 1 and none is dropped.
    EXPECT_EQ(await(load), (CartLoadResult{2, 0}));

    // A line whose mirror stays late is kept as it is, after its own wait.
    Till late(CartWaits{.add = 1500ms, .load = 1ms});
    late.mirror.answer = FakeMirror::Answer::Waits;
    const CartState given{.lines = {line("a", 3), line("b", 3)}};
    EXPECT_EQ(await(late.cart->loadValidated(given)), CartLoadResult{});
    EXPECT_EQ(late.state(), given);
    EXPECT_EQ(late.mirror.asks, 2);
}

// Checking out validates the cart in use, where loadValidated brings in another one. The cuts must
// therefore go into the state as it is when the balances arrive, not into a copy taken at the
// start, or the edits made meanwhile would be lost.
TEST(CartNotifierTest, CheckoutValidationKeepsEditsMadeWhileItWaits)
{
    Till till;
    putStock(till.db, "a", 3);
    putStock(till.db, "b", 0);
    till.cart->addItem(item("a"), 5);
    till.cart->addItem(item("b"), 2);
    (void)till.cart->setCustomer(CartCustomer{.id = QStringLiteral("c1")});
    (void)till.cart->setLoyalty(points(20));

    till.mirror.answer = FakeMirror::Answer::Waits;
    const QFuture<CartLoadResult> check = till.cart->validateForCheckout();
    // The cashier goes on editing while the balances are read.
    till.cart->setDiscount(AdjustType::Percentage, 10);
    till.cart->setOrderType(OrderType::Delivery);
    till.cart->addItem(item("teh", 5000, false), 1);
    // Line a is now at 6, which the result must still bring down to the balance of 3.
    till.cart->increment(QStringLiteral("a"));
    // Switched over before the waiting check is released, so that the check for b, which follows
    // it, is answered at once and does not need a second release.
    till.mirror.answer = FakeMirror::Answer::Ready;
    till.mirror.answerWaiting(true);

    EXPECT_EQ(await(check), (CartLoadResult{1, 1}));
    EXPECT_EQ(till.state().discountType, AdjustType::Percentage);
    EXPECT_EQ(till.state().discountValue, 10);
    EXPECT_EQ(till.state().orderType, OrderType::Delivery);
    EXPECT_EQ(till.state().customer->id, QStringLiteral("c1"));
    // The cuts reset the points here as well, while the selection itself stays with customer c1.
    EXPECT_EQ(till.state().loyalty, points(0));
    ASSERT_EQ(till.state().lines.size(), 2);
    EXPECT_EQ(till.qtyOf("a"), 3);
    EXPECT_EQ(till.qtyOf("teh"), 1);
}

// Unlike a checkout validation, a recall replaces the cart as a whole, including edits made while
// it waits. Each later recall or clear makes an earlier one void.
TEST(CartNotifierTest, RecallReplacesTheCartAndTheLatestRecallWins)
{
    Till till;
    putStock(till.db, "a", 2);
    till.cart->addItem(item("x"), 1);
    till.mirror.answer = FakeMirror::Answer::Waits;
    const CartState recalled{.lines = {line("a", 3)},
                             .resumedOrderId = QStringLiteral("o1"),
                             .orderType = OrderType::DineIn};
    const QFuture<CartLoadResult> load = till.cart->loadValidated(recalled);
    till.cart->setDiscount(AdjustType::Percentage, 10); // made on the cart being replaced
    till.mirror.answerWaiting(true);
    EXPECT_EQ(await(load), (CartLoadResult{1, 0}));
    // The state is the recalled cart with a cut to 2. Line x and the discount are gone with the
    // cart they were made on.
    EXPECT_EQ(till.state(), recalled.copyWith({.lines = QList<CartLine>{line("a", 2)}}));

    // Two recalls waiting: the later one is the cart, whatever order they finish in.
    const QFuture<CartLoadResult> older = till.cart->loadValidated(
        CartState{.lines = {line("a", 1)}, .resumedOrderId = QStringLiteral("o2")});
    // Its only line is untracked, so it finishes without asking the mirror while the older recall
    // is still held up.
    const QFuture<CartLoadResult> newer = till.cart->loadValidated(
        CartState{.lines = {line("y", 1, false)}, .resumedOrderId = QStringLiteral("o3")});
    EXPECT_EQ(await(newer), CartLoadResult{});
    EXPECT_EQ(till.state().resumedOrderId, QStringLiteral("o3"));
    // Now the older recall gets its answer, after the newer one is in place, and must leave the
    // cart alone.
    till.mirror.answerWaiting(true);
    (void)await(older);
    EXPECT_EQ(till.state().resumedOrderId, QStringLiteral("o3"));

    // Emptying the cart wins over a recall still waiting.
    const QFuture<CartLoadResult> dropped = till.cart->loadValidated(
        CartState{.lines = {line("a", 1)}, .resumedOrderId = QStringLiteral("o4")});
    // The cart is emptied while the recall of o4 waits. The answer released next must not fill it
    // again.
    EXPECT_EQ(till.cart->clear(), CartState{});
    till.mirror.answerWaiting(true);
    (void)await(dropped);
    EXPECT_EQ(till.state(), CartState{});
}

// On a cloud shop the local ledger can be trusted for a refusal only once it has been mirrored. An
// earlier mirror is enough even when the server fails now. Without one the add waits for the pull,
// and if that fails the unit goes in unchecked.
TEST(CartProviderTest, ACloudDirectTillChecksStockOnceTheLedgerIsMirrored)
{
    const struct
    {
        const char *name;
        bool mirrored;      // the ledger's watermark and migration key are in place
        bool serverAnswers; // otherwise every mirror read fails
        CartAddResult added;
    } cases[] = {
        {"mirrored earlier, balance 0", true, false, {0, 1, 0}},
        {"mirrored now, balance 0", false, true, {0, 1, 0}},
        {"the mirror fails: no balance is known", false, false, {1, 0, -1}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        CloudSessionContainer f;
        // Replaces the normal delay between attempts, so that the failing row retries quickly.
        f.container.overrideWithValue(stockMirrorRetryDelayProvider, std::chrono::milliseconds(50));
        // Every read answers empty, or fails with a server error.
        f.transport->setHandler([ok = c.serverAnswers](const HttpRequest &request) {
            if (!ok)
                return jsonResponse(500, {{"errors", Json::array()}});
            if (request.path.startsWith(QLatin1String("/flows/")))
                return jsonResponse(200, {{"ok", true}, {"data", Json::object()}});
            return jsonResponse(200, {{"data", Json::array()}});
        });
        if (c.mirrored) {
            // Both marks are needed for the ledger to count as mirrored, and they are set before
            // the cart is read.
            f.store.setWatermark("Stocks", "2025-01-01T00:00:00.000Z");
            f.store.setMigrationState("stocks_branch_v1");
        }
        TestDatabase db;
        // The balance is really 0 in all three rows, so the unit that goes in on the last row
        // shows that the ledger was not consulted.
        putStock(db, "kopi", 0);
        f.container.overrideWithValue(stockDaoProvider, std::make_shared<StockDao>(db));
        const auto cart = f.container.read(cartProvider);
        EXPECT_EQ(await(cart->tryAddItem(item("kopi"))), c.added);
    }
}

// Without the cloud the ledger on the device is the source itself, so there is no mirror to wait
// for and the balance of 0 refuses the unit.
TEST(CartProviderTest, ATillOffTheCloudChecksStockAtOnce)
{
    TestDatabase db;
    putStock(db, "kopi", 0);
    ProviderContainer container;
    container.overrideWithValue(cloudDirectProvider, false);
    container.overrideWithValue(stockDaoProvider, std::make_shared<StockDao>(db));
    const auto cart = container.read(cartProvider);
    EXPECT_EQ(await(cart->tryAddItem(item("kopi"))), (CartAddResult{0, 1, 0}));
}

// Starts from a cached session, fills a cart and lets the server's answer replace the user. The
// cart must survive when user and tenant are the same and be replaced by an empty one when the
// tenant differs.
TEST(CartProviderTest, ChangeOfUserOrTenantDiscardsTheCart)
{
    const struct
    {
        const char *name;
        const char *tenant; // the server's answer for the cached user u1 of t1
        bool discarded;
    } cases[] = {{"same account", "t1", false}, {"other tenant", "t2", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        MemorySecureStorage storage;
        WriteQueue queue;
        auto tokens = std::make_shared<TokenStore>(storage, queue);
        auto prefs = std::make_shared<MemoryPreferences>();
        auto cache = std::make_shared<SessionCache>(*prefs);
        DirectusUser cached;
        cached.id = QStringLiteral("u1");
        cached.subscription = QStringLiteral("t1");
        // The user and the tokens are stored before the container is read, so that the session
        // starts from them without a login.
        cache->saveUser(cached);
        tokens->save(QStringLiteral("access"), 4102444800000, QStringLiteral("refresh"),
                     QStringLiteral("u1"));
        DirectusUser answered = cached;
        // Makes the answer differ from the cached user in both rows. Without it the loop below
        // would end at once for the same tenant, before the server had answered, and the row would
        // prove nothing.
        answered.firstName = QStringLiteral("Sari");
        answered.subscription = QString::fromLatin1(c.tenant);
        FakeHttpTransport server([&answered](const HttpRequest &) {
            return jsonResponse(200, Json{{"data", answered.toJson()}});
        });
        DirectusClient client(server, *tokens);
        auto repository = std::make_shared<AuthRepository>(
            std::make_shared<DirectusAuthApi>(client), tokens, cache);

        // Created after the storage, the queue, the server and the client, and so destroyed before
        // them, since the repository it holds works through them.
        ProviderContainer container;
        container.overrideWithValue<std::shared_ptr<Preferences>>(sharedPrefsProvider, prefs);
        container.overrideWithValue(authRepositoryProvider, repository);
        const auto session = container.read(authControllerProvider);
        const auto before = container.read(cartProvider);
        // An untracked item, as the stock has no part in this test.
        before->addItem(item("kopi", 10000, false), 2);

        // The server confirms the cached session in the background.
        while (session->state().user != answered) {
            QSignalSpy changed(session.get(), &ChangeNotifier::changed);
            ASSERT_TRUE(changed.wait(5000));
        }
        const auto after = container.read(cartProvider);
        // before still owns the old cart, so a different pointer really means that a new notifier
        // was built.
        EXPECT_EQ(after.get() != before.get(), c.discarded);
        EXPECT_EQ(after->state().isEmpty(), c.discarded);
    }
}
