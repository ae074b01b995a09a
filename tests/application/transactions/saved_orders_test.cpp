/*
 * Exercises held orders from saving to recall or deletion, against a real database with the cloud
 * copy replaced by a scripted callback. The fixture puts its own repositories into the provider
 * container, so the functions under test and the assertions work on the same rows. A test usually
 * holds a cart first, then changes stock, status or id mapping, and at last reads, recalls or
 * voids the order. The outcome is checked in the returned result, in the live cart and in the
 * orders table.
 */
#include "application/transactions/saved_orders.h"

#include "application/core/providers/future_reads.h"
#include "application/core/database/database_providers.h"
#include "foundation/utils/app_exception.h"
#include "data/local/app_database.h"
#include "data/local/daos/order_dao.h"
#include "data/local/daos/order_query_dao.h"
#include "data/local/daos/production_dao.h"
#include "data/local/daos/statement_dao.h"
#include "application/checkout/checkout_repository_provider.h"
#include "application/checkout/data/checkout_repository.h"
#include "application/transactions/transaction_providers.h"
#include "application/transactions/data/transaction_repository.h"
#include "support/fake_sync_recorder.h"
#include "support/pos_catalogue.h"
#include "support/wait.h"

#include <QPromise>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace {

// The item id doubles as the name, and the price equals the 10000 the fixture gives its items, so
// a held line differs from the catalogue in nothing but its quantity.
CartLine line(const char *item, qint64 qty)
{
    return CartLine{.itemId = QString::fromLatin1(item),
                    .productId = QStringLiteral("p"),
                    .name = QString::fromLatin1(item),
                    .price = 10000,
                    .qty = qty};
}

// A till over a real database whose pending orders are held through the checkout repository; the
// cloud copy of a pending order is scripted.
struct SavedOrders : PosCatalogue
{
    // The repositories and the mirror are handed over by callbacks that read the members when the
    // provider asks. That lets a test assign the mirror after construction, provided it does so
    // before the first read that needs it.
    SavedOrders()
    {
        product("p", "Kopi");
        for (const char *id : {"a", "b", "c", "d"})
            item(QString::fromLatin1(id), "p", 10000);
        container.overrideWithValue<std::shared_ptr<SyncRecorder>>(syncRecorderProvider, recorder);
        container.overrideWith<std::shared_ptr<CheckoutRepository>>(
            checkoutRepositoryProvider, [this](ProviderRef &) { return checkout; });
        container.overrideWith<std::shared_ptr<TransactionRepository>>(
            transactionRepositoryProvider, [this](ProviderRef &) { return transactions; });
        container.overrideWith<SavedOrderMirror>(savedOrderMirrorProvider,
                                                 [this](ProviderRef &) { return mirror; });
        // The reads watch the app database's tables; a scratch one keeps every file closed.
        container.overrideWithValue(appDatabaseProvider,
                                    std::make_shared<AppDatabase>(TestDatabase::openConnection()));
    }

    // Goes through the real checkout repository rather than inserting rows, and returns the local
    // order id that the other calls take.
    QString hold(const QList<CartLine> &lines)
    {
        CartState cart;
        cart.lines = lines;
        return checkout->holdOrder(cart);
    }

    // A timeout is recorded with EXPECT because ASSERT cannot be used in a function that returns a
    // value; the result is then taken anyway. A failure stored in the future is thrown from here,
    // which the failed copy test relies on.
    template<typename T>
    T await(QFuture<T> future)
    {
        EXPECT_TRUE(waitUntil([&] { return future.isFinished(); }));
        return resultOf(future);
    }

    // Accepts a local order id or a cloud id, as both go through the same provider.
    CartState cartOf(const QString &id)
    {
        return await(settledValue(container.read(savedOrderCartProvider(id))));
    }

