/*
 * Runs the finance pages against a real local store and checks what they show, what they write and
 * what they refuse. The first group of tests calls the text and filter helpers directly, without a
 * fixture. The page tests seed accounts through onFinance(), open a view on a phone or desktop
 * size, act on its widgets and then compare the screen with the store. Pages load their data
 * asynchronously, so checks after an action mostly poll with waitUntil(). A write made directly
 * through the repository after a page has loaded needs an invalidated provider before the page is
 * expected to show it.
 */
#include "ui/finance/finance_page.h"

#include "ui/core/navigation/router/app_router.h"
#include "ui/core/navigation/router/app_router_view.h"
#include "ui/core/navigation/app_shell.h"
#include "application/core/database/database_providers.h"
#include "data/local/app_database.h"
#include "data/local/database_connection.h"
#include "application/core/sync/sync_service_providers.h"
#include "foundation/utils/date_x.h"
#include "foundation/utils/run_async.h"
#include "ui/core/widgets/bd_async_view.h"
#include "ui/core/widgets/bd_bottom_sheet.h"
#include "ui/core/widgets/bd_button.h"
#include "ui/core/widgets/bd_confirm.h"
#include "ui/core/widgets/bd_date_range_dialog.h"
#include "ui/core/widgets/bd_dialog.h"
#include "ui/core/widgets/bd_empty_state.h"
#include "ui/core/widgets/bd_tab_bar.h"
#include "ui/core/widgets/bd_icon_button.h"
#include "ui/core/widgets/bd_infinite_list.h"
#include "ui/core/widgets/bd_segmented.h"
#include "ui/core/widgets/bd_select.h"
#include "ui/core/widgets/bd_snackbar.h"
#include "ui/core/widgets/bd_tappable.h"
#include "ui/core/widgets/bd_text_field.h"
#include "ui/core/widgets/bd_top_bar_action.h"
#include "data/local/daos/statement_dao.h"
#include "application/finance/finance_providers.h"
#include "ui/finance/accounts_manage_page.h"
#include "ui/finance/finance_forms.h"
#include "ui/finance/finance_widgets.h"
#include "ui/finance/statements_view.h"
#include "support/fake_sync_recorder.h"
#include "support/signed_in_fixture.h"
#include "support/wait.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QLabel>
#include <QMenu>
#include <QTabBar>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// At the first size the page settles on phoneLayout() with its tabs, at the second on
// tabletLayout(), which carries the statements pane and the record form beside it.
constexpr QSize phone{390, 844};
constexpr QSize desktop{1280, 800};

// Signed-in container whose sync recorder is a fake shared with the test, plus helpers to seed the
// store, open a page and find widgets. The helpers that poll return false or null on a timeout, so
// the caller has to assert on the result.
class FinancePagesTest : public SignedInFixture
{
protected:
    void SetUp() override
    {
        // The base set-up comes first because the override below already uses the container.
        SignedInFixture::SetUp();
        // The provider hands out the same object the test holds, so a later recorder->failWith()
        // also takes effect for repositories that were built earlier.
        container.overrideWith<std::shared_ptr<SyncRecorder>>(
            syncRecorderProvider,
            [this](ProviderRef &) -> std::shared_ptr<SyncRecorder> { return recorder; });
    }

    // The store refuses the GUI thread: seeds and checks run on a worker.
    template<typename Fn>
    auto onFinance(Fn fn)
    {
        // The provider is read on the calling thread and just the shared handle goes to the
        // worker. The caller blocks until fn has returned, so fn may capture locals by reference
        // but must not depend on the GUI event loop.
        const auto repository = container.read(financeRepositoryProvider);
        auto done = runAsync([repository, fn] { return fn(*repository); });
        done.waitForFinished();
        return done.result();
    }

    // The id of the account of that name.
    QString accountId(const QString &name)
    {
        // Compares the stored name, such as "kas toko", not the "Kas Toko" that the pages display.
        // An unknown name gives a null string instead of a failure.
        for (const AccountWithBalance &entry :
             onFinance([&](FinanceRepository &f) { return f.accountsWithBalance(); }))
            if (entry.account.name == name)
                return entry.account.id;
        return {};
    }

    // Returns null when the path leads to a page other than FinancePage; the accounts test ignores
    // the result for that reason and looks up its own page.
    FinancePage *open(AppRouterView &view, QSize size,
                      const QString &path = QStringLiteral("/financePage"))
    {
        view.resize(size);
        view.show();
        // A view made while the router stands there already shows the page.
        AppRouter &router = *container.read(routerProvider);
        if (router.location() != path)
            router.go(path);
        return view.findChild<FinancePage *>();
    }

    static bool shows(QWidget *root, const QString &text)
    {
        // The labels are collected anew on each poll, since a page may create or replace them
        // while it loads. Hidden labels do not count, so text in a layout that is not showing
        // cannot satisfy the check.
        return waitUntil([&] {
            for (const QLabel *label : root->findChildren<QLabel *>())
                if (label->text() == text && label->isVisible())
                    return true;
            return false;
        });
    }

    static bool snackbar(QWidget *context, const QString &text)
    {
        // The bar is looked up through the given widget on each poll, so a message that replaces
        // an earlier one is still found.
        return waitUntil([&] {
            const BdSnackbar *bar = BdSnackbar::shownOn(context);
            return bar && bar->message() == text;
        });
    }

