/*
 * Takes BrindoBootstrap from the splash to Ready, Failed or Damaged by way of the functions handed
 * to it: the preferences loader, the lookup for an earlier installation, the container overrides,
 * the database check before the start and the check of the whole file. The tests let these count,
 * throw or block, and then wait for stage(), because loading goes on after show() has returned.
 * The retry button runs the sequence again from Loading. loadAndClassify() and InstanceLock are
 * tested on their own, without a window.
 */
#include "ui/app/brindo_bootstrap.h"

#include "ui/app/brindo_app.h"
#include "ui/app/instance_lock.h"
#include "ui/core/navigation/router/app_router.h"
#include "ui/app/splash_page.h"
#include "foundation/analytics/analytics_service.h"
#include "ui/core/navigation/shell_services.h"
#include "application/core/app_mode/app_mode_providers.h"
#include "application/core/app/app_providers.h"
#include "application/core/database/database_providers.h"
#include "application/core/session/session_providers.h"
#include "foundation/storage/memory_preferences.h"
#include "foundation/storage/memory_secure_storage.h"
#include "foundation/utils/app_exception.h"
#include "foundation/utils/run_async.h"
#include "data/local/app_database.h"
#include "data/local/database_connection.h"
#include "data/local/open_connection.h"
#include "application/settings/feature_flags.h"
#include "support/test_database.h"
#include "support/wait.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLockFile>
#include <QPromise>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>

namespace {

// A memory store that writes down every write, in order.
class RecordingPreferences final : public Preferences
{
public:
    // Reads go straight to the memory store and leave no trace in the list; only changes are
    // noted.
    std::optional<QString> getString(const QString &key) const override
    {
        return m_store.getString(key);
    }
    std::optional<qint64> getInt(const QString &key) const override { return m_store.getInt(key); }
    std::optional<bool> getBool(const QString &key) const override { return m_store.getBool(key); }
    bool contains(const QString &key) const override { return m_store.contains(key); }
    void setString(const QString &key, const QString &value) override
    {
        // The entry has the form key=value, so one string comparison covers both the key and what
        // was stored.
        writes << key + QLatin1Char('=') + value;
        m_store.setString(key, value);
    }
    void setInt(const QString &key, qint64 value) override
    {
        writes << key + QLatin1Char('=') + QString::number(value);
        m_store.setInt(key, value);
    }
    void setBool(const QString &key, bool value) override
    {
        writes << key + QLatin1Char('=')
                      + (value ? QStringLiteral("true") : QStringLiteral("false"));
        m_store.setBool(key, value);
    }
    void remove(const QString &key) override
    {
        // A removal gets its own wording, so it cannot be mistaken for storing an empty value.
        writes << key + QStringLiteral(" removed");
        m_store.remove(key);
    }

    // Compared as a whole list, so an extra, missing or reordered write fails. It is public so
    // that a test can clear it between two calls.
    QStringList writes;

private:
    MemoryPreferences m_store;
};

} // namespace

TEST(BrindoBootstrapTest, FirstStartIsClassifiedOnceAsNew)
{
    auto prefs = std::make_shared<RecordingPreferences>();
    int lookups = 0;
    // Hands out the same store on each call, as a second start would find the same preferences
    // again.
    const auto load = [prefs] { return prefs; };
    // Wraps the real lookup to count its calls. The expected false further down relies on there
    // being no earlier installation where the test runs.
    const auto desktopLookup = [&lookups]() -> bool {
        ++lookups;
        return earlierInstallationFound();
    };

    EXPECT_EQ(loadAndClassify(load, desktopLookup), prefs);
    // The answer is written before the mark that the classification is done, so the mark is not
    // found without an answer beside it.
    EXPECT_EQ(prefs->writes, (QStringList{QStringLiteral("is_returning_user=false"),
                                          QStringLiteral("install_classified=true")}));
    EXPECT_EQ(lookups, 1);

    // The second call finds the mark in the store: it must neither write anything nor ask the
    // lookup again.
    prefs->writes.clear();
    (void)loadAndClassify(load, desktopLookup);
    EXPECT_TRUE(prefs->writes.isEmpty());
    EXPECT_EQ(lookups, 1);
}

TEST(BrindoBootstrapTest, AnEarlierDatabaseMakesAReturningUser)
{
    auto prefs = std::make_shared<RecordingPreferences>();
    (void)loadAndClassify([prefs] { return prefs; }, [] { return true; });
    EXPECT_EQ(prefs->getBool(QStringLiteral("is_returning_user")), true);
}

