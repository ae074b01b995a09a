/*
 * Drives the transaction detail page as live widgets over an app database built for each case, and
 * checks both what the page shows and what it writes. A test builds a Detail, inserts its orders,
 * opens the page, triggers an action, answers the dialog and then reads the snackbar, the banner
 * or the stored row. Provider overrides and rows go in before the page is opened, because the page
 * loads through the same container and database. Writes and reloads finish asynchronously, so
 * results are polled with waitUntil rather than read straight after a click.
 */
#include "ui/transactions/transaction_detail_page.h"

#include "application/finance/finance_fixture.h"
#include "foundation/models/staff_role.h"
#include "ui/core/navigation/pushed_page.h"
#include "application/core/app_mode/app_mode_providers.h"
#include "application/core/app/app_providers.h"
#include "application/core/cloud/cloud_read_providers.h"
#include "application/core/connectivity/connectivity_providers.h"
#include "application/core/database/database_providers.h"
#include "foundation/utils/run_async.h"
#include "data/local/app_database.h"
#include "application/core/sync/sync_service_providers.h"
#include "foundation/storage/memory_preferences.h"
#include "ui/core/theme/app_theme.h"
#include "ui/core/widgets/bd_async_view.h"
#include "ui/core/widgets/bd_button.h"
#include "ui/core/widgets/bd_cancel_dialog.h"
#include "ui/core/widgets/bd_confirm.h"
#include "ui/core/widgets/bd_date_picker_dialog.h"
#include "ui/core/widgets/bd_icon_button.h"
#include "ui/core/widgets/bd_snackbar.h"
#include "data/local/attachment_storage.h"
#include "data/local/daos/customer_dao.h"
#include "data/local/daos/order_attachment_dao.h"
#include "data/local/daos/order_dao.h"
#include "data/local/daos/order_query_dao.h"
#include "data/local/daos/production_dao.h"
#include "data/local/daos/setting_dao.h"
#include "data/local/daos/stock_dao.h"
#include "application/attachments/attachment_providers.h"
#include "application/attachments/data/attachment_repository.h"
#include "ui/attachments/widgets/attachment_strip.h"
#include "application/checkout/order_detail_provider.h"
#include "application/jobs/job_providers.h"
#include "application/jobs/data/job_repository.h"
#include "ui/jobs/widgets/job_marker_card.h"
#include "ui/jobs/widgets/job_status_chip.h"
#include "application/common/data/write_support.h"
#include "application/settings/feature_flags.h"
#include "application/settings/data/settings_repository.h"
#include "application/transactions/transaction_providers.h"
#include "ui/transactions/widgets/transaction_detail_view.h"
#include "ui/transactions/widgets/tx_status_badge.h"
#include "support/wait.h"

#include <QAction>
#include <QCalendarWidget>
#include <QDateTime>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