    // Looks once without waiting, so the layout must already be up. Null means that no visible
    // button has that label.
    static BdButton *button(QWidget *root, const QString &label)
    {
        for (BdButton *candidate : root->findChildren<BdButton *>())
            if (candidate->label() == label && candidate->isVisible())
                return candidate;
        return nullptr;
    }

    // The assertion macros return from the enclosing function, which must therefore be void. A
    // failure ends this helper alone and the calling test goes on.
    static void choose(BdSelect *select, const QString &text)
    {
        // The popup is opened before its actions are read, the way a user reaches them.
        select->openPopup();
        ASSERT_NE(select->popup(), nullptr);
        for (QAction *action : select->popup()->actions())
            if (action->text() == text) {
                action->trigger();
                return;
            }
        FAIL() << "no entry " << text.toStdString();
    }

    static void type(BdTextField *field, const QString &text)
    {
        // Sends real key presses instead of setText(), so formatting during typing is exercised
        // too: "1500000" typed into the balance field reads "1.500.000".
        field->editor()->setFocus();
        QTest::keyClicks(field->editor(), text);
    }

    template<typename T>
    static T *modal()
    {
        // Polls because a dialog may open after the call that asked for it. The cast also accepts
        // subclasses of T, so a test that needs the plain dialog has to rule out the confirming
        // one itself. Null is returned if no match appears in time.
        T *dialog = nullptr;
        (void)waitUntil([&] {
            dialog = qobject_cast<T *>(QApplication::activeModalWidget());
            return dialog != nullptr;
        });
        return dialog;
    }

    // Initialised with the fixture object, hence ready before SetUp() registers the provider that
    // returns it.
    std::shared_ptr<FakeSyncRecorder> recorder = std::make_shared<FakeSyncRecorder>();
};

TEST(FinanceTextsTest, LabelsAndAmounts)
{
    // Day comes before month without leading zeros: 3 February is "3/2". The short label drops the
    // year, the long one keeps it on both ends.
    const StmtDayRange range{QDate(2025, 2, 3), QDate(2025, 2, 9)};
    EXPECT_EQ(stmtShortRangeLabel(range), QStringLiteral("3/2–9/2"));
    EXPECT_EQ(stmtRangeLabel(range), QStringLiteral("3/2/2025 – 9/2/2025"));

    // Zero is the boundary and falls on the income side, with a plus sign and the income colour.
    // The sign stands before the currency mark and dots separate the thousands, so -20000 reads
    // "-Rp20.000".
    const struct
    {
        const char *name;
        qint64 amount;
        const char *text;
        QRgb colour;
    } amounts[] = {{"zero counts as money in", 0, "+Rp0", 0xFF16B070},
                   {"income", 150000, "+Rp150.000", 0xFF16B070},
                   {"expense", -20000, "-Rp20.000", 0xFFD1436D}};
    for (const auto &c : amounts) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(stmtAmountText(c.amount), QString::fromUtf8(c.text));
        EXPECT_EQ(stmtAmountColor(c.amount), c.colour);
    }

    const struct
    {
        const char *name;
        // The "empty" row is an optional that holds a null QString, while "none" holds nothing at
        // all. Both must end in a dash, whereas unknown text passes through unchanged and letter
        // case does not matter for "Cash".
        std::optional<QString> subtype;
        const char *label;
    } types[] = {{"cash", QStringLiteral("Cash"), "Kas"},
                 {"stored in capitals", QStringLiteral("CASH"), "Kas"},
                 {"bank", QStringLiteral("bank"), "Bank"},
                 {"other text", QStringLiteral("E-Wallet"), "E-Wallet"},
                 {"empty", QString(), "-"},
                 {"none", std::nullopt, "-"}};
    for (const auto &c : types) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(accountTypeLabel(c.subtype), QString::fromUtf8(c.label));
    }

    // 0 and -1 lie on either side of the point where the chip changes its colours.
    EXPECT_EQ(BalanceChip(0).background(), 0xFFE6FAF8u);
    EXPECT_EQ(BalanceChip(0).foreground(), 0xFF12736Cu);
    EXPECT_EQ(BalanceChip(-1).background(), 0xFFFBE7ECu);
    EXPECT_EQ(BalanceChip(-1).foreground(), 0xFFD1436Du);
}

TEST(FinanceTextsTest, TransferConfirmationHasANoteLineOnlyForANote)
{
    // A note of three blanks counts as no note, so the "Catatan" line is left out entirely. In the
    // second call the blanks around "setor" are trimmed before it is printed.
    EXPECT_EQ(TransferSheet::confirmText("Kas", "Bank BCA", 50000, "   "),
              QStringLiteral("Pastikan detail transfer sudah benar:\n\nDari: Kas\nKe: Bank BCA\n"
                             "Nominal: Rp50.000\n\nSaldo akan langsung dipindahkan setelah "
                             "dikonfirmasi."));
    EXPECT_EQ(TransferSheet::confirmText("Kas", "Bank BCA", 50000, " setor "),
              QStringLiteral("Pastikan detail transfer sudah benar:\n\nDari: Kas\nKe: Bank BCA\n"
                             "Nominal: Rp50.000\nCatatan: setor\n\nSaldo akan langsung "
                             "dipindahkan setelah dikonfirmasi."));
}

