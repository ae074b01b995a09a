/*
 * Drives the sync status page as a user meets it, through its rows, cards, buttons, dialogs and
 * snackbars, over a real SyncStore. PageFixture overrides the providers the page reads, fills the
 * outbox with entries of predictable ids, and gives the page push and re-sync actions whose ends
 * the test controls. The usual order is to override and queue, call open, and then wait with
 * countsShow or waitUntil, because store work runs off the GUI thread and its results reach the
 * widgets later. The store is asked directly where the page alone could not prove what became of
 * an entry.
 */
#include "ui/settings/sync_status_page.h"

#include "ui/core/navigation/router/app_router.h"
#include "ui/core/navigation/router/app_router_view.h"
#include "ui/core/navigation/app_shell.h"
#include "application/core/app_mode/app_mode_providers.h"
#include "application/core/app/app_providers.h"
#include "application/core/connectivity/connectivity_providers.h"
#include "application/core/providers/revision_providers.h"
#include "application/core/session/session_providers.h"
#include "application/core/database/sync_database_providers.h"
#include "foundation/storage/memory_preferences.h"
#include "ui/core/theme/app_theme.h"
#include "foundation/utils/date_x.h"
#include "foundation/utils/run_async.h"
#include "ui/core/widgets/bd_button.h"
#include "ui/core/widgets/bd_confirm.h"
#include "ui/core/widgets/bd_elided_label.h"
#include "ui/core/widgets/bd_glyphs.h"
#include "ui/core/widgets/bd_snackbar.h"
#include "data/local/database_connection.h"
#include "data/sync/sync_database.h"
#include "data/sync/sync_signals.h"
#include "data/sync/sync_store.h"
#include "data/sync/unsent_writes_exception.h"
#include "ui/pro/cloud_migration_notice.h"
#include "application/settings/feature_flags.h"
#include "application/sync/sync_status_providers.h"
#include "ui/settings/resync_tile.h"
#include "ui/settings/sync_dead_entry_card.h"
#include "ui/settings/sync_status_row.h"
#include "support/scripted_push.h"
#include "support/wait.h"

#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

using namespace std::chrono_literals;

namespace {

// A notifier rather than a fixed value, so that a test can cut or restore the connection while a
// page is open. Starts online.
const NotifierProvider<ValueNotifier<bool>>
    testOnlineProvider(QStringLiteral("testOnlineProvider"),
                       [](ProviderRef &) { return std::make_shared<ValueNotifier<bool>>(true); });

// The page over a real outbox in memory; pushes end when the test says so and the re-sync is a
// fake that can refuse.
struct PageFixture
{
    // folder: where the sync database's file lies; in memory without one.
    explicit PageFixture(bool cloudDirect = true, const QString &folder = {})
        : db(folder.isEmpty() ? std::make_shared<SyncDatabase>(
                 std::make_unique<DatabaseConnection>(QStringLiteral(":memory:")))
                              : std::make_shared<SyncDatabase>(folder))
    {
        AppTheme::light().apply();
        container.overrideWithValue<std::shared_ptr<Preferences>>(sharedPrefsProvider, prefs);
        container.overrideWith<std::shared_ptr<AuthSessionNotifier>>(
            authControllerProvider,
            [](ProviderRef &) { return std::make_shared<AuthSessionNotifier>(); });
        container.overrideWithValue<SubscriptionFetcher>(
            subscriptionFetcherProvider,
            [](const QString &) { return std::optional<SubscriptionInfo>(); });
        container.overrideWithValue(appModeProvider, AppMode::Pro);
        container.overrideWithValue(cloudDirectProvider, cloudDirect);
        // watch, not read, ties the result to the notifier: a later set makes this provider
        // compute again, where read would leave the page with the first value.
        container.overrideWith<bool>(isOnlineProvider, [](ProviderRef &ref) {
            return ref.watch(testOnlineProvider)->state();
        });
        container.overrideWithValue(syncDatabaseProvider, db);
        SyncStatusActions actions;
        // Both push actions start the same ScriptedPush, so push.starts counts a press on either
        // button and finish ends whichever is running. The lambdas hold this, so no work the page
        // starts may outlive the fixture.
        actions.pushNow = [this] { return push.start(); };
        actions.retryDead = [this] { return push.start(); };
        // Counts the call before it may refuse, so resyncs tells attempts, not successes. It
        // writes no marker itself: a "done" read by marker() comes from the code that called it.
        actions.fullResync = [this] {
            ++resyncs;
            if (refuseResync)
                throw UnsentWritesException(store->pendingCount()); // on the re-sync's worker
        };
        actions.store = store;
        container.overrideWithValue(syncStatusActionsProvider, std::optional(actions));
    }

