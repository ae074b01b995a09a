/*
 * Drives the job board, the job detail page and the stage settings page as real widgets over a
 * real repository and a private database. The fixture puts that database, the settings and photo
 * stores, and fakes for the launcher, chat address and photo picker into the container, then seeds
 * four orders and the default stages. A test opens a page through the router or pushes it over the
 * window, acts by clicks, by page calls or by writing straight to the database, and then polls,
 * because the pages fill in later from reads that run on workers.
 */
#include "ui/jobs/job_detail_page.h"
#include "ui/jobs/job_status_page.h"
#include "ui/jobs/jobs_page.h"

#include "ui/core/navigation/router/app_router.h"
#include "ui/core/navigation/router/app_router_view.h"
#include "ui/core/navigation/pushed_page.h"
#include "application/core/database/database_providers.h"
#include "application/core/providers/future_reads.h"
#include "foundation/utils/clock.h"
#include "foundation/utils/date_x.h"
#include "foundation/utils/run_async.h"
#include "ui/core/widgets/bd_bottom_sheet.h"
#include "ui/core/widgets/bd_button.h"
#include "ui/core/widgets/bd_confirm.h"
#include "ui/core/widgets/bd_empty_state.h"
#include "ui/core/widgets/bd_snackbar.h"
#include "ui/core/widgets/bd_switch_tile.h"
#include "ui/core/widgets/bd_text_field.h"
#include "data/local/app_database.h"
#include "data/local/attachment_storage.h"
#include "data/local/daos/order_attachment_dao.h"
#include "data/local/daos/order_seed.h"
#include "data/local/daos/setting_dao.h"
#include "application/attachments/attachment_providers.h"
#include "application/attachments/data/attachment_repository.h"
#include "application/checkout/order_detail_provider.h"
#include "application/jobs/job_providers.h"
#include "application/jobs/job_screen_providers.h"
#include "application/jobs/data/job_repository.h"
#include "ui/jobs/job_widgets.h"
#include "application/settings/data/settings_repository.h"
#include "support/signed_in_fixture.h"
#include "support/test_database.h"
#include "support/tz_guard.h"
#include "support/wait.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <memory>
#include <type_traits>

namespace {

// The tests read column titles at the desktop size and filter chips at the phone size, so the size
// passed to a helper has to fit the accessors used afterwards.
constexpr QSize phone{390, 844};
constexpr QSize desktop{1280, 800};

// Matches the whole text of a label, not a part of it. isVisibleTo(root) ignores whether root
// itself is on screen, so a label counts unless it or a parent below root is hidden.
bool showsText(QWidget *root, const QString &text)
{
    for (const QLabel *label : root->findChildren<QLabel *>()) {
        if (label->text() == text && label->isVisibleTo(root))
            return true;
    }
    return false;
}

// Looks the bar up again on each poll, since the message follows asynchronous work and one bar may
// take the place of another while waiting.
bool snackbarSays(QWidget *window, const QString &text)
{
    return waitUntil([&] {
        const BdSnackbar *bar = BdSnackbar::shownOn(window);
        return bar && bar->message() == text;
    });
}

QStringList chipTexts(const QList<QAbstractButton *> &chips)
{
    QStringList out;
    for (const QAbstractButton *chip : chips)
        out << chip->text();
    return out;
}

// The app database takes no statement on the GUI thread: the test's own reads and writes run
// on a worker, as the screens' do.
template<typename Fn>
auto onWorker(Fn fn)
{
    using Result = std::invoke_result_t<Fn>;
    // Blocks the calling thread until the worker is done, so a closure may use the test's members
    // without a race, but must not wait for anything that the GUI event loop has to deliver. A
    // void future has no result to take, hence the two branches.
    QFuture<Result> done = runAsync(std::move(fn));
    if constexpr (std::is_void_v<Result>)
        done.waitForFinished();
    else
        return done.result();
}

// The job screens over a real job repository on a private database; the module is on.
class JobScreensTest : public SignedInFixture
{
protected:
    // Reads still running on workers use the test's database: they end before it closes.
    void TearDown() override { QThreadPool::globalInstance()->waitForDone(); }

