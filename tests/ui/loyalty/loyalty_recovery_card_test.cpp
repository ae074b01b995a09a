/*
 * Checks the loyalty recovery card from the journal row to the widget and back: which requests it
 * lists, which button each line offers and what a press changes. The tests write rows straight
 * into loyalty_checkouts, build the card over the signed-in container and poll until the lines
 * match. Presses then lead to the journal, the cart, the router or a replay by the sync engine.
 * The card follows the table asynchronously, so a finished SQL statement does not yet mean an
 * updated card, and the tests wait on the card before they touch its lines.
 */
#include "ui/core/navigation/router/app_router.h"
#include "application/core/database/database_providers.h"
#include "application/core/providers/revision_providers.h"
#include "application/core/sync/sync_service_providers.h"
#include "foundation/utils/run_async.h"
#include "ui/core/widgets/bd_button.h"
#include "data/local/app_database.h"
#include "data/sync/sync_service.h"
#include "data/sync/sync_signals.h"
#include "application/sale/cart_notifier.h"
#include "application/loyalty/loyalty_requests_provider.h"
#include "ui/loyalty/loyalty_recovery_card.h"
#include "support/fake_loyalty_server.h"
#include "support/signed_in_fixture.h"
#include "support/sync_testbed.h"
#include "support/wait.h"

#include <QLabel>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <memory>

// Tenant "t-1" signed in as "u-1"; the journal lives in the container's main database and the
// sync engine replays it against a scripted loyalty server.
class LoyaltyRecoveryCardTest : public SignedInFixture
{
protected:
    // The base set-up comes first because the container and session used here belong to it. The
    // server's handler is in place before the service is built, and the service is in the
    // container before a test creates a card.
    void SetUp() override
    {
        SignedInFixture::SetUp();
        db = container.read(appDatabaseProvider);
        testbed->transport.setHandler(server->handler());
        // The container outlives this fixture's members: the service keeps what it runs over.
        sync = std::shared_ptr<SyncService>(
            new SyncService(testbed->store, testbed->client, *db, testbed->sources(),
                            SyncService::Account{QStringLiteral("t-1"), QStringLiteral("u-1")}),
            [testbed = testbed, server = server](SyncService *service) { delete service; });
        container.overrideWithValue(loyaltyRecoverySyncProvider, sync);
        // Gives each test a known starting page, so that a later /orderCompletedPage can be put
        // down to the button.
        container.read(routerProvider)->go(QStringLiteral("/pOSPage"));
    }

    // Runs the statement through runAsync and blocks until it has finished, so the next line of a
    // test finds the change in the database. The captures are copies and do not depend on the
    // caller's arguments.
    void exec(const QString &sql, const SqlArgs &args = {})
    {
        runAsync([db = db, sql, args] { db->connection().execute(sql, args); }).waitForFinished();
    }
    // One journal row; an empty error is none.
    void stage(const QString &id, const char *state, bool localCommitted, bool acknowledged,
               const char *error = "", const char *action = "complete", const char *tenant = "t-1")
    {
        // Values bind by position: id, tenant, id again as order_id, action, the two flags, state
        // and error. Since the id doubles as order_id, a row staged as "sale-1" points at the
        // order of that id.
        exec(QStringLiteral("INSERT INTO loyalty_checkouts (id, subscription, actor, branch, "
                            "order_id, action, request, local_committed, acknowledged, state, "
                            "error, created_at) VALUES (?, ?, 'u-1', 'b-1', ?, ?, '{}', ?, ?, ?, "
                            "NULLIF(?, ''), 1)"),
             {id, QString::fromLatin1(tenant), id, QString::fromLatin1(action), localCommitted,
              acknowledged, QString::fromLatin1(state), QString::fromLatin1(error)});
    }
    // Gives one string per row with the columns joined by spaces. A row with state pending, flags
    // 1 and 0 and an error reads "pending 1 0 CONNECTION_UNCERTAIN". result() blocks until the
    // query is done.
    [[nodiscard]] QStringList rows(const QString &sql)
    {
        return runAsync([db = db, sql] { return rowTexts(db->connection(), sql, {}); }).result();
    }

