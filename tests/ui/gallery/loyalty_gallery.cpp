// Renders the loyalty settings page (through its route), the members page, a member's card, the
// payment page's loyalty card in its states with the redemption sheet, and the recovery card on
// the cashier and sync status pages, at phone and desktop size to PNG files for review by eye.
// Usage: brindo_loyalty_gallery [output folder]   (run under xvfb-run)

#include "ui/core/navigation/router/app_router.h"
#include "foundation/utils/json.h"
#include "ui/core/navigation/router/app_router_view.h"
#include "ui/core/navigation/pushed_page.h"
#include "ui/core/theme/app_theme.h"
#include "data/local/app_database.h"
#include "data/remote/directus_client.h"
#include "data/remote/token_store.h"
#include "data/remote/write_queue.h"
#include "application/loyalty/loyalty_repository_provider.h"
#include "application/loyalty/data/loyalty_repository.h"
#include "application/core/sync/sync_service_providers.h"
#include "foundation/utils/run_async.h"
#include "ui/core/widgets/bd_switch_tile.h"
#include "data/sync/sync_service.h"
#include "application/sale/cart_notifier.h"
#include "ui/checkout/payment_page.h"
#include "ui/loyalty/loyalty_member_card.h"
#include "ui/loyalty/loyalty_members_page.h"
#include "support/fake_http_transport.h"
#include "support/fake_secure_storage.h"
#include "support/signed_in_fixture.h"
#include "support/test_database.h"
#include "ui/checkout/payment_fixture.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