    // The flags notifier is created before the base set-up runs, while the overrides come after it
    // because the container is set up there. All overrides are in place before a test first calls
    // view(), so the pages resolve the test's repositories and fakes.
    void SetUp() override
    {
        // The module switch writes through a settings store over the test's database.
        FeatureFlagStore store;
        // Copies the shared pointer into the closure, so the store keeps the settings repository
        // alive by itself.
        store.repository = [settings = settings] { return settings; };
        flags = std::make_shared<FeatureFlagsNotifier>(store);
        SignedInFixture::SetUp();
        container.overrideWithValue(appDatabaseProvider, appDb);
        onWorker([this] {
            // The four orders cover the kinds of stage: o1 and o2 are in open ones, o3 is in a
            // final one, and o4 names an id that none of the default stages has. Only o1 has a
            // customer.
            seedOrder(db.connection(), {.id = "o1",
                                        .createdAt = 100,
                                        .total = 15000,
                                        .customer = "c1",
                                        .jobStatus = "diterima"});
            seedOrder(db.connection(), {.id = "o2", .createdAt = 200, .jobStatus = "diproses"});
            seedOrder(db.connection(), {.id = "o3", .createdAt = 300, .jobStatus = "selesai"});
            seedOrder(db.connection(), {.id = "o4", .createdAt = 400, .jobStatus = "hilang"});
            // The hyphen, the space and the leading zero are there on purpose: the notice test
            // expects them to be normalised to 62812345678.
            seedCustomer(db.connection(), "c1", "Budi", "0812-345 678");
        });
        container.overrideWithValue(jobRepositoryProvider, repository);
        container.overrideWithValue(attachmentRepositoryProvider, photos);
        // Records each address instead of opening it. The answer is read at the time of the call,
        // so a test can flip launcherAnswers halfway and get a failing launch from the same page.
        container.overrideWithValue<JobUrlLauncher>(jobUrlLauncherProvider,
                                                    [this](const QString &url) {
                                                        launched << url;
                                                        return launcherAnswers;
                                                    });
        container.overrideWithValue(jobNoticeChatUrlProvider, QStringLiteral("https://wa.test/"));
        // Hands over one queued file per request, synchronously. With an empty queue the callback
        // is not called at all, which is how a pick without a choice looks to the sheet.
        container.overrideWithValue<JobPhotoPicker>(
            jobPhotoPickerProvider, [this](QWidget *, const JobPhotoRequest &request,
                                           std::function<void(const QString &)> picked) {
                requests << request;
                if (!pickerFiles.isEmpty())
                    picked(pickerFiles.takeFirst());
            });
        FeatureFlags on;
        on.insert(QString(FeatureKeys::JobStatus), true);
        flags->set(on);
        // Seeds the stages here rather than leaving it to the first page, so a test can read,
        // rename or delete them before any page is opened.
        onWorker([this] { repository->seedDefaultStatuses(); });
    }

    // Fixes what the detail page is told about an order, independently of the orders table. The
    // answer stays the same after a stage change is saved, so tests check the stored stage through
    // the DAO, and a value needed by both board and detail, such as a due date, must be set in
    // both places.
    void detailOf(const char *id, const char *stage, std::optional<qint64> promised = {})
    {
        OrderRow row;
        row.id = QString::fromLatin1(id);
        row.number = QStringLiteral("SO-") + row.id;
        row.jobStatus = QString::fromLatin1(stage);
        row.promisedAt = promised;
        row.createdAt = 100;
        OrderDetail detail;
        detail.order = row;
        detail.customerName = QStringLiteral("Budi");
        container.overrideWith<std::shared_ptr<FutureNotifier<OrderDetail>>>(
            orderDetailProvider(row.id),
            [detail](ProviderRef &) { return answeredNotifier(detail); });
    }