    // "heading | detail | action" of each listed line.
    static QStringList shown(const LoyaltyRecoveryCard &card)
    {
        QStringList lines;
        for (QWidget *line : card.lines()) {
            // A line without a button gives null here, and its text then ends in " | " with
            // nothing after it.
            const auto *action =
                line->findChild<BdButton *>(QStringLiteral("loyaltyRequestAction"));
            lines << line->findChild<QLabel *>(QStringLiteral("loyaltyRequestHeading"))->text()
                         + QStringLiteral(" | ")
                         + line->findChild<QLabel *>(QStringLiteral("loyaltyRequestDetail"))->text()
                         + QStringLiteral(" | ") + (action ? action->label() : QString());
        }
        return lines;
    }

    // Returns null when the line offers no action. The index must exist, so callers wait for the
    // expected number of lines first.
    static BdButton *actionOf(const LoyaltyRecoveryCard &card, int line)
    {
        return card.lines().at(line)->findChild<BdButton *>(QStringLiteral("loyaltyRequestAction"));
    }

    [[nodiscard]] std::shared_ptr<CartNotifier> cart() { return container.read(cartProvider); }

    std::shared_ptr<SyncTestbed> testbed = std::make_shared<SyncTestbed>();
    std::shared_ptr<FakeLoyaltyServer> server = std::make_shared<FakeLoyaltyServer>();
    std::shared_ptr<AppDatabase> db;
    std::shared_ptr<SyncService> sync;
};

TEST_F(LoyaltyRecoveryCardTest, ListsWhatNeedsTheCashierWithItsStateReasonAndAction)
{
    stage(QStringLiteral("aaaaaaaa-1"), "pending", false, false);
    stage(QStringLiteral("bbbbbbbb-2"), "failed", false, false, "LOYALTY_PRICE_CHANGED");
    stage(QStringLiteral("cccccccc-3"), "failed", true, false, "LOYALTY_TOTAL_MISMATCH");
    stage(QStringLiteral("dddddddd-4"), "done", false, false);
    // Acknowledged and still listed, while hhhhhhhh-8 below, failed and acknowledged, is not.
    // Acknowledging puts away a refusal but not a request whose outcome is uncertain.
    stage(QStringLiteral("eeeeeeee-5"), "committed", true, true, "CONNECTION_UNCERTAIN");
    // Settled, dealt with, carried by another request, or another tenant's: not listed.
    stage(QStringLiteral("ffffffff-6"), "done", true, false);
    stage(QStringLiteral("gggggggg-7"), "superseded", true, false);
    stage(QStringLiteral("hhhhhhhh-8"), "failed", false, true);
    stage(QStringLiteral("iiiiiiii-9"), "pending", false, false, "", "complete", "t-2");

    LoyaltyRecoveryCard card(container);
    card.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return card.lines().size() == 5; }, 10000));
    EXPECT_TRUE(card.isVisible());
    // The heading takes the first eight characters of the id, so "aaaaaaaa-1" shows as "aaaaaaaa".
    // One error code has a readable text and the other is shown as it stands. "Tutup" appears on
    // the failed row with local_committed 0 and not on the failed row with 1, and "Lihat struk" on
    // the done row whose sale is not yet committed locally.
    EXPECT_EQ(shown(card),
              (QStringList{
                  QStringLiteral("aaaaaaaa • Menunggu pemulihan | Gunakan request yang sama untuk "
                                 "memeriksa hasil. | "),
                  QStringLiteral("bbbbbbbb • Ditolak | Harga produk berubah | Tutup"),
                  QStringLiteral("cccccccc • Ditolak | LOYALTY_TOTAL_MISMATCH | "),
                  QStringLiteral("dddddddd • Terkonfirmasi | Gunakan request yang sama untuk "
                                 "memeriksa hasil. | Lihat struk"),
                  QStringLiteral("eeeeeeee • Menunggu pemulihan | Hasil belum pasti; periksa "
                                 "koneksi lalu pulihkan | "),
              }));
    EXPECT_LE(card.height(), LoyaltyRecoveryCard::maxCardHeight);

    // "Tutup" acknowledges the refused online request alone.
    actionOf(card, 1)->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return card.lines().size() == 4; }, 10000));
    // eeeeeeee-5 and hhhhhhhh-8 were staged as acknowledged, so bbbbbbbb-2 is the one row the
    // press has changed.
    EXPECT_EQ(rows(QStringLiteral("SELECT id FROM loyalty_checkouts WHERE acknowledged = 1 "
                                  "ORDER BY id")),
              (QStringList{QStringLiteral("bbbbbbbb-2"), QStringLiteral("eeeeeeee-5"),
                           QStringLiteral("hhhhhhhh-8")}));
}

