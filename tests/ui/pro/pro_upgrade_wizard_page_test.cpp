/*
 * Runs the upgrade wizard page against a scripted migration, so each test decides what the run
 * reports and how it ends. giveService puts the script and a sync service into the container, then
 * the page is built and page.migrate() starts the run. The script works on another thread, so
 * tests poll page state with waitUntil and hold the script on a semaphore when they need to look
 * at it midway. The tenant record in the container decides whether the page offers the wizard at
 * all.
 */
#include "ui/pro/pro_upgrade_wizard_page.h"

#include "application/core/app_mode/app_mode_providers.h"
#include "application/pro/pro_migration_providers.h"
#include "application/core/sync/sync_service_providers.h"
#include "foundation/utils/app_exception.h"
#include "ui/core/widgets/bd_button.h"
#include "data/sync/sync_service.h"
#include "support/signed_in_fixture.h"
#include "support/sync_testbed.h"
#include "support/wait.h"

#include <QProgressBar>
#include <QSemaphore>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using Script = std::function<void(const ProMigrationService::Progress &)>;

// Plays a scripted run on the worker thread instead of a migration.
class ScriptedMigration final : public ProMigrationService
{
public:
    explicit ScriptedMigration(Script script)
        : m_script(std::move(script))
    {}
    void migrate(const Progress &progress, SyncService &) override
    {
        // Counted before the script starts, so a run that throws is counted as well.
        ++calls;
        try {
            m_script(progress);
        } catch (...) {
            // Both ways out of the script add to ended. The bare throw passes on the same
            // exception with its type intact, even a thrown int, so the page gets exactly the
            // failure that the script chose.
            ++ended;
            throw;
        }
        ++ended;
    }
    // Atomic because the worker thread counts while the test thread reads.
    std::atomic<int> calls{0};
    std::atomic<int> ended{0};

private:
    Script m_script;
};

// Starts from the service's own list, so the count and order of steps match a real run and only
// the status differs. The list is returned by value, and a script can change single steps without
// touching another script's list.
QList<MigrationStep> stepsWith(MigrationStepStatus status)
{
    QList<MigrationStep> steps = ProMigrationService::initialSteps();
    for (MigrationStep &step : steps)
        step.status = status;
    return steps;
}

class ProUpgradeWizardPageTest : public SignedInFixture
{
protected:
    void SetUp() override
    {
        SignedInFixture::SetUp();
        // Pro mode with a record that is not migrated is the state in which the start button is
        // enabled; tests that need another state change it afterwards.
        setMode(AppMode::Pro);
        setRecord(false);
    }

    // Replaces the whole record, so the fields not set here keep their defaults. It may also be
    // called while a page is open, since the page follows the provider.
    void setRecord(bool migrated)
    {
        SubscriptionInfo info;
        info.package = QStringLiteral("Pro");
        info.hasCloudMigration = migrated;
        container.read(subscriptionRecordProvider)->set(info);
    }

    // Call this before the page starts its run. It can be called repeatedly in one test: each call
    // makes a new service with counters at zero.
    void giveService(Script script)
    {
        service = std::make_shared<ScriptedMigration>(std::move(script));
        sync = std::make_shared<SyncService>(bed.store, bed.client, bed.mainDb, bed.sources(),
                                             SyncService::Account{"t1", "u-1"});
        container.overrideWithValue<std::shared_ptr<ProMigrationService>>(
            proMigrationServiceProvider, service);
        container.overrideWithValue<std::shared_ptr<SyncService>>(syncServiceProvider, sync);
        // Without this, a value resolved for an earlier script could still be handed out after the
        // override changed.
        container.invalidate(proMigrationServiceProvider);
        container.invalidate(syncServiceProvider);
    }

    // The end of the run and its last report may arrive in either order.
    static bool waitIdle(ProUpgradeWizardPage &page)
    {
        // A script used with this wait has to send at least one report with steps, even if it
        // throws afterwards; otherwise the list stays empty and the wait times out.
        return waitUntil([&] { return !page.isRunning() && !page.steps().isEmpty(); });
    }

    SyncTestbed bed;
    // Kept beside the container's copy so that tests can read the counters.
    std::shared_ptr<ScriptedMigration> service;
    std::shared_ptr<SyncService> sync;
};

