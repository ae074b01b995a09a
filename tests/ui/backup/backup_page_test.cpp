/*
 * Tests the backup page, its progress dialogs, the prompt shown on leaving and the offer made
 * after a sign-in. Tests replace providers in the fixture's container first and build the widget
 * afterwards, so that it starts from the scripted cloud list, local files or tenant record.
 * Operations are handed in as functions returning futures, which are ready, failing or held open
 * by the test to look at the state in between. Expected texts are Indonesian and compared
 * literally, and waiting runs the event loop because results are delivered through it.
 */
#include "ui/backup/backup_page.h"

#include "ui/core/navigation/pushed_page.h"
#include "ui/core/navigation/shell_services.h"
#include "application/core/app_mode/app_mode_providers.h"
#include "foundation/utils/app_exception.h"
#include "foundation/utils/json.h"
#include "foundation/utils/run_async.h"
#include "ui/core/theme/app_theme.h"
#include "ui/core/widgets/bd_async_view.h"
#include "ui/core/widgets/bd_button.h"
#include "ui/core/widgets/bd_confirm.h"
#include "ui/core/widgets/bd_empty_state.h"
#include "ui/core/widgets/bd_icons.h"
#include "application/backup/backup_list_providers.h"
#include "ui/backup/backup_dialogs.h"
#include "ui/backup/exit_backup_dialog.h"
#include "ui/backup/lite_backup_login_coordinator.h"
#include "ui/core/widgets/bd_elided_label.h"
#include "ui/core/widgets/bd_tab_bar.h"
#include "support/dialog_fit.h"
#include "support/signed_in_fixture.h"
#include "support/wait.h"
#include "support/window_fit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QPromise>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

// Gives a future that ends with the error. The lambda needs its written return type: its body
// returns nothing, so void would be deduced and the future would not match T.
template<typename T>
QFuture<T> failing(std::exception_ptr error)
{
    return runAsync([error]() -> T { std::rethrow_exception(error); });
}

// A future the test ends by hand.
template<typename T>
struct Pending
{
    // Shared because a QPromise cannot be copied, while the future must stay open for as long as
    // the test holds this object. A promise destroyed before it finishes would cancel its future.
    std::shared_ptr<QPromise<T>> promise = std::make_shared<QPromise<T>>();
    // Has to run before finish. Tests pass it as the operation itself, so the future counts as
    // running from the moment the dialog asks for it.
    QFuture<T> start()
    {
        promise->start();
        return promise->future();
    }
    void finish(T value)
    {
        // The result goes in before the promise finishes, since a finished promise takes no more
        // results.
        promise->addResult(value);
        promise->finish();
    }
    void fail(std::exception_ptr error)
    {
        promise->setException(error);
        promise->finish();
    }
};

// What Qt draws of a button's or menu action's text: "&&" as one "&", a lone "&" hidden (it
// marks the shortcut letter after it).
QString drawnText(const QString &text)
{
    QString drawn;
    // "Simpan && Cetak" gives "Simpan & Cetak", "&Simpan" gives "Simpan", and a single "&" at the
    // very end disappears. With "&&&" the first two give one "&" and the third is hidden.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) != QLatin1Char('&')) {
            drawn += text.at(i);
        } else if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('&')) {
            drawn += QLatin1Char('&');
            // Steps over the second "&" of the pair, which would otherwise be read again as the
            // start of a new mark.
            ++i;
        }
    }
    return drawn;
}

// Every text shown in `root` as it reads on screen: buttons as Qt draws them, labels and the
// kit's tabs as written.
QStringList shownTexts(const QWidget *root)
{
    QStringList texts;
    // The root is listed by hand because findChildren returns descendants only, and in one case
    // the root is itself the button under test.
    QList<const QWidget *> shown{root};
    for (const QWidget *child : root->findChildren<QWidget *>()) {
        // Asks for visibility relative to the root, so widgets hidden inside it are left out
        // whether or not the root itself is on screen.
        if (child->isVisibleTo(root))
            shown << child;
    }
    for (const QWidget *child : shown) {
        if (const auto *button = qobject_cast<const QAbstractButton *>(child))
            texts << drawnText(button->text());
        else if (const auto *label = qobject_cast<const QLabel *>(child))
            texts << label->text();
        else if (const auto *elided = qobject_cast<const BdElidedLabel *>(child))
            texts << elided->text();
        else if (const auto *tabs = qobject_cast<const BdTabBar *>(child))
            for (int i = 0; i < tabs->count(); ++i)
                texts << tabs->tabText(i);
    }
    return texts;
}

class BackupPageTest : public SignedInFixture
{
protected:
    void SetUp() override
    {
        // The base fixture comes first, since it sets up the container and session that the tests
        // change afterwards.
        SignedInFixture::SetUp();
        host.resize(390, 844);
        host.show();
    }

    void giveCloudList(QList<Json> records)
    {
        // The list is there from the start, without a loading phase. Call this before the page or
        // coordinator that reads the provider is built.
        container.overrideWith<std::shared_ptr<FutureNotifier<QList<Json>>>>(
            backupListProvider, [records](ProviderRef &) {
                return std::make_shared<FutureNotifier<QList<Json>>>(
                    AsyncValue<QList<Json>>::data(records));
            });
    }

    // The tenant record's fetch answers with a lite record once the test releases it.
    std::shared_ptr<QSemaphore> holdTenantRecord()
    {
        // Shared with the fetcher, which may still be waiting when the test body has ended.
        auto release = std::make_shared<QSemaphore>();
        container.overrideWithValue<SubscriptionFetcher>(
            subscriptionFetcherProvider, [release](const QString &) {
                (void)release->tryAcquire(1, kAsyncWaitMs);
                return std::optional<SubscriptionInfo>(
                    SubscriptionInfo{QStringLiteral("Toko"), QStringLiteral("Lite"), false});
            });
        // Drops a record fetched earlier, so that the next read goes through the held fetcher. The
        // cloud list is set to empty so the tenant record is the only thing left to wait for.
        container.invalidate(subscriptionRecordProvider);
        giveCloudList({});
        return release;
    }