    // Navigates inside the one window the test owns and looks the page up by type until it exists
    // and is visible. A second call reuses the same window, so a test that wants a fresh page of
    // the same type must first see the old one gone.
    template<typename Page>
    Page *openRoute(QSize size, const char *route)
    {
        view().resize(size);
        view().show();
        container.read(routerProvider)->go(QString::fromLatin1(route));
        Page *page = nullptr;
        EXPECT_TRUE(waitUntil([&] {
            page = view().findChild<Page *>();
            return page && page->isVisible();
        }));
        return page;
    }

    // Waits for at least one card, so it suits only tests that leave a listed job in the database;
    // the test of the empty states uses openRoute instead.
    JobsPage *jobsPage(QSize size)
    {
        JobsPage *page = openRoute<JobsPage>(size, JobsPage::route);
        EXPECT_TRUE(waitUntil([&] { return !page->cards().isEmpty(); }));
        return page;
    }

    // Pushes the page over the window without going through the router and returns once its detail
    // is loaded. A test that opens several of them in turn pops each one before the next.
    JobDetailPage *detailPage(const char *id)
    {
        view().resize(phone);
        view().show();
        auto *page = new JobDetailPage(container, QString::fromLatin1(id));
        PushedPage::push(&view(), page);
        EXPECT_TRUE(waitUntil([&] { return page->isLoaded(); }));
        return page;
    }

    // Creates a small file under the temporary directory and returns its path, giving the picker
    // something that can be copied. The photo store is rooted in the same directory.
    QString picked(const char *name)
    {
        const QString path = QDir(documents.path()).filePath(QString::fromLatin1(name));
        QFile file(path);
        (void)file.open(QIODevice::WriteOnly);
        file.write("jpeg");
        return path;
    }