    // Members are initialised in the order they are declared, so the DAOs must stay above the two
    // repositories built from them.
    OrderDao orders{db};
    OrderQueryDao queries{db};
    StockDao stockDao{db};
    ProductionDao production{db};
    StatementDao statements{db};
    std::shared_ptr<CheckoutRepository> checkout =
        std::make_shared<CheckoutRepository>(CheckoutRepository::Dependencies{
            .orders = orders, .stock = stockDao, .production = production, .recorder = recorder});
    std::shared_ptr<TransactionRepository> transactions = std::make_shared<TransactionRepository>(
        TransactionRepository::Dependencies{.queries = queries,
                                            .orders = orders,
                                            .stock = stockDao,
                                            .statements = statements,
                                            .production = production,
                                            .recorder = recorder});
    // Stays unset unless a test assigns it, which stands for a till without a cloud copy.
    SavedOrderMirror mirror;
    // Counted by the scripted callback itself, so it stays 0 in tests whose mirror does not raise
    // it.
    int mirrorCalls = 0;
};

} // namespace

// The first count of the result is the lines cut to the remaining stock, the second the lines
// removed. A zero count drops its part of the sentence, and {0, 0} gives no message at all rather
// than an empty one.
TEST(SavedOrdersTest, AdjustmentMessageNamesCutLinesBeforeRemovedOnes)
{
    const struct
    {
        const char *name;
        CartLoadResult result;
        std::optional<QString> message;
    } cases[] = {
        {"nothing changed", {0, 0}, std::nullopt},
        {"cut and removed",
         {2, 1},
         "Stok berubah sejak ditahan: 2 item disesuaikan ke sisa stok, 1 item dihapus (stok "
         "habis)."},
        {"all removed", {0, 3}, "Stok berubah sejak ditahan: 3 item dihapus (stok habis)."},
        {"one cut", {1, 0}, "Stok berubah sejak ditahan: 1 item disesuaikan ke sisa stok."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(recallAdjustmentMessage(c.result), c.message);
    }
}

TEST(SavedOrdersTest, TheCartOfACloudIdIsReadLocallyAndCopiedOnlyWhenMissing)
{
    SavedOrders f;
    // The mapping is written before the finished future is returned, so the read waiting on the
    // copy can find the new order by its cloud id.
    f.mirror = [&f](const QString &cloudId) {
        ++f.mirrorCalls;
        // The copy lands as a local order mapped to the cloud id.
        const QString local = f.hold({line("b", 2)});
        f.recorder->putMapping("Orders", local, cloudId);
        return QtFuture::makeReadyFuture();
    };
    // The local order holds item a while the scripted copy holds item b, so the item id in the
    // cart tells which source was used.
    const QString local = f.hold({line("a", 1)});
    f.recorder->putMapping("Orders", local, "cloud-1");

    const CartState mapped = f.cartOf("cloud-1");
    ASSERT_EQ(mapped.lines.size(), 1);
    EXPECT_EQ(mapped.lines[0].itemId, QStringLiteral("a"));
    // The cart carries the local id even though it was asked for by cloud id.
    EXPECT_EQ(mapped.resumedOrderId, local);
    EXPECT_EQ(f.mirrorCalls, 0);

    // No mapping exists for this id yet, so the mirror has to run, and exactly once.
    const CartState copied = f.cartOf("cloud-2");
    ASSERT_EQ(copied.lines.size(), 1);
    EXPECT_EQ(copied.lines[0].itemId, QStringLiteral("b"));
    EXPECT_EQ(f.mirrorCalls, 1);
}

TEST(SavedOrdersTest, WithoutACloudCopyAnUnknownOrderIsEmptyAndAFailedCopyIsAnError)
{
    SavedOrders lite;
    EXPECT_TRUE(lite.cartOf("missing").isEmpty());

    SavedOrders pro;
    pro.mirror = [](const QString &) {
        // No task drives this promise, so it is started and finished by hand, with the exception
        // stored in between to surface when the result is taken.
        QPromise<void> failed;
        failed.start();
        failed.setException(std::make_exception_ptr(
            std::runtime_error("Pesanan pending sudah tidak tersedia. Segarkan daftar.")));
        failed.finish();
        return failed.future();
    };
    EXPECT_THROW((void)pro.cartOf("gone"), std::runtime_error);
}

TEST(SavedOrdersTest, RecallLoadsTheOrderUnderAStockCheck)
{
    SavedOrders f;
    // Stock tracking has to be on before the recall, or the counts set below would not limit
    // anything.
    f.sql("UPDATE items SET stock_enabled = 1");
    f.stock("a", 1); // 3 held: cut to 1
    f.stock("b", 2); // 5 held: cut to 2
    f.stock("d", 9); // enough
    f.stock("c", 0); // none left: removed
    // The quantities exceed the stock on purpose: holding accepts them, and the recall makes the
    // cut.
    const QString id = f.hold({line("a", 3), line("b", 5), line("c", 1), line("d", 1)});
    // A line already in the cart, there to show that a recall replaces the content instead of
    // adding to it.
    f.cart()->addItem(CartItem{.itemId = "x", .productId = "p", .name = "x", .price = 1}, 1);

    const CartLoadResult result = f.await(recallSavedOrder(f.container, id));

    // Two lines are cut, a from 3 to 1 and b from 5 to 2, and c is removed. Line d asks for 1 of 9
    // and counts in neither number.
    EXPECT_EQ(result, (CartLoadResult{2, 1}));
    EXPECT_EQ(f.qtyOf("a"), 1);
    EXPECT_EQ(f.qtyOf("b"), 2);
    EXPECT_EQ(f.qtyOf("c"), 0);
    EXPECT_EQ(f.qtyOf("d"), 1);
    EXPECT_EQ(f.qtyOf("x"), 0);
    EXPECT_EQ(f.cart()->state().resumedOrderId, id);
}

TEST(SavedOrdersTest, AnOrderPaidSinceItWasHeldIsNotRecalled)
{
    SavedOrders f;
    const QString id = f.hold({line("a", 2)});
    // Paid on this device meanwhile: its cart would sell the goods a second time.
    f.sql("UPDATE orders SET status = 'Completed' WHERE id = ?", {id});
    f.cart()->addItem(CartItem{.itemId = "x", .productId = "p", .name = "x", .price = 1}, 1);

    QFuture<CartLoadResult> recall = recallSavedOrder(f.container, id);
    // Waits here instead of through await(), so that a timeout ends the test before the result is
    // taken.
    ASSERT_TRUE(waitUntil([&] { return recall.isFinished(); }));
    // Stays empty if the recall succeeds, so the comparison below fails in that case too.
    QString refusal;
    try {
        (void)resultOf(recall);
    } catch (const AppException &error) {
        refusal = error.userText();
    }
    EXPECT_EQ(refusal, QStringLiteral("Pesanan ini sudah tidak tertunda."));
    // A refused recall leaves the cart as it was: nothing of the order is loaded, x is kept and no
    // order is marked as resumed.
    EXPECT_EQ(f.qtyOf("a"), 0);
    EXPECT_EQ(f.qtyOf("x"), 1);
    EXPECT_FALSE(f.cart()->state().resumedOrderId);
}

TEST(SavedOrdersTest, DeleteVoidsAHeldOrderOnce)
{
    SavedOrders f;
    const QString held = f.hold({line("a", 1)});
    EXPECT_EQ(f.cartOf(held).lines.size(), 1);

    // The pending lists learn of it from the orders table, not from the delete.
    EXPECT_TRUE(f.await(voidSavedOrder(f.container, held)));
    // The second call finds the order no longer held and answers false instead of throwing.
    EXPECT_FALSE(f.await(voidSavedOrder(f.container, held)));
    // Voiding keeps the row and changes its status, so the order can still be fetched by id.
    EXPECT_EQ(f.orders.getOrder(held)->status, QStringLiteral("Void"));
}