TEST(FinanceTextsTest, OneDayRangeListsTheWholeDay)
{
    StmtUiFilter ui;
    EXPECT_FALSE(ui.isFiltered());
    // The range travels in an optional of its own, so that an engaged one sets it and an empty
    // one, as in the later call, clears it.
    ui = ui.copyWith(
        std::nullopt, std::nullopt,
        std::optional<StmtDayRange>(StmtDayRange{QDate(2025, 2, 3), QDate(2025, 2, 3)}));
    const StmtFilter filter = ui.toFilter(QStringLiteral("a-1"));
    EXPECT_TRUE(ui.isFiltered());
    // The two dates become the first and the last second of the day. With 3 February at both ends,
    // midnight to 23:59:59 is covered; two midnights would leave nearly the whole day out.
    EXPECT_EQ(DateX::dateTime(*filter.from), QStringLiteral("03/02/2025 00:00:00"));
    EXPECT_EQ(DateX::dateTime(*filter.to), QStringLiteral("03/02/2025 23:59:59"));
    EXPECT_EQ(filter.account, QStringLiteral("a-1"));
    // A cleared range, a blank search and every category: no narrowing.
    ui = ui.copyWith(std::nullopt, QStringLiteral("  "), std::optional<StmtDayRange>());
    EXPECT_FALSE(ui.isFiltered());
    EXPECT_TRUE(ui.copyWith(StmtCat::Income).isFiltered());
}

TEST_F(FinancePagesTest, NoAccountShowsOnlyTheEmptyState)
{
    for (const QSize size : {phone, desktop}) {
        AppRouterView view(container);
        FinancePage *page = open(view, size);
        ASSERT_NE(page, nullptr);
        // The accounts arrive asynchronously, so the checks below wait until the page has settled
        // on its empty state.
        ASSERT_TRUE(waitUntil([&] { return page->shownLayout() == page->emptyState(); }));
        EXPECT_TRUE(shows(page, QStringLiteral("Belum ada akun")));
        EXPECT_NE(button(page, QStringLiteral("Kelola Akun")), nullptr);
        EXPECT_FALSE(page->tabs()->isVisible());
        // The tabs exist but are hidden, while the history tab and the pane must be null as long
        // as there is no account.
        EXPECT_EQ(page->historyTab(), nullptr);
        EXPECT_EQ(page->pane(), nullptr);
    }
}

TEST_F(FinancePagesTest, PhoneSummaryListsAccountsAndTheTotal)
{
    (void)onFinance([&](FinanceRepository &f) {
        return f.addAccount(QStringLiteral("kas toko"), 150000, QStringLiteral("Cash"));
    });
    (void)onFinance([&](FinanceRepository &f) {
        return f.addAccount(QStringLiteral("bank bca"), 0, QStringLiteral("Bank"));
    });
    const QString bank = accountId(QStringLiteral("bank bca"));
    (void)onFinance(
        [bank](FinanceRepository &f) { return f.record(bank, 20000, std::nullopt, false); });
    // The total is still loading: the listed balances stand in for it.
    auto total = std::make_shared<FutureNotifier<qint64>>(AsyncValue<qint64>::loading());
    // The override captures the local variable by reference. Assigning a new notifier to it and
    // invalidating the provider later is what swaps the loading total for a finished one.
    container.overrideWith<std::shared_ptr<FutureNotifier<qint64>>>(
        totalCashBankProvider, [&total](ProviderRef &) { return total; });

    AppRouterView view(container);
    FinancePage *page = open(view, phone);
    ASSERT_TRUE(waitUntil([&] { return page->shownLayout() == page->phoneLayout(); }));
    EXPECT_EQ(page->tabs()->tabText(0), QStringLiteral("Ringkasan"));
    EXPECT_EQ(page->tabs()->tabText(1), QStringLiteral("Riwayat Transaksi"));
    // Drawn as every other tab row of the application.
    EXPECT_NE(qobject_cast<BdTabBar *>(page->tabs()), nullptr);
    EXPECT_EQ(page->tabs()->height(), BdTabBar::barHeight);
    // 150000 in cash plus a bank account at 0 - 20000 gives 130000, summed from the listed
    // accounts while the provider has no value yet.
    EXPECT_EQ(page->totalLabel()->text(), QStringLiteral("Rp130.000"));
    // "bank bca" was added second but comes first, so the tiles do not follow the order of
    // insertion.
    ASSERT_EQ(page->accountTiles().size(), 2);
    EXPECT_EQ(page->accountTiles()[0]->name(), QStringLiteral("Bank BCA"));
    EXPECT_EQ(page->accountTiles()[0]->chip()->text(), QStringLiteral("-Rp20.000"));
    EXPECT_EQ(page->accountTiles()[0]->chip()->background(), FinanceColors::chipNegativeBackground);
    EXPECT_EQ(page->accountTiles()[1]->chip()->foreground(), FinanceColors::chipPositiveText);
    EXPECT_TRUE(shows(page, QStringLiteral("Bank")));
    // 999 differs on purpose from the 130000 of the tiles: the label can show it only by switching
    // to the provider's value.
    total = std::make_shared<FutureNotifier<qint64>>(AsyncValue<qint64>::data(999));
    container.invalidate(totalCashBankProvider);
    EXPECT_TRUE(waitUntil([&] { return page->totalLabel()->text() == "Rp999"; }));

    // A tile opens the account's own statements: number for an empty description, full time.
    page->accountTiles()[0]->tap();
    auto *statements = view.window()->findChild<AccountStatementsPage *>();
    ASSERT_NE(statements, nullptr);
    // The bank account was opened with 0, which writes no statement, so the recorded expense of
    // 20000 is its single row.
    EXPECT_TRUE(waitUntil([&] { return statements->list()->rows()->rowCount() == 1; }));
    EXPECT_EQ(statements->balanceLabel()->text(), QStringLiteral("-Rp20.000"));
    const QStringList row = statements->rowTexts(0);
    EXPECT_TRUE(row[0].startsWith(QStringLiteral("TRX/")));
    EXPECT_TRUE(QDateTime::fromString(row[1], QStringLiteral("dd/MM/yyyy HH:mm:ss")).isValid());
    EXPECT_EQ(row[2], QStringLiteral("-Rp20.000"));
}