    // The database the screens' reads follow, and the repository writes to.
    std::shared_ptr<AppDatabase> appDb =
        std::make_shared<AppDatabase>(TestDatabase::openConnection());
    // The members below are initialised in this order and build on each other: the DAOs take db,
    // and the repositories take the DAOs. Moving appDb or db further down would hand them a
    // reference that is not yet bound.
    AppDatabase &db = *appDb;
    QTemporaryDir documents;
    std::shared_ptr<JobDao> jobs = std::make_shared<JobDao>(db);
    std::shared_ptr<SettingsRepository> settings =
        std::make_shared<SettingsRepository>(std::make_shared<SettingDao>(db), nullptr);
    std::shared_ptr<AttachmentRepository> photos = std::make_shared<AttachmentRepository>(
        std::make_shared<OrderAttachmentDao>(db),
        std::make_shared<AttachmentStorage>(documents.path()), settings);
    std::shared_ptr<JobRepository> repository =
        std::make_shared<JobRepository>(jobs, photos, JobActor{}, nullptr, nullptr);
    QStringList launched;
    bool launcherAnswers = true;
    QList<JobPhotoRequest> requests;
    QStringList pickerFiles;
    // Built once the fixture has set the container up.
    AppRouterView &view()
    {
        if (!m_view)
            m_view = std::make_unique<AppRouterView>(container);
        return *m_view;
    }
    // Declared last and so destroyed first: the pages go away before the repositories and the
    // database, and before the container, which belongs to the base class.
    std::unique_ptr<AppRouterView> m_view;
};

TEST_F(JobScreensTest, BoardHasAColumnPerStageAndFinalColumnsStayEmptyWhileHidden)
{
    JobsPage *page = jobsPage(desktop);
    // A title is the stage name, two spaces and the number of listed jobs. Selesai reads 0
    // although o3 is stored there, because finished jobs are hidden at first; once they are shown
    // it becomes 1.
    EXPECT_EQ(page->columnTitles(), (QStringList{"Diterima  1", "Diproses  1", "Siap Diambil  0",
                                                 "Selesai  0", "Dibatalkan  0"}));
    // The job of an unlisted stage is in no column; the finished one is not listed.
    EXPECT_EQ(page->cards().size(), 2);
    EXPECT_TRUE(showsText(page, QStringLiteral("Kosong")));

    container.read(jobsShowFinishedProvider)->set(true);
    ASSERT_TRUE(waitUntil([&] { return page->columnTitles().contains("Selesai  1"); }));
}

// The open list follows what is stored: a job committed by anyone (another screen, the sync
// mirror) and a stage renamed show with no refresh by hand.
TEST_F(JobScreensTest, TheOpenBoardFollowsCommittedJobsAndStages)
{
    JobsPage *page = jobsPage(desktop);
    ASSERT_EQ(page->cards().size(), 2);
    // Writes the row directly, bypassing the repository and the page, so only the database's own
    // change notice can bring it to the board. Two cards become three, and Diproses goes from 1 to
    // 2.
    onWorker([this] {
        seedOrder(db.connection(), {.id = "o5", .createdAt = 500, .jobStatus = "diproses"});
    });
    ASSERT_TRUE(waitUntil([&] { return page->cards().size() == 3; }));
    EXPECT_TRUE(page->columnTitles().contains(QStringLiteral("Diproses  2")));

    // The setup (seed and, in pro, upload) is not run again by a commit to the stages: the
    // mirror bringing an upload back would otherwise upload again.
    const auto setup = container.read(jobModuleSetupProvider);
    onWorker([this] {
        db.connection().execute(
            QStringLiteral("UPDATE job_statuses SET name = 'Dicuci' WHERE id = 'diproses'"), {});
    });
    EXPECT_TRUE(
        waitUntil([&] { return page->columnTitles().contains(QStringLiteral("Dicuci  2")); }));
    // Compared only after the renamed title is on screen, when the commit has certainly reached
    // the page. An equal value means the setup provider was not rebuilt by it.
    EXPECT_EQ(container.read(jobModuleSetupProvider), setup);
}

TEST_F(JobScreensTest, AReloadAfterACommitKeepsTheListWhereItWasScrolled)
{
    // Thirty extra jobs make the phone list much taller than the window. The test waits for a
    // scroll range above 400 before scrolling there, because a scroll bar clamps its value to the
    // range and would stop short.
    onWorker([this] {
        for (int i = 0; i < 30; ++i) {
            const QByteArray id = "long-" + QByteArray::number(i);
            seedOrder(db.connection(),
                      {.id = id.constData(), .createdAt = 1000 + i, .jobStatus = "diterima"});
        }
    });
    JobsPage *page = jobsPage(phone);
    // Finds the scroll area by name on every use, so no pointer to it is held across a reload that
    // may replace it.
    auto list = [&] { return page->findChild<QScrollArea *>(QStringLiteral("jobsList")); };
    ASSERT_TRUE(waitUntil([&] { return list() && list()->verticalScrollBar()->maximum() > 400; }));
    list()->verticalScrollBar()->setValue(400);
    const int cards = page->cards().size();

    onWorker([this] {
        seedOrder(db.connection(), {.id = "o9", .createdAt = 5000, .jobStatus = "diterima"});
    });
    ASSERT_TRUE(waitUntil([&] { return page->cards().size() == cards + 1; }));
    // A separate wait from the one for the new card, since the position may be put back slightly
    // after the cards have been rebuilt.
    EXPECT_TRUE(waitUntil([&] { return list() && list()->verticalScrollBar()->value() == 400; }))
        << list()->verticalScrollBar()->value() << " of " << list()->verticalScrollBar()->maximum();
}

TEST_F(JobScreensTest, PhoneChipsCountListedJobsAndTheFilterIsForgottenOnLeaving)
{
    JobsPage *page = jobsPage(phone);
    EXPECT_EQ(chipTexts(page->chips()),
              (QStringList{"Semua (3)", "Diterima (1)", "Diproses (1)", "Siap Diambil (0)",
                           "Selesai (0)", "Dibatalkan (0)"}));
    // Chip 0 is Semua, so index 3 is Siap Diambil, the stage without jobs. Semua counted 3 because
    // o4 is included although its stage has no chip; showing finished jobs adds o3 and makes it 4,
    // even while the stage filter is on.
    QTest::mouseClick(page->chips().at(3), Qt::LeftButton);
    ASSERT_TRUE(waitUntil(
        [&] { return showsText(page, QStringLiteral("Tidak ada pekerjaan di tahap ini")); }));
    container.read(jobsShowFinishedProvider)->set(true);
    ASSERT_TRUE(waitUntil([&] { return page->chips().first()->text() == "Semua (4)"; }));

    container.read(routerProvider)->go(QStringLiteral("/operationsPage"));
    // Without this wait the next lookup could find the page being left. The new page must start
    // with Semua checked and count 3 again, which shows that both the stage filter and the choice
    // to show finished jobs were dropped.
    ASSERT_TRUE(waitUntil([&] { return view().findChild<JobsPage *>() == nullptr; }));
    page = jobsPage(phone);
    EXPECT_EQ(page->chips().first()->text(), QStringLiteral("Semua (3)"));
    EXPECT_TRUE(page->chips().first()->isChecked());
}

TEST_F(JobScreensTest, EmptyStatesForNoStageAndNoJob)
{
    onWorker([this] {
        // An order with a null stage is no job, so all four drop off the board while the stages
        // remain.
        db.connection().execute(QStringLiteral("UPDATE orders SET job_status = NULL"), {});
    });
    JobsPage *page = openRoute<JobsPage>(phone, JobsPage::route);
    ASSERT_TRUE(waitUntil([&] { return showsText(page, "Belum ada pekerjaan"); }));
    EXPECT_TRUE(showsText(page, QStringLiteral("Buka sebuah transaksi lalu pilih \"Jadikan "
                                               "Pekerjaan\" untuk mulai memantau tahapannya.")));

    // With the module on the setup seeds the defaults again: stand in an empty stage list.
    container.overrideWith<std::shared_ptr<FutureNotifier<QList<JobStatus>>>>(
        jobStatusesProvider, [](ProviderRef &) { return answeredNotifier(QList<JobStatus>{}); });
    // The page has already read the real stages; invalidating makes the provider rebuild through
    // the override. With neither stages nor jobs, the message about missing stages wins.
    container.invalidate(jobStatusesProvider);
    ASSERT_TRUE(waitUntil([&] { return showsText(page, "Belum ada tahapan"); }));
}

TEST_F(JobScreensTest, AJobDueTodayIsLateFromTheNextDayOnCardAndHeader)
{
    // Must come before the due date is computed, since QDateTime without a zone uses local time:
    // midnight on 10 March in Jakarta is 17:00 UTC on 9 March.
    TzGuard zone("Asia/Jakarta");
    const qint64 due = DateX::toUnix(QDateTime(QDate(2025, 3, 10), QTime(0, 0)));
    onWorker([this, due] {
        db.connection().execute(QStringLiteral("UPDATE orders SET promised_at = ? WHERE id = 'o1'"),
                                {due});
    });
    detailOf("o1", "diterima", due);
    // The two moments are one second apart. At 23:59:59 on the 10th the due instant is almost a
    // day old, yet the job is not late; at 00:00:00 on the 11th it is. So lateness goes by
    // calendar day, not by the instant.
    for (const auto &[moment, late] :
         {std::pair{QDateTime(QDate(2025, 3, 10), QTime(23, 59, 59)), false},
          std::pair{QDateTime(QDate(2025, 3, 11), QTime(0, 0, 0)), true}}) {
        ScopedFixedClock clock(DateX::toUnix(moment));
        // The jobs read under the previous clock would otherwise be kept, so the list is dropped
        // once the new time is fixed. The clock returns to normal at the end of each pass.
        container.invalidate(jobsProvider(false));
        JobsPage *page = jobsPage(phone);
        JobCard *card = nullptr;
        for (JobCard *c : page->cards())
            if (c->job().id == QLatin1String("o1"))
                card = c;
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->isOverdue(), late) << moment.toString().toStdString();
        JobDetailPage *detail = detailPage("o1");
        EXPECT_EQ(detail->isOverdue(), late);
        EXPECT_EQ(showsText(detail, QStringLiteral("Estimasi selesai 10/03/2025 — lewat tenggat")),
                  late);
        PushedPage::pop(detail);
    }
}