TEST_F(LoyaltyRecoveryCardTest, TakesNoSpaceWithoutATenantOrAnythingToShow)
{
    stage(QStringLiteral("done-1"), "done", true, false);
    LoyaltyRecoveryCard card(container);
    card.show();
    // Waits on the provider and not on the card, because a card that has not loaded yet is hidden
    // too. Once the provider holds the settled row, the hidden card is a real result.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return container.read(loyaltyRequestsProvider)->requests().size() == 1; }, 10000));
    EXPECT_FALSE(card.isVisible());

    // A new row shows the card at once; without a tenant it goes again.
    stage(QStringLiteral("open-2"), "pending", false, false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return card.isVisible(); }, 10000));
    // Two ways of having no tenant: nobody signed in, and a user u-1 whose other fields are empty.
    // Signing in at the end of each pass brings the card back, so the second pass starts from a
    // visible card as well.
    for (const std::optional<DirectusUser> &who :
         {std::optional<DirectusUser>(),
          std::optional(DirectusUser{QStringLiteral("u-1"), {}, {}, {}, {}, {}})}) {
        session->set({who, true});
        ASSERT_TRUE(QTest::qWaitFor([&] { return !card.isVisible(); }, 10000));
        EXPECT_TRUE(card.lines().isEmpty());
        signIn(kShellRoles.owner);
        ASSERT_TRUE(QTest::qWaitFor([&] { return card.isVisible(); }, 10000));
    }
}

TEST_F(LoyaltyRecoveryCardTest, ViewReceiptEmptiesOnlyACartThatIsExactlyTheSale)
{
    // Both orders have the same customer, item and total, 2 × 18000 = 36000, so the void case
    // differs from the matching one by its action alone.
    exec(QStringLiteral("INSERT INTO orders (id, number, customer, subtotal, total) VALUES "
                        "('sale-1', 'SO-1', 'c-1', 36000, 36000), "
                        "('void-1', 'SO-2', 'c-1', 36000, 36000)"));
    exec(QStringLiteral("INSERT INTO order_items (id, orders, item, qty, price, note) VALUES "
                        "('oi-1', 'sale-1', 'kopi', 2, 18000, NULL), "
                        "('oi-2', 'void-1', 'kopi', 2, 18000, NULL)"));
    // Builds a cart that equals sale-1 when qty is 2: same customer, item and price. It clears
    // first, since items left by the previous case would add to the quantity.
    const auto sameCart = [this](qint64 qty) {
        cart()->clear();
        cart()->setCustomer(
            std::optional(CartCustomer{QStringLiteral("c-1"), QStringLiteral("Budi"), {}}));
        cart()->addItem(CartItem{.itemId = QStringLiteral("kopi"),
                                 .productId = QStringLiteral("p-kopi"),
                                 .name = QStringLiteral("Kopi"),
                                 .price = 18000},
                        qty);
    };
    AppRouter &router = *container.read(routerProvider);
    // The cart is emptied only when everything agrees. Three kopi against the two sold keep it,
    // and so does a void even with the right quantity, because the cart may then hold a new sale.
    const struct
    {
        const char *name;
        const char *id;
        const char *action;
        qint64 qty;
        bool emptied;
    } cases[] = {
        {"another quantity", "sale-1", "complete", 3, false},
        {"a void", "void-1", "void", 2, false},
        {"the same sale", "sale-1", "complete", 2, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        exec(QStringLiteral("DELETE FROM loyalty_checkouts"));
        stage(QString::fromLatin1(c.id), "done", false, false, "", c.action);
        sameCart(c.qty);
        // The previous case ended on a receipt. Without going back, the wait for
        // /orderCompletedPage below would succeed before anything was opened.
        router.go(QStringLiteral("/pOSPage"));
        LoyaltyRecoveryCard card(container);
        card.show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return card.lines().size() == 1; }, 10000));
        actionOf(card, 0)->click();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return router.location().startsWith(QStringLiteral("/orderCompletedPage")); },
            10000));
        EXPECT_TRUE(router.location().endsWith(QString::fromLatin1(c.id)));
        EXPECT_EQ(cart()->state().isEmpty(), c.emptied);
        // The card hides once its only row is acknowledged, so the journal is read after this wait
        // and not right after the click.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !card.isVisible(); }, 10000));
        EXPECT_EQ(rows(QStringLiteral("SELECT acknowledged FROM loyalty_checkouts")),
                  QStringList{QStringLiteral("1")});
    }
}

