/*
 * Drives the self-order inbox, its cards and the settings page against an overridden provider
 * container, and checks the words the user reads and the JSON that reaches the server. The inbox
 * list is published by the tests through one shared notifier, so a card's state changes when a
 * test publishes a new list. Tests that send a decision install a bench with a scripted server,
 * queue its answer, act on the card, and then read the snackbar before the request. Decisions
 * finish later than the call that starts them, so the tests wait on visible results rather than on
 * return values.
 */
#include "ui/self_order/self_order_inbox_page.h"
#include "ui/self_order/self_order_settings_page.h"

#include "ui/core/navigation/router/app_router.h"
#include "ui/core/navigation/router/app_router_view.h"
#include "application/core/providers/revision_providers.h"
#include "ui/core/widgets/bd_async_view.h"
#include "ui/core/widgets/bd_button.h"
#include "ui/core/widgets/bd_confirm.h"
#include "ui/core/widgets/bd_dialog.h"
#include "ui/core/widgets/bd_snackbar.h"
#include "ui/core/widgets/bd_switch_tile.h"
#include "ui/core/widgets/bd_text_field.h"
#include "support/signed_in_fixture.h"
#include "ui/dining_tables/dining_ui_support.h"
#include "support/wait.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

using namespace DiningUi;

namespace {

using Items = QList<SelfOrderInboxItem>;

// The notifier and the branch live in the fixture and the container reads them through overrides,
// so a test steers the pages by changing these members.
class SelfOrderUiTest : public SignedInFixture
{
protected:
    // The base setup has to run first, because the overrides below are placed on the container it
    // provides.
    void SetUp() override
    {
        SignedInFixture::SetUp();
        enableAll();
        // The lambda captures the fixture and returns the member as it is when the provider runs,
        // so a test that wants no branch must reset it before a card or page asks.
        container.overrideWith<std::optional<QString>>(operationalBranchProvider,
                                                       [this](ProviderRef &) { return branch; });
        readFrom(selfOrderInboxProvider, inbox);
    }

    // Publishes a whole new inbox state, not a change to the old one: an order left out of the
    // list loses its card. Loaded lists, the empty list and failures all go through here.
    void showInbox(AsyncValue<Items> state) { publish(selfOrderInboxProvider, inbox, state); }

    SelfOrderInboxPage *openInbox(AppRouterView &view)
    {
        return openPage<SelfOrderInboxPage>(container, view, QStringLiteral("/selfOrderInboxPage"));
    }

    // Finds a card by its order id and gives null when no card has it. Callers wait for the
    // expected number of cards first, since the page may not have built them yet.
    static SelfOrderCard *card(SelfOrderInboxPage *page, const QString &id)
    {
        for (SelfOrderCard *card : page->cards()) {
            if (card->item().id == id)
                return card;
        }
        return nullptr;
    }

    // Looks through all descendants of root, which must not be null. A missing label gives an
    // empty string, so a comparison with real text fails as a normal expectation instead of
    // crashing.
    static QString textOf(QWidget *root, const char *name)
    {
        const auto *label = root->findChild<QLabel *>(QLatin1StringView(name));
        return label ? label->text() : QString();
    }

