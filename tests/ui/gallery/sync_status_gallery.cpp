// Renders the sync status page, reached through the application's route table, with pending and
// refused entries at phone and desktop size, online and offline, to PNG files for review by eye.
// Usage: brindo_sync_status_gallery [output folder]   (run under xvfb-run)

#include "app/router/route_page_registry.h"
#include "core/pro/app_mode_providers.h"
#include "core/providers/connectivity_providers.h"
#include "core/providers/sync_database_providers.h"
#include "core/theme/app_theme.h"
#include "core/utils/date_x.h"
#include "core/utils/run_async.h"
#include "data/local/database_connection.h"
#include "data/sync/sync_database.h"
#include "data/sync/sync_store.h"
#include "core/widgets/bd_button.h"
#include "features/settings/presentation/resync_tile.h"
#include "features/settings/presentation/sync_dead_entry_card.h"
#include "features/settings/presentation/sync_status_page.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QPromise>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <memory>

namespace {

void settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void fill(SyncStore &store)
{
    const qint64 now = DateX::nowUnix();
    int n = 0;
    const auto queue = [&](const char *collection, const char *op, int count, qint64 age) {
        for (int i = 0; i < count; ++i) {
            const QString id = QStringLiteral("e%1").arg(++n);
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
        store.enqueue(id, QString::fromLatin1(collection), QString::fromLatin1(op), id,
                      QStringLiteral("{}"), std::nullopt, now - age);
        store.markDead(id, error);
    };
    refuse("Products", "update", 7200,
           QStringLiteral("Server menolak PATCH /items/Products/7c1e (HTTP 403).\nDirectus "
                          "response: {\"errors\":[{\"message\":\"You don't have permission to "
                          "access this.\",\"extensions\":{\"code\":\"FORBIDDEN\"}}]}"));
    refuse("Customers", "create", 5400,
           QStringLiteral("Server menolak POST /items/Customers (HTTP 400)."));
    refuse("Stocks", "delete", 300, QString());
}

enum class Extra { None, Discard, Resync, Pushed };

bool shoot(bool online, const QSize &size, const QString &path, Extra extra = Extra::None)
{
    ProviderContainer container;
    auto db = std::make_shared<SyncDatabase>(
        std::make_unique<DatabaseConnection>(QStringLiteral(":memory:")));
    auto store = std::make_shared<SyncStore>(*db);
    runAsync([store] { fill(*store); }).waitForFinished();
    container.overrideWithValue(appModeProvider, AppMode::Pro);
    container.overrideWithValue(cloudDirectProvider, true);
    container.overrideWithValue(isOnlineProvider, online);
    container.overrideWithValue(syncDatabaseProvider, db);
    SyncStatusActions actions;
    actions.pushNow = [] {
        QPromise<PushCounts> done;
        done.start();
        done.addResult(PushCounts{0, 3});
        done.finish();
        return done.future();
    };
    actions.retryDead = [] { return QFuture<PushCounts>(); };
    actions.fullResync = [] {};
    actions.store = store;
    container.overrideWithValue(syncStatusActionsProvider, std::optional(actions));

    RoutePageRegistry registry;
    registerAppPages(registry);
    const RoutePageFactory factory = registry.pageFor(QStringLiteral("/syncStatusPage"));
    if (!factory) {
        qWarning("no page registered for /syncStatusPage");
        return false;
    }
    std::unique_ptr<QWidget> page(
        factory(RoutePageContext{container, QStringLiteral("/syncStatusPage")}, nullptr));
    page->resize(size);
    page->move(0, 0);
    page->show();
    settle(600);
    if (auto *status = qobject_cast<SyncStatusPage *>(page.get())) {
        if (extra == Extra::Discard)
            status->deadCards().first()->discardButton()->click();
        else if (extra == Extra::Resync)
            status->resyncTile()->button()->click();
        else if (extra == Extra::Pushed)
            status->pushButton()->click();
    }
    settle(600);
    // Dialogs are windows of their own: take the screen under the page.
    const bool ok =
        extra == Extra::None || extra == Extra::Pushed
            ? page->grab().save(path)
            : page->screen()->grabWindow(0, 0, 0, size.width(), size.height()).save(path);
    qInfo("%s %s", ok ? "wrote" : "FAILED", qPrintable(path));
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("gallery");
    QDir().mkpath(folder);
    AppTheme::light().apply();
    bool ok = true;
    ok &= shoot(true, {390, 844}, folder + QStringLiteral("/sync_status_phone.png"));
    ok &= shoot(true, {390, 1900}, folder + QStringLiteral("/sync_status_phone_whole.png"));
    ok &= shoot(false, {390, 844}, folder + QStringLiteral("/sync_status_phone_offline.png"));
    ok &= shoot(true, {390, 844}, folder + QStringLiteral("/sync_status_phone_discard.png"),
                Extra::Discard);
    ok &= shoot(true, {390, 844}, folder + QStringLiteral("/sync_status_phone_pushed.png"),
                Extra::Pushed);
    ok &= shoot(true, {1280, 800}, folder + QStringLiteral("/sync_status_desktop.png"));
    ok &= shoot(true, {1280, 800}, folder + QStringLiteral("/sync_status_desktop_resync.png"),
                Extra::Resync);
    ok &= shoot(true, {1280, 1500}, folder + QStringLiteral("/sync_status_desktop_whole.png"));
    AppTheme::dark().apply();
    ok &= shoot(false, {1280, 800}, folder + QStringLiteral("/sync_status_desktop_dark.png"));
    return ok ? 0 : 1;
}