TEST_F(LoyaltyRecoveryCardTest, AReceiptWhoseSaleCannotBeReadStaysListedForAnotherTry)
{
    exec(QStringLiteral("INSERT INTO orders (id, number, subtotal, total) VALUES "
                        "('sale-1', 'SO-1', 18000, 18000)"));
    exec(QStringLiteral("INSERT INTO order_items (id, orders, item, qty, price) VALUES "
                        "('oi-1', 'sale-1', 'kopi', 1, 18000)"));
    stage(QStringLiteral("sale-1"), "done", false, false);
    // With the items table gone the sale cannot be read, while the order and the journal row stay
    // intact. The failure thus falls in the reading of the receipt and not in the listing.
    exec(QStringLiteral("ALTER TABLE order_items RENAME TO order_items_away"));
    AppRouter &router = *container.read(routerProvider);
    LoyaltyRecoveryCard card(container);
    card.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return card.lines().size() == 1; }, 10000));

    actionOf(card, 0)->click();
    // Lets the background read run to its end before staysFalse watches the list. Checked straight
    // after the click, the line would still be there whatever the outcome.
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_TRUE(staysFalse([&] { return card.lines().isEmpty(); }));
    EXPECT_EQ(rows(QStringLiteral("SELECT acknowledged FROM loyalty_checkouts")),
              QStringList{QStringLiteral("0")});
    EXPECT_FALSE(router.location().startsWith(QStringLiteral("/orderCompletedPage")));

    // The sale can be read again: the same line now opens its receipt and leaves.
    exec(QStringLiteral("ALTER TABLE order_items_away RENAME TO order_items"));
    // The failed attempt must leave the line usable: a guard against repeated presses that was
    // never released would swallow this click.
    actionOf(card, 0)->click();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return router.location().startsWith(QStringLiteral("/orderCompletedPage")); },
        10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !card.isVisible(); }, 10000));
    EXPECT_EQ(rows(QStringLiteral("SELECT acknowledged FROM loyalty_checkouts")),
              QStringList{QStringLiteral("1")});
}