namespace {

// The width decides which controls the page offers: the phone size is expected to show the bottom
// bar and overflow menu, the desktop size the void button with its tooltip.
const QSize phone{390, 844};
const QSize desktop{1280, 800};

// Orders of this device shown by a detail page pushed over a window of a phone or desktop size.
struct Detail : FinanceFixture
{
    // The two flags switch the job card and the photo strip on for a case; both are off by
    // default. All overrides are in place before open() builds a page from the container.
    explicit Detail(bool jobs = false, bool photos = false)
    {
        // The page's reads follow the app database's commits: the rows live there.
        container.overrideWithValue(appDatabaseProvider, app);
        sql("INSERT INTO accounts (id, type, subtype, name, description, is_deleted)"
            " VALUES ('kas', 'Asset', 'Cash', 'Kas', 'Kas', 0)");
        container.overrideWithValue(
            featureEnabledProvider(QStringLiteral("feature_job_status_enabled")), jobs);
        container.overrideWithValue(
            featureEnabledProvider(QStringLiteral("feature_order_attachment_enabled")), photos);
        // Attachments are stored under the temporary directory of this fixture, which is removed
        // with it.
        container.overrideWithValue(
            attachmentRepositoryProvider,
            std::make_shared<AttachmentRepository>(
                std::make_shared<OrderAttachmentDao>(*app),
                std::make_shared<AttachmentStorage>(documents.path()),
                std::make_shared<SettingsRepository>(std::make_shared<SettingDao>(*app), nullptr)));
        container.overrideWithValue(jobRepositoryProvider,
                                    std::make_shared<JobRepository>(std::make_shared<JobDao>(*app),
                                                                    nullptr, JobActor{}, nullptr,
                                                                    nullptr));
        // The stages as stored, read again whenever invalidated.
        container.overrideWith<std::shared_ptr<FutureNotifier<QList<JobStatus>>>>(
            jobStatusesProvider, [this](ProviderRef &) {
                // result() blocks until the worker has read the stages, so the notifier starts
                // with data and has no loading phase. The list is fixed at that moment: a stage
                // has to be inserted before the provider is first read, or the provider
                // invalidated afterwards.
                return std::make_shared<FutureNotifier<QList<JobStatus>>>(
                    AsyncValue<QList<JobStatus>>::data(
                        runAsync([db = app] { return JobDao(*db).allStatuses(); }).result()));
            });
        AppTheme::light().apply();
        // The page runs as offline and without a cloud reader, so what it shows has to come from
        // the rows inserted in app.
        container.overrideWithValue(isOnlineProvider, false);
        // The recorder is the one the base fixture holds, so a test can make queueing fail through
        // d.recorder while the page is open.
        container.overrideWithValue<std::shared_ptr<SyncRecorder>>(syncRecorderProvider, recorder);
        container.overrideWithValue(orderQueryDaoProvider, std::make_shared<OrderQueryDao>(*app));
        container.overrideWithValue(orderDaoProvider, std::make_shared<OrderDao>(*app));
        container.overrideWithValue(customerDaoProvider, std::make_shared<CustomerDao>(*app));
        container.overrideWithValue(stockDaoProvider, std::make_shared<StockDao>(*app));
        container.overrideWithValue(statementDaoProvider, std::make_shared<StatementDao>(*app));
        container.overrideWithValue(productionDaoProvider, std::make_shared<ProductionDao>(*app));
        container.overrideWithValue(settingDaoProvider, std::make_shared<SettingDao>(*app));
        container.overrideWithValue<std::shared_ptr<SyncService>>(loyaltyRecoverySyncProvider,
                                                                  nullptr);
        container.overrideWithValue<std::shared_ptr<CloudReadApi>>(cloudReadApiProvider, nullptr);
        container.overrideWithValue(effectiveRoleProvider, StaffRole::Owner);
        container.overrideWithValue<std::shared_ptr<Preferences>>(
            sharedPrefsProvider, std::make_shared<MemoryPreferences>());
    }

    // Statements never run on the GUI thread.
    void sql(const QString &statement, const SqlArgs &args = {})
    {
        // The lambda holds its own shared pointer to the database, and waiting for it means the
        // statement has run before the next line of the test.
        runAsync([db = app, statement, args] {
            db->connection().execute(statement, args);
        }).waitForFinished();
    }

    // Adds a cash order of 1000 without any lines. The number is derived from the id, so "c1"
    // becomes "SO-c1", and the id has to be unique within one case.
    void order(const char *id, const char *status)
    {
        sql("INSERT INTO orders (id, number, status, subtotal, total, payment_method, created_at)"
            " VALUES (?, ?, ?, 1000, 1000, 'cash', ?)",
            {QString::fromUtf8(id), QStringLiteral("SO-") + QString::fromUtf8(id), status, Now});
    }

    // Reads the stored status rather than what the page shows, so a test can tell a real write
    // from a changed display. The order must exist, since the result is dereferenced directly; a
    // NULL status comes back as an empty string.
    QString status(const char *id)
    {
        return runAsync([db = app, id = QString::fromUtf8(id)] {
                   return OrderDao(*db).getOrder(id)->status.value_or(QString());
               })
            .result();
    }

    TransactionDetailPage *open(const char *id, QSize size)
    {
        // Assigning a new window destroys the one from an earlier call, so a page pushed over that
        // window should not be used once open() has been called again.
        window = std::make_unique<QWidget>();
        window->resize(size);
        window->show();
        auto *page = new TransactionDetailPage(container, QString::fromUtf8(id));
        PushedPage::push(window.get(), page);
        // Waits for loading to end, not for an order to be found: an unknown id also leaves this
        // mode. On a timeout the failure is recorded and the page is still returned.
        EXPECT_TRUE(waitUntil(
            [&] { return page->view()->asyncView()->mode() != BdAsyncView::Mode::Loading; }));
        // Lets the event loop run a little longer, so events posted while the content changed are
        // handled before visibility is checked.
        QTest::qWait(10);
        return page;
    }

