/*
 * Tests the checkout repository as the provider container wires it: a session with app mode,
 * connectivity, a fake transport and a sync store is set up, a sale or hold runs through the
 * provided repository, and the effects are read from the database, the outbox and the requests
 * sent. Settings go in before the repository is read for the call under test. Sales run on a
 * worker, so effects that come back as provider state are polled with a wait. Request counts and
 * queued writes add up within one session, so table-driven tests build a new one per case.
 */
#include "application/checkout/checkout_repository_provider.h"

#include "foundation/models/staff_role.h"
#include "application/core/sync/sync_service_providers.h"
#include "foundation/utils/json.h"
#include "foundation/utils/run_async.h"
#include "application/checkout/data/checkout_repository.h"
#include "domain/sale/cart_state.h"
#include "domain/production/production_rule_exception.h"
#include "support/cloud_session_container.h"
#include "support/fake_sync_recorder.h"
#include "support/wait.h"

#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace {

const QString NotMirrored =
    QStringLiteral("Data resep produksi belum selesai disinkronkan. Periksa koneksi lalu coba "
                   "pembayaran kembali.");

// A signed-in pro session whose shop sells "Croissant", an item without stock tracking (so it
// may be made on sale), and knows customer "Budi".
struct CheckoutSession : CloudSessionContainer
{
    CheckoutSession()
    {
        exec("INSERT INTO products (id, name) VALUES ('p-croissant', 'Croissant')");
        exec("INSERT INTO items (id, product, price, stock_enabled) VALUES"
             " ('croissant', 'p-croissant', 15000, 0)");
        exec("INSERT INTO customers (id, name) VALUES ('c-budi', 'Budi')");
    }

    void exec(const char *sql)
    {
        container.read(appDatabaseProvider)->connection().execute(QString::fromUtf8(sql));
    }

    [[nodiscard]] static CartState cart()
    {
        CartState cart;
        // One line of 15000, which sell() pays exactly.
        cart.lines = {CartLine{.itemId = QStringLiteral("croissant"),
                               .productId = QStringLiteral("p-croissant"),
                               .name = QStringLiteral("Croissant"),
                               .price = 15000,
                               .qty = 1}};
        cart.customer = CartCustomer{QStringLiteral("c-budi"), QStringLiteral("Budi")};
        return cart;
    }

    // Sells the cart from a worker, as the payment screens do; the refusal's text, if any.
    QString sell()
    {
        // The repository is looked up on the calling thread and the worker gets a shared pointer,
        // so it stays alive for the whole sale even if the provider moves on to another.
        const std::shared_ptr<CheckoutRepository> repository =
            container.read(checkoutRepositoryProvider);
        // Waiting rethrows what the worker threw. A production refusal becomes text; another kind
        // of exception leaves sell() and fails the test.
        try {
            runAsync([repository] {
                return repository->completeSale(cart(), 15000, QStringLiteral("cash"));
            }).waitForFinished();
        } catch (const ProductionRuleException &error) {
            return error.userText();
        }
        return {};
    }

    // Counts the requests of the whole session so far, so a later sale adds to the figure instead
    // of starting it again.
    [[nodiscard]] qsizetype mirrorReads(const char *collection) const
    {
        return transport->requestsTo(QStringLiteral("/items/") + QString::fromLatin1(collection))
            .size();
    }

    [[nodiscard]] int dataRevision() { return container.read(dataRevisionProvider)->state(); }
};