TEST_F(JobScreensTest, DetailButtonsFollowTheStage)
{
    // Change is offered in open stages, and the notice only where the stage offers it, here
    // siap-diambil. A final stage offers neither, and nor does an id missing from the stage list.
    const struct
    {
        const char *stage;
        bool change;
        bool notify;
    } cases[] = {{"diterima", true, false},
                 {"siap-diambil", true, true},
                 {"selesai", false, false},
                 {"hilang", false, false}};
    for (const auto &c : cases) {
        detailOf("o1", c.stage);
        // Every pass reuses the id o1, so the answer of the previous pass has to be dropped before
        // the page reads it.
        container.invalidate(orderDetailProvider(QStringLiteral("o1")));
        JobDetailPage *page = detailPage("o1");
        EXPECT_EQ(page->title(), QStringLiteral("SO-o1")) << c.stage;
        EXPECT_EQ(page->changeButton() != nullptr, c.change) << c.stage;
        EXPECT_EQ(page->notifyButton() != nullptr, c.notify) << c.stage;
        EXPECT_TRUE(waitUntil([&] {
            return showsText(page, QStringLiteral("Belum ada perubahan status."));
        })) << c.stage;
        PushedPage::pop(page);
    }
}

TEST_F(JobScreensTest, SheetOpensOnTheNextStageAndNothingAtTheLast)
{
    detailOf("o1", "diterima");
    JobDetailPage *page = detailPage("o1");
    page->changeStatus();
    ASSERT_TRUE(waitUntil([&] { return page->sheet() != nullptr; }));
    EXPECT_EQ(page->sheet()->chosen(), QStringLiteral("diproses"));
    // Five stages less the current one. The chosen one, diproses, is the next after diterima.
    EXPECT_EQ(page->sheet()->chips().size(), 4);
    EXPECT_TRUE(page->sheet()->saveButton()->isEnabled());
    BdBottomSheet::shownOn(page)->dismiss();
    PushedPage::pop(page);

    const QList<JobStatus> stages = onWorker([this] { return repository->statuses(); });
    // Built directly, without a page, for a job already in the last stage. There is no next stage
    // to suggest, so nothing is chosen and saving is off until a chip is picked; going back to an
    // earlier stage remains possible.
    JobChangeStatusSheet last(container, stages, stages.last().id);
    EXPECT_EQ(last.chosen(), std::nullopt);
    EXPECT_FALSE(last.saveButton()->isEnabled());
    QTest::mouseClick(last.chips().first(), Qt::LeftButton);
    EXPECT_TRUE(last.saveButton()->isEnabled());
}