    // Raises the counter on a copy of the state and sets it back. As a counter it changes with
    // every sign-in, so one test can call this several times and be noticed each time.
    void signInInteractively()
    {
        auto state = session->state();
        state.interactiveLogins += 1;
        session->set(state);
    }

    // Finds a visible dialog of type D among the top-level windows, since a dialog is a window of
    // its own even when it has a parent. Returns null when none appears in time, so callers assert
    // on it first.
    template<typename D>
    D *shown()
    {
        D *found = nullptr;
        (void)waitUntil([&] {
            for (QWidget *widget : QApplication::topLevelWidgets())
                if (auto *dialog = qobject_cast<D *>(widget); dialog && dialog->isVisible())
                    found = dialog;
            return found != nullptr;
        });
        return found;
    }

    // Parent of the pages and dialogs: those a test leaves behind are deleted with it. It is
    // destroyed before the base fixture's container, which those widgets use.
    QWidget host;
};

TEST(BackupPageText, PickerSubtitleAndRowTitles)
{
    const QDateTime when(QDate(2025, 3, 5), QTime(9, 7));
    // The unit is chosen from the exact byte count and the rounding follows. So 1048575 bytes, one
    // short of a megabyte, read "1024 KB", 1048576 read "1.0 MB", and 300 bytes round down to "0
    // KB". The last entry is 5767168 bytes, or 5.5 times 1048576.
    const struct
    {
        qint64 bytes;
        QString size;
    } sizes[] = {{1048575, QStringLiteral("1024 KB")},
                 {1048576, QStringLiteral("1.0 MB")},
                 {300, QStringLiteral("0 KB")},
                 {5 * 1048576 + 524288, QStringLiteral("5.5 MB")}};
    for (const auto &size : sizes)
        EXPECT_EQ(localBackupSubtitle(when, size.bytes),
                  QStringLiteral("05/03/2025 09:07 · ") + size.size);

    // A stored name carries the tenant id: a backup is named by its time (local) and size.
    const std::string stored =
        "brindo-backup-5f0c2a4e-3b1d-4c59-9e7a-1d2b3c4d5e6f-250305-1741140420000.zip";
    // A title is looked for in this order: upload time with size, time alone, title, file name,
    // id. The size may come as text or as a number: "1572864" divided by 1048576 gives 1.5 MB. A
    // time that cannot be parsed counts as none, and a null title is passed over. The expected
    // 09:07 for 02:07 UTC holds only where local time is seven hours ahead.
    const struct
    {
        const char *name;
        Json record;
        QString title;
    } records[] = {
        {"time and size",
         Json{{"id", "f1"},
              {"title", "Brindo Backup 5f0c2a4e"},
              {"filename_download", stored},
              {"uploaded_on", "2025-03-05T02:07:00.000Z"},
              {"filesize", "1572864"}},
         QStringLiteral("05/03/2025 09:07 · 1.5 MB")},
        {"size as a number",
         Json{{"id", "f1"}, {"uploaded_on", "2025-03-05T02:07:00Z"}, {"filesize", 300}},
         QStringLiteral("05/03/2025 09:07 · 0 KB")},
        {"time alone", Json{{"id", "f1"}, {"uploaded_on", "2025-03-05T02:07:00.000Z"}},
         QStringLiteral("05/03/2025 09:07")},
        {"no time: title", Json{{"id", "f1"}, {"title", "A"}, {"filename_download", "b"}},
         QStringLiteral("A")},
        {"no time: file name",
         Json{{"id", "f1"},
              {"title", nullptr},
              {"filename_download", "b.zip"},
              {"uploaded_on", "kemarin"}},
         QStringLiteral("b.zip")},
        {"nothing else: id", Json{{"id", "f1"}}, QStringLiteral("f1")},
    };
    for (const auto &r : records) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(BackupPage::recordTitle(r.record), r.title);
    }
}

TEST_F(BackupPageTest, ProTenantSeesOnlyTheCloudCard)
{
    container.overrideWithValue(cloudDirectProvider, true);
    BackupPage page(container, true, &host);
    // These checks use isHidden because the page is never shown here. isVisible would be false for
    // every part of it, whereas isHidden tells which ones the page itself has put away.
    EXPECT_FALSE(page.proCard()->isHidden());
    EXPECT_TRUE(page.mainCard()->isHidden());
    EXPECT_TRUE(page.actionBar()->isHidden());
}

TEST_F(BackupPageTest, TheButtonsCarryABackupAndAFolderIcon)
{
    BackupPage page(container, true, &host);
    // Compares pixels at one fixed size, because QIcon has no equality operator. The null checks
    // come first, since two empty icons would both draw an empty image and pass as equal.
    const auto drawn = [](const QIcon &icon) { return icon.pixmap(24, 24).toImage(); };
    ASSERT_FALSE(page.backupButton()->icon().isNull());
    ASSERT_FALSE(page.fileRestoreButton()->icon().isNull());
    EXPECT_EQ(drawn(page.backupButton()->icon()), drawn(BdIcons::icon(BdIcon::Backup)));
    EXPECT_EQ(drawn(page.fileRestoreButton()->icon()), drawn(BdIcons::icon(BdIcon::Folder)));
}

TEST_F(BackupPageTest, OfflineShowsTheBlockAndKeepsButtons)
{
    // The link is cut before the page is built, and the event loop then runs once, so the page
    // sees the offline state from its first layout.
    connectivity->setOnline(false);
    QApplication::processEvents();
    BackupPage page(container, false, &host);
    EXPECT_FALSE(page.offlineBlock()->isHidden());
    EXPECT_TRUE(page.cloudList()->isHidden());
    // Both actions stay usable offline; only the cloud list gives way to the block.
    EXPECT_TRUE(page.backupButton()->isEnabled());
    EXPECT_TRUE(page.fileRestoreButton()->isEnabled());
}