TEST_F(FinancePagesTest, PhoneHistoryKeepsItsSearchAndDrawerChoicesAcrossVisits)
{
    (void)onFinance([&](FinanceRepository &f) {
        // An opening balance other than zero is booked as a statement. It supplies the one row
        // that the search below has to hide.
        return f.addAccount(QStringLiteral("kas"), 5000, QStringLiteral("Cash"));
    });
    {
        // The inner block destroys the first view at its end. What the second view shows can then
        // come only from state kept outside the widgets.
        AppRouterView view(container);
        FinancePage *page = open(view, phone);
        ASSERT_TRUE(waitUntil([&] { return page->shownLayout() == page->phoneLayout(); }));
        page->tabs()->setCurrentIndex(1);
        StatementsView *history = page->historyTab();
        ASSERT_NE(history, nullptr);
        ASSERT_TRUE(waitUntil([&] { return history->rowCount() == 1; }));
        type(history->searchField(), QStringLiteral("zzz"));
        // A row exists but does not match "zzz", so the filtered empty state is due and not the
        // one for an account without statements.
        ASSERT_TRUE(waitUntil([&] { return history->shownEmpty() != nullptr; }));
        EXPECT_EQ(history->shownEmpty(), history->filteredEmpty());
        EXPECT_EQ(history->filteredEmpty()->titleLabel()->text(),
                  QStringLiteral("Tidak ada mutasi cocok"));

        // The drawer changes the list behind it while it stays open.
        auto *drawer = view.findChild<StmtFilterDrawer *>();
        ASSERT_NE(drawer, nullptr);
        QTest::mouseClick(history->findChild<BdButton *>(QStringLiteral("statementFilterButton")),
                          Qt::LeftButton);
        // The tile is clicked once the drawer has reached its end value of 1.0 and no longer
        // slides.
        ASSERT_TRUE(waitUntil([&] { return AppShell::of(page)->drawerValue() == 1.0; }));
        QTest::mouseClick(drawer->radioTiles()[1], Qt::LeftButton);
        EXPECT_TRUE(waitUntil([&] { return history->filter().category == StmtCat::Income; }));
        EXPECT_EQ(drawer->rangeLabel()->text(), QStringLiteral("Semua tanggal"));
        EXPECT_TRUE(drawer->isVisible());
    }
    AppRouterView view(container);
    FinancePage *page = open(view, phone);
    ASSERT_TRUE(waitUntil([&] { return page->shownLayout() == page->phoneLayout(); }));
    page->tabs()->setCurrentIndex(1);
    StatementsView *history = page->historyTab();
    // The field and the filter are checked separately: restored text over an unfiltered list would
    // mislead the user.
    EXPECT_EQ(history->searchField()->text(), QStringLiteral("zzz"));
    EXPECT_EQ(history->filter().query, QStringLiteral("zzz"));
    EXPECT_EQ(history->filter().category, StmtCat::Income);
}

TEST_F(FinancePagesTest, HistoryWithoutRowsAndWithoutFilterInvitesTheFirstStatement)
{
    (void)onFinance([&](FinanceRepository &f) {
        // Opened with 0, so no opening statement exists and the list is empty without any filter.
        return f.addAccount(QStringLiteral("kas"), 0, QStringLiteral("Cash"));
    });
    AppRouterView view(container);
    FinancePage *page = open(view, phone);
    ASSERT_TRUE(waitUntil([&] { return page->shownLayout() == page->phoneLayout(); }));
    page->tabs()->setCurrentIndex(1);
    StatementsView *history = page->historyTab();
    ASSERT_TRUE(waitUntil([&] { return history->shownEmpty() != nullptr; }));
    EXPECT_EQ(history->shownEmpty(), history->plainEmpty());
    EXPECT_TRUE(shows(history, QStringLiteral("Transaksi akun ini akan tampil di sini.")));
}