TEST_F(JobScreensTest, AChangeWhosePhotoIsLostSaysSoAndTheLogShowsNoBlankNote)
{
    detailOf("o1", "diterima");
    JobDetailPage *page = detailPage("o1");
    page->changeStatus();
    ASSERT_TRUE(waitUntil([&] { return page->sheet() != nullptr; }));
    JobChangeStatusSheet *sheet = page->sheet();
    // The first path has a file behind it, the second was never written. Both are accepted by the
    // sheet, and the second can fail only when the photos are stored on saving.
    pickerFiles = {picked("a.jpg"), documents.filePath(QStringLiteral("hilang.jpg"))};
    sheet->photoButton()->click();
    sheet->photoButton()->click();
    ASSERT_EQ(sheet->photos().size(), 2);
    ASSERT_FALSE(requests.isEmpty());
    EXPECT_EQ(requests.first(), (JobPhotoRequest{80, 1600, 1600}));
    sheet->noteField()->setText(QStringLiteral("   "));
    sheet->saveButton()->click();
    // A lost photo does not undo the stage change: the message counts 1 failure, the stored stage
    // is diproses, and the log shows the one photo that was kept.
    EXPECT_TRUE(snackbarSays(&view(), QStringLiteral("Status diperbarui, tetapi 1 foto gagal "
                                                     "disimpan.")));
    EXPECT_EQ(onWorker([this] { return jobs->jobStatusOf(QStringLiteral("o1")); }),
              QStringLiteral("diproses"));
    // The log entry has to be on screen before the check for notes, which would pass trivially on
    // a log not yet loaded. The note of three spaces must not produce a label.
    ASSERT_TRUE(waitUntil(
        [&] { return !page->findChildren<QWidget *>(QStringLiteral("jobLogTile")).isEmpty(); }));
    EXPECT_TRUE(page->findChildren<QLabel *>(QStringLiteral("jobLogNote")).isEmpty());
    EXPECT_TRUE(waitUntil(
        [&] { return page->findChildren<QWidget *>(QStringLiteral("jobLogPhoto")).size() == 1; }));
}