TEST_F(ProUpgradeWizardPageTest, AlreadyMigratedShowsOnlyTheDoneCard)
{
    setRecord(true);
    ProUpgradeWizardPage page(container);
    EXPECT_TRUE(page.showsAlreadyMigrated());
    EXPECT_EQ(page.startButton(), nullptr);
    EXPECT_EQ(page.backupButton(), nullptr);

    // Not migrated: the wizard with its start button.
    setRecord(false);
    EXPECT_FALSE(page.showsAlreadyMigrated());
    ASSERT_NE(page.startButton(), nullptr);
    EXPECT_EQ(page.startButton()->label(), QStringLiteral("Mulai Migrasi ke Cloud"));
    EXPECT_TRUE(page.startButton()->isEnabled());
}

TEST_F(ProUpgradeWizardPageTest, StartWaitsForTheTenantRecord)
{
    // No record at all differs from a migrated one: the start button is there but disabled,
    // instead of being left out.
    container.read(subscriptionRecordProvider)->set(std::nullopt);
    ProUpgradeWizardPage page(container);
    ASSERT_NE(page.startButton(), nullptr);
    EXPECT_FALSE(page.startButton()->isEnabled());
}

TEST_F(ProUpgradeWizardPageTest, MissingServiceSaysProIsNotActive)
{
    container.overrideWithValue<std::shared_ptr<ProMigrationService>>(proMigrationServiceProvider,
                                                                      nullptr);
    ProUpgradeWizardPage page(container);
    // With a null service no run begins, so the banner is set before migrate() returns and the
    // button keeps its first label rather than "Coba Lagi".
    page.migrate();
    EXPECT_EQ(page.bannerText(),
              QStringLiteral("Migrasi berhenti: Mode Pro belum aktif untuk akun ini."));
    EXPECT_FALSE(page.isRunning());
    EXPECT_EQ(page.startButton()->label(), QStringLiteral("Mulai Migrasi ke Cloud"));
}

TEST_F(ProUpgradeWizardPageTest, ProgressTextAndBarFollowTheReports)
{
    // Starts with no permits, so each acquire in the script blocks until the test releases one.
    QSemaphore go;
    giveService([&go](const ProMigrationService::Progress &progress) {
        progress(stepsWith(MigrationStepStatus::Pending), 0.0);
        go.acquire();
        QList<MigrationStep> steps = stepsWith(MigrationStepStatus::Pending);
        steps[0].status = MigrationStepStatus::Done;
        steps[1].status = MigrationStepStatus::Running;
        progress(steps, 0.03);
        // Holds the run open while the second report is checked; otherwise the run could end first
        // and change the texts.
        go.acquire();
    });
    ProUpgradeWizardPage page(container);
    page.migrate();
    ASSERT_TRUE(waitUntil([&] { return page.steps().size() == 24; }));
    EXPECT_TRUE(page.isRunning());
    EXPECT_EQ(page.progressText(), QStringLiteral("0%"));
    EXPECT_EQ(page.progressBar()->maximum(), 0); // no value: it moves
    EXPECT_EQ(page.startButton()->label(), QStringLiteral("Memproses…"));
    EXPECT_FALSE(page.startButton()->isEnabled());
    EXPECT_FALSE(page.backupButton()->isEnabled());

    go.release();
    // The first report had progress 0.0, so a value above zero proves that the second has arrived:
    // 0.03 reads as "3%", and the bar gets a real range.
    ASSERT_TRUE(waitUntil([&] { return page.progress() > 0; }));
    EXPECT_EQ(page.progressText(), QStringLiteral("3%"));
    EXPECT_GT(page.progressBar()->maximum(), 0);
    EXPECT_EQ(page.stepStatusTexts().mid(0, 3),
              (QStringList{QStringLiteral("Done"), QStringLiteral("Proses…"),
                           QStringLiteral("Menunggu")}));
    go.release();
    ASSERT_TRUE(waitIdle(page));
}