TEST(BrindoBootstrapTest, AFailedLoadShowsTheErrorScreenAndCobaLagiStartsTheApplication)
{
    // Atomic, because the loader need not run on the thread that reads the counter.
    std::atomic<int> attempts = 0;
    // The first load throws and the second succeeds, so a single press of the retry button is
    // enough to reach the application.
    BrindoBootstrap bootstrap(
        [&attempts]() -> std::shared_ptr<Preferences> {
            if (++attempts == 1)
                throw AppException(QStringLiteral("disk penuh"));
            return std::make_shared<MemoryPreferences>();
        },
        [] { return false; }, std::make_shared<DebugAnalyticsService>(),
        [](ProviderContainer &container) {
            container.overrideWithValue<std::shared_ptr<SecureStorage>>(
                secureStorageProvider, std::make_shared<MemorySecureStorage>());
            // The module switches would open the device's database.
            container.overrideWithValue(featureFlagStoreProvider, FeatureFlagStore());
        });
    bootstrap.resize(400, 700);
    bootstrap.show();
    // Read straight after show(): the splash is there at once, and the loader's outcome arrives
    // only through the event loop.
    EXPECT_EQ(bootstrap.stage(), BrindoBootstrap::Stage::Loading);
    EXPECT_NE(bootstrap.findChild<SplashPage *>(), nullptr);

    ASSERT_TRUE(waitUntil([&] { return bootstrap.stage() == BrindoBootstrap::Stage::Failed; }));
    // Searched without a name, so the message has to be the first label found on the error screen.
    const auto *message = bootstrap.findChild<QLabel *>();
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->text(), QStringLiteral("Brindo belum dapat disiapkan."));
    auto *retry = bootstrap.findChild<QAbstractButton *>(QStringLiteral("bootstrapRetry"));
    ASSERT_NE(retry, nullptr);
    EXPECT_EQ(retry->text(), QStringLiteral("Coba Lagi"));
    EXPECT_EQ(bootstrap.app(), nullptr);

    // Connected only after the failure, so the list holds just the stages of the second attempt.
    QList<BrindoBootstrap::Stage> stages;
    QObject::connect(&bootstrap, &BrindoBootstrap::stageChanged,
                     [&stages](BrindoBootstrap::Stage stage) { stages << stage; });
    QTest::mouseClick(retry, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return bootstrap.stage() == BrindoBootstrap::Stage::Ready; }));
    // The retry passes through Loading again and goes straight to Ready, with no second Failed in
    // between.
    EXPECT_EQ(stages, (QList<BrindoBootstrap::Stage>{BrindoBootstrap::Stage::Loading,
                                                     BrindoBootstrap::Stage::Ready}));
    EXPECT_EQ(attempts, 2);
    ASSERT_NE(bootstrap.app(), nullptr);
    EXPECT_TRUE(bootstrap.app()->isVisible());
    // A fresh store has no language yet.
    // The router leaves the splash once the session has been restored.
    EXPECT_TRUE(waitUntil([&] {
        // Reached only when the router has left the splash, so this also shows that the session's
        // restore has ended.
        return bootstrap.container()->read(routerProvider)->location()
               == QStringLiteral("/introLanguage");
    }));
}

TEST(BrindoBootstrapTest, InLiteTheWindowCloseWaitsForTheExitPrompt)
{
    int asked = 0;
    // Holds the promise of the latest prompt. It is declared before the bootstrap because the
    // override below refers to it for as long as the window lives.
    std::shared_ptr<QPromise<bool>> answer;
    BrindoBootstrap bootstrap(
        [] { return std::make_shared<MemoryPreferences>(); }, [] { return false; },
        std::make_shared<DebugAnalyticsService>(),
        [&](ProviderContainer &container) {
            container.overrideWithValue<std::shared_ptr<SecureStorage>>(
                secureStorageProvider, std::make_shared<MemorySecureStorage>());
            container.overrideWithValue(featureFlagStoreProvider, FeatureFlagStore());
            container.overrideWithValue(appModeProvider, AppMode::Lite);
            // A restored session with a signed-in owner, so that closing the window in Lite has
            // somebody to ask about a backup.
            container.overrideWithValue(authControllerProvider,
                                        std::make_shared<AuthSessionNotifier>(AuthSessionState{
                                            DirectusUser{QStringLiteral("u-1"),
                                                         QStringLiteral("a@b.id"),
                                                         {},
                                                         {},
                                                         QStringLiteral("t-1"),
                                                         QStringLiteral("r-owner")},
                                            true}));
            // Replaces the exit dialog with a future the test answers: true lets the window close,
            // false keeps it open.
            container.overrideWithValue<ExitBackupDialog>(exitBackupDialogProvider, [&](QWidget *) {
                ++asked;
                answer = std::make_shared<QPromise<bool>>();
                answer->start();
                return answer->future();
            });
        });
    bootstrap.show();
    ASSERT_TRUE(waitUntil([&] { return bootstrap.stage() == BrindoBootstrap::Stage::Ready; }));

    // The second close arrives while the first question is still open. It must not ask again,
    // hence a count of one.
    bootstrap.close();
    bootstrap.close();
    EXPECT_TRUE(bootstrap.isVisible());
    ASSERT_EQ(asked, 1);
    answer->addResult(false);
    answer->finish();
    // Staying open cannot be waited for as an event, so a fixed time is given in which a wrong
    // close would show.
    QTest::qWait(50);
    EXPECT_TRUE(bootstrap.isVisible());

    // The earlier refusal is used up: a new close asks anew and puts a new promise into answer.
    bootstrap.close();
    ASSERT_EQ(asked, 2);
    answer->addResult(true);
    answer->finish();
    // No further close() is called here; the true answer alone has to complete the one that was
    // held back.
    EXPECT_TRUE(waitUntil([&] { return !bootstrap.isVisible(); }));
}