TEST_F(FinancePagesTest, DesktopPaneFollowsTheChosenAccount)
{
    (void)onFinance([&](FinanceRepository &f) {
        // The three opening balances make 100000 + 40000 + 0 = 140000. They leave two statements,
        // since the zero one books nothing, and the account list has four entries: "Semua akun"
        // and the three accounts.
        return f.addAccount(QStringLiteral("kas"), 100000, QStringLiteral("Cash"));
    });
    (void)onFinance([&](FinanceRepository &f) {
        return f.addAccount(QStringLiteral("bank"), 40000, QStringLiteral("Bank"));
    });
    (void)onFinance([&](FinanceRepository &f) {
        return f.addAccount(QStringLiteral("lama"), 0, QStringLiteral("Bank"));
    });
    AppRouterView view(container);
    FinancePage *page = open(view, desktop);
    ASSERT_TRUE(waitUntil([&] { return page->shownLayout() == page->tabletLayout(); }));
    StatementsView *pane = page->pane();
    ASSERT_NE(pane, nullptr);
    // The account column appears while statements of several accounts are mixed and goes once a
    // single account is chosen.
    EXPECT_TRUE(pane->columnLabels().contains(QStringLiteral("Akun")));
    EXPECT_TRUE(waitUntil([&] { return pane->balanceLabel()->text() == "Rp140.000"; }));
    EXPECT_TRUE(waitUntil([&] { return pane->rowCount() == 2; }));
    ASSERT_EQ(pane->accountSelect()->items().size(), 4);
    EXPECT_EQ(pane->accountSelect()->items()[0].text, QStringLiteral("Semua akun"));

    choose(pane->accountSelect(), QStringLiteral("Kas"));
    EXPECT_TRUE(waitUntil([&] { return pane->balanceLabel()->text() == "Rp100.000"; }));
    EXPECT_FALSE(pane->columnLabels().contains(QStringLiteral("Akun")));
    EXPECT_EQ(pane->filter().account, accountId("kas"));

    // The pane's own date choice: a short label and a cleared range again.
    pane->setPaneRange(StmtDayRange{QDate(2025, 2, 3), QDate(2025, 2, 9)});
    EXPECT_EQ(pane->dateButton()->label(), QStringLiteral("3/2–9/2"));
    pane->setPaneRange(std::nullopt);
    EXPECT_EQ(pane->dateButton()->label(), QStringLiteral("Tanggal"));

    // "Catat Transaksi" opens the form with the chosen account.
    auto *record = view.findChild<BdTopBarAction *>(QStringLiteral("financeRecordAction"));
    ASSERT_NE(record, nullptr);
    ASSERT_TRUE(record->isVisible());
    QTest::mouseClick(record, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return page->paneForm() != nullptr; }));
    // The form takes over the account chosen in the pane, so the user does not have to pick it a
    // second time.
    EXPECT_EQ(page->paneForm()->accountId(), accountId("kas"));
    page->paneForm()->cancelButton()->click();
    ASSERT_TRUE(waitUntil([&] { return page->paneForm() == nullptr; }));

    // Deleted elsewhere: all accounts and the total again.
    const QString lama = accountId(QStringLiteral("lama"));
    // The choice is set through its provider, without the popup. Waiting for "Rp0" makes sure the
    // pane really shows this account before it is deleted; otherwise the return to the total would
    // prove nothing.
    container.read(selectedAccountIdProvider)->set(lama);
    EXPECT_TRUE(waitUntil([&] { return pane->balanceLabel()->text() == "Rp0"; }));
    (void)onFinance([lama](FinanceRepository &f) { return f.removeAccount(lama); });
    // The account was removed through the repository and not by the page, so the list has to be
    // told to reload. The pane then finds its chosen id gone and drops it from the filter.
    container.invalidate(accountsBalanceProvider);
    EXPECT_TRUE(waitUntil([&] { return !pane->filter().account.has_value(); }));
    EXPECT_TRUE(waitUntil([&] { return pane->balanceLabel()->text() == "Rp140.000"; }));
    EXPECT_EQ(pane->accountSelect()->shownText(), QStringLiteral("Semua akun"));
}

TEST_F(FinancePagesTest, RecordFormRefusesAnEmptyAmountAndRecordsAnIncome)
{
    (void)onFinance([&](FinanceRepository &f) {
        return f.addAccount(QStringLiteral("kas"), 0, QStringLiteral("Cash"));
    });
    AppRouterView view(container);
    FinancePage *page = open(view, desktop);
    ASSERT_TRUE(waitUntil([&] { return page->shownLayout() == page->tabletLayout(); }));
    // Sets the recording flag directly instead of clicking the top bar action; the page reacts to
    // the flag by creating the form.
    container.read(financeRecordingProvider)->set(true);
    ASSERT_TRUE(waitUntil([&] { return page->paneForm() != nullptr; }));
    RecordForm *form = page->paneForm();
    // The account list is loaded asynchronously, and an entry can be chosen only after it has
    // arrived.
    ASSERT_TRUE(waitUntil([&] { return !form->accountField()->isLoading(); }));
    choose(form->accountField()->select(), QStringLiteral("Kas"));
    // An account is already chosen, so the refusal is due to the amount alone: neither a blank nor
    // a zero may be booked.
    for (const char *amount : {"", "0"}) {
        SCOPED_TRACE(amount);
        form->amountField()->setText(QString::fromUtf8(amount));
        form->saveButton()->click();
        EXPECT_TRUE(snackbar(page, QStringLiteral("Pilih akun & isi nominal")));
    }
    EXPECT_EQ(onFinance([&](FinanceRepository &f) { return f.totalCashBank(); }), 0);

    // Already in the history: the save must reload it.
    StatementsView *pane = page->pane();
    // The dot is a thousands separator, so this text stands for 150000.
    form->amountField()->setText(QStringLiteral("150.000"));
    form->save();
    EXPECT_TRUE(snackbar(page, QStringLiteral("Transaksi dicatat")));
    // A stored entry closes the form, so the form pointer is not used from here on.
    EXPECT_TRUE(waitUntil([&] { return page->paneForm() == nullptr; }));
    EXPECT_EQ(onFinance([&](FinanceRepository &f) { return f.totalCashBank(); }), 150000);
    EXPECT_TRUE(waitUntil([&] { return pane->balanceLabel()->text() == "Rp150.000"; }));
    EXPECT_TRUE(waitUntil([&] { return pane->rowCount() == 1; }));
}