// Each case fixes a script, the banner and the start button expected after it. An ending is told
// either by the reported steps, when the script returns, or by the exception it throws.
TEST_F(ProUpgradeWizardPageTest, EndingsPickTheirBannerAndButton)
{
    struct Case
    {
        const char *name;
        Script script;
        QString banner;
        std::optional<QString> button; // none: no start button
    };
    const QString unfinished = ProMigrationService::unfinishedText;
    const QList<Case> cases = {
        {"finished",
         [](const auto &progress) { progress(stepsWith(MigrationStepStatus::Done), 1.0); },
         QStringLiteral("Migrasi selesai. Semua data tersinkron ke cloud. Saat online, perubahan "
                        "berikutnya ditulis langsung ke cloud. Data yang dibuat saat offline "
                        "dikirim manual dari Status Sinkronisasi."),
         std::nullopt},
        {"partial",
         [unfinished](const auto &progress) {
             // This script returns normally, so the failure shows only in the steps marked Error,
             // and the page must not take the return as success.
             QList<MigrationStep> steps = stepsWith(MigrationStepStatus::Done);
             steps[5].status = MigrationStepStatus::Error;
             steps[5].error = QStringLiteral("tertunda 2, gagal 1");
             steps.last().status = MigrationStepStatus::Error;
             steps.last().error = unfinished;
             progress(steps, 0.97);
         },
         QStringLiteral("Sebagian data belum terunggah (lihat langkah bertanda merah). Tekan "
                        "\"Coba Lagi\" untuk melanjutkan — aman diulang."),
         QStringLiteral("Coba Lagi")},
        {"stopped",
         [](const auto &progress) {
             QList<MigrationStep> steps = stepsWith(MigrationStepStatus::Pending);
             steps[0].status = MigrationStepStatus::Error;
             steps[0].error = QStringLiteral("Server menolak.");
             progress(steps, 0.0);
             throw AppException(QStringLiteral("Server menolak."));
         },
         QStringLiteral("Migrasi berhenti: Server menolak."), QStringLiteral("Coba Lagi")},
        // A failure that carries no text of its own still says that it is unknown.
        {"stopped by an unknown failure",
         [](const auto &progress) {
             progress(stepsWith(MigrationStepStatus::Pending), 0.0);
             // An int is not derived from std::exception, so no message can be read from it and
             // the general text has to stand in.
             throw 42;
         },
         QStringLiteral("Migrasi berhenti: Kesalahan tidak dikenal."), QStringLiteral("Coba Lagi")},
        {"stopped by a failure without words",
         [](const auto &progress) {
             progress(stepsWith(MigrationStepStatus::Pending), 0.0);
             // Here the type is known but its message is empty, which leads to the same general
             // text.
             throw AppException(QString());
         },
         QStringLiteral("Migrasi berhenti: Kesalahan tidak dikenal."), QStringLiteral("Coba Lagi")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new service and a new page for each case keep the banner and the call count of one
        // from reaching the next.
        giveService(c.script);
        ProUpgradeWizardPage page(container);
        page.migrate();
        ASSERT_TRUE(waitIdle(page));
        // A normal end reads the tenant record again; here it answers "not yet migrated".
        setRecord(false);
        EXPECT_EQ(page.bannerText(), c.banner);
        if (c.button) {
            ASSERT_NE(page.startButton(), nullptr);
            EXPECT_EQ(page.startButton()->label(), *c.button);
            EXPECT_TRUE(page.startButton()->isEnabled());
        } else {
            // The record says "not yet migrated", yet a finished run leaves no button to start
            // another.
            EXPECT_EQ(page.startButton(), nullptr);
        }
        // Exactly one call: after a failure the page waits for the user and does not retry by
        // itself.
        EXPECT_EQ(service->calls.load(), 1);
    }
}

TEST_F(ProUpgradeWizardPageTest, StoppedRunShowsTheStepErrorAndTheBanner)
{
    giveService([](const auto &progress) {
        QList<MigrationStep> steps = stepsWith(MigrationStepStatus::Pending);
        steps[0].status = MigrationStepStatus::Error;
        progress(steps, 0.0);
        throw AppException(QStringLiteral("Jaringan terputus."));
    });
    ProUpgradeWizardPage page(container);
    page.migrate();
    ASSERT_TRUE(waitIdle(page));
    // A step in error without a text reads "Gagal".
    EXPECT_EQ(page.stepStatusTexts().value(0), QStringLiteral("Gagal"));
    // This is the bare text of the exception, without the "Migrasi berhenti: " that the banner
    // puts before it.
    EXPECT_EQ(page.errorMessage(), QStringLiteral("Jaringan terputus."));
}

TEST_F(ProUpgradeWizardPageTest, ReportsAfterThePageIsGoneAreDropped)
{
    QSemaphore go;
    giveService([&go](const auto &progress) {
        go.acquire();
        progress(stepsWith(MigrationStepStatus::Done), 1.0);
    });
    auto *page = new ProUpgradeWizardPage(container);
    page->migrate();
    // The script is still blocked in acquire here, so the destructor must not wait for the run:
    // that wait would never end.
    delete page;
    go.release();
    // The run ends on its own; nothing reaches the deleted page.
    ASSERT_TRUE(waitUntil([&] { return service->ended.load() == 1; }));
    // Lets the event loop deliver whatever the run has queued, so a report aimed at the deleted
    // page would show up here and not in a later test.
    QTest::qWait(50);
}

} // namespace
