// Both demo packages start and end against the real local server, through the application's
// own wiring: the demo accounts come from the environment as ./scripts/run hands them.
// Skipped unless BRINDO_TEST_CLOUD_URL and BRINDO_TEST_CLOUD_CREDENTIALS are set.

#include "core/pro/app_mode_providers.h"
#include "core/providers/app_providers.h"
#include "core/providers/auth_controller.h"
#include "core/providers/session_providers.h"
#include "core/storage/memory_preferences.h"
#include "core/storage/memory_secure_storage.h"
#include "core/utils/error_code.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

TEST(DemoModePeerTest, BothPackagesStartInTheirModeAndEnd)
{
    const QString url = qEnvironmentVariable("BRINDO_TEST_CLOUD_URL");
    const QString credentials = qEnvironmentVariable("BRINDO_TEST_CLOUD_CREDENTIALS");
    if (url.isEmpty() || credentials.isEmpty())
        GTEST_SKIP() << "the local cloud server is not running (see scripts/cloud-peer)";
    QFile file(credentials);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << credentials.toStdString();
    const Json demo = Json::parse(file.readAll().toStdString())["demo"];

    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    qputenv("BRINDO_CLOUD_URL", url.toUtf8());
    for (const char *package : {"lite", "pro"}) {
        const QByteArray key = QByteArray("BRINDO_DEMO_") + QByteArray(package).toUpper();
        qputenv(key + "_EMAIL", demo[package]["email"].get<QString>().toUtf8());
        qputenv(key + "_PASSWORD", demo[package]["password"].get<QString>().toUtf8());
    }

    ProviderContainer container;
    container.overrideWithValue<std::shared_ptr<Preferences>>(
        sharedPrefsProvider, std::make_shared<MemoryPreferences>());
    container.overrideWithValue<std::shared_ptr<SecureStorage>>(
        secureStorageProvider, std::make_shared<MemorySecureStorage>());
    const std::shared_ptr<AuthController> controller = authController(container);
    ASSERT_TRUE(controller);

    const struct
    {
        DemoPackage package;
        const char *name;
        AppMode mode;
    } cases[] = {{DemoPackage::Lite, "lite", AppMode::Lite},
                 {DemoPackage::Pro, "pro", AppMode::Pro}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QFuture<void> started = controller->loginDemo(c.package);
        ASSERT_TRUE(QTest::qWaitFor([&] { return started.isFinished(); }, 30000));
        ASSERT_FALSE(controller->state().error)
            << errorCode(controller->state().error).toStdString();
        ASSERT_TRUE(controller->state().user);
        EXPECT_EQ(controller->state().user->email, demo[c.name]["email"].get<QString>());
        EXPECT_TRUE(container.read(demoModeProvider));
        // The mode follows the tenant record, which arrives after the sign-in.
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return container.read(appModeProvider) == c.mode; }, 15000));

        QFuture<void> ended = controller->exitDemo();
        ASSERT_TRUE(QTest::qWaitFor([&] { return ended.isFinished(); }, 30000));
        EXPECT_FALSE(controller->state().user);
        EXPECT_FALSE(container.read(demoModeProvider));
    }
}