TEST_F(FinancePagesTest, TransferChecksConfirmsAndMoves)
{
    (void)onFinance([&](FinanceRepository &f) {
        return f.addAccount(QStringLiteral("kas toko"), 100000, QStringLiteral("Cash"));
    });
    (void)onFinance([&](FinanceRepository &f) {
        return f.addAccount(QStringLiteral("bank bca"), 0, QStringLiteral("Bank"));
    });
    const QString kas = accountId("kas toko");
    const QString bank = accountId("bank bca");
    AppRouterView view(container);
    FinancePage *page = open(view, phone);
    ASSERT_TRUE(waitUntil([&] { return page->shownLayout() == page->phoneLayout(); }));
    page->openTransfer();
    // The sheet is searched for from the window rather than inside the page.
    auto *sheet = view.window()->findChild<TransferSheet *>();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(waitUntil([&] { return !sheet->fromField()->isLoading(); }));

    // "Tukar akun" with only the source chosen moves it to the target.
    choose(sheet->fromField()->select(), QStringLiteral("Kas Toko"));
    // The id belongs to the stored "kas toko", while the select offers it as "Kas Toko".
    ASSERT_EQ(sheet->fromId(), kas);
    sheet->swapButton()->click();
    EXPECT_EQ(sheet->fromId(), std::nullopt);
    EXPECT_EQ(sheet->toId(), kas);
    EXPECT_EQ(sheet->toField()->select()->shownText(), QStringLiteral("Kas Toko"));

    sheet->amountField()->setText(QStringLiteral("50.000"));
    // After the swap the source is empty, so a valid amount alone is not enough. The next cases
    // give both accounts, first the same one twice and then two different ones with a zero amount.
    sheet->submit();
    EXPECT_TRUE(snackbar(sheet, QStringLiteral("Lengkapi akun & nominal")));
    sheet->setAccounts(kas, kas);
    sheet->submit();
    EXPECT_TRUE(snackbar(sheet, QStringLiteral("Akun asal & tujuan harus berbeda")));
    // The refusals come before the confirmation, so no dialog may be open at this point.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    sheet->setAccounts(kas, bank);
    sheet->amountField()->setText(QStringLiteral("0"));
    sheet->submit();
    EXPECT_TRUE(snackbar(sheet, QStringLiteral("Lengkapi akun & nominal")));

    // "Periksa lagi": nothing written, values kept.
    sheet->amountField()->setText(QStringLiteral("50.000"));
    sheet->noteField()->setText(QStringLiteral("   "));
    sheet->submit();
    auto *ask = modal<BdConfirmDialog>();
    ASSERT_NE(ask, nullptr);
    // The note field holds three blanks, yet the dialog must show the same text as for an empty
    // note.
    EXPECT_TRUE(shows(ask, TransferSheet::confirmText("Kas Toko", "Bank BCA", 50000, "")));
    ask->reject();
    // An unwanted transfer could arrive late, so the balance is watched for a while instead of
    // being read once. Entry 0 is "bank bca", the target, which stays at 0 until the transfer is
    // accepted.
    EXPECT_TRUE(staysFalse([&] {
        return onFinance([&](FinanceRepository &f) { return f.accountsWithBalance(); })[0].balance
               != 0;
    }));
    EXPECT_EQ(sheet->amountField()->text(), QStringLiteral("50.000"));
    EXPECT_EQ(sheet->fromId(), kas);

    bool closedWith = false;
    // Connected after the rejected attempt, so the flag reports how the accepted one ended.
    QObject::connect(sheet, &TransferSheet::finished, [&](bool done) { closedWith = done; });
    sheet->submit();
    ask = modal<BdConfirmDialog>();
    ASSERT_NE(ask, nullptr);
    ask->accept();
    EXPECT_TRUE(snackbar(page, QStringLiteral("Transfer berhasil: Rp50.000")));
    EXPECT_TRUE(closedWith);
    ASSERT_TRUE(waitUntil([&] {
        // Tile 0 is the target account: 0 + 50000. Waiting for it shows that the page reloaded its
        // accounts after the transfer.
        return page->accountTiles().size() == 2
               && page->accountTiles()[0]->chip()->text() == "Rp50.000";
    }));
    // No account is set, so both accounts are searched. The opening 100000 and the incoming half
    // are positive and fall outside the expense category, which leaves the outgoing -50000 as the
    // single row.
    StmtFilter out;
    out.category = StmtCat::Expense;
    const QList<StatementRow> rows =
        onFinance([&](FinanceRepository &f) { return f.pagedStatements(out, 0); });
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].amount, -50000);
    // The blank note was not stored as it stood; the outgoing row carries the default description.
    EXPECT_EQ(rows[0].description, QStringLiteral("Transfer keluar"));
}