TEST_F(LoyaltyRecoveryCardTest, AFailedReplayKeepsTheRowsAndASuccessfulOneLetsListsReRead)
{
    // A code is set for refusals, yet the row below ends as pending with CONNECTION_UNCERTAIN.
    // While the outcome cannot be confirmed, the replay does not settle the request as failed.
    server->statusDown = true;
    server->refuseWith = QStringLiteral("LOYALTY_PRICE_CHANGED");
    stage(QStringLiteral("open-1"), "pending", true, false);
    LoyaltyRecoveryCard card(container);
    card.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return card.lines().size() == 1; }, 10000));

    card.recoverButton()->click();
    // Read before the event loop turns again, so the replay's result cannot have been handled yet
    // and the busy state is certain to be seen.
    EXPECT_TRUE(card.isBusy());
    EXPECT_FALSE(card.recoverButton()->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !card.isBusy(); }, 10000));
    const QString unresolved = QStringLiteral("Belum dapat dipastikan. Periksa koneksi dan akun "
                                              "pembuat transaksi, lalu coba lagi.");
    EXPECT_EQ(card.message(), unresolved);
    const auto *message = card.findChild<QLabel *>(QStringLiteral("loyaltyRecoveryMessage"));
    EXPECT_EQ(message->text(), unresolved);
    EXPECT_TRUE(message->isVisible());
    EXPECT_EQ(card.lines().size(), 1);
    // The request stays as it was; only why it is still open is written down.
    EXPECT_EQ(rows(QStringLiteral("SELECT state, local_committed, acknowledged, error "
                                  "FROM loyalty_checkouts")),
              QStringList{QStringLiteral("pending 1 0 CONNECTION_UNCERTAIN")});
    // Handles what the failed replay may still have queued, so that the revision taken next is a
    // settled baseline.
    QCoreApplication::processEvents();
    const int revision = container.read(dataRevisionProvider)->state();

    // The server has nothing left to settle: the replay succeeds and the message goes.
    exec(QStringLiteral("UPDATE loyalty_checkouts SET state = 'failed', acknowledged = 0, "
                        "local_committed = 0"));
    // A pending row has no button and a refused uncommitted one has "Tutup", so the button's
    // appearance proves that the card has re-read the changed row.
    ASSERT_TRUE(QTest::qWaitFor([&] { return actionOf(card, 0) != nullptr; }, 10000));
    card.recoverButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !card.isBusy(); }, 10000));
    EXPECT_TRUE(card.message().isEmpty());
    // The revision is what tells other lists to read their data again. It rises some time after
    // the card stops being busy, hence the wait.
    EXPECT_TRUE(
        waitUntil([&] { return container.read(dataRevisionProvider)->state() > revision; }));
}

TEST_F(LoyaltyRecoveryCardTest, ViewReceiptOpensOneReceiptHoweverOftenItIsPressed)
{
    exec(QStringLiteral("INSERT INTO orders (id, number, subtotal, total) VALUES "
                        "('sale-1', 'SO-1', 18000, 18000)"));
    exec(QStringLiteral("INSERT INTO order_items (id, orders, item, qty, price) VALUES "
                        "('oi-1', 'sale-1', 'kopi', 1, 18000)"));
    stage(QStringLiteral("sale-1"), "done", false, false);
    AppRouter &router = *container.read(routerProvider);
    LoyaltyRecoveryCard card(container);
    card.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return card.lines().size() == 1; }, 10000));
    // The stack depth is the measure here, because the location alone looks the same with one
    // receipt or two on top of each other.
    const qsizetype depth = router.stack().size();

    // Presses before, while and after the first one is handled.
    BdButton *action = actionOf(card, 0);
    // No events are handled between these two presses, so the second arrives while the first is
    // still in progress.
    action->click();
    action->click();
    QThreadPool::globalInstance()->waitForDone();
    // The line may be gone by now or may have been rebuilt, so the button is looked up afresh
    // instead of pressing the earlier pointer.
    if (BdButton *still = card.lines().isEmpty() ? nullptr : actionOf(card, 0))
        still->click();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return router.location().startsWith(QStringLiteral("/orderCompletedPage")); },
        10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !card.isVisible(); }, 10000));
    // Leaves time for a second receipt to be pushed if a later press had started one. Exactly one
    // page more than before is allowed.
    QThreadPool::globalInstance()->waitForDone();
    QTest::qWait(50);
    EXPECT_EQ(router.stack().size(), depth + 1);
}