TEST(CheckoutRepositoryProviderTest, TheSalesProductionMirrorRunsThroughTheSyncEngine)
{
    const struct
    {
        const char *name;
        AppMode mode;
        bool online;
        bool cloudFails;
        // Whether the sale is expected to ask the cloud for recipes at all, even if that attempt
        // then fails.
        bool mirrors;
        QString refusal;
    } cases[] = {
        {"pro online", AppMode::Pro, true, false, true, {}},
        {"pro online, the mirror fails", AppMode::Pro, true, true, true, NotMirrored},
        {"pro offline: the local recipes", AppMode::Pro, false, true, false, {}},
        {"lite", AppMode::Lite, true, true, false, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        CheckoutSession f;
        f.setMode(c.mode);
        f.container.read(testOnlineProvider)->set(c.online);
        // In the offline and lite cases the cloud also fails, so a mirror run there by mistake
        // would surface as a refusal.
        if (c.cloudFails) {
            f.transport->setHandler([](const HttpRequest &) {
                return jsonResponse(500, {{"errors", Json::array()}});
            });
        }

        const int revision = f.dataRevision();
        EXPECT_EQ(f.sell(), c.refusal);

        // A failed mirror stops at the first collection it pulls, which may be a parent. Without
        // an on-sale recipe on the device the items and recipes are all a sale pulls.
        qsizetype reads = 0;
        for (const char *collection :
             {"Items", "ProductionRecipes", "ProductionRecipeItems", "Productions", "Stocks"}) {
            reads += f.mirrorReads(collection);
            const bool pulled =
                qstrcmp(collection, "Items") == 0 || qstrcmp(collection, "ProductionRecipes") == 0;
            if (c.mirrors && c.refusal.isEmpty()) {
                EXPECT_EQ(f.mirrorReads(collection) > 0, pulled) << collection;
            }
        }
        if (!c.mirrors) {
            EXPECT_EQ(reads, 0);
        } else {
            EXPECT_GT(f.transport->requests().size(), 0);
        }
        const qint64 orders = f.container.read(appDatabaseProvider)
                                  ->connection()
                                  .scalar(QStringLiteral("SELECT COUNT(*) FROM orders"))
                                  .toInt();
        // A refusal is raised before the sale is written, so no order remains.
        EXPECT_EQ(orders, c.refusal.isEmpty() ? 1 : 0);
        if (c.refusal.isEmpty()) {
            // The sale's commit reaches the revision from a worker, so it may be seen a little
            // after sell() has returned.
            EXPECT_TRUE(waitUntil([&] { return f.dataRevision() > revision; }));
        }
    }
}

TEST(CheckoutRepositoryProviderTest, OneRepositoryMirrorsOnceAndANewOneAgain)
{
    CheckoutSession f;
    const std::shared_ptr<CheckoutRepository> first = f.container.read(checkoutRepositoryProvider);
    ASSERT_EQ(f.sell(), QString());
    ASSERT_EQ(f.sell(), QString());
    EXPECT_EQ(f.mirrorReads("ProductionRecipes"), 1);

    // Back online after a drop: a new repository, which mirrors before its first sale.
    f.container.read(testOnlineProvider)->set(false);
    f.container.read(testOnlineProvider)->set(true);
    // The variable first still holds the old repository, so its address cannot be reused and
    // unequal pointers do mean a new object.
    EXPECT_NE(f.container.read(checkoutRepositoryProvider), first);
    ASSERT_EQ(f.sell(), QString());
    // The count is cumulative: 2 is the one earlier read plus one by the new repository.
    EXPECT_EQ(f.mirrorReads("ProductionRecipes"), 2);
}

TEST(CheckoutRepositoryProviderTest, AKasirsHoldCarriesNoCostAndLiteQueuesNothing)
{
    CheckoutSession f;
    f.container.overrideWithValue(effectiveRoleProvider, StaffRole::Kasir);
    // Offline, the writes stay in the outbox, where the test can read them.
    f.container.read(testOnlineProvider)->set(false);

    const QString held = f.container.read(checkoutRepositoryProvider)->holdOrder(f.cart());

    const QList<SyncOutboxData> queued = f.store.pending(0);
    ASSERT_EQ(queued.size(), 2);
    EXPECT_EQ(queued[0].collection, QStringLiteral("Orders"));
    EXPECT_EQ(queued[0].localPk, held);
    EXPECT_EQ(queued[1].collection, QStringLiteral("OrderItems"));
    const Json line = Json::parse(queued[1].payload.toStdString());
    // The keys are left out, not sent as null.
    EXPECT_FALSE(line.contains("cost"));
    EXPECT_FALSE(line.contains("total_cost"));
    // The rebuilt cart finds its customer through the customers' store.
    EXPECT_EQ(f.container.read(checkoutRepositoryProvider)->cartFromOrder(held).customer,
              f.cart().customer);

    f.setMode(AppMode::Lite);
    (void)f.container.read(checkoutRepositoryProvider)->holdOrder(f.cart());
    // Both entries are from the cashier's hold; the lite one added none.
    EXPECT_EQ(f.store.pendingCount(), 2);
}

TEST(CheckoutRepositoryProviderTest, ASyncPendingNoticeReachesTheScreens)
{
    CheckoutSession f;
    auto failing = std::make_shared<FakeSyncRecorder>(QStringLiteral("B1"));
    failing->failWith(std::make_exception_ptr(std::runtime_error("disk I/O error")));
    // The failing recorder must be in place before the repository is read, or the hold would go to
    // the session's own recorder.
    f.container.overrideWithValue<std::shared_ptr<SyncRecorder>>(syncRecorderProvider, failing);
    const std::shared_ptr<CheckoutRepository> repository =
        f.container.read(checkoutRepositoryProvider);

    const QString held =
        runAsync([repository] { return repository->holdOrder(CheckoutSession::cart()); }).result();

    const auto notices = f.container.read(checkoutSyncNoticeProvider);
    // The hold has returned by now, but its notice travels from the worker to the provider's
    // state, hence the wait. Serial 1 stands for the first notice.
    ASSERT_TRUE(waitUntil([&] { return notices->state().serial == 1; }));
    EXPECT_EQ(notices->state().orderId, held);
    EXPECT_EQ(notices->state().text,
              QStringLiteral("Pesanan tersimpan, tetapi sinkronisasi ke cloud tertunda (disk I/O "
                             "error)."));
}

} // namespace

namespace {

TEST(CheckoutRepositoryProviderTest, AnUnsentSaleIsKeptOnceInLiteOnceBeforeTheMigrationTwiceAfter)
{
    // After the migration a queued write is kept in the main database too, until the cloud has
    // it, so that a lost sync file is refilled. Before it the migration sends the shop's rows
    // from their own tables: the queued entry is the one copy. Lite queues nothing.
    const struct
    {
        const char *name;
        AppMode mode;
        bool movedToCloud;
        // Entries in the sync store after three sales. A pro sale queues two, the order and its
        // one line, as the item is untracked and has no recipe: 3 × 2 = 6.
        qint64 queued;
        // Copies in the main database's pending_sync_writes.
        qint64 kept;
    } cases[] = {
        {"lite", AppMode::Lite, false, 0, 0},
        {"pro, not moved to the cloud", AppMode::Pro, false, 6, 0},
        {"pro, moved to the cloud, offline", AppMode::Pro, true, 6, 6},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        CheckoutSession f;
        f.setMode(c.mode);
        f.container.read(testDirectProvider)->set(c.movedToCloud);
        // Offline in all three cases, so no entry is sent and cleared before it is counted.
        f.container.read(testOnlineProvider)->set(false);
        for (int sale = 0; sale < 3; ++sale)
            EXPECT_EQ(f.sell(), QString());
        const qint64 kept = f.container.read(appDatabaseProvider)
                                ->connection()
                                .scalar(QStringLiteral("SELECT COUNT(*) FROM pending_sync_writes"))
                                .toInt();
        EXPECT_EQ(f.store.pendingCount(), c.queued);
        EXPECT_EQ(kept, c.kept);
    }
}

} // namespace
