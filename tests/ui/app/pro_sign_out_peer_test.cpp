// A pro shop's staff member signs in to the running application against the local cloud server,
// goes through the pages they use and signs out with "Keluar". Skipped unless the server runs
// (BRINDO_TEST_CLOUD_URL and BRINDO_TEST_CLOUD_CREDENTIALS, see scripts/cloud-peer).

#include "app/brindo_app.h"
#include "app/brindo_bootstrap.h"
#include "app/router/app_router.h"
#include "app/router/app_router_view.h"
#include "app/router/app_routes.h"
#include "core/analytics/analytics_service.h"
#include "core/navigation/shell_services.h"
#include "core/pro/app_mode_providers.h"
#include "core/providers/app_providers.h"
#include "core/providers/session_providers.h"
#include "core/storage/memory_preferences.h"
#include "core/storage/memory_secure_storage.h"
#include "core/utils/json.h"
#include "core/widgets/bd_button.h"
#include "core/widgets/bd_confirm.h"
#include "core/widgets/bd_text_field.h"
#include "data/remote/cloud_settings.h"
#include "features/auth/presentation/login_page.h"
#include "features/auth/presentation/sign_out_flow.h"
#include "features/settings/application/feature_flags.h"
#include "support/cloud_peer.h"
#include "support/wait.h"

#include <QPointer>
#include <QPromise>
#include <QTemporaryDir>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

namespace {

// Points the platform's folders (databases, documents, cache, settings) into a private folder,
// so the run starts as a fresh installation and leaves nothing behind.
class PrivateFolders
{
public:
    PrivateFolders()
    {
        for (const char *name :
             {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
            m_saved.append({name, qEnvironmentVariableIsSet(name)
                                      ? std::optional<QByteArray>(qgetenv(name))
                                      : std::nullopt});
            qputenv(name, m_root.filePath(QString::fromLatin1(name)).toLocal8Bit());
        }
    }
    ~PrivateFolders()
    {
        for (const auto &[name, value] : m_saved) {
            if (value)
                qputenv(name, *value);
            else
                qunsetenv(name);
        }
    }
    [[nodiscard]] bool isValid() const { return m_root.isValid(); }

private:
    QTemporaryDir m_root;
    QList<std::pair<const char *, std::optional<QByteArray>>> m_saved;
};

struct Visitor
{
    const char *name;
    const char *role; // the account's key in the server's credentials
    StaffRole staffRole;
    QSize size;
};

void PrintTo(const Visitor &visitor, std::ostream *out)
{
    *out << visitor.name;
}

class ProSignOutPeerTest : public ::testing::TestWithParam<Visitor>
{
protected:
    void SetUp() override
    {
        peer = CloudPeer::fromEnvironment();
        if (!peer)
            GTEST_SKIP() << CloudPeer::notRunning;
        ASSERT_TRUE(folders.isValid());
        auto prefs = std::make_shared<MemoryPreferences>();
        prefs->setString(QStringLiteral("app_locale"), QStringLiteral("id"));
        prefs->setBool(QStringLiteral("is_returning_user"), true);
        prefs->setBool(QStringLiteral("install_classified"), true);
        CloudSettings cloud = CloudSettings::fromBuild();
        cloud.baseUrl = peer->url;
        cloud.selfOrderUrl = peer->url;
        root = std::make_unique<BrindoBootstrap>(
            [prefs] { return prefs; }, [] { return false; },
            std::make_shared<DebugAnalyticsService>(),
            [cloud](ProviderContainer &container) {
                container.overrideWithValue<std::shared_ptr<SecureStorage>>(
                    secureStorageProvider, std::make_shared<MemorySecureStorage>());
                container.overrideWithValue(cloudSettingsProvider, cloud);
                container.overrideWithValue<std::function<void()>>(alertSoundProvider, [] {});
                container.overrideWithValue<std::function<void(QWidget *)>>(
                    closeApplicationProvider, [](QWidget *) {});
                container.overrideWithValue<ExitBackupDialog>(exitBackupDialogProvider,
                                                              [](QWidget *) {
                                                                  QPromise<bool> no;
                                                                  no.start();
                                                                  no.addResult(false);
                                                                  no.finish();
                                                                  return no.future();
                                                              });
            });
        root->resize(GetParam().size);
        root->show();
    }