    // Waits for a modal dialog of type T and returns null if none appears in time, so callers
    // assert on the result before using it. This relies on the page's actions returning while
    // their dialog is still open; a blocking call would never reach this wait.
    template<typename T>
    static T *modal()
    {
        T *dialog = nullptr;
        (void)waitUntil([&] {
            // The cast gives null both when no modal is active and when another kind of dialog is,
            // so a wrong dialog ends in a timeout instead of being taken for the right one.
            dialog = qobject_cast<T *>(QApplication::activeModalWidget());
            return dialog != nullptr;
        });
        return dialog;
    }

    // Polls for an exact message. A snackbar with another text does not end the wait, so an
    // earlier message still on screen is simply waited out.
    static bool snackbar(QWidget *context, const QString &text)
    {
        return waitUntil([&] {
            const BdSnackbar *bar = BdSnackbar::shownOn(context);
            return bar && bar->message() == text;
        });
    }

    // A missing label and a hidden one both give an empty string, which lets callers write "no
    // banner" as an empty expected text.
    static QString bannerText(QWidget *page)
    {
        const auto *label = page->findChild<QLabel *>(QStringLiteral("txStatusBannerText"));
        return label && label->isVisible() ? label->text() : QString();
    }

    ~Detail()
    {
        // Reads still running on a worker must not outlive the database they read.
        window.reset();
        // The window is gone by now, so its page can start no further reads while the running ones
        // are waited for.
        QThreadPool::globalInstance()->waitForDone();
        // Objects handed to deleteLater are deleted here, while the container and the database
        // still exist; the members are destroyed after this body ends.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The declaration order matters. Members are destroyed in reverse, so the container and the
    // objects it holds are released before the attachment directory and before this reference to
    // the database.
    std::shared_ptr<AppDatabase> app =
        std::make_shared<AppDatabase>(TestDatabase::openConnection());
    QTemporaryDir documents;
    ProviderContainer container;
    std::unique_ptr<QWidget> window;
};

} // namespace

namespace {

// One order shown at one size: its banner, badge (phones), resume button and cancel entry.
void expectKind(const char *id, QSize size, const QString &banner, const QString &badge,
                bool resume, const QString &voidTip, const QString &voidMenu)
{
    // Failures inside are labelled with the order and the width, for example "c1 390" for the sale
    // on a phone.
    SCOPED_TRACE(std::string(id) + " " + std::to_string(size.width()));
    Detail d;
    // All three kinds are stored each time, so the page has to select by id and cannot pass by
    // showing the only order there is.
    d.order("h1", "Saved");
    d.order("c1", "Completed");
    d.order("v1", "Void");
    TransactionDetailPage *page = d.open(id, size);
    const QString shown = Detail::bannerText(page);
    EXPECT_EQ(shown, banner);
    EXPECT_EQ(page->resumeButton()->isVisible(), resume);
    // The desktop branch checks the void button and returns early, so badge and voidMenu are not
    // looked at for this size. An empty voidTip stands for a hidden button.
    if (size == desktop) {
        EXPECT_FALSE(page->bottomBar()->isVisible());
        EXPECT_FALSE(page->moreButton()->isVisible());
        EXPECT_EQ(page->voidButton()->isVisible(), !voidTip.isEmpty());
        if (!voidTip.isEmpty()) {
            EXPECT_EQ(page->voidButton()->toolTip(), voidTip);
        }
        // The badge is expected not to exist at all here, which is stricter than being hidden.
        EXPECT_EQ(page->findChild<TxStatusBadge *>(), nullptr);
        return;
    }
    EXPECT_FALSE(page->tabletActions()->isVisible());
    // Printing and sharing stay, void or not.
    EXPECT_TRUE(page->bottomBar()->isVisible());
    // An empty voidMenu means the entry must be hidden; otherwise both its visibility and its text
    // are checked.
    EXPECT_EQ(page->voidMenuAction()->isVisible(), !voidMenu.isEmpty());
    if (!voidMenu.isEmpty()) {
        EXPECT_EQ(page->voidMenuAction()->text(), voidMenu);
    }
    auto *status = page->findChild<TxStatusBadge *>();
    // A failed assertion leaves this helper only; the calling test goes on with its next
    // combination.
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->style().text, badge);
}

} // namespace