TEST_F(JobScreensTest, NoticeOpensTheChatLinkAndWritesNothing)
{
    detailOf("o1", "siap-diambil");
    JobDetailPage *page = detailPage("o1");
    page->notifyWhatsApp();
    ASSERT_TRUE(waitUntil([&] { return !launched.isEmpty(); }));
    // The seeded 0812-345 678 loses its separators and its leading 0 becomes 62, giving
    // 62812345678. The text is percent-encoded and takes the stage name from the detail answer,
    // not from the database, where o1 is still in diterima.
    EXPECT_EQ(launched.first(),
              QStringLiteral("https://wa.test/62812345678?text=Halo%20Budi%2C%20pesanan%20SO-o1%20"
                             "Anda%20sekarang%20berstatus%3A%20Siap%20Diambil.%20Terima%20kasih."));
    EXPECT_TRUE(onWorker([this] { return jobs->logsForOrder(QStringLiteral("o1")); }).isEmpty());

    launcherAnswers = false;
    page->notifyWhatsApp();
    EXPECT_TRUE(snackbarSays(&view(), QStringLiteral("Tidak dapat membuka WhatsApp")));

    onWorker([this] {
        // A phone text without digits counts as having no number. The customer was already read
        // for the first notice, so its provider is invalidated below to make the next call see the
        // change.
        db.connection().execute(QStringLiteral("UPDATE customers SET phone = 'tidak ada'"), {});
    });
    container.invalidate(jobCustomerProvider(QStringLiteral("o1")));
    page->notifyWhatsApp();
    EXPECT_TRUE(snackbarSays(
        &view(), QStringLiteral("Pelanggan pada transaksi ini belum punya nomor WhatsApp.")));
}

TEST_F(JobScreensTest, SettingsTilesMoveAndRefuseToDeleteAStageInUse)
{
    JobStatusPage *page = openRoute<JobStatusPage>(desktop, JobStatusPage::route);
    ASSERT_TRUE(waitUntil([&] { return page->tiles().size() == 5; }));
    EXPECT_TRUE(page->moduleSwitch()->value());
    // The ends of the list cannot move outwards: the first tile has no way up and the last none
    // down.
    EXPECT_FALSE(page->tiles().first().up->isEnabled());
    EXPECT_TRUE(page->tiles().first().down->isEnabled());
    EXPECT_FALSE(page->tiles().last().down->isEnabled());
    EXPECT_TRUE(
        waitUntil([&] { return showsText(page, QStringLiteral("tawarkan notifikasi WA")); }));

    // Tile 1 is Diproses, which holds o2. The refusal names the number of jobs in the way, and all
    // five stages are still stored afterwards.
    QTest::mouseClick(page->tiles().at(1).remove, Qt::LeftButton);
    EXPECT_TRUE(snackbarSays(&view(), QStringLiteral("Masih ada 1 pekerjaan di tahap \"Diproses\". "
                                                     "Pindahkan dulu sebelum menghapusnya.")));
    EXPECT_EQ(onWorker([this] { return repository->statuses(); }).size(), 5);

    // Moves Siap Diambil from index 2 to 1. The stages are then renumbered without gaps, so each
    // sort value equals its place in the list.
    QTest::mouseClick(page->tiles().at(2).up, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return page->stages().at(1).id == "siap-diambil"; }));
    for (int i = 0; i < page->stages().size(); ++i)
        EXPECT_EQ(page->stages().at(i).sort, i);
}