    std::optional<QString> branch = QStringLiteral("b1");
    // Starts as a loaded but empty list, so a page opened before showInbox would be in its data
    // state and not in a loading one.
    std::shared_ptr<FutureNotifier<Items>> inbox =
        std::make_shared<FutureNotifier<Items>>(AsyncValue<Items>::data({}));
};

// Follows the inbox through three kinds of order, the detail sheet, a decision, a manual refresh,
// the empty list and a failed load, all on one open page.
TEST_F(SelfOrderUiTest, CardsShowTheirStateAndOnlyWaitingOrdersCanBeReviewed)
{
    // The last argument is the age in seconds: 90 reads as "1 mnt", since part minutes are
    // dropped, and 3 * 3600 = 10800 reads as "3 jam".
    showInbox(AsyncValue<Items>::data({order("1", "Incoming", 90), order("2", "Saved", 3 * 3600),
                                       order("3", "Void", 2 * 86400)}));
    AppRouterView view(container);
    SelfOrderInboxPage *page = openInbox(view);
    ASSERT_TRUE(page);
    ASSERT_TRUE(waitUntil([&] { return page->cards().size() == 3; }));
    SelfOrderCard *waiting = card(page, "1");
    EXPECT_EQ(textOf(waiting, "orderTitle"), QStringLiteral("Meja 3 · SO-1"));
    // The count is of order lines, not of pieces: the quantities 1.50 and 2 seen in the detail
    // sheet below still make "2 baris".
    EXPECT_EQ(textOf(waiting, "orderSubtitle"), QStringLiteral("Budi · 2 baris · Rp43.500"));
    EXPECT_EQ(textOf(waiting, "orderStatus"), QStringLiteral("Menunggu"));
    EXPECT_EQ(textOf(waiting, "orderAge"), QStringLiteral("1 mnt"));
    // The button accessors return pointers that are null when the card has no such button, so the
    // checks here and below test presence, not the enabled state.
    EXPECT_TRUE(waiting->approveButton() && waiting->rejectButton());
    SelfOrderCard *approved = card(page, "2");
    EXPECT_EQ(textOf(approved, "orderStatus"), QStringLiteral("Disetujui"));
    EXPECT_EQ(textOf(approved, "orderAge"), QStringLiteral("3 jam"));
    EXPECT_FALSE(approved->approveButton());
    SelfOrderCard *rejected = card(page, "3");
    EXPECT_EQ(textOf(rejected, "orderStatus"), QStringLiteral("Ditolak"));
    EXPECT_EQ(textOf(rejected, "rejectionReason"), QStringLiteral("Alasan: Menu sedang habis"));
    EXPECT_FALSE(rejected->rejectButton());

    // The detail sheet.
    waiting->showDetail();
    QWidget *detail = nullptr;
    // The sheet is looked up again on each poll, and the assignment inside the condition keeps the
    // pointer for the checks that follow.
    ASSERT_TRUE(waitUntil(
        [&] { return (detail = view.findChild<QWidget *>(QStringLiteral("selfOrderDetail"))); }));
    // A fractional quantity is written with two decimals, while a whole one, as in the next line,
    // has none.
    EXPECT_TRUE(shows(detail, QStringLiteral("1.50× Es Teh")));
    EXPECT_TRUE(shows(detail, QStringLiteral("2× Kopi Susu")));
    EXPECT_TRUE(shows(detail, QStringLiteral("Kurang manis")));
    EXPECT_TRUE(shows(detail, QStringLiteral("Catatan order")));
    EXPECT_TRUE(shows(detail, QStringLiteral("Total")));

    // A decided order keeps its card, which loses its buttons.
    showInbox(AsyncValue<Items>::data({order("1", "Saved", 90)}));
    // The new list holds order 1 alone, now "Saved", so the page goes from three cards to one.
    ASSERT_TRUE(waitUntil([&] { return page->cards().size() == 1; }));
    // Compares pointers: the page must update the existing widget for an order id it already
    // shows, not build a new one. That is also why waiting can still be used here, while approved
    // and rejected are left alone once their orders have gone.
    EXPECT_EQ(page->cards()[0], waiting);
    EXPECT_FALSE(waiting->approveButton());

    // "Perbarui" moves the "Orders" signal, which the inbox and every other list of orders follow.
    const auto orders = container.read(collectionRevisionProvider(QStringLiteral("Orders")));
    // Copies the number before the click. The orders handle refers to the live state, so reading
    // it again afterwards gives the new value.
    const int before = orders->state();
    auto *refresh = view.findChild<QAbstractButton *>(QStringLiteral("selfOrderInboxRefresh"));
    ASSERT_TRUE(refresh);
    EXPECT_EQ(refresh->toolTip(), QStringLiteral("Perbarui"));
    refresh->click();
    // Read straight after the click without a wait, so the signal must move during the click
    // itself, and by exactly one step.
    EXPECT_EQ(orders->state(), before + 1);

    showInbox(AsyncValue<Items>::data({}));
    EXPECT_TRUE(shows(page, QStringLiteral("Belum ada pesanan Self Order")));
    EXPECT_TRUE(shows(page, QStringLiteral("Pesanan baru akan muncul otomatis tanpa polling.")));
    // The failure travels as an exception pointer. Its type matters: besides the general error
    // heading, the view must show the text about the internet connection that belongs to this
    // exception.
    showInbox(
        AsyncValue<Items>::failure(std::make_exception_ptr(SelfOrderInboxUnavailableException())));
    EXPECT_TRUE(waitUntil([&] { return page->asyncView()->mode() == BdAsyncView::Mode::Error; }));
    EXPECT_TRUE(shows(page, QStringLiteral("Terjadi kesalahan")));
    EXPECT_EQ(page->asyncView()->errorLabel()->text(),
              QStringLiteral("Inbox pesanan memerlukan koneksi internet. Sambungkan perangkat lalu "
                             "coba lagi."));
}

// Approves the same order twice. The first time the question is cancelled and nothing is said; the
// second time it is confirmed, but the server answers that the approval was not applied.
TEST_F(SelfOrderUiTest, ConflictsAskFirstAndAnApprovalOfAnotherDeviceIsSaid)
{
    SelfOrderBench bench;
    bench.install(container);
    showInbox(AsyncValue<Items>::data({order("1", "Incoming", 90)}));
    AppRouterView view(container);
    SelfOrderInboxPage *page = openInbox(view);
    ASSERT_TRUE(waitUntil([&] { return page->cards().size() == 1; }));
    SelfOrderCard *waiting = page->cards()[0];

    waiting->approve();
    // The card is busy as soon as approve() returns, before the question has been answered. This
    // is what lets it ignore the second tap.
    EXPECT_TRUE(waiting->isBusy());
    waiting->approve(); // a second tap while busy does nothing
    auto *ask = shownDialog<BdConfirmDialog>(&view);
    ASSERT_TRUE(ask);
    EXPECT_EQ(ask->titleLabel()->text(), QStringLiteral("Ada perubahan data"));
    EXPECT_TRUE(shows(ask, QStringLiteral("• Es Teh sudah tidak tersedia.")));
    ask->cancelButton()->click();
    // Cancelling must release the card, or the second approval below would be ignored like the tap
    // while busy.
    ASSERT_TRUE(waitUntil([&] { return !waiting->isBusy(); }));
    // A cancelled approval is the user's own choice, so it leaves no message behind.
    EXPECT_EQ(BdSnackbar::shownOn(&view), nullptr);

    // The answer has to be queued before the request goes out. With "ok" true and "applied" false
    // the call worked but changed nothing, which the page reports as an order handled by another
    // device.
    bench.server.answerOnce(reply(200, R"({"ok":true,"applied":false})"));
    waiting->approve();
    // The dialog is looked up afresh, because the first one was closed by its cancel button.
    ask = shownDialog<BdConfirmDialog>(&view);
    ASSERT_TRUE(ask);
    ask->confirmButton()->click();
    EXPECT_TRUE(snackbarSays(&view, QStringLiteral("Pesanan sudah diproses oleh perangkat lain")));
    // Compares the end of the request, where the JSON body stands, so whatever comes before the
    // body does not matter.
    EXPECT_TRUE(bench.server.request().endsWith(R"({"order_id":"1","action":"approve"})"));
    EXPECT_FALSE(waiting->isBusy());
}

// The counterpart of the conflict test: the catalogue is filled and the order is cut down to one
// line, so approve() goes to the server without asking.
TEST_F(SelfOrderUiTest, AnApprovalWithoutConflictsIsSentAtOnce)
{
    SelfOrderBench bench;
    bench.catalogue({"kopi"});
    bench.install(container);
    SelfOrderInboxItem coffee = order("7", "Incoming", 30);
    // Keeps just the second line of the order. The braces copy that element before the list is
    // replaced, so reading from the list being assigned works.
    coffee.lines = {coffee.lines[1]};
    showInbox(AsyncValue<Items>::data({coffee}));
    AppRouterView view(container);
    SelfOrderInboxPage *page = openInbox(view);
    ASSERT_TRUE(waitUntil([&] { return page->cards().size() == 1; }));
    bench.server.answerOnce(reply(200, R"({"ok":true,"applied":true})"));
    page->cards()[0]->approve();
    // With "applied" true the message speaks of the approval and the locked table, unlike the one
    // for an order another device has handled.
    EXPECT_TRUE(snackbarSays(&view, QStringLiteral("Pesanan disetujui dan meja dikunci")));
    // Looks at visibility, because a dialog object may exist without being shown. With no dialog
    // at all the loop has nothing to check and the test passes.
    for (const BdConfirmDialog *ask : view.findChildren<BdConfirmDialog *>())
        EXPECT_FALSE(ask->isVisible());
}

// The reason is measured and sent without its outer spaces. Short reasons keep the dialog open; a
// good one goes to the server in the body.
TEST_F(SelfOrderUiTest, ARejectionNeedsAReasonOfThreeCharacters)
{
    SelfOrderBench bench;
    bench.install(container);
    showInbox(AsyncValue<Items>::data({order("1", "Incoming", 90)}));
    AppRouterView view(container);
    SelfOrderInboxPage *page = openInbox(view);
    ASSERT_TRUE(waitUntil([&] { return page->cards().size() == 1; }));
    SelfOrderCard *waiting = page->cards()[0];

    waiting->reject();
    auto *ask = shownDialog<BdDialog>(&view);
    ASSERT_TRUE(ask);
    EXPECT_EQ(ask->titleLabel()->text(), QStringLiteral("Tolak pesanan"));
    auto *reason = ask->findChild<BdTextField *>(QStringLiteral("rejectReason"));
    auto *send = ask->findChild<BdButton *>(QStringLiteral("rejectSend"));
    // "ok" has two characters. The six spaces and " a  " are long enough as typed, but trimming
    // leaves zero and one, so they show that the length is taken after trimming.
    for (const char *tooShort : {"ok", "      ", " a  "}) {
        SCOPED_TRACE(tooShort);
        reason->setText(QString::fromUtf8(tooShort));
        send->click();
        // There is no event to wait for when nothing should happen, so a short pause gives a
        // wrongly accepted reason time to close the dialog.
        QTest::qWait(30);
        EXPECT_TRUE(ask->isVisible());
    }
    // The card is not busy while the dialog is merely open, as no rejection is under way yet.
    EXPECT_FALSE(waiting->isBusy());
    bench.server.answerOnce(reply(200, R"({"ok":true,"applied":true})"));
    // The spaces around the words must be gone from the request checked below: "  Menu habis " is
    // sent as "Menu habis".
    reason->setText(QStringLiteral("  Menu habis "));
    send->click();
    EXPECT_TRUE(snackbarSays(&view, QStringLiteral("Pesanan ditolak")));
    EXPECT_TRUE(bench.server.request().endsWith(
        R"({"order_id":"1","action":"reject","reason":"Menu habis"})"));
}

// Uses a card on a plain window, without the inbox page or a router, and checks that both failures
// are told to the user and leave the card usable.
TEST_F(SelfOrderUiTest, WithoutABranchOrACloudNothingIsSent)
{
    branch.reset();
    // A null repository pointer stands for a missing cloud.
    container.overrideWithValue(selfOrderRepositoryProvider,
                                std::shared_ptr<SelfOrderRepository>());
    QWidget window;
    window.resize(390, 844);
    window.show();
    // Declared after the window, so it is destroyed first and leaves its parent before the window
    // deletes its remaining children.
    SelfOrderCard card(container, order("1", "Incoming", 10), &window);
    card.show();
    card.approve();
    // Branch and cloud are both missing here, yet approving reports the branch while rejecting,
    // further down, reports the cloud. Each message therefore depends on which one that action
    // meets first.
    EXPECT_TRUE(snackbarSays(&window, QStringLiteral("Gagal menyetujui: Cabang belum dipilih.")));
    EXPECT_FALSE(card.isBusy());
    card.reject();
    auto *ask = shownDialog<BdDialog>(&window);
    ASSERT_TRUE(ask);
    ask->findChild<BdTextField *>(QStringLiteral("rejectReason"))->setText("Stok habis");
    ask->findChild<BdButton *>(QStringLiteral("rejectSend"))->click();
    EXPECT_TRUE(snackbarSays(&window, QStringLiteral("Gagal menolak: Cloud tidak tersedia.")));
    EXPECT_FALSE(card.isBusy());
}

// Self Order depends on the tables feature: without it the switch keeps its value but cannot be
// changed, and its text tells what to do first.
TEST_F(SelfOrderUiTest, TheSelfOrderSwitchWaitsForTables)
{
    FeatureFlags selfOrderOnly;
    selfOrderOnly.insert(QStringLiteral("feature_self_order_enabled"), true);
    // Puts in flags that name self order alone, so the tables feature counts as off from the
    // moment the page opens.
    flags->set(selfOrderOnly);
    AppRouterView view(container);
    auto *page = openPage<SelfOrderSettingsPage>(
        container, view, QStringLiteral("/settingsSelfOrderPage"), QSize(390, 844));
    ASSERT_TRUE(page);
    BdSwitchTile *tile = page->moduleSwitch();
    EXPECT_TRUE(tile->value());
    EXPECT_TRUE(shows(tile, QStringLiteral("Aktifkan fitur Meja terlebih dahulu.")));
    EXPECT_EQ(page->tablesState()->text(), QStringLiteral("Fitur Meja belum aktif."));
    // The tap must be ignored. After the pause the flag is still on, although a working switch
    // would have turned it off.
    QTest::mouseClick(tile, Qt::LeftButton);
    QTest::qWait(30);
    EXPECT_TRUE(
        container.read(featureEnabledProvider(QStringLiteral("feature_self_order_enabled"))));

    // Tables switched on elsewhere: the page follows at once.
    FeatureFlags both = selfOrderOnly;
    // Added to a copy of the first set, so self order stays on and the tables flag is the one
    // difference the page reacts to.
    both.insert(QStringLiteral("feature_tables_enabled"), true);
    flags->set(both);
    EXPECT_TRUE(shows(tile, QStringLiteral("Tampilkan QR Self Order dan antrean Pesanan Masuk.")));
    EXPECT_EQ(
        page->tablesState()->text(),
        QStringLiteral("Fitur Meja sudah aktif. Kelola meja dan QR dari submenu Daftar Meja."));

    // The button leads to the tables settings, seen as a change of the router's location and not
    // by looking for the new page.
    QTest::mouseClick(page->tablesButton(), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] {
        return container.read(routerProvider)->location() == QStringLiteral("/settingsTablesPage");
    }));
}

} // namespace