// Three orders at two sizes give six combinations, each with its own fixture. Every call passes
// the texts for both layouts, and expectKind uses the ones that fit the size.
TEST(TransactionDetailPageTest, EachKindOfOrderShowsItsBannerBadgeAndActions)
{
    for (const QSize size : {phone, desktop}) {
        expectKind("h1", size, QStringLiteral("Transaksi pending — belum diselesaikan."),
                   QStringLiteral("Pending"), true, QStringLiteral("Hapus"),
                   QStringLiteral("Hapus pesanan"));
        expectKind("c1", size, QString(), QStringLiteral("Selesai"), false,
                   QStringLiteral("Batalkan"), QStringLiteral("Batalkan transaksi"));
        // A void order has nothing left to cancel, so both void texts are empty and the controls
        // are expected to be hidden.
        expectKind("v1", size, QStringLiteral("Transaksi ini telah dibatalkan."),
                   QStringLiteral("Dibatalkan"), false, QString(), QString());
    }
}

TEST(TransactionDetailPageTest, AnUnknownOrderHidesItsActionsAndPrintingReportsIt)
{
    for (const QSize size : {phone, desktop}) {
        SCOPED_TRACE(size.width());
        Detail d;
        // No order is inserted, so the load ends with the not-found label instead of an order.
        TransactionDetailPage *page = d.open("missing", size);
        const auto *missing = page->findChild<QLabel *>(QStringLiteral("transactionNotFound"));
        ASSERT_NE(missing, nullptr);
        EXPECT_EQ(missing->text(), QStringLiteral("Transaksi tidak ditemukan"));
        EXPECT_FALSE(page->bottomBar()->isVisible());
        EXPECT_FALSE(page->voidButton()->isVisible());
        EXPECT_FALSE(page->voidMenuAction()->isVisible());
        EXPECT_FALSE(page->resumeButton()->isVisible());
        // The action is invoked directly because the bar that offers it is hidden; the page still
        // has to answer with a message.
        page->chooseMobileAction(TransactionDetailPage::MobileAction::PrintOrder);
        EXPECT_TRUE(Detail::snackbar(page, QStringLiteral("Order tidak ditemukan")));
        // Nothing to cancel: no dialog opens.
        page->voidOrder();
        // The absence of a dialog cannot be polled for, so a short fixed wait gives a wrongly
        // opened one time to appear.
        QTest::qWait(20);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
}

TEST(TransactionDetailPageTest, CancellingASaleAsksWhatToReverseAndKeepsThePageOnTheVoid)
{
    Detail d;
    d.order("c1", "Completed");
    TransactionDetailPage *page = d.open("c1", desktop);
    page->voidOrder();
    auto *ask = Detail::modal<BdCancelDialog>();
    ASSERT_NE(ask, nullptr);
    // Both options unticked still voids the sale.
    QTest::mouseClick(ask->refundRow(), Qt::LeftButton);
    // One click on each row leads to {false, false}, which also shows that both options start out
    // ticked.
    QTest::mouseClick(ask->stockRow(), Qt::LeftButton);
    EXPECT_EQ(ask->choice(), (CancelChoice{false, false}));
    ask->confirmButton()->click();
    EXPECT_TRUE(Detail::snackbar(page, QStringLiteral("Transaksi dibatalkan")));
    // The snackbar was waited for first, so the row is read after the page has reported the void
    // as done.
    EXPECT_EQ(d.status("c1"), QStringLiteral("Void"));
    // The page stays and shows the reloaded order.
    EXPECT_TRUE(
        waitUntil([&] { return Detail::bannerText(page) == "Transaksi ini telah dibatalkan."; }));
    EXPECT_FALSE(page->voidButton()->isVisible());
    EXPECT_TRUE(page->isVisible());
}

// Covers both dialogs: a completed sale opens the one with refund and stock options, a held order
// the plain confirmation.
TEST(TransactionDetailPageTest, ClosingTheDialogsChangesNothing)
{
    Detail d;
    d.order("c1", "Completed");
    d.order("h1", "Saved");
    TransactionDetailPage *sale = d.open("c1", desktop);
    sale->voidOrder();
    auto *cancel = Detail::modal<BdCancelDialog>();
    ASSERT_NE(cancel, nullptr);
    cancel->cancelButton()->click();
    // This replaces the first window, so sale is not touched from here on; its order is checked
    // through the database.
    TransactionDetailPage *held = d.open("h1", phone);
    held->chooseMobileAction(TransactionDetailPage::MobileAction::VoidOrder);
    auto *confirm = Detail::modal<BdConfirmDialog>();
    ASSERT_NE(confirm, nullptr);
    confirm->cancelButton()->click();
    // Nothing visible marks a write that did not happen. The pause gives a wrongly started one
    // time to land before the statuses are read.
    QTest::qWait(50);
    EXPECT_EQ(d.status("c1"), QStringLiteral("Completed"));
    EXPECT_EQ(d.status("h1"), QStringLiteral("Saved"));
}

TEST(TransactionDetailPageTest, DeletingAHeldOrderAsksPlainlyAndVoidsIt)
{
    Detail d;
    d.order("h1", "Saved");
    TransactionDetailPage *page = d.open("h1", phone);
    page->chooseMobileAction(TransactionDetailPage::MobileAction::VoidOrder);
    auto *ask = Detail::modal<BdConfirmDialog>();
    ASSERT_NE(ask, nullptr);
    EXPECT_TRUE(ask->confirmButton()->isVisible());
    EXPECT_EQ(ask->confirmButton()->label(), QStringLiteral("Hapus"));
    ask->confirmButton()->click();
    EXPECT_TRUE(Detail::snackbar(page, QStringLiteral("Transaksi dibatalkan")));
    EXPECT_EQ(d.status("h1"), QStringLiteral("Void"));
    // The button disappears once the reloaded order is no longer held, which happens some time
    // after the write, hence the wait.
    EXPECT_TRUE(waitUntil([&] { return !page->resumeButton()->isVisible(); }));
}

TEST(TransactionDetailPageTest, AVoidThatFindsNothingToDoStillRefreshesTheLists)
{
    Detail d;
    d.order("c1", "Completed");
    int detailReads = 0;
    // Counts the notifications of the provider for this order. The listener is attached before the
    // page opens, so the first load may be counted too, and the later check compares against a
    // count taken just before the cancel.
    d.container.listen<std::shared_ptr<FutureNotifier<OrderDetail>>>(
        orderDetailProvider(QStringLiteral("c1")), nullptr, [&](const auto &) { ++detailReads; });
    TransactionDetailPage *page = d.open("c1", desktop);
    // Voided elsewhere while the page was open.
    d.sql("UPDATE orders SET status = 'Void' WHERE id = 'c1'");
    const int before = detailReads;
    page->voidOrder();
    auto *ask = Detail::modal<BdCancelDialog>();
    ASSERT_NE(ask, nullptr);
    ask->confirmButton()->click();
    // The text differs from that of a normal void by "sudah": the order was already void when the
    // cancel reached it.
    EXPECT_TRUE(Detail::snackbar(page, QStringLiteral("Transaksi sudah dibatalkan")));
    EXPECT_GT(detailReads, before);
    EXPECT_TRUE(
        waitUntil([&] { return Detail::bannerText(page) == "Transaksi ini telah dibatalkan."; }));
}

TEST(TransactionDetailPageTest, AVoidNotQueuedOrFailingSaysSo)
{
    {
        SCOPED_TRACE("not queued");
        Detail d;
        d.order("c1", "Completed");
        TransactionDetailPage *page = d.open("c1", desktop);
        // From here on the recorder fails, so the void itself can be stored but not queued. The
        // message then joins the success text and the not-queued text, and the row is still
        // expected to be Void.
        d.recorder->failWith(std::make_exception_ptr(std::runtime_error("queue full")));
        page->voidOrder();
        auto *ask = Detail::modal<BdCancelDialog>();
        ASSERT_NE(ask, nullptr);
        ask->confirmButton()->click();
        EXPECT_TRUE(Detail::snackbar(page, QStringLiteral("Transaksi dibatalkan. ")
                                               + WriteResult::notQueuedText));
        EXPECT_EQ(d.status("c1"), QStringLiteral("Void"));
    }
    {
        SCOPED_TRACE("failing");
        Detail d;
        d.order("c1", "Completed");
        TransactionDetailPage *page = d.open("c1", desktop);
        // Without this table the void fails after the page has loaded normally. The status must
        // still be Completed afterwards, so a failed void may not leave the order changed.
        d.sql("DROP TABLE account_statements");
        page->voidOrder();
        auto *ask = Detail::modal<BdCancelDialog>();
        ASSERT_NE(ask, nullptr);
        ask->confirmButton()->click();
        EXPECT_TRUE(waitUntil([&] {
            // Just the start of the message is compared, because the error text that follows is
            // not fixed by this test.
            const BdSnackbar *bar = BdSnackbar::shownOn(page);
            return bar && bar->message().startsWith(QStringLiteral("Gagal membatalkan: "));
        }));
        EXPECT_EQ(d.status("c1"), QStringLiteral("Completed"));
        // The sale is still standing, so the user must still be able to cancel it.
        EXPECT_TRUE(page->voidButton()->isVisible());
    }
}

namespace {

// Adds a stage a job can be in. Call it before open(), since the fixture hands out the stage list
// as it was when the provider read it.
void stage(Detail &d, const char *id, const char *name)
{
    d.sql("INSERT INTO job_statuses (id, name, sort, color) VALUES (?, ?, 0, '2563EB')",
          {QString::fromUtf8(id), QString::fromUtf8(name)});
}

// Empty when the order has no promised day. The order itself must exist, as in Detail::status.
std::optional<qint64> promisedAt(Detail &d, const char *id)
{
    return runAsync([db = d.app, id = QString::fromUtf8(id)] {
               return OrderDao(*db).getOrder(id)->promisedAt;
           })
        .result();
}

// Empty when the order is not a job, which is how the tests tell an unmarked order from a marked
// one.
std::optional<QString> jobStage(Detail &d, const char *id)
{
    return runAsync([db = d.app, id = QString::fromUtf8(id)] {
               return OrderDao(*db).getOrder(id)->jobStatus;
           })
        .result();
}

} // namespace

TEST(TransactionDetailPageTest, TheJobCardFollowsItsModuleAndTheOrdersStatus)
{
    // The module flag is decisive when off, whatever the order; when on, a completed and a held
    // order get the card and a void one does not.
    const struct
    {
        const char *name;
        bool module;
        const char *id;
        bool card;
    } cases[] = {
        {"module off", false, "c1", false},
        {"sale", true, "c1", true},
        {"held", true, "h1", true},
        {"void", true, "v1", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Detail d(c.module);
        d.order("c1", "Completed");
        d.order("h1", "Saved");
        d.order("v1", "Void");
        TransactionDetailPage *page = d.open(c.id, desktop);
        auto *card = page->findChild<JobMarkerCard *>();
        // A card that was never created and one that exists but is hidden both count as no card.
        EXPECT_EQ(card && card->isVisible(), c.card);
    }
}

TEST(TransactionDetailPageTest, ThePhotoStripFollowsItsModule)
{
    for (const bool module : {false, true}) {
        SCOPED_TRACE(module ? "on" : "off");
        // The first argument keeps the job module off, so the strip is seen to depend on its own
        // flag.
        Detail d(false, module);
        d.order("c1", "Completed");
        TransactionDetailPage *page = d.open("c1", phone);
        auto *strip = page->findChild<AttachmentStrip *>();
        EXPECT_EQ(strip != nullptr, module);
        if (strip) {
            // With the module on the strip exists at once, but its title may settle later, so it
            // is polled.
            EXPECT_TRUE(waitUntil([&] { return strip->title() == "Lampiran"; }));
        }
    }
}

// Dismissing the day picker does not abort marking: the order becomes a job either way, and the
// choice decides only whether a promised day is stored.
TEST(TransactionDetailPageTest, MarkingAsJobTakesThePickedDayOrNone)
{
    for (const bool pick : {true, false}) {
        SCOPED_TRACE(pick ? "picked" : "dismissed");
        Detail d(true);
        d.order("c1", "Completed");
        stage(d, "s1", "Diterima");
        TransactionDetailPage *page = d.open("c1", desktop);
        auto *card = page->findChild<JobMarkerCard *>();
        ASSERT_TRUE(card && card->markButton());
        card->markButton()->click();
        auto *picker = Detail::modal<BdDatePickerDialog>();
        ASSERT_NE(picker, nullptr);
        // The day comes from the fixture's fixed time, not from the clock. If it falls on the
        // 10th, the picker must preselect the 11th and start its range on the 9th.
        const QDate today = QDateTime::fromSecsSinceEpoch(FinanceFixture::Now).date();
        EXPECT_EQ(picker->calendar()->selectedDate(), today.addDays(1));
        EXPECT_EQ(picker->calendar()->minimumDate(), today.addDays(-1));
        EXPECT_EQ(picker->calendar()->maximumDate(), today.addDays(365));
        if (pick) {
            picker->calendar()->setSelectedDate(today.addDays(3));
            picker->accept();
        } else {
            picker->reject();
        }
        EXPECT_TRUE(Detail::snackbar(page, QStringLiteral("Ditambahkan ke Daftar Pekerjaan")));
        EXPECT_EQ(jobStage(d, "c1"), QStringLiteral("s1"));
        // A picked day is stored as its local midnight in seconds: with today on the 10th, the
        // 13th at 00:00. A dismissed picker must leave the column empty, not zero.
        const std::optional<qint64> expected =
            pick
                ? std::optional<qint64>(QDateTime(today.addDays(3), QTime(0, 0)).toSecsSinceEpoch())
                : std::nullopt;
        EXPECT_EQ(promisedAt(d, "c1"), expected);
        // The card reloads as a job: the open button, the stage chip, the day when there is one.
        EXPECT_TRUE(waitUntil([&] {
            // The card is looked up again on each try, because the reload may have replaced the
            // one found earlier and left that pointer stale.
            card = page->findChild<JobMarkerCard *>();
            return card && card->openButton();
        }));
        const auto *chip = card->findChild<JobStatusChip *>();
        ASSERT_NE(chip, nullptr);
        EXPECT_EQ(chip->text(), QStringLiteral("Diterima"));
        // The day label has to be absent, not blank, when no day was picked.
        EXPECT_EQ(card->findChild<QLabel *>(QStringLiteral("jobPromisedAt")) != nullptr, pick);
    }
}

TEST(TransactionDetailPageTest, AJobCardWithoutStagesOrWithAnUnlistedStage)
{
    {
        SCOPED_TRACE("no stage to start in");
        Detail d(true);
        d.order("c1", "Completed");
        TransactionDetailPage *page = d.open("c1", desktop);
        auto *card = page->findChild<JobMarkerCard *>();
        ASSERT_TRUE(card && card->markButton());
        // No stage was inserted. The picker still opens first, and the missing stage is reported
        // after it closes, so the dialog has to be answered before the message can appear.
        card->mark();
        auto *picker = Detail::modal<BdDatePickerDialog>();
        ASSERT_NE(picker, nullptr);
        picker->reject();
        EXPECT_TRUE(Detail::snackbar(page, QStringLiteral("Belum ada tahapan pengerjaan. Atur "
                                                          "dulu di Pengaturan → Daftar "
                                                          "Pekerjaan.")));
        // Without a stage to start in, the order must stay unmarked.
        EXPECT_FALSE(jobStage(d, "c1"));
    }
    {
        SCOPED_TRACE("unlisted stage; unmark cancelled");
        Detail d(true);
        d.order("c1", "Completed");
        // No stage row has the id 'gone', so the order counts as a job whose stage has no name to
        // show. It is set before open() so that the first load already sees it.
        d.sql("UPDATE orders SET job_status = 'gone' WHERE id = 'c1'");
        TransactionDetailPage *page = d.open("c1", desktop);
        auto *card = page->findChild<JobMarkerCard *>();
        ASSERT_TRUE(card && card->openButton());
        EXPECT_EQ(card->openButton()->label(), QStringLiteral("Buka Pekerjaan"));
        // The card still offers to open and unmark the job; only the stage chip is left out.
        EXPECT_EQ(card->findChild<JobStatusChip *>(), nullptr);
        card->unmarkButton()->click();
        auto *ask = Detail::modal<BdConfirmDialog>();
        ASSERT_NE(ask, nullptr);
        ask->cancelButton()->click();
        // As with the other cancelled dialogs, the pause would let an unwanted unmark reach the
        // database before the stage is read.
        QTest::qWait(50);
        EXPECT_EQ(jobStage(d, "c1"), QStringLiteral("gone"));
    }
}