TEST_F(FinancePagesTest, TransferThatWasNotStoredCanBeBookedAgain)
{
    (void)onFinance([&](FinanceRepository &f) {
        return f.addAccount(QStringLiteral("kas"), 0, QStringLiteral("Cash"));
    });
    (void)onFinance([&](FinanceRepository &f) {
        return f.addAccount(QStringLiteral("bank"), 0, QStringLiteral("Bank"));
    });
    // A store that refuses every new statement: the transfer fails before anything is stored.
    const auto db = container.read(appDatabaseProvider);
    // RAISE(ABORT) makes the insert fail with an error and undoes that statement. The trigger is
    // created after the accounts and on the worker, since the store refuses the GUI thread.
    runAsync([db] {
        db->connection().executeScript(
            QStringLiteral("CREATE TRIGGER refuse_statements BEFORE INSERT ON account_statements "
                           "BEGIN SELECT RAISE(ABORT, 'disk penuh'); END;"));
    }).waitForFinished();

    AppRouterView view(container);
    FinancePage *page = open(view, phone);
    ASSERT_TRUE(waitUntil([&] { return page->shownLayout() == page->phoneLayout(); }));
    page->openTransfer();
    auto *sheet = view.window()->findChild<TransferSheet *>();
    sheet->setAccounts(accountId("kas"), accountId("bank"));
    sheet->amountField()->setText(QStringLiteral("10.000"));
    sheet->submit();
    modal<BdConfirmDialog>()->accept();
    const QPointer<TransferSheet> shown(sheet);
    EXPECT_TRUE(snackbar(page, QStringLiteral("Transfer gagal. Silakan coba lagi.")));
    // The sheet has to survive the failure with its button enabled so that the user can try again.
    // The guarded pointer shows a deletion during the wait above without touching the sheet.
    ASSERT_FALSE(shown.isNull());
    EXPECT_TRUE(sheet->transferButton()->isEnabled());
    EXPECT_EQ(onFinance([&](FinanceRepository &f) { return f.totalCashBank(); }), 0);
}

TEST_F(FinancePagesTest, TransferStoredButNotQueuedStillSucceedsWithANotice)
{
    (void)onFinance([&](FinanceRepository &f) {
        return f.addAccount(QStringLiteral("kas"), 0, QStringLiteral("Cash"));
    });
    (void)onFinance([&](FinanceRepository &f) {
        return f.addAccount(QStringLiteral("bank"), 0, QStringLiteral("Bank"));
    });
    // Set after the seeding, so both accounts are added while the recorder still works. From here
    // on a write reaches the local store but its recording for the sync fails.
    recorder->failWith(std::make_exception_ptr(std::runtime_error("antrean penuh")));
    AppRouterView view(container);
    FinancePage *page = open(view, phone);
    ASSERT_TRUE(waitUntil([&] { return page->shownLayout() == page->phoneLayout(); }));
    page->openTransfer();
    auto *sheet = view.window()->findChild<TransferSheet *>();
    bool closedWith = false;
    QObject::connect(sheet, &TransferSheet::finished, [&](bool done) { closedWith = done; });
    // The source account holds 0 and 10000 is moved out of it: a transfer is not refused for lack
    // of money.
    sheet->setAccounts(accountId("kas"), accountId("bank"));
    sheet->amountField()->setText(QStringLiteral("10.000"));
    sheet->submit();
    modal<BdConfirmDialog>()->accept();
    EXPECT_TRUE(snackbar(page, QStringLiteral("Transfer berhasil: Rp10.000")));
    EXPECT_TRUE(closedWith);
    // The notice comes after the success message, so the wait covers the time a bar stays up in
    // addition to the usual allowance.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return BdSnackbar::shownOn(page)
                   && BdSnackbar::shownOn(page)->message() == WriteResult::notQueuedText;
        },
        BdSnackbar::displayMs + kAsyncWaitMs));
    // A transfer writes two statements, one out and one in. Both accounts were opened with 0, so
    // there are no others.
    EXPECT_EQ(
        onFinance([&](FinanceRepository &f) { return f.pagedStatements(StmtFilter{}, 0); }).size(),
        2);
}