    ~PageFixture()
    {
        // The page goes first, so that it starts nothing more; then the pool is drained, since a
        // worker may still use store, resyncs and refuseResync, which are destroyed right after
        // this body.
        page.reset();
        QThreadPool::globalInstance()->waitForDone();
    }

    void open(QSize size = {390, 844})
    {
        // A second call replaces the page, as the loop over two window sizes does, while the
        // outbox and its ids stay as they were.
        page = std::make_unique<SyncStatusPage>(container, nullptr, 200ms);
        page->resize(size);
        page->show();
    }

    // Outbox writes run off the GUI thread, as everywhere in the application.
    void onStore(const std::function<void(SyncStore &)> &fn)
    {
        // Blocks until the worker is done, so fn may write to the caller's locals by reference, as
        // in deadCount, and the store has changed by the time the next line runs.
        runAsync([store = store, fn] { fn(*store); }).waitForFinished();
    }

    // Adds the pending entries first, then the dead ones, numbered on across calls whatever the
    // collection. In a new fixture queue(1, 2) gives Orders-1 pending and Orders-2 and Orders-3
    // dead; a following queue(0, 1, "Stocks") gives Stocks-4. Tests name entries by these ids, so
    // a change in the order or the numbering breaks them.
    void queue(int pending, int dead, const QString &collection = QStringLiteral("Orders"))
    {
        onStore([&](SyncStore &s) {
            for (int i = 0; i < pending + dead; ++i) {
                const QString id = QStringLiteral("%1-%2").arg(collection).arg(++m_next);
                // The time grows by one second with the entry's number, so no two entries tie and
                // the newest is the one with the highest number: the 60th gets 1'760'000'060.
                s.enqueue(id, collection, QStringLiteral("create"), id, QStringLiteral("{}"),
                          std::nullopt, 1'760'000'000 + m_next);
                // A dead entry is queued like the others and then marked. With pending 1 and dead
                // 2, i = 0 stays pending and i = 1 and 2 are marked.
                if (i >= pending)
                    s.markDead(id, QStringLiteral("HTTP 400"));
            }
        });
    }

    void finish(PushCounts counts) { push.finish(counts); }

    [[nodiscard]] bool countsShow(const QString &pending, const QString &dead)
    {
        // Both rows have to match at the same moment; a passing state in which only one has been
        // refreshed does not count.
        return waitUntil([&] {
            return page->pendingRow()->value() == pending && page->deadRow()->value() == dead;
        });
    }

    // Asks the store, not the page, so that an entry really gone can be told from one no longer
    // shown.
    [[nodiscard]] int deadCount()
    {
        int count = 0;
        onStore([&](SyncStore &s) { count = s.deadCount(); });
        return count;
    }

    [[nodiscard]] int pendingCount()
    {
        int count = 0;
        onStore([&](SyncStore &s) { count = s.pendingCount(); });
        return count;
    }

    [[nodiscard]] QString snackbar() const
    {
        // An empty string stands for no snackbar, so waitUntil can compare the text on every turn
        // without a null check.
        const BdSnackbar *bar = BdSnackbar::shownOn(page.get());
        return bar ? bar->message() : QString();
    }

    // Nullopt means that the key has no row at all, which the refused re-sync expects. Waiting for
    // the worker keeps value alive while the lambda writes to it.
    [[nodiscard]] std::optional<QString> marker()
    {
        std::optional<QString> value;
        runAsync([&] {
            const QList<ResultRow> rows = db->connection().select(
                QStringLiteral("SELECT value FROM migration_state WHERE key = 'cloud_mirror'"));
            if (!rows.isEmpty())
                value = rows[0].at(0).toText();
        }).waitForFinished();
        return value;
    }

    std::shared_ptr<MemoryPreferences> prefs = std::make_shared<MemoryPreferences>();
    // Must stand before store, whose initializer dereferences it: members are built in the order
    // of declaration. Destruction runs the other way, so the page and the container go before the
    // store, and the store before its database.
    std::shared_ptr<SyncDatabase> db;
    std::shared_ptr<SyncStore> store = std::make_shared<SyncStore>(*db);
    ScriptedPush push;
    // Atomic, like the flag below, because the re-sync uses them on its worker while the test
    // reads or sets them on the GUI thread.
    std::atomic<int> resyncs = 0;
    std::atomic<bool> refuseResync = false;
    ProviderContainer container;
    std::unique_ptr<SyncStatusPage> page;

private:
    int m_next = 0;
};

// Null when no button has exactly this label. The text is compared whole, so "Sinkronkan" does not
// match "Sinkronkan ulang dari cloud".
BdButton *buttonLabelled(QWidget *within, const QString &label)
{
    for (BdButton *button : within->findChildren<BdButton *>()) {
        if (button->label() == label)
            return button;
    }
    return nullptr;
}

// Compares whole texts too, so a message split over two labels is not found.
bool hasLabel(QWidget *within, const QString &text)
{
    for (const QLabel *label : within->findChildren<QLabel *>()) {
        if (label->text() == text)
            return true;
    }
    return false;
}

} // namespace

TEST(SyncStatusPageTest, ACashierReachesThePageByItsRoute)
{
    PageFixture f;
    const RoleIds roles{QStringLiteral("r-owner"), QStringLiteral("r-admin"),
                        QStringLiteral("r-kasir")};
    f.prefs->setString(QStringLiteral("app_locale"), QStringLiteral("id"));
    f.prefs->setBool(QStringLiteral("is_returning_user"), true);
    // Overridden before the view and its router are built. The cashier below takes its role from
    // the same object, so the two cannot disagree.
    f.container.overrideWithValue(roleIdsProvider, roles);
    f.container.overrideWithValue(featureFlagsProvider, std::make_shared<FeatureFlagsNotifier>());
    DirectusUser cashier;
    cashier.id = QStringLiteral("u-1");
    cashier.subscription = QStringLiteral("t-1");
    cashier.role = roles.kasir;
    f.container.read(authControllerProvider)->set({cashier, true});

    AppRouterView view(f.container);
    view.resize(390, 844);
    view.show();
    f.container.read(routerProvider)->go(QStringLiteral("/syncStatusPage"));
    // The page need not be up when go returns, and currentPage may be null until then, hence the
    // null check before the search below it.
    ASSERT_TRUE(waitUntil([&] {
        return view.currentPage() && view.currentPage()->findChild<SyncStatusPage *>() != nullptr;
    }));
    EXPECT_EQ(f.container.read(routerProvider)->location(), QStringLiteral("/syncStatusPage"));
    // The current page is the shell around the status page, and the title is an option of that
    // shell.
    auto *shell = qobject_cast<AppShell *>(view.currentPage());
    ASSERT_NE(shell, nullptr);
    EXPECT_EQ(shell->options().title, QStringLiteral("Status Sinkronisasi"));
}

TEST(SyncStatusPageTest, ConnectionAndCountsInTheirColours)
{
    // The cases show each condition from both sides: the connection is up and down, pending is 0,
    // 2 and 1, and dead is 0, 0 and 3.
    const struct
    {
        const char *name;
        bool online;
        int pending;
        int dead;
    } cases[] = {
        {"online, nothing queued", true, 0, 0},
        {"offline with pending entries", false, 2, 0},
        {"online with refused entries", true, 1, 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        PageFixture f;
        f.container.read(testOnlineProvider)->set(c.online);
        f.queue(c.pending, c.dead);
        for (const QSize size : {QSize(390, 844), QSize(1280, 800)}) {
            f.open(size);
            ASSERT_TRUE(f.countsShow(QStringLiteral("%1 data").arg(c.pending),
                                     QStringLiteral("%1 data").arg(c.dead)));
            SyncStatusPage &page = *f.page;
            ASSERT_TRUE(waitUntil([&] { return page.deadCards().size() == c.dead; }));
            EXPECT_EQ(page.connectionRow()->label(), QStringLiteral("Koneksi"));
            EXPECT_EQ(page.connectionRow()->value(),
                      c.online ? QStringLiteral("Tersambung") : QStringLiteral("Luring"));
            // Nullopt is a row without a colour of its own. A row gets one only when there is
            // something to notice: no connection, entries waiting or entries refused.
            EXPECT_EQ(page.connectionRow()->color(),
                      c.online ? std::nullopt : std::optional<QRgb>(0xFFD1436D));
            EXPECT_EQ(page.connectionRow()->icon(),
                      c.online ? &BdGlyphs::wifi : &BdGlyphs::wifiOff);
            EXPECT_EQ(page.pendingRow()->label(), QStringLiteral("Menunggu dikirim"));
            EXPECT_EQ(page.pendingRow()->color(),
                      c.pending ? std::optional<QRgb>(0xFFCC8E30) : std::nullopt);
            EXPECT_EQ(page.deadRow()->label(), QStringLiteral("Gagal terkirim"));
            EXPECT_EQ(page.deadRow()->color(),
                      c.dead ? std::optional<QRgb>(0xFFD1436D) : std::nullopt);

            EXPECT_EQ(page.pushButton()->label(), QStringLiteral("Coba Kirim Sekarang"));
            EXPECT_EQ(page.pushButton()->isEnabled(), c.online);
            // isVisibleTo asks whether the button would show along with the page. The enabled
            // state on the next line follows the connection even in the cases where the button is
            // hidden.
            EXPECT_EQ(page.retryButton()->isVisibleTo(&page), c.dead > 0);
            EXPECT_EQ(page.retryButton()->isEnabled(), c.online);
            EXPECT_EQ(page.deadSection()->isVisibleTo(&page), c.dead > 0);
            EXPECT_EQ(page.offlineNote()->isVisibleTo(&page), !c.online);
            EXPECT_EQ(page.offlineNote()->text(),
                      QStringLiteral("Tidak ada koneksi. Data Anda tetap tersimpan di perangkat "
                                     "dan masuk ke antrian. Kirim secara manual dari halaman ini "
                                     "setelah internet kembali."));
        }
    }
}

TEST(SyncStatusPageTest, SixtyRefusedEntriesShowFiftyCardsAndTheFullCount)
{
    PageFixture f;
    f.queue(0, 60);
    f.open();
    // The row counts the whole outbox, not the cards, so the user can see that there are more
    // refused entries than the 50 listed.
    ASSERT_TRUE(f.countsShow(QStringLiteral("0 data"), QStringLiteral("60 data")));
    ASSERT_TRUE(waitUntil([&] { return f.page->deadCards().size() == 50; }));
    // Newest first, each with its time and failure.
    const SyncDeadEntryCard *newest = f.page->deadCards().first();
    EXPECT_EQ(newest->title(), QStringLiteral("Orders · create"));
    EXPECT_EQ(newest->time(), DateX::dateTime(1'760'000'060));
    ASSERT_NE(newest->errorLabel(), nullptr);
    EXPECT_EQ(newest->errorLabel()->text(), QStringLiteral("HTTP 400"));
    EXPECT_EQ(newest->discardButton()->label(), QStringLiteral("Buang dari antrean"));
}

TEST(SyncStatusPageTest, TheQueueByCollectionWithItsOldestEntry)
{
    PageFixture f;
    f.queue(2, 0, QStringLiteral("Orders"));
    // An entry with no collection name, which the breakdown shows as "?".
    f.queue(1, 0, QString());
    f.queue(0, 1, QStringLiteral("Stocks"));
    // queue has already marked this entry with HTTP 400; marking it again replaces that text with
    // none, for the card without an error line checked below.
    f.onStore([](SyncStore &s) { s.markDead(QStringLiteral("Stocks-4"), QString()); });
    f.open();
    // Two lines, not three: the breakdown covers entries that wait, and the refused Stocks entry
    // is not one of them.
    ASSERT_TRUE(waitUntil([&] { return f.page->breakdownLines().size() == 2; }));
    QStringList lines = f.page->breakdownLines();
    // Sorted so that the check does not rest on the order in which the page lists its groups; "?"
    // sorts before "O".
    lines.sort();
    EXPECT_EQ(lines,
              QStringList({QStringLiteral("? · create 1"), QStringLiteral("Orders · create 2")}));
    EXPECT_EQ(f.page->oldestNote(),
              QStringLiteral("Antrian tertua sejak ") + DateX::dateTime(1'760'000'001)
                  + QStringLiteral(". Bila angkanya tak kunjung turun, kemungkinan ada data yang "
                                   "menunggu data induknya ikut terkirim."));
    // A refused entry without a failure text shows no error line.
    ASSERT_TRUE(waitUntil([&] { return f.page->deadCards().size() == 1; }));
    EXPECT_EQ(f.page->deadCards().first()->errorLabel(), nullptr);

    PageFixture empty;
    empty.open();
    ASSERT_TRUE(empty.countsShow(QStringLiteral("0 data"), QStringLiteral("0 data")));
    EXPECT_FALSE(empty.page->breakdownSection()->isVisibleTo(empty.page.get()));
    EXPECT_TRUE(empty.page->oldestNote().isEmpty());
}

TEST(SyncStatusPageTest, DiscardAsksFirstAndDropsOnlyThatEntry)
{
    PageFixture f;
    f.queue(1, 2);
    f.open();
    ASSERT_TRUE(waitUntil([&] { return f.page->deadCards().size() == 2; }));

    // Dismissed: nothing changes.
    f.page->deadCards().first()->discardButton()->click();
    // The dialog opens without blocking, so the click has returned and the dialog can be looked up
    // as a child of the page.
    auto *dialog = f.page->findChild<BdConfirmDialog *>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Buang data dari antrean?"));
    EXPECT_TRUE(hasLabel(dialog, QStringLiteral("Operasi Orders ini sudah ditolak server dan tidak "
                                                "akan dikirim lagi. Data lokal tidak dihapus; "
                                                "Anda dapat memperbaikinya lalu menyimpan "
                                                "ulang.")));
    dialog->cancelButton()->click();
    // A discard would reach the store on a worker, later than the click, so a single look right
    // after it would prove little.
    EXPECT_TRUE(staysFalse([&] { return f.deadCount() != 2; }));

    // queue(1, 2) made Orders-2 and Orders-3 the dead entries and the newest card stands first, so
    // the next click is on Orders-3 and Orders-2 must be the one left.
    const QString newest = QStringLiteral("Orders-3");
    f.page->deadCards().first()->discardButton()->click();
    dialog = f.page->findChild<BdConfirmDialog *>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->confirmButton()->label(), QStringLiteral("Buang"));
    EXPECT_EQ(dialog->cancelButton()->label(), QStringLiteral("Batal"));
    dialog->confirmButton()->click();
    ASSERT_TRUE(f.countsShow(QStringLiteral("1 data"), QStringLiteral("1 data")));
    ASSERT_TRUE(waitUntil([&] { return f.page->deadCards().size() == 1; }));
    EXPECT_EQ(f.snackbar(), QStringLiteral("Data invalid dibuang dari antrean"));
    QList<SyncOutboxData> left;
    // The counts would look the same if the wrong entry had been dropped, so the store is asked
    // which one is left.
    f.onStore([&](SyncStore &s) { left = s.deadEntries(); });
    ASSERT_EQ(left.size(), 1);
    EXPECT_NE(left[0].id, newest);
}

TEST(SyncStatusPageTest, APushSpinsShowsItsOutcomeAndRefreshesTheCounts)
{
    PageFixture f;
    f.queue(3, 1);
    f.open();
    ASSERT_TRUE(f.countsShow(QStringLiteral("3 data"), QStringLiteral("1 data")));
    ASSERT_TRUE(waitUntil([&] { return f.page->deadCards().size() == 1; }));

    f.page->pushButton()->click();
    // Checked without a wait: the click itself has to start the push, set both buttons loading and
    // block discarding, so that nothing else can be asked for in between.
    EXPECT_EQ(f.push.starts, 1);
    EXPECT_TRUE(f.page->pushButton()->isLoading());
    EXPECT_TRUE(f.page->retryButton()->isLoading());
    EXPECT_FALSE(f.page->deadCards().first()->discardButton()->isEnabled());

    // The push sent two entries and left one queued.
    f.onStore([](SyncStore &s) {
        s.markDone(QStringLiteral("Orders-1"));
        s.markDone(QStringLiteral("Orders-2"));
    });
    f.finish({1, 1});
    EXPECT_TRUE(waitUntil([&] {
        return f.snackbar()
               == QStringLiteral("1 data ditolak server dan perlu diperiksa. Lihat daftar di "
                                 "bawah.");
    }));
    EXPECT_EQ(BdSnackbar::shownOn(f.page.get())->kind(), BdSnackbarKind::Error);
    EXPECT_FALSE(f.page->pushButton()->isLoading());
    EXPECT_TRUE(f.page->deadCards().first()->discardButton()->isEnabled());
    // The rows are read from the store again after the push: 3 waiting less the 2 marked done
    // leaves 1, and Orders-4 is still dead.
    EXPECT_TRUE(f.countsShow(QStringLiteral("1 data"), QStringLiteral("1 data")));

    f.page->retryButton()->click();
    // The store still holds one waiting and one refused entry, yet the message reports full
    // success: it follows the counts the push ended with, not the outbox.
    f.finish({0, 0});
    EXPECT_TRUE(
        waitUntil([&] { return f.snackbar() == QStringLiteral("Semua data berhasil dikirim"); }));
    EXPECT_EQ(BdSnackbar::shownOn(f.page.get())->kind(), BdSnackbarKind::Success);
}

TEST(SyncStatusPageTest, ASlowPushFreesTheButtonsAndThePageMayCloseBeforeItEnds)
{
    PageFixture f;
    f.queue(1, 0);
    f.open();
    ASSERT_TRUE(f.countsShow(QStringLiteral("1 data"), QStringLiteral("0 data")));
    // This push is not finished until the page has been closed, so the message and the freed
    // button below come from the page no longer waiting, not from an answer.
    f.page->pushButton()->click();
    EXPECT_TRUE(waitUntil([&] {
        return f.snackbar()
               == QStringLiteral("Jaringan lambat — pengiriman dilanjutkan di latar belakang.");
    }));
    EXPECT_FALSE(f.page->pushButton()->isLoading());
    EXPECT_TRUE(f.page->pushButton()->isEnabled());

    // Once the page is gone, the revision is what is left to look at: dealing with the end of the
    // push must not need the page object.
    f.page.reset();
    f.onStore([](SyncStore &s) { s.markDone(QStringLiteral("Orders-1")); });
    f.finish({0, 0});
    EXPECT_TRUE(waitUntil([&] { return f.container.read(syncRevisionProvider)->state() == 1; }));
}

// A pro owner whose data has not been moved to the cloud: the queue waits for the migration, and
// the page says so and leads to it instead of reporting a send that cannot happen.
TEST(SyncStatusPageTest, BeforeTheCloudMigrationThePageLeadsTheOwnerToIt)
{
    // With cloudDirect true the notice is still a child of the page and only hidden, so the check
    // is on its visibility and not on findChild.
    PageFixture migrated;
    migrated.open();
    EXPECT_FALSE(
        migrated.page->findChild<CloudMigrationNotice *>()->isVisibleTo(migrated.page.get()));

    PageFixture f(false);
    f.queue(7, 0);
    f.open();
    ASSERT_TRUE(f.countsShow(QStringLiteral("7 data"), QStringLiteral("0 data")));
    auto *notice = f.page->findChild<CloudMigrationNotice *>();
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->isVisibleTo(f.page.get()));
    EXPECT_EQ(notice->text(), QStringLiteral("Data toko ini belum dipindahkan ke cloud. Perubahan "
                                             "menunggu di antrian dan baru dikirim setelah "
                                             "migrasi ke cloud selesai."));
    EXPECT_TRUE(notice->button()->isVisibleTo(f.page.get()));
    EXPECT_EQ(notice->button()->label(), QStringLiteral("Migrasi ke Cloud"));

    // The button can be pressed, but the page answers by itself before it reaches pushNow, so no
    // push starts and the button does not stay loading.
    f.page->pushButton()->click();
    EXPECT_EQ(f.push.starts, 0);
    EXPECT_TRUE(waitUntil([&] {
        return f.snackbar()
               == QStringLiteral("Data menunggu migrasi ke cloud. Selesaikan migrasi ke cloud agar "
                                 "antrian dapat dikirim.");
    }));
    EXPECT_FALSE(f.page->pushButton()->isLoading());
}

TEST(SyncStatusPageTest, TheResyncAsksFirstAndReportsItsEnd)
{
    // Pro mode alone does not bring the tile: with cloudDirect false it stays hidden.
    PageFixture lite(false);
    lite.open();
    EXPECT_FALSE(lite.page->resyncTile()->isVisibleTo(lite.page.get()));

    PageFixture f;
    f.open({1280, 800});
    ResyncTile *tile = f.page->resyncTile();
    ASSERT_TRUE(tile->isVisibleTo(f.page.get()));
    EXPECT_EQ(tile->button()->label(), QStringLiteral("Sinkronkan ulang dari cloud"));
    EXPECT_EQ(tile->button()->variant(), BdButtonVariant::Secondary);

    tile->button()->click();
    auto *dialog = tile->findChild<BdDialog *>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Sinkronkan ulang dari cloud?"));
    buttonLabelled(dialog, QStringLiteral("Batal"))->click();
    EXPECT_TRUE(staysFalse([&] { return f.resyncs != 0; }));

    tile->button()->click();
    dialog = tile->findChild<BdDialog *>();
    ASSERT_NE(dialog, nullptr);
    BdButton *confirm = buttonLabelled(dialog, QStringLiteral("Sinkronkan"));
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->variant(), BdButtonVariant::Text);
    confirm->click();
    // Once this message is up, the worker's count and the marker are expected to be settled, so
    // they are read without a further wait.
    EXPECT_TRUE(waitUntil([&] { return f.snackbar() == QStringLiteral("Sinkronisasi selesai"); }));
    EXPECT_EQ(f.resyncs, 1);
    EXPECT_EQ(f.marker(), QStringLiteral("done"));
    EXPECT_FALSE(tile->button()->isLoading());
}

TEST(SyncStatusPageTest, AResyncRefusedForUnsentWritesSaysSoAndKeepsThem)
{
    PageFixture f;
    f.queue(2, 0);
    // Makes the fake throw an exception carrying the pending count, here 2, the number that the
    // message below has to name.
    f.refuseResync = true;
    f.open();
    ASSERT_TRUE(f.countsShow(QStringLiteral("2 data"), QStringLiteral("0 data")));
    f.page->resyncTile()->button()->click();
    buttonLabelled(f.page->resyncTile()->findChild<BdDialog *>(), QStringLiteral("Sinkronkan"))
        ->click();
    EXPECT_TRUE(waitUntil([&] {
        return f.snackbar()
               == QStringLiteral("Masih ada 2 data yang belum terkirim ke cloud. Kirim dulu "
                                 "dengan \"Coba Kirim Sekarang\", lalu sinkronkan ulang.");
    }));
    EXPECT_EQ(BdSnackbar::shownOn(f.page.get())->kind(), BdSnackbarKind::Error);
    // A refusal must leave no sign of a finished re-sync and lose no entry: the marker has no row
    // and both writes are still queued.
    EXPECT_EQ(f.marker(), std::nullopt);
    EXPECT_EQ(f.pendingCount(), 2);
}

TEST(SyncStatusPageTest, TheResyncWaitsForAConnectionAndSaysWhy)
{
    PageFixture f;
    f.container.read(testOnlineProvider)->set(false);
    f.open();
    ResyncTile *tile = f.page->resyncTile();
    ASSERT_TRUE(tile->isVisibleTo(f.page.get()));
    EXPECT_FALSE(tile->button()->isEnabled());
    // Found by its text and kept, because the label is looked at again after the connection
    // returns: it must then be hidden, not deleted.
    QLabel *reason = nullptr;
    for (QLabel *label : tile->findChildren<QLabel *>()) {
        if (label->text() == QStringLiteral("Butuh koneksi internet untuk menyinkronkan ulang."))
            reason = label;
    }
    ASSERT_NE(reason, nullptr);
    EXPECT_TRUE(reason->isVisibleTo(tile));
    // A press on the disabled button must not even open the question, so no re-sync can be
    // confirmed while offline.
    tile->button()->click();
    EXPECT_EQ(tile->findChild<BdDialog *>(), nullptr);

    f.container.read(testOnlineProvider)->set(true);
    EXPECT_TRUE(waitUntil([&] { return tile->button()->isEnabled(); }));
    EXPECT_FALSE(reason->isVisibleTo(tile));
    EXPECT_EQ(f.resyncs, 0);
}

TEST(SyncStatusPageTest, ADamagedSyncFileSetAsideIsToldInOneLine)
{
    // Declared before the fixture and so destroyed after it: the database is released before its
    // folder is removed.
    QTemporaryDir folder;
    PageFixture f(true, folder.path());
    f.queue(2, 0);
    f.open();
    ASSERT_TRUE(f.countsShow(QStringLiteral("2 data"), QStringLiteral("0 data")));
    EXPECT_TRUE(f.page->setAsideNote()->isHidden());

    // Set aside at 10:00 on 15 January 2025; the refill of the new file moves the outbox.
    QFile kept(folder.filePath(QStringLiteral("brindo_sync.db.damaged-20250115-100000")));
    // An empty file is enough, because the time in the note comes from the name: 20250115-100000
    // is shown as 15/01/2025 10:00:00, although the file is written only now.
    ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
    kept.close();
    f.queue(1, 0);
    EXPECT_TRUE(waitUntil([&] { return !f.page->setAsideNote()->isHidden(); }));
    EXPECT_EQ(f.page->setAsideNote()->text(),
              QStringLiteral("Berkas sinkronisasi yang rusak disisihkan pada 15/01/2025 10:00:00 "
                             "sebagai brindo_sync.db.damaged-20250115-100000 dan diganti yang "
                             "baru; data yang belum terkirim tetap di antrian."));
}

// The account's devices hold every realtime socket it may have: this device hears of no order by
// itself, and the page says so while that lasts.
TEST(SyncStatusPageTest, NoLiveUpdatesWhileTheAccountsDevicesHoldEverySocketIsToldInOneLine)
{
    PageFixture f;
    auto full = std::make_shared<ValueNotifier<bool>>(false);
    // Overridden before open, so that the page listens to this notifier from the start; the test
    // keeps its own pointer to drive it.
    f.container.overrideWithValue(socketsFullProvider, full);
    f.open();
    EXPECT_TRUE(f.page->socketsFullNote()->isHidden());

    full->set(true);
    // No waitUntil here: the note has to follow within the call to set.
    EXPECT_FALSE(f.page->socketsFullNote()->isHidden());
    EXPECT_EQ(f.page->socketsFullNote()->text(),
              QStringLiteral("Pembaruan langsung pesanan masuk tidak aktif di perangkat ini: semua "
                             "perangkat akun ini sedang terhubung. Perangkat ini mencoba "
                             "tersambung lagi dengan sendirinya; daftar pesanan masuk tetap "
                             "diperbarui saat dibuka."));
    full->set(false);
    EXPECT_TRUE(f.page->socketsFullNote()->isHidden());
}
