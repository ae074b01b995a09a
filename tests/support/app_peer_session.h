#pragma once

// The whole application, as a user starts it, against the local cloud server: a fresh
// installation in private folders, the sign-in page, and every request the application sends
// kept with its answer's status. For the tests and benchmarks that go through the pages a user
// opens (BRINDO_TEST_CLOUD_URL and BRINDO_TEST_CLOUD_CREDENTIALS, see scripts/cloud-peer).

#include "ui/app/brindo_app.h"
#include "ui/app/brindo_bootstrap.h"
#include "ui/core/navigation/router/app_router.h"
#include "ui/core/navigation/router/app_router_view.h"
#include "foundation/analytics/analytics_service.h"
#include "ui/core/navigation/shell_services.h"
#include "application/core/app/app_providers.h"
#include "foundation/storage/memory_preferences.h"
#include "foundation/storage/memory_secure_storage.h"
#include "foundation/utils/json.h"
#include "ui/core/widgets/bd_button.h"
#include "ui/core/widgets/bd_text_field.h"
#include "data/remote/cloud_settings.h"
#include "data/remote/curl_transport.h"
#include "ui/auth/login_page.h"
#include "support/cloud_peer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QPromise>
#include <QTemporaryDir>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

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
    PrivateFolders(const PrivateFolders &) = delete;
    PrivateFolders &operator=(const PrivateFolders &) = delete;
    [[nodiscard]] bool isValid() const { return m_root.isValid(); }

private:
    QTemporaryDir m_root;
    QList<std::pair<const char *, std::optional<QByteArray>>> m_saved;
};

// The server's transport with a record of each exchange: what was asked, the status answered
// (0 when no answer came) and when, in milliseconds since the record began.
class RecordingTransport final : public HttpTransport
{
public:
    struct Exchange
    {
        QByteArray method;
        QString path;
        int status = 0;
        qint64 atMs = 0;
    };

    explicit RecordingTransport(const QString &url)
        : m_curl(url)
    {
        m_clock.start();
    }

    HttpResponse perform(const HttpRequest &request) override
    {
        Exchange exchange{request.method, request.path, 0, 0};
        try {
            const HttpResponse response = m_curl.perform(request);
            exchange.status = response.status;
            keep(std::move(exchange));
            return response;
        } catch (...) {
            keep(std::move(exchange));
            throw;
        }
    }

    [[nodiscard]] QList<Exchange> exchanges() const
    {
        const std::lock_guard lock(m_mutex);
        return m_exchanges;
    }
    [[nodiscard]] int count() const
    {
        const std::lock_guard lock(m_mutex);
        return int(m_exchanges.size());
    }
    [[nodiscard]] int countAnswered(int status) const
    {
        int n = 0;
        for (const Exchange &exchange : exchanges())
            n += exchange.status == status ? 1 : 0;
        return n;
    }
    // "GET /items/Orders 200" lines, one per exchange, for a failure message.
    [[nodiscard]] QString listing() const
    {
        QStringList lines;
        for (const Exchange &exchange : exchanges()) {
            lines << QStringLiteral("%1 %2 %3 %4 ms")
                         .arg(QString::fromLatin1(exchange.method), exchange.path)
                         .arg(exchange.status)
                         .arg(exchange.atMs);
        }
        return lines.join(QLatin1Char('\n'));
    }

private:
    void keep(Exchange exchange)
    {
        const std::lock_guard lock(m_mutex);
        exchange.atMs = m_clock.elapsed();
        m_exchanges.append(std::move(exchange));
    }

    CurlTransport m_curl;
    QElapsedTimer m_clock;
    mutable std::mutex m_mutex;
    QList<Exchange> m_exchanges;
};

// The application window, started as on a fresh installation and pointed at the server.
class AppPeerSession
{
public:
    AppPeerSession(const CloudPeer &peer, QSize size)
        : transport(std::make_shared<RecordingTransport>(peer.url))
    {
        auto prefs = std::make_shared<MemoryPreferences>();
        prefs->setString(QStringLiteral("app_locale"), QStringLiteral("id"));
        prefs->setBool(QStringLiteral("is_returning_user"), true);
        prefs->setBool(QStringLiteral("install_classified"), true);
        CloudSettings cloud = CloudSettings::fromBuild();
        cloud.baseUrl = peer.url;
        cloud.selfOrderUrl = peer.url;
        root = std::make_unique<BrindoBootstrap>(
            [prefs] { return prefs; }, [] { return false; },
            std::make_shared<DebugAnalyticsService>(),
            [cloud, sent = transport](ProviderContainer &container) {
                container.overrideWithValue<std::shared_ptr<SecureStorage>>(
                    secureStorageProvider, std::make_shared<MemorySecureStorage>());
                container.overrideWithValue(cloudSettingsProvider, cloud);
                container.overrideWithValue<std::shared_ptr<HttpTransport>>(httpTransportProvider,
                                                                            sent);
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
        root->resize(size);
        root->show();
    }

    ~AppPeerSession()
    {
        root.reset();
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    AppPeerSession(const AppPeerSession &) = delete;
    AppPeerSession &operator=(const AppPeerSession &) = delete;

    [[nodiscard]] ProviderContainer &container() const { return *root->container(); }
    [[nodiscard]] AppRouter &router() const { return *container().read(routerProvider); }
    [[nodiscard]] QWidget *page() const { return root->app()->routerView()->currentPage(); }
    [[nodiscard]] bool isAt(const char *path) const
    {
        return root->app() && router().location() == QLatin1String(path);
    }

    // Fills the sign-in page with the account and presses the button; false when the page is
    // not there.
    [[nodiscard]] bool submitSignIn(const Json &account) const
    {
        auto *login = qobject_cast<LoginPage *>(page());
        if (!login)
            return false;
        login->emailField()->setText(account.at("email").get<QString>());
        login->passwordField()->setText(account.at("password").get<QString>());
        login->signInButton()->click();
        return true;
    }

    PrivateFolders folders;
    std::shared_ptr<RecordingTransport> transport;
    std::unique_ptr<BrindoBootstrap> root;
};

// A test that runs the application once per parameter; the parameter names the window's `size`
// and its `name`. Skipped unless the server runs.
template<typename Param>
class AppPeerTest : public ::testing::TestWithParam<Param>
{
protected:
    void SetUp() override
    {
        peer = CloudPeer::fromEnvironment();
        if (!peer)
            GTEST_SKIP() << CloudPeer::notRunning;
        session = std::make_unique<AppPeerSession>(*peer, this->GetParam().size);
        ASSERT_TRUE(session->folders.isValid());
    }

    void TearDown() override { session.reset(); }

    std::optional<CloudPeer> peer;
    std::unique_ptr<AppPeerSession> session;
};

// The parameter's name, for gtest's listing of each run.
template<typename Param>
std::string appPeerTestName(const ::testing::TestParamInfo<Param> &info)
{
    return std::string(info.param.name);
}