TEST(BrindoBootstrapTest, ADamagedDatabaseGetsItsOwnScreenAndTheApplicationDoesNotStart)
{
    std::atomic<int> checks = 0;
    const QString path = QStringLiteral("/data/brindo/brindo.db");
    // The last function is the database check: a returned path names the damaged file, while an
    // empty optional lets the start go on. No container overrides are needed, as no container is
    // built in this test.
    BrindoBootstrap bootstrap([] { return std::make_shared<MemoryPreferences>(); },
                              [] { return false; }, std::make_shared<DebugAnalyticsService>(), {},
                              [&checks, path]() -> std::optional<QString> {
                                  ++checks;
                                  return path;
                              });
    bootstrap.resize(390, 844);
    bootstrap.show();

    ASSERT_TRUE(waitUntil([&] { return bootstrap.stage() == BrindoBootstrap::Stage::Damaged; }));
    EXPECT_EQ(bootstrap.app(), nullptr);
    // Without a container there are no providers through which the damaged file could be opened.
    EXPECT_EQ(bootstrap.container(), nullptr);
    QStringList texts;
    for (const QLabel *label : bootstrap.findChildren<QLabel *>())
        texts << label->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("Data Brindo rusak")));
    EXPECT_TRUE(texts.contains(path));

    // Trying again checks the file again; it is still damaged.
    auto *retry = bootstrap.findChild<QAbstractButton *>(QStringLiteral("bootstrapRetry"));
    ASSERT_NE(retry, nullptr);
    QTest::mouseClick(retry, Qt::LeftButton);
    // Waits for the count before the stage. The stage is still Damaged from the first round when
    // the button is clicked, so waiting for the stage alone could succeed before the second check
    // has run.
    ASSERT_TRUE(waitUntil([&] { return checks == 2; }));
    ASSERT_TRUE(waitUntil([&] { return bootstrap.stage() == BrindoBootstrap::Stage::Damaged; }));
    EXPECT_EQ(bootstrap.app(), nullptr);
}