TEST_F(FinancePagesTest, AccountsPageAddsRenamesAndDeletes)
{
    AppRouterView view(container);
    open(view, desktop, QStringLiteral("/financeAccountsPage"));
    auto *page = view.findChild<AccountsManagePage *>();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->inShell());
    EXPECT_TRUE(shows(page, QStringLiteral("Belum ada akun")));

    page->add();
    auto *sheet = view.window()->findChild<AddAccountSheet *>();
    ASSERT_NE(sheet, nullptr);
    // Names are stored as typed and displayed with capitals: "kas toko" stays in the store while
    // the row below reads "Kas Toko".
    type(sheet->nameField(), QStringLiteral("kas toko"));
    type(sheet->balanceField(), QStringLiteral("1500000"));
    EXPECT_EQ(sheet->balanceField()->text(), QStringLiteral("1.500.000"));
    sheet->save();
    EXPECT_TRUE(snackbar(page, QStringLiteral("Akun ditambahkan")));
    ASSERT_TRUE(waitUntil([&] { return page->rowTexts().size() == 1; }));
    // The sheet's account type is left untouched, so the "Kas" in the second text is the type it
    // starts with.
    EXPECT_EQ(page->rowTexts()[0],
              (QStringList{QStringLiteral("Kas Toko"), QStringLiteral("Kas • Rp1.500.000")}));
    EXPECT_EQ(onFinance([&](FinanceRepository &f) { return f.totalCashBank(); }), 1500000);

    // A rename to blanks changes nothing and says nothing.
    const Account kas =
        onFinance([&](FinanceRepository &f) { return f.accountsWithBalance(); })[0].account;
    page->rename(kas);
    auto *rename = view.window()->findChild<RenameSheet *>();
    ASSERT_NE(rename, nullptr);
    rename->nameField()->setText(QStringLiteral("   "));
    rename->saveButton()->click();
    // Silence can be proved only by watching for a while: the success message must not turn up
    // late either.
    EXPECT_TRUE(staysFalse([&] {
        return BdSnackbar::shownOn(page)
               && BdSnackbar::shownOn(page)->message() == "Nama akun diperbarui";
    }));
    EXPECT_EQ(
        onFinance([&](FinanceRepository &f) { return f.accountsWithBalance(); })[0].account.name,
        QStringLiteral("kas toko"));

    // With statements: the reason, no confirmation.
    page->remove(kas);
    auto *blocked = modal<BdDialog>();
    ASSERT_NE(blocked, nullptr);
    // modal() would also accept a confirming dialog if it derives from BdDialog, so that case is
    // excluded here: the user is informed, not asked.
    EXPECT_EQ(qobject_cast<BdConfirmDialog *>(blocked), nullptr);
    EXPECT_TRUE(shows(blocked, QStringLiteral("Akun memiliki mutasi dan tidak dapat dihapus.")));
    EXPECT_NE(button(blocked, QStringLiteral("Mengerti")), nullptr);
    blocked->accept();
    // The old dialog must be gone first, or the next modal() call could pick it up.
    ASSERT_TRUE(waitUntil([] { return QApplication::activeModalWidget() == nullptr; }));

    // A fresh account goes after the confirmation.
    (void)onFinance([&](FinanceRepository &f) {
        // Opened with 0 and therefore without statements, which is what makes this account
        // deletable.
        return f.addAccount(QStringLiteral("bank baru"), 0, QStringLiteral("Bank"));
    });
    // The account was added behind the page's back, so its list has to be reloaded before the
    // second row can appear.
    container.invalidate(accountsBalanceProvider);
    ASSERT_TRUE(waitUntil([&] { return page->rowTexts().size() == 2; }));
    // Entry 0 is the new "bank baru", listed ahead of "kas toko" although it was added later.
    const Account fresh =
        onFinance([&](FinanceRepository &f) { return f.accountsWithBalance(); })[0].account;
    page->remove(fresh);
    auto *ask = modal<BdConfirmDialog>();
    ASSERT_NE(ask, nullptr);
    EXPECT_TRUE(shows(ask, QStringLiteral("\"Bank Baru\" akan dihapus. Mutasi yang sudah tercatat "
                                          "tidak ikut terhapus.")));
    ask->accept();
    EXPECT_TRUE(snackbar(page, QStringLiteral("Akun dihapus")));
    EXPECT_TRUE(waitUntil([&] { return page->rowTexts().size() == 1; }));
}

TEST_F(FinancePagesTest, DateRangeDialogStaysInItsBoundsAndKeepsTheEndAfterTheStart)
{
    // A plain widget is enough as parent, since the dialog needs neither the router nor the store.
    QWidget window;
    window.resize(desktop);
    window.show();
    std::optional<StmtDayRange> chosen;
    bool answered = false;
    // The answer comes through the callback, which writes to the locals above. They have to
    // outlive the dialog, and the test waits for the flag before it reads the range.
    pickStmtRange(&window, StmtDayRange{QDate(2025, 2, 3), QDate(2025, 2, 9)},
                  [&](std::optional<StmtDayRange> range) {
                      answered = true;
                      chosen = range;
                  });
    auto *dialog = modal<BdDateRangeDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_LE(dialog->width(), BdDateRangeDialog::maxWidth);
    EXPECT_EQ(dialog->startCalendar()->minimumDate(), QDate(2020, 1, 1));
    // The upper bound moves with the calendar to the last day of next year, so it is computed here
    // and not written as a fixed date.
    EXPECT_EQ(dialog->endCalendar()->maximumDate(), QDate(QDate::currentDate().year() + 1, 12, 31));
    // The start moves to 12 February, past the end on the 9th. The end is pulled along to the
    // 12th, which leaves a valid range of one day.
    dialog->startCalendar()->setSelectedDate(QDate(2025, 2, 12));
    EXPECT_EQ(dialog->endCalendar()->selectedDate(), QDate(2025, 2, 12));
    dialog->accept();
    ASSERT_TRUE(waitUntil([&] { return answered; }));
    EXPECT_EQ(chosen, (StmtDayRange{QDate(2025, 2, 12), QDate(2025, 2, 12)}));

    // Just the flag is reset; chosen still holds the range from before. It can become empty only
    // if the cancelled dialog calls back with no range.
    answered = false;
    pickStmtRange(&window, std::nullopt, [&](std::optional<StmtDayRange> range) {
        answered = true;
        chosen = range;
    });
    modal<BdDateRangeDialog>()->reject();
    ASSERT_TRUE(waitUntil([&] { return answered; }));
    EXPECT_EQ(chosen, std::nullopt);
}

} // namespace
