// Renders the sync status page, pushed over home inside the signed-in shell, with pending and
// refused entries at phone and desktop size, online and offline, to PNG files for review by eye.
// Usage: brindo_sync_status_gallery [output folder]   (run under xvfb-run)

#include "ui/core/navigation/router/app_router.h"
#include "ui/core/navigation/router/app_router_view.h"
#include "application/core/app_mode/app_mode_providers.h"
#include "application/core/connectivity/connectivity_providers.h"
#include "application/core/database/sync_database_providers.h"
#include "application/sync/sync_status_providers.h"
#include "ui/core/theme/app_theme.h"
#include "foundation/utils/date_x.h"
#include "foundation/utils/run_async.h"
#include "data/local/database_connection.h"
#include "data/sync/sync_database.h"
#include "data/sync/sync_store.h"
#include "ui/core/widgets/bd_button.h"
#include "ui/settings/resync_tile.h"
#include "ui/settings/sync_dead_entry_card.h"
#include "ui/settings/sync_status_page.h"
#include "support/signed_in_fixture.h"
#include "ui/gallery/gallery_support.h"

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QPromise>
#include <QTemporaryDir>
#include <QWidget>

#include <memory>

namespace {

using Gallery::settle;

// Fills the store with 18 waiting entries and four refused ones, aged so that they spread over the
// last two hours. shoot announces the same totals to the session separately, so a change here has
// to be repeated there.
void fill(SyncStore &store)
{
    const qint64 now = DateX::nowUnix();
    // Shared by both lambdas below, so no number is used twice: the waiting entries are e1 to e18
    // and the refused ones d19 to d22.
    int n = 0;
    const auto queue = [&](const char *collection, const char *op, int count, qint64 age) {
        for (int i = 0; i < count; ++i) {
            const QString id = QStringLiteral("e%1").arg(++n);
            // Each further entry of a batch is one second older than the one before: the three
            // Orders are queued at now - 3600, now - 3601 and now - 3602.
            store.enqueue(id, QString::fromLatin1(collection), QString::fromLatin1(op), id,
                          QStringLiteral("{}"), std::nullopt, now - age - i);
        }
    };
    queue("Orders", "create", 3, 3600);
    queue("OrderItems", "create", 7, 3500);
    queue("Stocks", "create", 7, 3400);
    queue("Customers", "update", 1, 600);
    const auto refuse = [&](const char *collection, const char *op, qint64 age,
                            const QString &error) {
        const QString id = QStringLiteral("d%1").arg(++n);
        // A refused entry is queued first and then marked dead under the same id.
        store.enqueue(id, QString::fromLatin1(collection), QString::fromLatin1(op), id,
                      QStringLiteral("{}"), std::nullopt, now - age);
        store.markDead(id, error);
    };
    // The four refusals differ in their error text to show each form of the card: a short line
    // followed by the server's response, a single line, no text, and a long explanation with a
    // response.
    refuse("Products", "update", 7200,
           QStringLiteral("Server menolak PATCH /items/Products/7c1e (HTTP 403).\nDirectus "
                          "response: {\"errors\":[{\"message\":\"You don't have permission to "
                          "access this.\",\"extensions\":{\"code\":\"FORBIDDEN\"}}]}"));
    refuse("Customers", "create", 5400,
           QStringLiteral("Server menolak POST /items/Customers (HTTP 400)."));
    refuse("Stocks", "delete", 300, QString());
    refuse("Orders", "create", 120,
           QStringLiteral("Pesanan ini sudah diselesaikan perangkat lain, jadi penjualan ini "
                          "ditolak server. Datanya tetap tersimpan di perangkat ini.\nDirectus "
                          "response: {\"errors\":[{\"message\":\"The sale was already "
                          "completed or voided\",\"extensions\":{\"code\":"
                          "\"SALE_ALREADY_FINISHED\"}}]}"));
}

// Unreachable: a push that finds the network up and the cloud out of reach.
// SocketsFull: the account's other devices hold every realtime socket it may have.
// SocketsFullHome: the same with nothing queued, the home page showing: the top bar leads on.
enum class Extra {
    None,
    // Clicks the discard button of the first refused card and takes the picture with the question
    // open.
    Discard,
    Resync,
    Pushed,
    // Turns the direct cloud mode off and then presses the push button.
    AwaitingMigration,
    Unreachable,
    SetAside,
    SocketsFull,
    SocketsFullHome
};

// Builds a session and a sync store for the wanted state, opens the page over home, clicks what
// the extra asks for and saves the picture. The theme is not set here, so a shot uses the one main
// applied last. Returns false when the set-aside file cannot be created, the page is not found or
// saving fails.
bool shoot(bool online, const QSize &size, const QString &path, Extra extra = Extra::None)
{
    SignedInContainer session;
    session.setUp();
    session.setMode(AppMode::Pro);
    session.enableAll();
    const bool nothingQueued = extra == Extra::SocketsFullHome;
    // These totals are not read from the store. They have to equal what fill writes: 3 + 7 + 7 + 1
    // = 18 waiting and 4 refused.
    session.pending = SignedInContainer::count(nothingQueued ? 0 : 18);
    session.dead = SignedInContainer::count(nothingQueued ? 0 : 4);
    session.connectivity->kinds = {online ? ConnectionKind::Wifi : ConnectionKind::None};
    ProviderContainer &container = session.container;
    // A damaged sync file set aside two hours ago, kept beside the new one.
    QTemporaryDir folder;
    std::shared_ptr<SyncDatabase> db;
    // Only this case needs a real folder, because the kept file has to lie beside the new
    // database. The others run on a database in memory.
    if (extra == Extra::SetAside) {
        // The age is carried by the name: at 14:30:00 the suffix ends in "-123000", two hours
        // earlier. The file itself is empty, and it is created before the database is opened in
        // that folder.
        QFile kept(folder.filePath(QStringLiteral("brindo_sync.db.damaged-")
                                   + QDateTime::currentDateTime().addSecs(-7200).toString(
                                       QStringLiteral("yyyyMMdd-HHmmss"))));
        if (!kept.open(QIODevice::WriteOnly))
            return false;
        db = std::make_shared<SyncDatabase>(folder.path());
    } else {
        db = std::make_shared<SyncDatabase>(
            std::make_unique<DatabaseConnection>(QStringLiteral(":memory:")));
    }
    // Built on the same database that the provider hands out, and given to the actions below, so
    // the page and its buttons work on the same entries.
    auto store = std::make_shared<SyncStore>(*db);
    if (!nothingQueued)
        runAsync([store] { fill(*store); }).waitForFinished();
    // A pro shop whose data has not been moved to the cloud yet.
    container.overrideWithValue(cloudDirectProvider, extra != Extra::AwaitingMigration);
    container.overrideWithValue(syncDatabaseProvider, db);
    // Replaces the real actions, so pressing a button in a shot sends nothing.
    SyncStatusActions actions;
    // Returns a future that is already finished, so the outcome is ready within the wait that
    // follows the click. Unreachable reports all 18 entries and sets the last field; the other
    // shots report {0, 3}.
    actions.pushNow = [extra] {
        QPromise<PushCounts> done;
        done.start();
        done.addResult(extra == Extra::Unreachable ? PushCounts{0, 18, 0, true} : PushCounts{0, 3});
        done.finish();
        return done.future();
    };
    // No shot clicks a retry button, so a default future is enough here.
    actions.retryDead = [] { return QFuture<PushCounts>(); };
    actions.fullResync = [] {};
    actions.store = store;
    container.overrideWithValue(syncStatusActionsProvider, std::optional(actions));
    if (extra == Extra::SocketsFull || nothingQueued)
        container.overrideWithValue(socketsFullProvider,
                                    std::make_shared<ValueNotifier<bool>>(true));

    // Reached as a user does: the top bar's sync indicator pushes the page over home.
    AppRouterView view(container);
    view.resize(size);
    view.move(0, 0);
    view.show();
    AppRouter &router = *container.read(routerProvider);
    // Home has to be opened first, so that the status page is pushed over it and not shown alone.
    router.go(QStringLiteral("/homePage"));
    // The home shot ends here: it needs the top bar only, and no status page is opened.
    if (nothingQueued) {
        settle(600);
        return Gallery::save(view, path, false, size);
    }
    router.push(QStringLiteral("/syncStatusPage"));
    settle(600);
    auto *status = view.findChild<SyncStatusPage *>();
    if (!status) {
        qWarning("the sync status route shows no sync status page");
        return false;
    }
    // first() needs at least one refused card, which fill provides for each shot that gets this
    // far.
    if (extra == Extra::Discard)
        status->deadCards().first()->discardButton()->click();
    else if (extra == Extra::Resync)
        status->resyncTile()->button()->click();
    else if (extra == Extra::Pushed || extra == Extra::AwaitingMigration
             || extra == Extra::Unreachable)
        status->pushButton()->click();
    // Time for the dialog to open or the push result to appear before the picture is taken.
    settle(600);
    // Dialogs are windows of their own: take the screen under the page.
    return Gallery::save(view, path, extra == Extra::Discard || extra == Extra::Resync, size);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString folder = Gallery::outputFolder(argc, argv);
    AppTheme::light().apply();
    // Each call below runs whatever the earlier ones returned; one failure is enough for exit code
    // 1.
    bool ok = true;
    ok &= shoot(true, {390, 844}, folder + QStringLiteral("/sync_status_phone.png"));
    // A window 1900 high, to show far more of the page at once than a phone's 844 does.
    ok &= shoot(true, {390, 1900}, folder + QStringLiteral("/sync_status_phone_whole.png"));
    ok &= shoot(false, {390, 844}, folder + QStringLiteral("/sync_status_phone_offline.png"));
    ok &= shoot(true, {390, 844}, folder + QStringLiteral("/sync_status_phone_discard.png"),
                Extra::Discard);
    ok &= shoot(true, {390, 844}, folder + QStringLiteral("/sync_status_phone_pushed.png"),
                Extra::Pushed);
    ok &= shoot(true, {390, 844}, folder + QStringLiteral("/sync_status_phone_unreachable.png"),
                Extra::Unreachable);
    ok &= shoot(true, {1280, 800}, folder + QStringLiteral("/sync_status_desktop_unreachable.png"),
                Extra::Unreachable);
    ok &= shoot(true, {390, 844}, folder + QStringLiteral("/sync_status_phone_migration.png"),
                Extra::AwaitingMigration);
    ok &= shoot(true, {1280, 800}, folder + QStringLiteral("/sync_status_desktop_migration.png"),
                Extra::AwaitingMigration);
    ok &= shoot(true, {1280, 800}, folder + QStringLiteral("/sync_status_desktop.png"));
    ok &= shoot(true, {390, 844}, folder + QStringLiteral("/sync_status_phone_set_aside.png"),
                Extra::SetAside);
    ok &= shoot(true, {1280, 800}, folder + QStringLiteral("/sync_status_desktop_set_aside.png"),
                Extra::SetAside);
    ok &= shoot(true, {390, 844}, folder + QStringLiteral("/sync_status_phone_sockets_full.png"),
                Extra::SocketsFull);
    ok &= shoot(true, {1280, 800}, folder + QStringLiteral("/sync_status_desktop_sockets_full.png"),
                Extra::SocketsFull);
    // The only pair of pictures that shows the home page: nothing is queued, yet the sockets are
    // reported full.
    ok &= shoot(true, {390, 844},
                folder + QStringLiteral("/sync_status_phone_home_sockets_full.png"),
                Extra::SocketsFullHome);
    ok &= shoot(true, {1280, 800},
                folder + QStringLiteral("/sync_status_desktop_home_sockets_full.png"),
                Extra::SocketsFullHome);
    ok &= shoot(true, {1280, 800}, folder + QStringLiteral("/sync_status_desktop_resync.png"),
                Extra::Resync);
    ok &= shoot(true, {1280, 1500}, folder + QStringLiteral("/sync_status_desktop_whole.png"));
    // Applies to every shot after this line, so light shots have to be added above it.
    AppTheme::dark().apply();
    ok &= shoot(false, {1280, 800}, folder + QStringLiteral("/sync_status_desktop_dark.png"));
    return ok ? 0 : 1;
}