TEST_F(BackupPageTest, CloudRowsAndDecliningAConfirmation)
{
    // The first record has a time, so its title "Terbaru" is not used: 01:00 UTC reads 08:00 local
    // and 2048 bytes read 2 KB. The second has nothing but its id, which becomes the row's text.
    giveCloudList({Json{{"id", "f-new"},
                        {"title", "Terbaru"},
                        {"uploaded_on", "2025-03-05T01:00:00.000Z"},
                        {"filesize", "2048"}},
                   Json{{"id", "f-bare"}}});
    BackupPage page(container, true, &host);
    ASSERT_TRUE(waitUntil([&] { return page.rowTitles().size() == 2; }));
    EXPECT_EQ(page.rowTitles(),
              (QStringList{QStringLiteral("05/03/2025 08:00 · 2 KB"), QStringLiteral("f-bare")}));

    page.restoreFromCloud(QStringLiteral("f-new"), page.rowTitles().first());
    // The page is busy as soon as the restore is asked for, before the question is answered, so a
    // second restore cannot be started behind the dialog. Declining must undo this, as the checks
    // after the click show.
    EXPECT_TRUE(page.isBusy());
    EXPECT_FALSE(page.rowRestoreButtons().first()->isEnabled());
    auto *confirm = shown<BdConfirmDialog>();
    ASSERT_TRUE(confirm);
    EXPECT_EQ(confirm->titleLabel()->text(), QStringLiteral("Pulihkan backup?"));
    confirm->cancelButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !page.isBusy(); }));
    EXPECT_TRUE(page.rowRestoreButtons().first()->isEnabled());
}

TEST_F(BackupPageTest, ALoneBackupRowStandsAsHighAsInALongListAtTheTopOfItsCard)
{
    QList<Json> records;
    // Captures the list by reference, unlike giveCloudList, so one override can serve both the
    // long and the short list.
    container.overrideWith<std::shared_ptr<FutureNotifier<QList<Json>>>>(
        backupListProvider, [&records](ProviderRef &) {
            return std::make_shared<FutureNotifier<QList<Json>>>(
                AsyncValue<QList<Json>>::data(records));
        });
    const auto record = [](const char *id) {
        return Json{{"id", id}, {"uploaded_on", "2025-03-05T01:00:00.000Z"}, {"filesize", "2048"}};
    };
    for (const QSize size : {QSize(390, 844), QSize(1280, 800)}) {
        SCOPED_TRACE(size.width());
        // Each row's place in the card, and the room the card keeps under the last one.
        const auto rows = [&](QList<Json> shown) {
            // Set before the page is built, because the provider's factory copies the list when it
            // runs. The page is local to this lambda, so each measurement starts with a new one.
            records = std::move(shown);
            host.resize(size);
            BackupPage page(container, true, &host);
            page.resize(size);
            page.show();
            (void)waitUntil([&] { return page.rowRestoreButtons().size() == records.size(); });
            // Laid out as the next frame shows it: every layout request answered.
            for (int pass = 0; pass < 8; ++pass)
                QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QList<QRect> found;
            // Rows are reached through their restore buttons and measured in the card's own
            // coordinates, which makes the positions of two separate pages comparable.
            for (QAbstractButton *button : page.rowRestoreButtons()) {
                QWidget *row = button->parentWidget();
                found << QRect(row->mapTo(page.mainCard(), QPoint()), row->size());
            }
            // Sorted by height on the page, so the last entry is the lowest row whatever order the
            // buttons are listed in.
            std::sort(found.begin(), found.end(),
                      [](const QRect &a, const QRect &b) { return a.top() < b.top(); });
            // QRect's bottom is the last pixel inside the row, so the value is one more than the
            // free space. In a card 200 high, a row at 150 with height 40 ends at 189 and gives
            // 11. Both lists are measured alike, so the comparison still holds.
            const int below = found.isEmpty() ? 0 : page.mainCard()->height() - found.last().bottom();
            return std::pair(found, below);
        };
        const auto [many, manyBelow] = rows({record("f1"), record("f2"), record("f3")});
        const auto [one, oneBelow] = rows({record("f1")});
        // Asserted before first() is called, which must not be used on an empty list.
        ASSERT_EQ(many.size(), 3);
        ASSERT_EQ(one.size(), 1);
        // Together the three checks say that the card shrinks to its single row: the row is
        // neither stretched nor moved, and the space below it stays the same.
        EXPECT_EQ(one.first().height(), many.first().height());
        EXPECT_EQ(one.first().top(), many.first().top());
        EXPECT_EQ(oneBelow, manyBelow);
    }
}