// After an unclean exit the application shows without waiting for the whole-file check, which
// runs behind it; damage it finds takes the application down: its database closes and the
// damaged file's screen shows. Trying again then checks the whole file before anything opens it.
TEST(BrindoBootstrapTest, TheWholeFileCheckRunsBehindTheFirstScreen)
{
    const QString path = QStringLiteral("/data/brindo/brindo.db");
    // Holds the whole-file check back, so that Ready can be seen before the check reports damage.
    auto release = std::make_shared<QSemaphore>();
    std::atomic<int> wholeChecks = 0;
    std::shared_ptr<AppDatabase> db;
    BrindoBootstrap bootstrap(
        [] { return std::make_shared<MemoryPreferences>(); }, [] { return false; },
        std::make_shared<DebugAnalyticsService>(),
        [&db](ProviderContainer &container) {
            container.overrideWithValue<std::shared_ptr<SecureStorage>>(
                secureStorageProvider, std::make_shared<MemorySecureStorage>());
            container.overrideWithValue(featureFlagStoreProvider, FeatureFlagStore());
            container.overrideWith<std::shared_ptr<AppDatabase>>(
                appDatabaseProvider, [&db](ProviderRef &) {
                    // The database is also kept outside the container, so that the test can still
                    // use it after the container is gone and see that it was closed.
                    db = std::make_shared<AppDatabase>(TestDatabase::openConnection());
                    return db;
                });
        },
        []() -> std::optional<QString> { return std::nullopt; },
        [&wholeChecks, release, path](IntegrityCheckStop &) -> std::optional<QString> {
            // Waits for a permit and then reports damage. The time limit keeps a failing test from
            // blocking the check for good.
            ++wholeChecks;
            (void)release->tryAcquire(1, kAsyncWaitMs);
            return path;
        });
    QList<BrindoBootstrap::Stage> stages;
    QObject::connect(&bootstrap, &BrindoBootstrap::stageChanged,
                     [&stages](BrindoBootstrap::Stage stage) { stages << stage; });
    bootstrap.resize(390, 844);
    bootstrap.show();

    ASSERT_TRUE(waitUntil([&] { return bootstrap.stage() == BrindoBootstrap::Stage::Ready; }));
    // The check has begun but still lacks its permit, so the application is showing while the
    // file's state is unknown.
    ASSERT_TRUE(waitUntil([&] { return wholeChecks == 1; }));
    EXPECT_NE(bootstrap.app(), nullptr);
    release->release();
    ASSERT_TRUE(waitUntil([&] { return bootstrap.stage() == BrindoBootstrap::Stage::Damaged; }));
    EXPECT_EQ(bootstrap.app(), nullptr);
    EXPECT_EQ(bootstrap.container(), nullptr);
    ASSERT_TRUE(db);
    // Runs the statement through a future, so its outcome, an exception included, can be awaited
    // and then examined.
    QFuture<void> statement = runAsync([db] { (void)db->connection().scalar("SELECT 1"); });
    ASSERT_TRUE(waitUntil([&] { return statement.isFinished(); }));
    // waitForFinished() throws the future's stored exception again, which shows that the
    // connection was closed and not merely let go.
    EXPECT_THROW(statement.waitForFinished(), DatabaseException);

    stages.clear();
    // The permit is given before the click, because on a retry the start itself waits for the
    // whole-file check.
    release->release();
    auto *retry = bootstrap.findChild<QAbstractButton *>(QStringLiteral("bootstrapRetry"));
    ASSERT_NE(retry, nullptr);
    QTest::mouseClick(retry, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return wholeChecks == 2; }));
    ASSERT_TRUE(waitUntil([&] { return bootstrap.stage() == BrindoBootstrap::Stage::Damaged; }));
    // Ready is missing from the list: after damage was found, the whole check comes before the
    // application and not behind it.
    EXPECT_EQ(stages, (QList<BrindoBootstrap::Stage>{BrindoBootstrap::Stage::Loading,
                                                     BrindoBootstrap::Stage::Damaged}));
}

TEST(BrindoBootstrapTest, AReadOnlyDatabaseIsReportedWithWhatToDo)
{
    const QString path = QStringLiteral("/data/brindo/brindo.db");
    // A check that throws, unlike one that returns a path, leads to Failed: a file that cannot be
    // written to is not reported as damaged.
    BrindoBootstrap bootstrap(
        [] { return std::make_shared<MemoryPreferences>(); }, [] { return false; },
        std::make_shared<DebugAnalyticsService>(), {},
        [path]() -> std::optional<QString> { throw DatabaseReadOnlyException(path); });
    bootstrap.resize(390, 844);
    bootstrap.show();

    ASSERT_TRUE(waitUntil([&] { return bootstrap.stage() == BrindoBootstrap::Stage::Failed; }));
    EXPECT_EQ(bootstrap.app(), nullptr);
    QStringList texts;
    for (const QLabel *label : bootstrap.findChildren<QLabel *>())
        texts << label->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("Brindo belum dapat disiapkan.")));
    // The exception's own text stands beside the general sentence. If it is missing, the failure
    // prints all the labels that were found.
    EXPECT_TRUE(texts.contains(DatabaseReadOnlyException(path).userText()))
        << texts.join('\n').toStdString();
    // The list is searched for whole entries, so the path must have a label to itself and not just
    // occur inside a sentence.
    EXPECT_TRUE(texts.contains(path));
    EXPECT_NE(bootstrap.findChild<QAbstractButton *>(QStringLiteral("bootstrapRetry")), nullptr);
}

TEST(InstanceLockTest, OneRunningInstancePerDataFolder)
{
    QTemporaryDir dir;
    // The folder does not exist yet inside the temporary directory, so acquire() has to cope with
    // a first start.
    const QString folder = dir.filePath(QStringLiteral("Brindo"));
    // The returned object is the lock: the folder stays taken for as long as it lives, and a null
    // pointer means somebody else holds it.
    std::unique_ptr<QLockFile> first = InstanceLock::acquire(folder);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(InstanceLock::acquire(folder), nullptr);
    // Another folder is another shop.
    EXPECT_NE(InstanceLock::acquire(dir.filePath(QStringLiteral("Lain"))), nullptr);

    // Destroying the lock frees the folder, so the same call that was refused above now succeeds.
    first.reset();
    EXPECT_NE(InstanceLock::acquire(folder), nullptr);
}