TEST_F(JobScreensTest, StageFormRefusesABlankNameAndAddsLastWithAFreshSort)
{
    JobStatusPage *page = openRoute<JobStatusPage>(desktop, JobStatusPage::route);
    ASSERT_TRUE(waitUntil([&] { return page->tiles().size() == 5; }));
    QTest::mouseClick(page->addButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return page->form() != nullptr; }));
    JobStatusForm *form = page->form();
    EXPECT_TRUE(form->swatches().first()->isChecked());
    // A name of spaces only is blank after trimming, so nothing is saved and the same form stays
    // open for another try. The valid name further down is also trimmed before it is stored.
    form->nameField()->setText(QStringLiteral("   "));
    QTest::mouseClick(form->saveButton(), Qt::LeftButton);
    EXPECT_TRUE(snackbarSays(&view(), QStringLiteral("Nama tahapan wajib diisi")));
    EXPECT_EQ(page->form(), form);
    form->nameField()->setText(QStringLiteral(" Dicuci "));
    QTest::mouseClick(form->swatches().at(3), Qt::LeftButton);
    QTest::mouseClick(form->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return page->tiles().size() == 6; }));
    EXPECT_EQ(page->stages().last().name, QStringLiteral("Dicuci"));
    // Five stages come before it at 0 to 4, so the added one gets 5. Its colour is that of the
    // fourth swatch, stored as eight hex digits without a hash.
    EXPECT_EQ(page->stages().last().sort, 5);
    EXPECT_EQ(page->stages().last().color, QStringLiteral("FF16A34A"));

    // A colour outside the palette stays, with no swatch marked.
    JobStatus odd = page->stages().first();
    odd.color = QStringLiteral("FF123456");
    JobStatusForm edit(odd, 0);
    for (QAbstractButton *swatch : edit.swatches())
        EXPECT_FALSE(swatch->isChecked());
    EXPECT_EQ(edit.colour(), QStringLiteral("FF123456"));
}

TEST_F(JobScreensTest, SwitchingTheModuleOnSeedsTheDefaultStages)
{
    // Removes what the set-up seeded, so the five tiles seen later can only come from switching
    // the module on.
    onWorker([this] { db.connection().execute(QStringLiteral("DELETE FROM job_statuses"), {}); });
    flags->set(FeatureFlags{});
    JobStatusPage *page = openRoute<JobStatusPage>(desktop, JobStatusPage::route);
    ASSERT_TRUE(waitUntil([&] {
        return showsText(page, QStringLiteral("Aktifkan fitur ini untuk mengisi tahapan bawaan."));
    }));
    EXPECT_TRUE(waitUntil([&] { return !page->addButton()->isVisible(); }));
    QTest::mouseClick(page->moduleSwitch(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return page->tiles().size() == 5; }));
    // The switch also saves the flag as the text 1 under its key, through the settings repository
    // given to the flag store in the set-up.
    EXPECT_EQ(onWorker([this] { return settings->get(QString(FeatureKeys::JobStatus)); }),
              QStringLiteral("1"));
    EXPECT_TRUE(waitUntil([&] { return page->addButton()->isVisible(); }));
}

} // namespace