TEST_F(BackupPageTest, BackupDialogOutcomes)
{
    const BackupOutcome cloud{BackupDestination::Cloud, QStringLiteral("a.zip"), std::nullopt};
    const BackupOutcome local{BackupDestination::Local, QStringLiteral("b.zip"),
                              QStringLiteral("/home/u/Downloads/b.zip")};
    // The two failures differ on purpose. A missing subscription has a message of its own, while
    // an exception of another type gives the general one, and its text "x" is not shown to the
    // user.
    const struct
    {
        std::function<QFuture<BackupOutcome>()> run;
        QString title;
        QString message;
        bool hasOutcome;
    } cases[] = {
        {[&] { return QtFuture::makeReadyFuture(cloud); }, QStringLiteral("Backup selesai"),
         QStringLiteral("Backup terunggah ke server."), true},
        {[&] { return QtFuture::makeReadyFuture(local); }, QStringLiteral("Backup selesai"),
         QStringLiteral("Backup diunduh ke perangkat."), true},
        {[] {
             return failing<BackupOutcome>(std::make_exception_ptr(BackupSubscriptionUnknown()));
         },
         QStringLiteral("Backup gagal"), QStringLiteral("Langganan tidak ditemukan."), false},
        {[] { return failing<BackupOutcome>(std::make_exception_ptr(std::runtime_error("x"))); },
         QStringLiteral("Backup gagal"), QStringLiteral("Gagal membuat backup."), false},
    };
    for (const auto &c : cases) {
        // The outer optional tells whether the callback ran, the inner one whether there was an
        // outcome. After a failure the callback still runs, with an empty inner value, so the two
        // cases cannot be confused.
        std::optional<std::optional<BackupOutcome>> returned;
        auto *dialog = new BackupProgressDialog(
            &host, c.run, [&](std::optional<BackupOutcome> o) { returned = o; });
        dialog->open();
        // The done button appears only when the operation has ended, so its visibility marks the
        // moment from which the texts can be read.
        ASSERT_TRUE(waitUntil([&] { return dialog->doneButton()->isVisibleTo(dialog); }));
        EXPECT_EQ(dialog->titleLabel()->text(), c.title);
        EXPECT_EQ(dialog->messageLabel()->text(), c.message);
        // Picks out the local backup by a word in its message. Only that one has a file on the
        // device whose name and path can be shown.
        if (c.hasOutcome && c.message.contains(QStringLiteral("perangkat"))) {
            EXPECT_EQ(dialog->fileLabel()->text(), QStringLiteral("b.zip"));
            EXPECT_EQ(dialog->pathLabel()->text(), QStringLiteral("/home/u/Downloads/b.zip"));
        }
        dialog->doneButton()->click();
        // Checked without waiting, so the callback has to run within the click itself.
        ASSERT_TRUE(returned);
        EXPECT_EQ(returned->has_value(), c.hasOutcome);
    }
}

TEST_F(BackupPageTest, RunningDialogsRefuseToCloseAndDropLateResults)
{
    Pending<BackupOutcome> backup;
    bool answered = false;
    // Held in a QPointer, which turns null if the dialog is deleted. The assertion after the close
    // attempts can then tell a dialog that refused from one that is gone.
    QPointer<BackupProgressDialog> dialog = new BackupProgressDialog(
        &host, [&] { return backup.start(); }, [&](auto) { answered = true; });
    dialog->open();
    // Escape and close() reach a dialog by different routes, so both are tried while the backup is
    // still running.
    QTest::keyClick(dialog, Qt::Key_Escape);
    dialog->close();
    QApplication::processEvents();
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->isVisible());
    // The owner goes away first and the backup ends afterwards. The late result must not reach the
    // callback, whose receiver could be gone by then too.
    delete dialog;
    backup.finish({BackupDestination::Cloud, QStringLiteral("a.zip"), std::nullopt});
    EXPECT_TRUE(staysFalse([&] { return answered; }));
}

TEST_F(BackupPageTest, RestoreDialogTexts)
{
    // The title follows whether the data was replaced, so a restore with defaults still pending
    // counts as done and only its message differs. In the failing case the exception's own text is
    // turned into another sentence for the user.
    const struct
    {
        std::function<QFuture<BackupRestoreResult>()> action;
        QString title;
        QString message;
    } cases[] = {
        {[] { return QtFuture::makeReadyFuture(BackupRestoreResult::Restored); },
         QStringLiteral("Restore selesai"),
         QStringLiteral("Restore selesai. Buka ulang menu untuk melihat data.")},
        // The seed after a committed restore failed: the data is replaced all the same.
        {[] { return QtFuture::makeReadyFuture(BackupRestoreResult::RestoredDefaultsPending); },
         QStringLiteral("Restore selesai"),
         QStringLiteral("Restore selesai. Data bawaan akan dilengkapi saat aplikasi dibuka "
                        "kembali.")},
        {[] {
             return failing<BackupRestoreResult>(std::make_exception_ptr(
                 AppException(QStringLiteral("Backup ini dari langganan lain."))));
         },
         QStringLiteral("Restore gagal"),
         QStringLiteral("Backup ini milik akun lain — tidak bisa dipulihkan.")},
    };
    for (const auto &c : cases) {
        bool closed = false;
        RestoreProgressDialog *dialog =
            showRestoreProgressDialog(&host, c.action, [&] { closed = true; });
        ASSERT_TRUE(waitUntil([&] { return dialog->doneButton()->isVisibleTo(dialog); }));
        EXPECT_EQ(dialog->titleLabel()->text(), c.title);
        EXPECT_EQ(dialog->messageLabel()->text(), c.message);
        dialog->doneButton()->click();
        EXPECT_TRUE(closed);
    }
}