namespace {

// Runs an event loop for the given time so that timers, queued calls and repaints can proceed. It
// always waits the full time, even if the work ends sooner, so each call adds directly to the run
// time.
void settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The member's balance the server answers, and whether it answers at all.
qint64 g_balance = 1250;
bool g_down = false;

// Plays the server for the fake transport. The last part of the path selects the reply, so a path
// ending in /members gets the member list. The outage flag is tested first and turns every request
// into a 503.
HttpResponse answer(const HttpRequest &request)
{
    if (g_down)
        return jsonResponse(503, Json{{"errors", Json::array()}});
    const QString action = request.path.section(QLatin1Char('/'), -1);
    // The minimum of 10 matters to the PayMinimum picture, where the balance is 5. The usual
    // balance of 1250 is well above it.
    const Json program{{"id", "p-1"},          {"subscription", "t-1"}, {"enabled", true},
                       {"version", 4},         {"earn_every", 10000},   {"redeem_value", 100},
                       {"minimum_redeem", 10}, {"maximum_percent", 50}};
    const Json account{{"id", "a-1"},
                       {"subscription", "t-1"},
                       {"customer", "c-1"},
                       {"balance", g_balance},
                       {"status", "active"}};
    // Stays null for an action not listed below, which is then answered with status 200 and null
    // data. The ledger rows run from newest to oldest and agree with the default balance: 1225
    // plus 25 gives 1250.
    Json data;
    if (action == QLatin1String("program"))
        data = program;
    else if (action == QLatin1String("customer") || action == QLatin1String("account"))
        data = account;
    else if (action == QLatin1String("ledger"))
        data = Json::array({{{"kind", "earn"},
                             {"points", 25},
                             {"created_at", "2026-12-14 10:02"},
                             {"reason", nullptr},
                             {"balance_after", 1250}},
                            {{"kind", "redeem"},
                             {"points", -100},
                             {"created_at", "2026-12-10 18:40"},
                             {"reason", "Penukaran"},
                             {"balance_after", 1225}}});
    else if (action == QLatin1String("members")) {
        data = Json::array();
        // The remainders mix the special cases at different intervals. Index 3 has no phone, index
        // 4 is suspended, and index 24 is both, since 24 % 7 is 3 and 24 % 5 is 4; it appears as
        // "Pelanggan 25" with a balance of 888.
        for (int i = 0; i < 50; ++i)
            data.push_back({{"customer", "c-" + std::to_string(i)},
                            {"name", "Pelanggan " + std::to_string(i + 1)},
                            {"phone", i % 7 == 3 ? Json() : Json("08123456" + std::to_string(i))},
                            {"status", i % 5 == 4 ? "suspended" : "active"},
                            {"balance", i * 37}});
    }
    return jsonResponse(200, Json{{"data", data}});
}

// Each value selects both the preparation and the navigation in shoot(). It is drawn only if the
// table in main() lists it too.
enum class Shot {
    Settings,
    Members,
    Member,
    PayRedeemed,
    PayOffline,
    PayMinimum,
    PayFailed,
    Sheet,
    // The payment page scrolled to its end: the member card after the payment card.
    PayScrolled,
    PosRecovery,
    SyncRecovery
};

// A new payment state must be added here as well. Otherwise shoot() gives it no payment database
// and sends it to the customers page in the final branch.
bool isPayment(Shot shot)
{
    return shot == Shot::PayRedeemed || shot == Shot::PayOffline || shot == Shot::PayMinimum
           || shot == Shot::PayFailed || shot == Shot::Sheet || shot == Shot::PayScrolled;
}

// Requests the recovery card lists: one awaiting recovery, one refused, one to open.
void stageRequests(const std::shared_ptr<AppDatabase> &db)
{
    // The wait makes sure the rows exist before the view is built. The lambda holds its own shared
    // pointer, so the database stays alive while the script runs.
    runAsync([db] {
        db->connection().executeScript(QStringLiteral(
            "INSERT INTO loyalty_checkouts (id, subscription, actor, branch, order_id, action, "
            "request, local_committed, state, error, created_at) VALUES "
            "('3f2a9c1e-aaaa', 't-1', 'u-1', 'b-1', '3f2a9c1e-aaaa', 'complete', '{}', 0, "
            "'pending', 'CONNECTION_UNCERTAIN', 1),"
            "('7b41d0e2-bbbb', 't-1', 'u-1', 'b-1', '7b41d0e2-bbbb', 'complete', '{}', 0, "
            "'failed', 'LOYALTY_PRICE_CHANGED', 2),"
            "('c09e5f77-cccc', 't-1', 'u-1', 'b-1', 'c09e5f77-cccc', 'complete', '{}', 0, "
            "'done', NULL, 3);"));
    }).waitForFinished();
}

// Builds a new session, storage and client for each picture, so a cart or route from one shot
// cannot leak into the next. The view is declared after them and is therefore destroyed first,
// while the container it uses still exists.
bool shoot(Shot shot, const QSize &size, const QString &path)
{
    SignedInContainer session;
    session.setUp();
    ProviderContainer &container = session.container;
    FakeSecureStorage storage;
    WriteQueue queue;
    TokenStore tokens{storage, queue};
    FakeHttpTransport transport(answer);
    auto client = std::make_shared<DirectusClient>(transport, tokens);
    // Overrides are set before the view exists, so its pages never read the real repository. The
    // id t-1 matches the subscription in the server replies and in the staged rows.
    container.overrideWithValue(loyaltyRepositoryProvider,
                                std::make_shared<LoyaltyRepository>(
                                    client,
                                    std::make_shared<AppDatabase>(TestDatabase::openConnection()),
                                    QStringLiteral("t-1")));
    // Both globals outlive a call, so they are assigned for every shot. Otherwise the low balance
    // or the outage would carry over to later pictures.
    g_balance = shot == Shot::PayMinimum ? 5 : 1250;
    g_down = shot == Shot::PayFailed;
    // Readers of this provider receive a null pointer in place of a sync service.
    container.overrideWithValue(loyaltyRecoverySyncProvider, std::shared_ptr<SyncService>());
    std::shared_ptr<AppDatabase> db;
    if (isPayment(shot) || shot == Shot::PosRecovery || shot == Shot::SyncRecovery)
        db = usePaymentDatabase(container);
    // These three shots are all covered by the condition above, so db has been assigned by the
    // time it is used. For the settings and member shots it stays null.
    if (shot == Shot::PayRedeemed || shot == Shot::PosRecovery || shot == Shot::SyncRecovery)
        stageRequests(db);
    AppRouterView view(container);
    view.resize(size);
    view.show();
    if (shot == Shot::Settings) {
        container.read(routerProvider)->go(QStringLiteral("/settingsLoyaltyPage"));
    } else if (shot == Shot::PosRecovery) {
        container.read(routerProvider)->go(QStringLiteral("/pOSPage"));
    } else if (shot == Shot::SyncRecovery) {
        container.read(routerProvider)->go(QStringLiteral("/syncStatusPage"));
    } else if (isPayment(shot)) {
        const std::shared_ptr<CartNotifier> cart = container.read(cartProvider);
        // Four pieces at 12500 make a cart of 50000.
        cart->addItem(CartItem{.itemId = QStringLiteral("kopi"),
                               .productId = QStringLiteral("p-kopi"),
                               .name = QStringLiteral("Kopi"),
                               .price = 12500},
                      4);
        // The customer id is the one the fake server uses in its account reply.
        cart->setCustomer(
            std::optional(CartCustomer{QStringLiteral("c-1"), QStringLiteral("Budi Santoso"), {}}));
        // The cashier page is opened first so that the payment page lies on top of it, as a pushed
        // route.
        container.read(routerProvider)->go(QStringLiteral("/pOSPage"));
        container.read(routerProvider)->push(QString::fromLatin1(PaymentPage::route));
        // Gives the page time to load before the cart's loyalty value is read. That value can
        // still be empty, so it is tested before each use.
        settle(900);
        if (shot == Shot::PayRedeemed && cart->state().loyalty)
            cart->setLoyalty(cart->state().loyalty->withRedemption(100));
        // The redemption is set while still online and the connection is cut afterwards, so the
        // picture shows an offline page whose cart already holds 100 points to redeem.
        if (shot == Shot::PayOffline) {
            if (cart->state().loyalty)
                cart->setLoyalty(cart->state().loyalty->withRedemption(100));
            session.connectivity->setOnline(false);
        }
        if (shot == Shot::Sheet) {
            // Calls the card directly instead of simulating a click. The wait before the picture
            // gives whatever it opens time to appear.
            if (auto *card = view.findChild<LoyaltyMemberCard *>())
                card->redeem();
        }
        // Scrolls every scroll area in the view to its end. The maximum is known only after
        // layout, which is why this comes after the wait.
        if (shot == Shot::PayScrolled) {
            for (QScrollArea *area : view.findChildren<QScrollArea *>())
                area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
        }
    } else {
        container.read(routerProvider)->go(QStringLiteral("/customersPage"));
        // Lets the customers page be built before another page is pushed on top of it.
        settle(400);
        QWidget *from = &view;
        if (shot == Shot::Members)
            PushedPage::push(from, new LoyaltyMembersPage(container));
        else
            PushedPage::push(from, loyaltyMemberPage(container, Json{{"customer", "c-1"},
                                                                     {"name", "Budi Santoso"}}));
    }
    // Shared by all branches: lets loading, page changes and repaints finish before the view is
    // grabbed.
    settle(900);
    // The image format follows from the .png ending of the path. A failed save is reported through
    // the result and does not stop the run.
    const bool ok = view.grab().save(path);
    qInfo("%s %s", ok ? "wrote" : "FAILED", qPrintable(path));
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("gallery");
    // Saving a pixmap does not create folders, so the whole path is made first. It does nothing
    // harmful when the folder already exists.
    QDir().mkpath(folder);
    AppTheme::light().apply();
    const struct
    {
        Shot shot;
        const char *name;
    } shots[] = {{Shot::Settings, "settings"},
                 {Shot::Members, "members"},
                 {Shot::Member, "member"},
                 {Shot::PayRedeemed, "pay_redeemed"},
                 {Shot::PayOffline, "pay_offline"},
                 {Shot::PayMinimum, "pay_minimum"},
                 {Shot::PayFailed, "pay_failed"},
                 {Shot::Sheet, "sheet"},
                 {Shot::PayScrolled, "pay_scrolled"},
                 {Shot::PosRecovery, "pos_recovery"},
                 {Shot::SyncRecovery, "sync_recovery"}};
    const struct
    {
        QSize size;
        const char *name;
    } sizes[] = {{{390, 844}, "phone"}, {{1280, 800}, "desktop"}};
    bool ok = true;
    // Eleven shots in two sizes give 22 pictures, such as loyalty_phone_settings.png. The folder
    // is joined outside arg(), so percent signs in its name are not taken for markers. A failed
    // shot does not stop the rest, but makes the exit code 1.
    for (const auto &s : shots)
        for (const auto &z : sizes)
            ok &= shoot(s.shot, z.size,
                        folder
                            + QStringLiteral("/loyalty_%1_%2.png")
                                  .arg(QLatin1String(z.name), QLatin1String(s.name)));
    return ok ? 0 : 1;
}