    void TearDown() override
    {
        root.reset();
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    [[nodiscard]] ProviderContainer &container() const { return *root->container(); }
    [[nodiscard]] AppRouter &router() const { return *container().read(routerProvider); }
    [[nodiscard]] QWidget *page() const { return root->app()->routerView()->currentPage(); }
    [[nodiscard]] bool isAt(const char *path) const
    {
        return root->app() && router().location() == QLatin1String(path);
    }

    // True once no worker runs any more.
    static bool idle()
    {
        return waitUntil([] { return QThreadPool::globalInstance()->activeThreadCount() == 0; });
    }

    // The visible button of that name in the current page or a dialog over it, or null.
    template<typename T>
    T *shown(const char *name) const
    {
        for (T *widget : root->findChildren<T *>(QString::fromLatin1(name))) {
            if (widget->isVisible())
                return widget;
        }
        return nullptr;
    }

    std::optional<CloudPeer> peer;
    PrivateFolders folders;
    std::unique_ptr<BrindoBootstrap> root;
};

} // namespace

TEST_P(ProSignOutPeerTest, KeluarAfterTheUsualPagesEndsOnTheSignInPageAndNothingCrashes)
{
    const Visitor &visitor = GetParam();
    ASSERT_TRUE(waitUntil([this] { return isAt("/loginPage"); }));
    auto *login = qobject_cast<LoginPage *>(page());
    ASSERT_NE(login, nullptr);
    const Json &account = peer->user("demo", visitor.role);
    login->emailField()->setText(account.at("email").get<QString>());
    login->passwordField()->setText(account.at("password").get<QString>());
    login->signInButton()->click();
    ASSERT_TRUE(waitUntil([this] { return isAt("/homePage"); }));
    ASSERT_TRUE(waitUntil([this] { return container().read(appModeProvider) == AppMode::Pro; }));

    // The owner switches every module on, as in Settings, so that their pages and counters
    // (tables, self-orders, job status) are part of the session being ended. The switches are
    // the tenant's, so the cashier's runs after the owner's meet them too.
    if (visitor.staffRole == StaffRole::Owner) {
        // The switches are read again from their table after each write, so each one is asked
        // of the switches as they are now.
        const auto shown = [this](const QString &key) {
            return container().read(featureFlagsProvider)->state().value(key, false);
        };
        for (const QString &key : FeatureKeys::all()) {
            QFuture<void> stored = container().read(featureFlagsProvider)->setEnabled(key, true);
            ASSERT_TRUE(waitUntil([&stored] { return stored.isFinished(); }));
            if (FeatureKeys::isReleased(key)) {
                ASSERT_TRUE(waitUntil([&] { return shown(key); })) << key.toStdString();
            }
        }
        ASSERT_TRUE(shown(QString(FeatureKeys::SelfOrder)));
    }

    const bool phone = visitor.size.width() < 600;
    for (const char *path :
         {"/homePage", "/pOSPage", "/operationsPage", "/managePage", "/productPage", "/stockPage",
          "/transactionsPage", "/reportPage", "/diningTablesPage", "/selfOrderInboxPage",
          "/syncStatusPage", "/settingsPage", "/accountPage"}) {
        const QString route = QString::fromLatin1(path);
        if (!roleAllows(visitor.staffRole, route))
            continue;
        SCOPED_TRACE(path);
        // A phone opens pages from its hub over home; a desktop replaces the page.
        if (phone && route != QLatin1String("/homePage") && route != QLatin1String("/accountPage"))
            router().push(route);
        else
            router().go(route);
        ASSERT_TRUE(idle());
        if (phone && route != QLatin1String("/homePage") && route != QLatin1String("/accountPage"))
            router().pop();
    }
    ASSERT_EQ(router().location(), QStringLiteral("/accountPage"));

    BdButton *keluar = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (keluar = shown<BdButton>("accountSignOut")) != nullptr; }));
    keluar->click();
    const auto confirmShown = [this] {
        for (BdConfirmDialog *dialog : root->findChildren<BdConfirmDialog *>()) {
            if (dialog->isVisible())
                return dialog;
        }
        return static_cast<BdConfirmDialog *>(nullptr);
    };
    ASSERT_TRUE(waitUntil([&] { return confirmShown() != nullptr; }));
    confirmShown()->confirmButton()->click();
    // Changes the cloud has not received yet (the module switches) are left behind on purpose.
    BdButton *anyway = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        anyway = shown<BdButton>(SignOutFlow::signOutAnywayName);
        return anyway || isAt("/loginPage");
    }));
    if (anyway) {
        anyway->click();
        ASSERT_TRUE(waitUntil([&] { return confirmShown() != nullptr; }));
        confirmShown()->confirmButton()->click();
    }

    ASSERT_TRUE(waitUntil([this] { return isAt("/loginPage"); }));
    EXPECT_FALSE(container().read(signedInUserProvider).has_value());
    EXPECT_TRUE(idle());
    // What the session started (sync, realtime socket, timers) may still deliver afterwards.
    EXPECT_TRUE(staysFalse([this] { return !isAt("/loginPage"); }, 4000));
    EXPECT_TRUE(isAt("/loginPage"));
}

INSTANTIATE_TEST_SUITE_P(
    Pro, ProSignOutPeerTest,
    ::testing::Values(Visitor{"OwnerPhone", "owner", StaffRole::Owner, QSize(390, 844)},
                      Visitor{"OwnerDesktop", "owner", StaffRole::Owner, QSize(1280, 800)},
                      Visitor{"KasirPhone", "kasir", StaffRole::Kasir, QSize(390, 844)},
                      Visitor{"KasirDesktop", "kasir", StaffRole::Kasir, QSize(1280, 800)}),
    [](const ::testing::TestParamInfo<Visitor> &info) { return std::string(info.param.name); });
