// Renders the loyalty settings page (through its route), the members page and a member's card
// at phone and desktop size to PNG files for review by eye.
// Usage: brindo_loyalty_gallery [output folder]   (run under xvfb-run)

#include "app/router/app_router.h"
#include "app/router/app_router_view.h"
#include "core/navigation/pushed_page.h"
#include "core/theme/app_theme.h"
#include "data/local/app_database.h"
#include "data/remote/directus_client.h"
#include "data/remote/token_store.h"
#include "data/remote/write_queue.h"
#include "features/loyalty/application/loyalty_repository_provider.h"
#include "features/loyalty/data/loyalty_repository.h"
#include "features/loyalty/presentation/loyalty_members_page.h"
#include "support/fake_http_transport.h"
#include "support/fake_secure_storage.h"
#include "support/signed_in_fixture.h"
#include "support/test_database.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QTimer>

namespace {

void settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

HttpResponse answer(const HttpRequest &request)
{
    const QString action = request.path.section(QLatin1Char('/'), -1);
    const Json program{{"id", "p-1"},          {"subscription", "t-1"}, {"enabled", true},
                       {"version", 4},         {"earn_every", 10000},   {"redeem_value", 100},
                       {"minimum_redeem", 10}, {"maximum_percent", 50}};
    const Json account{{"id", "a-1"},
                       {"subscription", "t-1"},
                       {"customer", "c-1"},
                       {"balance", 1250},
                       {"status", "active"}};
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
        for (int i = 0; i < 50; ++i)
            data.push_back({{"customer", "c-" + std::to_string(i)},
                            {"name", "Pelanggan " + std::to_string(i + 1)},
                            {"phone", i % 7 == 3 ? Json() : Json("08123456" + std::to_string(i))},
                            {"status", i % 5 == 4 ? "suspended" : "active"},
                            {"balance", i * 37}});
    }
    return jsonResponse(200, Json{{"data", data}});
}

enum class Shot { Settings, Members, Member };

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
    container.overrideWithValue(loyaltyRepositoryProvider,
                                std::make_shared<LoyaltyRepository>(
                                    client,
                                    std::make_shared<AppDatabase>(TestDatabase::openConnection()),
                                    QStringLiteral("t-1")));
    AppRouterView view(container);
    view.resize(size);
    view.show();
    if (shot == Shot::Settings) {
        container.read(routerProvider)->go(QStringLiteral("/settingsLoyaltyPage"));
    } else {
        container.read(routerProvider)->go(QStringLiteral("/customersPage"));
        settle(400);
        QWidget *from = &view;
        if (shot == Shot::Members)
            PushedPage::push(from, new LoyaltyMembersPage(container));
        else
            PushedPage::push(from, loyaltyMemberPage(container, Json{{"customer", "c-1"},
                                                                     {"name", "Budi Santoso"}}));
    }
    settle(900);
    const bool ok = view.grab().save(path);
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
    const struct
    {
        Shot shot;
        const char *name;
    } shots[] = {
        {Shot::Settings, "settings"}, {Shot::Members, "members"}, {Shot::Member, "member"}};
    const struct
    {
        QSize size;
        const char *name;
    } sizes[] = {{{390, 844}, "phone"}, {{1280, 800}, "desktop"}};
    bool ok = true;
    for (const auto &s : shots)
        for (const auto &z : sizes)
            ok &= shoot(s.shot, z.size,
                        folder
                            + QStringLiteral("/loyalty_%1_%2.png")
                                  .arg(QLatin1String(z.name), QLatin1String(s.name)));
    return ok ? 0 : 1;
}