// An "&" in a button, tab or menu text shows once, as written, in the kit's controls and in the
// dialogs and page whose texts carry one.
TEST_F(BackupPageTest, EveryButtonShowsItsAmpersandAsWritten)
{
    AppTheme::light().apply();
    // The record has no upload time, so the row falls back to its title and the "&" from the data
    // reaches the screen.
    giveCloudList({Json{{"id", "f1"}, {"title", "Toko Roti & Kue"}}});
    // Fills the backup parameter of the prompts. No case presses the backup button, so the empty
    // future is never waited for.
    const auto never = [] { return QFuture<BackupOutcome>(); };
    const struct
    {
        const char *name;
        std::function<QWidget *()> open;
        QStringList shown;
    } cases[] = {
        {"kit button",
         [&]() -> QWidget * {
             auto *button = new BdButton(QStringLiteral("Simpan & Cetak"), &host);
             button->show();
             return button;
         },
         {QStringLiteral("Simpan & Cetak")}},
        {"kit dialog actions",
         [&]() -> QWidget * {
             auto *dialog = new BdConfirmDialog(
                 &host, QStringLiteral("Lanjut?"), QStringLiteral("Keluar"),
                 {QStringLiteral("Simpan & Keluar"), QStringLiteral("Batal"), false});
             dialog->open();
             return dialog;
         },
         {QStringLiteral("Simpan & Keluar")}},
        {"kit tabs",
         [&]() -> QWidget * {
             auto *tabs = new BdTabBar(BdTabBar::Fit::Fill, &host);
             tabs->addTab(QStringLiteral("Kas & Bank"));
             tabs->show();
             return tabs;
         },
         {QStringLiteral("Kas & Bank")}},
        {"exit prompt",
         [&]() -> QWidget * {
             auto *dialog = new ExitBackupPrompt(container, &host, ExitBackupIntent::CloseApp,
                                                 never, [](bool) {});
             dialog->open();
             return dialog;
         },
         {QStringLiteral("Backup & Keluar"), QStringLiteral("Tetap keluar tanpa backup")}},
        {"sign-out prompt",
         [&]() -> QWidget * {
             auto *dialog = new ExitBackupPrompt(container, &host, ExitBackupIntent::Logout, never,
                                                 [](bool) {});
             dialog->open();
             return dialog;
         },
         {QStringLiteral("Backup & Keluar")}},
        {"restore offer, none found",
         [&]() -> QWidget * {
             auto *dialog = new LiteBackupLoginDialog(&host, QStringLiteral("Toko"), 0, 0, false);
             dialog->open();
             return dialog;
         },
         {QStringLiteral("Buka Backup & Restore"), QStringLiteral("Lanjut ke Brindo")}},
        {"restore offer, check failed",
         [&]() -> QWidget * {
             auto *dialog = new LiteBackupLoginDialog(&host, std::nullopt, 0, 0, true);
             dialog->open();
             return dialog;
         },
         {QStringLiteral("Buka Backup & Restore")}},
        {"backup page",
         [&]() -> QWidget * {
             auto *page = new BackupPage(container, false, &host);
             page->resize(host.size());
             page->show();
             return page;
         },
         {QStringLiteral("Backup & Restore"), QStringLiteral("Toko Roti & Kue"),
          QStringLiteral("Buat Backup")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QPointer<QWidget> shown = c.open();
        QStringList texts;
        (void)waitUntil([&] {
            texts = shownTexts(shown);
            return std::all_of(c.shown.begin(), c.shown.end(),
                               [&](const QString &text) { return texts.contains(text); });
        });
        for (const QString &text : c.shown)
            EXPECT_TRUE(texts.contains(text)) << text.toStdString() << " is not shown";
        // A doubled "&" in a label is text escaped where nothing unescapes it. In a button it
        // means escaping was done twice: "&&&&" is drawn as "&&".
        for (const QString &text : texts)
            EXPECT_FALSE(text.contains(QStringLiteral("&&"))) << text.toStdString();
        // Removes the widget before the next case, so that no open dialog or page is left on the
        // shared host.
        delete shown.data();
    }
}

// The offer's two buttons show their whole labels: side by side where they fit, one under the
// other at phone width, the way to the backup page on top.
TEST_F(BackupPageTest, TheRestoreOfferKeepsItsButtonsWhole)
{
    AppTheme::light().apply();
    for (const QSize size : {QSize(390, 844), QSize(1280, 800)}) {
        SCOPED_TRACE(size.width());
        host.resize(size);
        // Both forms of the offer are laid out, since the failed check has another title and body
        // and so another height.
        for (const bool failed : {false, true}) {
            auto *dialog = new LiteBackupLoginDialog(&host, std::nullopt, 0, 0, failed);
            dialog->open();
            // Sizes are final only once the window is on screen, so measuring waits for that.
            ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
            BdButton *open = dialog->openButton();
            BdButton *later = nullptr;
            // The second button is found by its label. If that text changes, the null check below
            // fails before the pointer is used.
            for (BdButton *button : dialog->findChildren<BdButton *>())
                if (button->label() == QStringLiteral("Lanjut ke Brindo"))
                    later = button;
            ASSERT_NE(later, nullptr);
            for (const BdButton *button : {open, later}) {
                // A button narrower than its size hint would have to cut its label.
                EXPECT_GE(button->width(), button->sizeHint().width())
                    << button->label().toStdString() << " is cut";
                EXPECT_TRUE(dialog->rect().contains(
                    QRect(button->mapTo(dialog, QPoint(0, 0)), button->size())));
            }
            // Of the two widths tested, 390 falls below this limit and must stack the buttons,
            // while 1280 must keep them in one row.
            const bool phone = size.width() < 600;
            EXPECT_EQ(dialog->actionsStacked(), phone);
            if (phone) {
                EXPECT_LT(open->mapTo(dialog, QPoint(0, 0)).y(),
                          later->mapTo(dialog, QPoint(0, 0)).y());
                // Stacked buttons share one width, so neither looks like the lesser choice by size
                // alone.
                EXPECT_EQ(open->width(), later->width());
            } else {
                EXPECT_EQ(open->mapTo(dialog, QPoint(0, 0)).y(),
                          later->mapTo(dialog, QPoint(0, 0)).y());
            }
            expectLaidOutWhole(dialog);
            delete dialog;
        }
    }
}

// A long backup name ends whole or in "…" on its row, in the cloud list and in the device
// picker, at phone and desktop width.
TEST_F(BackupPageTest, LongBackupNamesEndInAnEllipsis)
{
    AppTheme::light().apply();
    const QString stored = QStringLiteral(
        "brindo-backup-5f0c2a4e-3b1d-4c59-9e7a-1d2b3c4d5e6f-250305-1741140420000.zip");
    // With neither time nor title the row shows the stored file name, which is the longest text it
    // has to cope with.
    giveCloudList({Json{{"id", "f1"}, {"filename_download", stored.toStdString()}}});
    container.overrideWith<std::shared_ptr<FutureNotifier<QList<LocalBackupFile>>>>(
        localBackupsProvider, [stored](ProviderRef &) {
            return std::make_shared<FutureNotifier<QList<LocalBackupFile>>>(
                AsyncValue<QList<LocalBackupFile>>::data(
                    {{stored, QStringLiteral("/tmp/") + stored,
                      QDateTime(QDate(2025, 3, 5), QTime(9, 7)), 300}}));
        });
    for (const QSize size : {QSize(390, 844), QSize(1280, 800)}) {
        SCOPED_TRACE(size.width());
        host.resize(size);
        auto *page = new BackupPage(container, true, &host);
        page->resize(size);
        page->show();
        ASSERT_TRUE(waitUntil([&] { return page->rowTitles().size() == 1; }));
        QWidget *row = textWidgetOf(page, stored);
        ASSERT_NE(row, nullptr);
        // The row's text exists before it has been laid out, and its shown line means nothing
        // while its width is zero.
        ASSERT_TRUE(waitUntil([&] { return row->width() > 0; }));
        (void)shownLine(row);
        // The long name has to give way, not the button beside it.
        EXPECT_TRUE(page->rowRestoreButtons().first()->width()
                    >= page->rowRestoreButtons().first()->sizeHint().width());

        page->restoreFromFile();
        auto *picker = shown<LocalBackupPicker>();
        ASSERT_TRUE(picker);
        ASSERT_TRUE(waitUntil([&] { return picker->rows().size() == 1; }));
        QWidget *file = textWidgetOf(picker, stored);
        ASSERT_NE(file, nullptr);
        const QString fileLine = shownLine(file);
        // In the picker the name is too long at both window widths, so the line must end in the
        // ellipsis character.
        EXPECT_TRUE(fileLine.endsWith(QChar(0x2026))) << fileLine.toStdString();
        expectLaidOutWhole(picker);
        picker->reject();
        // Closing the picker ends the restore started above. The page is deleted only when it is
        // idle again, so nothing is left under way for the next size.
        ASSERT_TRUE(waitUntil([&] { return !page->isBusy(); }));
        delete page;
    }
}

TEST_F(BackupPageTest, PickerClosedWithoutChoiceLeavesPageIdle)
{
    container.overrideWith<std::shared_ptr<FutureNotifier<QList<LocalBackupFile>>>>(
        localBackupsProvider, [](ProviderRef &) {
            return std::make_shared<FutureNotifier<QList<LocalBackupFile>>>(
                AsyncValue<QList<LocalBackupFile>>::data(
                    {{QStringLiteral("x.zip"), QStringLiteral("/tmp/x.zip"),
                      QDateTime(QDate(2025, 3, 5), QTime(9, 7)), 300}}));
        });
    BackupPage page(container, true, &host);
    page.restoreFromFile();
    // Busy from the call on, before the picker has appeared, and idle again only after the
    // rejection, even though no file was chosen.
    EXPECT_TRUE(page.isBusy());
    auto *picker = shown<LocalBackupPicker>();
    ASSERT_TRUE(picker);
    ASSERT_TRUE(waitUntil([&] { return picker->rows().size() == 1; }));
    picker->reject();
    ASSERT_TRUE(waitUntil([&] { return !page.isBusy(); }));
}

class ExitBackupTest : public BackupPageTest
{
protected:
    // Reads the flag that the rest of the application can see, not the dialog's own phase, so the
    // tests can check that the two agree.
    bool inProgress() { return container.read(exitBackupInProgressProvider)->state(); }
};

TEST_F(ExitBackupTest, BackupThenLeave)
{
    Pending<BackupOutcome> backup;
    std::optional<bool> answer;
    auto *dialog = new ExitBackupPrompt(
        container, &host, ExitBackupIntent::CloseApp, [&] { return backup.start(); },
        [&](bool goOn) { answer = goOn; });
    // Shortens the time the finished message stays up before the answer is given. It has to be set
    // before the backup ends, and it keeps the test fast while leaving the finished phase long
    // enough to be observed.
    dialog->setResultPause(50);
    dialog->open();
    // Closing the app shows no warning box; signing out does, as the failure test checks.
    EXPECT_FALSE(dialog->warningBox());
    dialog->backupButton()->click();
    EXPECT_EQ(dialog->phase(), ExitBackupPrompt::Phase::Running);
    EXPECT_EQ(dialog->statusLabel()->text(), QStringLiteral("Membuat cadangan…"));
    EXPECT_TRUE(inProgress());
    // Escape is pressed while the backup runs and must change nothing: the phase still moves on to
    // done when the backup ends.
    QTest::keyClick(dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog->cancelButton()->isEnabled());
    backup.finish({BackupDestination::Local, QStringLiteral("b.zip"), QStringLiteral("/t/b.zip")});
    ASSERT_TRUE(waitUntil([&] { return dialog->phase() == ExitBackupPrompt::Phase::Done; }));
    EXPECT_EQ(dialog->statusLabel()->text(), QStringLiteral("Cadangan tersimpan di perangkat."));
    // The answer is not given together with the result. It follows after the pause, so the user
    // can read where the backup went.
    EXPECT_FALSE(answer);
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
    EXPECT_TRUE(*answer);
    EXPECT_FALSE(inProgress());
}

TEST_F(ExitBackupTest, FailureThenLeaveOrStay)
{
    // Each pass builds its own prompt, because an answer ends it: leaving answers true, cancelling
    // answers false.
    for (const bool leave : {true, false}) {
        std::optional<bool> answer;
        auto *dialog = new ExitBackupPrompt(
            container, &host, ExitBackupIntent::Logout,
            [] {
                return failing<BackupOutcome>(std::make_exception_ptr(BackupSubscriptionUnknown()));
            },
            [&](bool goOn) { answer = goOn; });
        dialog->open();
        ASSERT_TRUE(dialog->warningBox());
        dialog->backupButton()->click();
        ASSERT_TRUE(waitUntil([&] { return dialog->phase() == ExitBackupPrompt::Phase::Failed; }));
        EXPECT_EQ(dialog->statusLabel()->text(),
                  QStringLiteral("Data langganan belum tersedia, cadangan tidak bisa dibuat."));
        // After a failure the same button offers another attempt, and the progress flag is already
        // cleared while the prompt is still open.
        EXPECT_EQ(dialog->backupButton()->text(), QStringLiteral("Coba Backup Lagi"));
        EXPECT_FALSE(inProgress());
        (leave ? dialog->leaveButton() : dialog->cancelButton())->click();
        // Read straight after the click: without a finished backup to announce there is no pause
        // before the answer.
        ASSERT_TRUE(answer);
        EXPECT_EQ(*answer, leave);
    }
}

TEST_F(ExitBackupTest, DialogGoneWhileRunningClearsTheFlag)
{
    Pending<BackupOutcome> backup;
    bool answered = false;
    QPointer<ExitBackupPrompt> dialog = new ExitBackupPrompt(
        container, &host, ExitBackupIntent::CloseApp, [&] { return backup.start(); },
        [&](bool) { answered = true; });
    dialog->open();
    dialog->backupButton()->click();
    ASSERT_TRUE(inProgress());
    delete dialog;
    // The flag is cleared by the deletion itself, while the backup is still running. Otherwise the
    // application would go on believing that a backup is under way.
    EXPECT_FALSE(inProgress());
    // Raised again by hand, so that the next wait proves something: the backup's end must clear
    // the flag even with the dialog gone. Without this line the flag would already be down and the
    // wait would pass at once.
    container.read(exitBackupInProgressProvider)->set(true);
    backup.finish({BackupDestination::Cloud, QStringLiteral("a.zip"), std::nullopt});
    ASSERT_TRUE(waitUntil([&] { return !inProgress(); }));
    EXPECT_FALSE(answered);
}

TEST_F(BackupPageTest, SignInOfALiteTenantOffersThePage)
{
    container.overrideWithValue<SubscriptionFetcher>(
        subscriptionFetcherProvider, [](const QString &) {
            return std::optional<SubscriptionInfo>(
                SubscriptionInfo{QStringLiteral("Toko"), QStringLiteral("Lite"), false});
        });
    container.invalidate(subscriptionRecordProvider);
    giveCloudList({Json{{"id", "a"}}, Json{{"id", "b"}}});
    ASSERT_TRUE(
        waitUntil([&] { return container.read(subscriptionRecordProvider)->state().has_value(); }));
    // Built before the counter is raised, since it reacts to the change and not to a sign-in that
    // happened earlier.
    LiteBackupLoginCoordinator coordinator(container, &host);
    auto state = session->state();
    state.interactiveLogins += 1;
    session->set(state);
    ASSERT_TRUE(waitUntil([&] { return coordinator.shownOffer() != nullptr; }));
    EXPECT_TRUE(coordinator.shownOffer()->bodyText().startsWith(
        QStringLiteral("Ditemukan 2 backup online dan ")));
    coordinator.shownOffer()->openButton()->click();
    // Accepts the page either as a descendant of the host or as a page pushed on top of it,
    // because the way it is opened is not what is tested.
    EXPECT_TRUE(waitUntil([&] {
        return host.findChild<BackupPage *>() != nullptr || PushedPage::top(&host) != nullptr;
    }));
}

TEST_F(BackupPageTest, TheOfferWaitsForATenantRecordThatComesAfterTheSignInSignal)
{
    // As in a real sign-in, the record is fetched once the signal is out; it takes 150 ms.
    container.overrideWithValue<SubscriptionFetcher>(
        subscriptionFetcherProvider, [](const QString &) {
            // The delay makes the record arrive later than the sign-in signal, so a coordinator
            // that looked only once would find none and skip.
            QThread::msleep(150);
            return std::optional<SubscriptionInfo>(
                SubscriptionInfo{QStringLiteral("Toko"), QStringLiteral("Lite"), false});
        });
    container.invalidate(subscriptionRecordProvider);
    giveCloudList({});
    LiteBackupLoginCoordinator coordinator(container, &host);
    QSignalSpy skipped(&coordinator, &LiteBackupLoginCoordinator::checkSkipped);
    auto state = session->state();
    state.interactiveLogins += 1;
    session->set(state);
    // Ends on either outcome, so a wrongly skipped check fails at once instead of using up the
    // whole wait. The two checks after it tell which one happened.
    ASSERT_TRUE(
        waitUntil([&] { return coordinator.shownOffer() != nullptr || !skipped.isEmpty(); }));
    EXPECT_NE(coordinator.shownOffer(), nullptr);
    EXPECT_TRUE(skipped.isEmpty());
}

// Sign-out clears the tenant record, so after it a sign-in has no record until the server's
// answer: the offer waits for it however slow the link, for as long as the user stays.
TEST_F(BackupPageTest, TheOfferWaitsForASlowTenantRecordWhileTheUserStaysSignedIn)
{
    const std::shared_ptr<QSemaphore> release = holdTenantRecord();
    LiteBackupLoginCoordinator coordinator(container, &host);
    QSignalSpy skipped(&coordinator, &LiteBackupLoginCoordinator::checkSkipped);
    signInInteractively();
    // The wait runs the event loop for 400 ms and returns false if no signal came, so here the
    // timeout is the expected result: a slow record alone must not end the check.
    EXPECT_FALSE(skipped.wait(400));
    release->release();
    ASSERT_TRUE(
        waitUntil([&] { return coordinator.shownOffer() != nullptr || !skipped.isEmpty(); }));
    EXPECT_NE(coordinator.shownOffer(), nullptr);
    EXPECT_TRUE(skipped.isEmpty());
}

TEST_F(BackupPageTest, ASignOutWhileTheTenantRecordIsAwaitedEndsTheCheck)
{
    const std::shared_ptr<QSemaphore> release = holdTenantRecord();
    LiteBackupLoginCoordinator coordinator(container, &host);
    QSignalSpy skipped(&coordinator, &LiteBackupLoginCoordinator::checkSkipped);
    signInInteractively();
    // The user goes while the fetch is still blocked. The check has to end on the session change,
    // as no record can arrive before the release at the end.
    session->set({std::nullopt, true});
    EXPECT_TRUE(waitUntil([&] { return !skipped.isEmpty(); }));
    EXPECT_EQ(coordinator.shownOffer(), nullptr);
    // Lets the blocked fetch return now instead of when its time limit runs out.
    release->release();
}

// The cloud's backup list is read for the offer alone: nothing else keeps its provider, which
// the container would let go before a slow list answers. The offer follows the list however it
// ends; a list that never answers holds the offer back until the user leaves.
TEST_F(BackupPageTest, TheOfferFollowsACloudListThatAnswersFailsOrNeverAnswers)
{
    container.overrideWithValue<SubscriptionFetcher>(
        subscriptionFetcherProvider, [](const QString &) {
            return std::optional<SubscriptionInfo>(
                SubscriptionInfo{QStringLiteral("Toko"), QStringLiteral("Lite"), false});
        });
    container.invalidate(subscriptionRecordProvider);
    // A pointer to the current promise, shared with the provider's factory. Each case puts a new
    // promise in its place, and the factory takes whichever is there when it runs, so a single
    // override serves every case.
    auto list = std::make_shared<std::shared_ptr<QPromise<QList<Json>>>>();
    container.overrideWith<std::shared_ptr<FutureNotifier<QList<Json>>>>(
        backupListProvider, [list](ProviderRef &) {
            auto notifier = std::make_shared<FutureNotifier<QList<Json>>>();
            // The notifier has no value until the promise ends, which stands for a list still
            // loading.
            notifier->follow((*list)->future());
            return notifier;
        });
    ASSERT_TRUE(
        waitUntil([&] { return container.read(subscriptionRecordProvider)->state().has_value(); }));
    LiteBackupLoginCoordinator coordinator(container, &host);
    QSignalSpy skipped(&coordinator, &LiteBackupLoginCoordinator::checkSkipped);

    const struct
    {
        const char *name;
        std::function<void(QPromise<QList<Json>> &)> end;
        QString body;
    } cases[] = {
        {"answers",
         [](QPromise<QList<Json>> &p) {
             p.addResult(QList<Json>{Json{{"id", "a"}}, Json{{"id", "b"}}});
             p.finish();
         },
         QStringLiteral("Ditemukan 2 backup online dan 0 di perangkat untuk Toko. ")},
        {"fails",
         [](QPromise<QList<Json>> &p) {
             p.setException(std::make_exception_ptr(AppException(QStringLiteral("HTTP 500"))));
             p.finish();
         },
         QStringLiteral("Backup online belum dapat diperiksa. ")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        *list = std::make_shared<QPromise<QList<Json>>>();
        (*list)->start();
        // The new promise has to be in place and started by now, because the sign-in sets off the
        // reading of the list.
        signInInteractively();
        // The container takes its turn (and would drop an unwatched list) before the answer.
        EXPECT_TRUE(staysFalse([&] { return coordinator.shownOffer() != nullptr; }));
        // The promise is ended only after the quiet period, so an offer seen from here on can only
        // stem from this ending.
        c.end(**list);
        ASSERT_TRUE(waitUntil([&] { return coordinator.shownOffer() != nullptr; }));
        EXPECT_TRUE(coordinator.shownOffer()->bodyText().startsWith(c.body))
            << coordinator.shownOffer()->bodyText().toStdString();
        // Removes the offer, so that the next case starts with none shown. Otherwise its quiet
        // period would find this one.
        delete coordinator.shownOffer();
    }
    // A failed list is an answer too: it changes the offer's text but does not skip the check.
    EXPECT_TRUE(skipped.isEmpty());

    // Never answered: no offer while the user stays, and the check ends when she signs out.
    *list = std::make_shared<QPromise<QList<Json>>>();
    (*list)->start();
    signInInteractively();
    // Waits longer than the cases above without an ending, and then only the sign-out ends the
    // check.
    EXPECT_TRUE(staysFalse([&] { return coordinator.shownOffer() != nullptr; }, 400));
    session->set({std::nullopt, true});
    EXPECT_TRUE(waitUntil([&] { return !skipped.isEmpty(); }));
    EXPECT_EQ(coordinator.shownOffer(), nullptr);
}

TEST(LiteBackupOffer, TitlesAndBodies)
{
    // The name is trimmed, so " Toko " reads "Toko", and a blank one drops the words about whom
    // the backups are for. A failed online check adds its own sentence but keeps the count on the
    // device, here 0 online and 1 local.
    EXPECT_EQ(LiteBackupLoginDialog::bodyFor(QStringLiteral(" Toko "), 2, 1, false),
              QStringLiteral("Ditemukan 2 backup online dan 1 di perangkat untuk Toko. Pulihkan "
                             "backup agar data operasional kembali tersedia di perangkat ini."));
    EXPECT_EQ(LiteBackupLoginDialog::bodyFor(QStringLiteral("  "), 0, 1, true),
              QStringLiteral("Ditemukan 0 backup online dan 1 di perangkat. Pemeriksaan backup "
                             "online belum berhasil. Pulihkan backup agar data operasional "
                             "kembali tersedia di perangkat ini."));
    // Without backups the title depends on the check: "none yet" is claimed only if the check
    // succeeded, while a failed one says that it could not be checked.
    EXPECT_EQ(LiteBackupLoginDialog::titleFor(2, 1, false), QStringLiteral("Backup Lite tersedia"));
    EXPECT_EQ(LiteBackupLoginDialog::titleFor(0, 0, false),
              QStringLiteral("Belum ada backup Lite"));
    EXPECT_EQ(LiteBackupLoginDialog::titleFor(0, 0, true),
              QStringLiteral("Backup belum dapat diperiksa"));
}

} // namespace
