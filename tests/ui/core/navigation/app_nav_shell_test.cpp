/*
 * Runs the application's router view with its real pages over a signed-in session and checks the
 * frame around them: bars, rail, sidebar, drawer, badges, back handling, leaving the application
 * and the navigation tour. The fixture replaces the alert sound, the closing of the application
 * and the backup prompt with counters, so tests see these effects without suffering them. Tests
 * change the session, mode and counts in the container, move by the router or by input, and read
 * the frame that results. Page, shell and bar are looked up again after navigation, because pages
 * bring frames of their own. Scrolling and animation settle later and are waited for.
 */
#include "ui/core/navigation/app_nav_shell.h"

#include "ui/core/navigation/router/app_router.h"
#include "ui/core/navigation/router/app_router_view.h"
#include "ui/core/navigation/app_rail.h"
#include "ui/core/navigation/app_shell.h"
#include "ui/core/navigation/mobile_primary_navigation.h"
#include "ui/core/navigation/pushed_page.h"
#include "ui/core/navigation/shell_services.h"
#include "application/pro/pro_default_data_bootstrap_providers.h"
#include "application/sync/sync_status_providers.h"
#include "ui/core/widgets/bd_elided_label.h"
#include "application/self_order/self_order_realtime_provider.h"
#include "ui/core/widgets/bd_badge.h"
#include "ui/core/widgets/bd_bottom_sheet.h"
#include "ui/core/widgets/bd_snackbar.h"
#include "application/sale/cart_notifier.h"
#include "ui/core/navigation/active_branch_selector.h"
#include "application/onboarding/main_navigation_tour_controller.h"
#include "ui/onboarding/main_navigation_tour.h"
#include "ui/transactions/transactions_page.h"
#include "tour/tour_controller.h"
#include "support/signed_in_fixture.h"
#include "support/wait.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPromise>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The width enters the centring sums below, where 195 is half of 390.
const QSize kPhone(390, 844);
const QSize kDesktop(1280, 800);

} // namespace

// The application's router view with the real pages and shell, over a signed-in session.
class AppNavShellTest : public SignedInFixture
{
protected:
    // The overrides are made here, before a test builds its view, so that the shell finds the
    // counters from the start.
    void SetUp() override
    {
        SignedInFixture::SetUp();
        container.overrideWithValue<std::function<void()>>(alertSoundProvider,
                                                           [this] { ++sounds; });
        container.overrideWithValue<std::function<void(QWidget *)>>(
            closeApplicationProvider, [this](QWidget *) { ++closes; });
        container.overrideWithValue<ExitBackupDialog>(exitBackupDialogProvider, [this](QWidget *) {
            ++prompts;
            // Each prompt gets a promise of its own, which the test answers later with addResult()
            // and finish(). Until then the future stays unfinished, just as a dialog waits for the
            // user.
            prompt = std::make_shared<QPromise<bool>>();
            prompt->start();
            return prompt->future();
        });
    }

    // The router belongs to the container and keeps its stack between views, so the location is
    // set each time. On a second call the new view is built before the old one is destroyed; a
    // test that must not have both resets the view first.
    void open(QSize size, const QString &location = QStringLiteral("/homePage"))
    {
        view = std::make_unique<AppRouterView>(container);
        view->resize(size);
        view->show();
        router().go(location);
    }
    AppRouter &router() { return *container.read(routerProvider); }
    // The page's scaffold: the page itself, or the one a built page holds.
    AppShell *page() const
    {
        // Looked up on each call, since navigation changes the current page. Null means that there
        // is no page yet or that it holds no scaffold.
        QWidget *current = view->currentPage();
        if (auto *shell = qobject_cast<AppShell *>(current))
            return shell;
        return current ? current->findChild<AppShell *>() : nullptr;
    }
    AppNavShell *shell() const { return view->findChild<AppNavShell *>(); }
    // Only for a page whose top bar has this line; nothing is checked on the way to it.
    QString subtitle() const
    {
        return page()->topBar()->findChild<BdElidedLabel *>(QStringLiteral("subtitleLine"))->text();
    }
    QString title() const
    {
        return page()->topBar()->findChild<BdElidedLabel *>(QStringLiteral("titleLine"))->text();
    }

    std::unique_ptr<AppRouterView> view;
    std::shared_ptr<QPromise<bool>> prompt;
    // The counters run on through a whole test, so later expectations state totals and not what
    // the last step added.
    int sounds = 0;
    int closes = 0;
    int prompts = 0;
};

TEST_F(AppNavShellTest, PhoneFrames)
{
    enableAll();
    open(kPhone, QStringLiteral("/customersPage"));
    ASSERT_NE(page(), nullptr);
    EXPECT_FALSE(shell()->showsRail());
    ASSERT_NE(page()->phoneBar(), nullptr);
    // The customers page has no cell of its own, so the bar marks the hub it belongs to.
    EXPECT_EQ(page()->phoneBar()->items()[page()->phoneBar()->selectedIndex()].label,
              QStringLiteral("Kelola"));
    ASSERT_NE(page()->leadingButton(), nullptr);
    EXPECT_EQ(page()->frame().backTarget, QStringLiteral("/managePage"));
    QTest::mouseClick(page()->leadingButton(), Qt::LeftButton);
    EXPECT_EQ(router().location(), QStringLiteral("/managePage"));

    router().go(QStringLiteral("/jobsPage"));
    EXPECT_NE(page()->phoneBar(), nullptr);
    // A page that is a destination of its own keeps the bar and has no back button, unlike the
    // customers page, which has both.
    EXPECT_EQ(page()->leadingButton(), nullptr);

    router().go(QStringLiteral("/syncStatusPage"));
    EXPECT_EQ(page()->phoneBar(), nullptr);
    EXPECT_EQ(page()->frame().backTarget, QStringLiteral("/homePage"));

    router().go(QStringLiteral("/homePage"));
    page()->phoneBar()->tap(1); // "Kasir" opens over the home page
    // The cashier is pushed and not gone to: home stays below it in the stack, which is why back
    // returns there and the bar is present again.
    EXPECT_EQ(router().stack(), (QStringList{"/homePage", "/pOSPage"}));
    EXPECT_TRUE(page()->frame().pushed);
    EXPECT_EQ(page()->frame().leading, ShellLeading::Pop);
    EXPECT_EQ(page()->phoneBar(), nullptr);
    shell()->handleBack();
    EXPECT_EQ(router().stack(), QStringList{"/homePage"});
    EXPECT_NE(page()->phoneBar(), nullptr);
}

TEST_F(AppNavShellTest, DesktopFrames)
{
    // The branch selector shows in Pro only, and this test looks for it on several pages.
    setMode(AppMode::Pro);
    open(kDesktop, QStringLiteral("/customersPage"));
    EXPECT_TRUE(shell()->showsRail());
    EXPECT_EQ(title(), QStringLiteral("Kelola"));
    EXPECT_EQ(subtitle(), QStringLiteral("Pelanggan"));
    ASSERT_NE(page()->workspaceFrame(), nullptr);
    EXPECT_EQ(page()->workspaceFrame()->sidebar()->selectedRoute(),
              QStringLiteral("/customersPage"));
    ASSERT_NE(page()->branchSelector(), nullptr);
    // Lists may cover all branches, but a sale must belong to one, so the same selector comes with
    // the opposite option on the cashier page below.
    EXPECT_FALSE(page()->branchSelector()->options().requireConcrete);
    EXPECT_EQ(page()->leadingButton(), nullptr);
    EXPECT_EQ(page()->phoneBar(), nullptr);

    router().go(QStringLiteral("/pOSPage"));
    EXPECT_EQ(subtitle(), QStringLiteral("Katalog produk dan pesanan"));
    ASSERT_NE(page()->branchSelector(), nullptr);
    EXPECT_TRUE(page()->branchSelector()->options().requireConcrete);
    EXPECT_EQ(page()->branchSelector()->form(), ActiveBranchSelector::Form::TopBar);
    EXPECT_EQ(page()->workspaceFrame(), nullptr);

    router().go(QStringLiteral("/accountPage"));
    EXPECT_EQ(page()->branchSelector(), nullptr);
    EXPECT_EQ(page()->accountAction(), nullptr);
    EXPECT_EQ(subtitle(), QStringLiteral("Ringkasan"));

    router().go(QStringLiteral("/homePage"));
    EXPECT_NE(page()->accountAction(), nullptr);
}

// The same page and view are kept while the width changes, so the frame has to be rebuilt around a
// living page and not by navigation.
TEST_F(AppNavShellTest, ResizingAcrossTheTabletLineSwitchesTheFrame)
{
    open(kDesktop, QStringLiteral("/customersPage"));
    EXPECT_NE(page()->workspaceFrame(), nullptr);
    view->resize(kPhone);
    // Checked without a wait: the change between rail and phone bar has to happen within the
    // resize itself.
    EXPECT_FALSE(shell()->showsRail());
    EXPECT_EQ(page()->workspaceFrame(), nullptr);
    EXPECT_NE(page()->phoneBar(), nullptr);
    view->resize(QSize(1100, 800));
    ASSERT_NE(page()->workspaceFrame(), nullptr);
    EXPECT_EQ(page()->workspaceFrame()->sidebar()->width(), 232);
    view->resize(QSize(900, 800));
    // The narrower sidebar may arrive a little later than the resize, so this width is waited for.
    // Both widths are on the rail's side of the line: 232 at 1100 and 208 at 900.
    EXPECT_TRUE(waitUntil([&] { return page()->workspaceFrame()->sidebar()->width() == 208; }));
}

TEST_F(AppNavShellTest, EndDrawerWidthAndBack)
{
    // The share that gives 295 at 360 would give about 344 at 420, so the 320 expected there shows
    // an upper limit.
    for (const auto &[width, drawer] : {std::pair{360, 295}, std::pair{420, 320}}) {
        SCOPED_TRACE(width);
        QWidget window;
        window.resize(width, 800);
        AppShellOptions options;
        options.title = QStringLiteral("Pelanggan");
        options.endDrawer = new QLabel(QStringLiteral("Filter"));
        // The scaffold stands in a bare window without a router view. That window is local to the
        // loop and takes the scaffold and its drawer with it at the end of each pass.
        auto *scaffold =
            new AppShell(container, QStringLiteral("/customersPage"), false, options, &window);
        scaffold->resize(window.size());
        window.show();
        scaffold->openEndDrawer();
        // The value runs from 0 to 1 while the drawer slides, so the width is measured only once
        // it has fully opened.
        ASSERT_TRUE(waitUntil([&] { return scaffold->drawerValue() == 1.0; }));
        EXPECT_EQ(scaffold->drawerPanel()->width(), drawer);
        // A widget inside the drawer must be able to find the scaffold around it.
        EXPECT_EQ(AppShell::of(options.endDrawer), scaffold);
        // Back closes the drawer first, then goes to the hub.
        EXPECT_TRUE(scaffold->handlePhoneBack());
        ASSERT_TRUE(waitUntil([&] { return scaffold->drawerValue() == 0.0; }));
        // Sets the location explicitly, because the pass before ended on the hub and the next
        // check has to see a move there.
        router().go(QStringLiteral("/customersPage"));
        EXPECT_TRUE(scaffold->handlePhoneBack());
        EXPECT_EQ(router().location(), QStringLiteral("/managePage"));
    }
}

TEST_F(AppNavShellTest, PhoneBarCellsAndCentring)
{
    const struct
    {
        // At 360 the cell is 80, a share of 1/4.5. The same share would give about 67 at 300 and
        // 93 at 420, so the expected 72 and 88 are the lower and upper limits.
        double bar;
        double cell;
    } widths[] = {{360, 80}, {300, 72}, {420, 88}};
    for (const auto &c : widths)
        EXPECT_DOUBLE_EQ(mobileNavigationItemWidth(c.bar), c.cell) << c.bar;
    EXPECT_DOUBLE_EQ(mobileNavigationCenteredOffset(5, 80, 200, 360), 200);
    // The first cell's middle is at 40, and 40 − 180 = −140 is held at 0, the start of the row.
    EXPECT_DOUBLE_EQ(mobileNavigationCenteredOffset(0, 80, 200, 360), 0);
    // With 4 as the first argument the inset is the difference, 30 − 10 = 20; with 1 it is zero
    // whatever the other two are.
    EXPECT_DOUBLE_EQ(reversePortraitNavigationInset(4, 30, 10), 20);
    EXPECT_DOUBLE_EQ(reversePortraitNavigationInset(1, 30, 10), 0);

    // Set before the view is opened, so the bar is built with the count. It keeps the full 150;
    // shortening is a matter of the badge's text.
    incoming = count(150);
    open(QSize(360, 800), QStringLiteral("/reportPage"));
    MobilePrimaryNavigation *bar = page()->phoneBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_DOUBLE_EQ(bar->cellWidth(), 80);
    EXPECT_EQ(bar->selectedIndex(), 5);
    EXPECT_EQ(bar->badgeCount(), 150);
    QScrollBar *scroll = bar->scrollArea()->horizontalScrollBar();
    // Seven cells of 80 make 560, and 560 − 360 leaves 200 to scroll.
    EXPECT_EQ(scroll->maximum(), 200);
    // The selected cell is centred as far as the row allows: 5.5 × 80 − 180 = 260, held at 200.
    ASSERT_TRUE(waitUntil([&] { return scroll->value() == 200; }));
    // The fade tells that more cells follow on the right, so it is gone at the end of the row and
    // back at any position before it.
    EXPECT_FALSE(bar->fadeShown());
    scroll->setValue(100);
    EXPECT_TRUE(bar->fadeShown());
    scroll->setValue(200);
    EXPECT_FALSE(bar->fadeShown());
    scroll->setValue(0);
    EXPECT_TRUE(bar->fadeShown());
    EXPECT_EQ(bar->tourPaths().size(), 7);
    EXPECT_NE(bar->tourCell(QStringLiteral("/operationsPage")), nullptr);
}

// Every page's bar centres its own cell (a cell cut at the left edge is the price of the
// centring); a tap centres the tapped cell before the page changes.
TEST_F(AppNavShellTest, PhoneBarCentresTheSelectedCellOnEveryPageAndItsLabelsStayWhole)
{
    open(kPhone);
    const auto bar = [this] { return page()->phoneBar(); };
    ASSERT_NE(bar(), nullptr);
    // Compares the text as drawn with the item's full label, so a label shortened to fit its cell
    // fails here.
    for (const PrimaryNavItem &item : bar()->items())
        EXPECT_EQ(bar()->tourCell(item.path)->property("shownLabel").toString(), item.label);
    // A function and not a stored pointer, because the bar changes with the page and each bar
    // scrolls on its own.
    const auto scroll = [&] { return bar()->scrollArea()->horizontalScrollBar(); };
    // Whole pixels are used as the row is laid out in them; the assertion on the maximum below
    // confirms the rounding before the other sums rely on it.
    const int w = qRound(bar()->cellWidth());
    const int last = 7 * w - kPhone.width();
    // With w at 87, for instance, the row's end is 7 × 87 − 390 = 219. Cell 4 then gives 391.5 −
    // 195, rounded to 197, while cell 6 gives about 370 and is held at 219, and cell 0 is held at
    // 0.
    ASSERT_EQ(scroll()->maximum(), last);
    // (i + 0.5) × w − 195, within 0 and the row's end.
    const auto centred = [&](int i) { return std::clamp(qRound((i + 0.5) * w - 195), 0, last); };

    // The order jumps back and forth along the row, so a bar that merely kept the former position
    // would not pass.
    const struct
    {
        const char *path;
        int cell;
    } pages[] = {{"/managePage", 4},
                 {"/operationsPage", 2},
                 {"/settingsPage", 6},
                 {"/transactionsPage", 3},
                 {"/homePage", 0}};
    for (const auto &p : pages) {
        SCOPED_TRACE(p.path);
        router().go(QString::fromLatin1(p.path));
        ASSERT_EQ(bar()->selectedIndex(), p.cell);
        EXPECT_TRUE(waitUntil([&] { return scroll()->value() == centred(p.cell); }));
    }

    // A tap on "Kasir" pushes the cashier over the page: the bar left below has centred it.
    scroll()->setValue(150);
    // Guards against the bar being destroyed while the cashier is open: the waits below then fail
    // instead of touching freed memory.
    QPointer<MobilePrimaryNavigation> below = bar();
    QWidget *kasir = below->tourCell(QStringLiteral("/pOSPage"));
    ASSERT_NE(kasir, nullptr);
    // At scroll position 150 the cell is cut by the left edge: with w at 87 it reaches from −63 to
    // 24, so x = 10 in the bar still hits it. The point is converted to the cell's own coordinates
    // because the click is sent to the cell.
    const QPoint spot = kasir->mapFrom(below, QPoint(10, 34));
    ASSERT_TRUE(kasir->rect().contains(spot));
    QTest::mouseClick(kasir, Qt::LeftButton, {}, spot);
    EXPECT_EQ(router().location(), QStringLiteral("/pOSPage"));
    EXPECT_TRUE(waitUntil([&] {
        return below && below->scrollArea()->horizontalScrollBar()->value() == centred(1);
    }));

    // Back from the cashier to "Riwayat": its bar, left on "Kasir", centres "Riwayat" again.
    router().go(QStringLiteral("/transactionsPage"));
    // The bar must have come to rest here first, or the later return to this position would prove
    // nothing.
    ASSERT_TRUE(waitUntil([&] { return scroll()->value() == centred(3); }));
    below = bar();
    below->tap(1);
    ASSERT_EQ(router().location(), QStringLiteral("/pOSPage"));
    ASSERT_TRUE(waitUntil([&] {
        return below && below->scrollArea()->horizontalScrollBar()->value() == centred(1);
    }));
    shell()->handleBack();
    ASSERT_EQ(router().location(), QStringLiteral("/transactionsPage"));
    ASSERT_NE(bar(), nullptr);
    // The tap moved the row but not the selection, since the page below is still "Riwayat".
    EXPECT_EQ(bar()->selectedIndex(), 3);
    EXPECT_TRUE(waitUntil([&] { return scroll()->value() == centred(3); }))
        << scroll()->value() << " instead of " << centred(3);
}

TEST_F(AppNavShellTest, RailCellsAndBadge)
{
    signIn(kShellRoles.kasir);
    enableAll();
    // The counts are set before the view opens. The 120 held orders alone exceed 99, so the
    // badge's text must be cut to "99+" whatever else is added.
    incoming = count(2);
    occupied = count(1);
    jobs = count(0);
    held = count(120);
    open(kDesktop, QStringLiteral("/jobsPage"));
    AppRail *rail = shell()->rail();
    EXPECT_EQ(rail->cellPaths().size(), 7);
    EXPECT_FALSE(rail->accountPinned());
    // The jobs page is reached through the operations hub and has no cell, so the hub's cell is
    // marked.
    EXPECT_EQ(rail->selectedPath(), QStringLiteral("/operationsPage"));
    EXPECT_EQ(BdBadge::text(rail->badgeOf(QStringLiteral("/operationsPage"))),
              QStringLiteral("99+"));
    EXPECT_EQ(rail->badgeOf(QStringLiteral("/homePage")), 0);

    // The rail pointer is kept on purpose across the sign-in: the same rail has to change its
    // cells for the new role while it is shown.
    signIn(kShellRoles.owner);
    EXPECT_TRUE(rail->accountPinned());
    EXPECT_EQ(rail->cellPaths().last(), QStringLiteral("/accountPage"));
    router().go(QStringLiteral("/accountProfilePage"));
    EXPECT_EQ(rail->selectedPath(), QStringLiteral("/accountPage"));
    router().go(QStringLiteral("/syncStatusPage"));
    // A page that belongs to no cell leaves nothing marked, not the cell marked before.
    EXPECT_EQ(rail->selectedPath(), QString());
    rail->tap(QStringLiteral("/reportPage"));
    // A tap on the rail replaces the stack, unlike the phone bar's cashier cell, which pushes.
    EXPECT_EQ(router().stack(), QStringList{"/reportPage"});
}

// The view is opened first because the cart itself is not told of the branch: the message is
// expected on the view, and the emptying has to happen while it is alive.
TEST_F(AppNavShellTest, ABranchChangeEmptiesACartWithLines)
{
    open(kDesktop);
    const std::shared_ptr<CartNotifier> cart = container.read(cartProvider);
    const auto fill = [&cart] {
        cart->addItem({QStringLiteral("i-1"), QStringLiteral("p-1"), QStringLiteral("Kopi")}, 1);
        cart->addItem({QStringLiteral("i-2"), QStringLiteral("p-2"), QStringLiteral("Teh")}, 1);
    };
    const std::shared_ptr<ActiveBranchNotifier> active = container.read(activeBranchProvider);
    fill();
    active->setBranch(QStringLiteral("b-a")); // none -> A: the first choice
    EXPECT_EQ(cart->state().lines.size(), 2);
    // The first choice must be silent as well, since no earlier branch could be mixed with this
    // one.
    EXPECT_EQ(BdSnackbar::shownOn(view.get()), nullptr);

    // A change from one chosen branch to another does empty the cart, and the message tells the
    // cashier why.
    active->setBranch(QStringLiteral("b-b"));
    EXPECT_TRUE(cart->state().lines.isEmpty());
    ASSERT_NE(BdSnackbar::shownOn(view.get()), nullptr);
    EXPECT_EQ(BdSnackbar::shownOn(view.get())->message(),
              QStringLiteral("Cabang aktif berubah. Keranjang dikosongkan agar transaksi tidak "
                             "tercampur."));
    EXPECT_EQ(BdSnackbar::shownOn(view.get())->hideTimer()->interval(), 4000);
}

TEST_F(AppNavShellTest, MoreWaitingSelfOrdersSoundOnce)
{
    // Published before the view exists: orders already waiting at the start are the level to
    // compare with and make no sound.
    publish(incomingSelfOrderCountSourceProvider, incoming, AsyncValue<int>::data(2));
    open(kDesktop);
    publish(incomingSelfOrderCountSourceProvider, incoming, AsyncValue<int>::data(3));
    EXPECT_EQ(sounds, 1);
    publish(incomingSelfOrderCountSourceProvider, incoming, AsyncValue<int>::data(3));
    // An equal or smaller number stays silent. It also lowers the level, so a later comparison
    // would start from 1.
    publish(incomingSelfOrderCountSourceProvider, incoming, AsyncValue<int>::data(1));
    EXPECT_EQ(sounds, 1);
    publish(incomingSelfOrderCountSourceProvider, incoming, AsyncValue<int>::loading());
    // Loading drops the level, so the 4 counts as a new start and stays silent although it is
    // above the last 1.
    publish(incomingSelfOrderCountSourceProvider, incoming, AsyncValue<int>::data(4));
    EXPECT_EQ(sounds, 1);
}

TEST_F(AppNavShellTest, ExitGuardAtHomeOnAPhone)
{
    open(kPhone, QStringLiteral("/reportPage"));
    shell()->handleBack(); // a page other than home goes home
    EXPECT_EQ(router().location(), QStringLiteral("/homePage"));

    shell()->handleBack(); // lite: the exit-backup prompt
    EXPECT_EQ(prompts, 1);
    shell()->handleBack(); // ignored while it is open
    EXPECT_EQ(prompts, 1);
    // The answer is "no". The guard learns of it through the future, so the test waits for the
    // prompt to be closed before pressing back again.
    prompt->addResult(false);
    prompt->finish();
    ASSERT_TRUE(waitUntil([&] { return !shell()->exitGuard()->isPromptOpen(); }));
    EXPECT_EQ(closes, 0);

    shell()->handleBack();
    // The second back has asked again and replaced the promise, so this answers the new prompt and
    // not the finished one.
    prompt->addResult(true);
    prompt->finish();
    ASSERT_TRUE(waitUntil([&] { return closes == 1; }));

    // In Pro no prompt is shown at home; the total of prompts stays at 2 while the closes go up.
    setMode(AppMode::Pro);
    shell()->handleBack(); // pro, nothing open or unsent: the platform closes the application
    EXPECT_EQ(prompts, 2);
    EXPECT_EQ(closes, 2);

    // Leaving would lose an open cart or what is still to be sent: back does nothing.
    const std::shared_ptr<CartNotifier> cart = container.read(cartProvider);
    // From here each obstacle is set alone and removed before the next, so every unchanged count
    // can be put down to one cause: the cart, then unsent entries, then dead ones.
    cart->addItem({QStringLiteral("i-1"), QStringLiteral("p-1"), QStringLiteral("Kopi")}, 1);
    shell()->handleBack();
    EXPECT_EQ(closes, 2);
    cart->clear();
    publish(pendingSyncCountProvider, pending, AsyncValue<int>::data(3));
    shell()->handleBack();
    EXPECT_EQ(closes, 2);
    publish(pendingSyncCountProvider, pending, AsyncValue<int>::data(0));
    publish(deadSyncCountProvider, dead, AsyncValue<int>::data(1));
    shell()->handleBack();
    EXPECT_EQ(closes, 2);
    publish(deadSyncCountProvider, dead, AsyncValue<int>::data(0));
    setMode(AppMode::Lite);
    // In Lite an open cart holds back even the prompt, not just the closing.
    cart->addItem({QStringLiteral("i-1"), QStringLiteral("p-1"), QStringLiteral("Kopi")}, 1);
    shell()->handleBack();
    EXPECT_EQ(prompts, 2);
    cart->clear();

    // Signing out (loading with the old user still there): nothing happens.
    setMode(AppMode::Pro);
    // The cart is empty and both sync counts are zero, the state that closed the application
    // above, so only the loading session can hold it back now.
    session->set({user(kShellRoles.owner), true, true});
    shell()->handleBack();
    EXPECT_EQ(closes, 2);
}

TEST_F(AppNavShellTest, OnADesktopTheBackKeyNeverClosesTheApplication)
{
    // Both modes are tried because on a phone they differ: one asks, the other closes at once.
    for (const AppMode mode : {AppMode::Lite, AppMode::Pro}) {
        SCOPED_TRACE(mode == AppMode::Lite ? "lite" : "pro");
        setMode(mode);
        open(kDesktop, QStringLiteral("/reportPage"));
        view->activateWindow();
        // Keys handled as shortcuts reach only an active window, so the test waits for activation
        // before sending them.
        ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
        QTest::keyClick(view.get(), Qt::Key_Escape); // a page other than home goes home
        EXPECT_EQ(router().location(), QStringLiteral("/homePage"));

        // The cart stays open: the window's close button and its guard close the application.
        container.read(cartProvider)
            ->addItem({QStringLiteral("i-1"), QStringLiteral("p-1"), QStringLiteral("Kopi")}, 1);
        QTest::keyClick(view.get(), Qt::Key_Escape);
        QTest::keyClick(view.get(), Qt::Key_Left, Qt::AltModifier);
        shell()->handleBack(); // the mouse's Back button
        // With the cart empty nothing is left that could hold the application open by itself, and
        // back must still not close it.
        container.read(cartProvider)->clear();
        shell()->handleBack();
        EXPECT_EQ(router().location(), QStringLiteral("/homePage"));
        // The totals cover both passes of the loop, so neither mode may have closed or asked.
        EXPECT_EQ(closes, 0);
        EXPECT_EQ(prompts, 0);
    }
}

// "Detail Transaksi" pushed over "Riwayat": every back key closes it and lands on "Riwayat";
// with nothing pushed the shell's own rules act again.
TEST_F(AppNavShellTest, TheBackKeyClosesThePushedPageFirst)
{
    const struct
    {
        const char *name;
        // Receives the pushed page, so that each way of going back starts where the user's focus
        // or pointer would be.
        std::function<void(QWidget *)> press;
    } keys[] = {
        {"Esc", [](QWidget *at) { QTest::keyClick(at, Qt::Key_Escape); }},
        {"Alt+Left", [](QWidget *at) { QTest::keyClick(at, Qt::Key_Left, Qt::AltModifier); }},
        {"mouse Back",
         [](QWidget *at) {
             const QPointF spot(at->width() / 2.0, at->height() / 2.0);
             // Press and release are both sent, as a real button gives them. The button is
             // reported as held during the press and no longer at the release.
             for (const QEvent::Type type :
                  {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
                 QMouseEvent event(type, spot, at->mapToGlobal(spot), Qt::BackButton,
                                   type == QEvent::MouseButtonPress ? Qt::BackButton : Qt::NoButton,
                                   Qt::NoModifier);
                 QApplication::sendEvent(at, &event);
             }
         }},
        {"back arrow", [](QWidget *at) {
             QTest::mouseClick(at->findChild<PushedPageBar *>()->backButton(), Qt::LeftButton);
         }}};
    // Desktop and phone have different rules for back at the shell, so a pushed page must come
    // before both.
    for (const QSize size : {kDesktop, kPhone}) {
        SCOPED_TRACE(size.width());
        open(size, QStringLiteral("/transactionsPage"));
        view->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
        // The pointer is kept through the whole round: the detail must lie over this very page,
        // and closing it must not build another.
        auto *history = view->findChild<TransactionsPage *>();
        ASSERT_NE(history, nullptr);
        for (const auto &key : keys) {
            SCOPED_TRACE(key.name);
            history->openOrder(QStringLiteral("o-1"));
            QWidget *detail = PushedPage::top(view.get());
            ASSERT_NE(detail, nullptr);
            ASSERT_EQ(detail->findChild<PushedPageBar *>()->title(),
                      QStringLiteral("Detail Transaksi"));
            key.press(detail);
            // Checked without a wait, since the next key of the round would otherwise meet a page
            // on its way out.
            EXPECT_EQ(PushedPage::top(view.get()), nullptr);
            EXPECT_EQ(router().location(), QStringLiteral("/transactionsPage"));
            EXPECT_EQ(view->findChild<TransactionsPage *>(), history);
        }
        // A sheet over the page closes the same way.
        BdBottomSheet::open(history, new QLabel(QStringLiteral("Filter")), 0.5);
        ASSERT_NE(BdBottomSheet::shownOn(view.get()), nullptr);
        // Alt+Left goes to the window and not to the sheet, so the sheet has to be found as the
        // topmost layer.
        QTest::keyClick(view.get(), Qt::Key_Left, Qt::AltModifier);
        EXPECT_EQ(BdBottomSheet::shownOn(view.get()), nullptr);
        EXPECT_EQ(router().location(), QStringLiteral("/transactionsPage"));
        // With no sheet and no pushed page left the same key now moves the shell, which shows that
        // the earlier presses were used up by the layers above.
        QTest::keyClick(view.get(), Qt::Key_Escape);
        EXPECT_EQ(router().location(), QStringLiteral("/homePage"));
    }
    EXPECT_EQ(closes, 0);
    EXPECT_EQ(prompts, 0);
}

// While a sign-out loads (the session loading with the old user still there) no back key does
// anything: not on the page, not on a page pushed over it, not on a sheet over that.
TEST_F(AppNavShellTest, WhileASignOutLoadsTheBackKeyDoesNothing)
{
    for (const QSize size : {kDesktop, kPhone}) {
        SCOPED_TRACE(size.width());
        session->set({user(kShellRoles.owner), true});
        open(size, QStringLiteral("/transactionsPage"));
        view->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
        auto *history = view->findChild<TransactionsPage *>();
        ASSERT_NE(history, nullptr);
        history->openOrder(QStringLiteral("o-1"));
        QWidget *detail = PushedPage::top(view.get());
        ASSERT_NE(detail, nullptr);
        auto *filter = new QLabel(QStringLiteral("Filter"));
        BdBottomSheet::open(history, filter, 0.5);
        // The sheet and the detail are remembered so that the checks below can tell the same
        // objects still shown from new ones.
        QWidget *sheet = BdBottomSheet::shownOn(view.get());
        ASSERT_NE(sheet, nullptr);

        // Sign-out begins only after all three layers are up, so the block has to apply to layers
        // that are already open.
        session->set({user(kShellRoles.owner), true, true});
        // The keys go to the window, the sheet and the pushed page in turn, because each of them
        // may receive a key itself and must hold back by itself.
        QTest::keyClick(view.get(), Qt::Key_Escape);
        QTest::keyClick(view.get(), Qt::Key_Left, Qt::AltModifier);
        QTest::keyClick(sheet, Qt::Key_Escape);
        QTest::keyClick(detail, Qt::Key_Escape);
        shell()->handleBack(); // the mouse's Back button
        EXPECT_EQ(BdBottomSheet::shownOn(view.get()), sheet);
        EXPECT_EQ(PushedPage::top(view.get()), detail);
        EXPECT_EQ(router().location(), QStringLiteral("/transactionsPage"));

        // Once it has ended (or failed, the user still there) the back key acts again.
        session->set({user(kShellRoles.owner), true});
        // One press removes one layer, the sheet first and then the detail, and neither moves the
        // router.
        QTest::keyClick(view.get(), Qt::Key_Escape);
        EXPECT_EQ(BdBottomSheet::shownOn(view.get()), nullptr);
        QTest::keyClick(view.get(), Qt::Key_Escape);
        EXPECT_EQ(PushedPage::top(view.get()), nullptr);
        EXPECT_EQ(router().location(), QStringLiteral("/transactionsPage"));
    }
    EXPECT_EQ(closes, 0);
    EXPECT_EQ(prompts, 0);
}

TEST_F(AppNavShellTest, PhoneBackOrderAndTheBackKey)
{
    open(kPhone, QStringLiteral("/settingsThemePage"));
    // Back climbs the hierarchy and not a history: the view was opened directly on the theme page,
    // yet it goes to the settings hub and from there home.
    shell()->handleBack();
    EXPECT_EQ(router().location(), QStringLiteral("/settingsPage"));
    shell()->handleBack(); // a phone hub without a back target goes home
    EXPECT_EQ(router().location(), QStringLiteral("/homePage"));

    // While a backup on exit is running, back is blocked on any page, not just at home; the report
    // page would otherwise go home.
    container.read(exitBackupInProgressProvider)->set(true);
    router().go(QStringLiteral("/reportPage"));
    shell()->handleBack();
    EXPECT_EQ(router().location(), QStringLiteral("/reportPage"));
    container.read(exitBackupInProgressProvider)->set(false);

    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    QTest::keyClick(view.get(), Qt::Key_Escape);
    EXPECT_EQ(router().location(), QStringLiteral("/homePage"));
    // The real key has to take the same way as handleBack(), down to the prompt at home.
    QTest::keyClick(view.get(), Qt::Key_Escape); // at home in lite: the prompt
    EXPECT_EQ(prompts, 1);
}

TEST_F(AppNavShellTest, KeepsTheBranchSetUpAndTheSelfOrderConnectionAlive)
{
    open(kDesktop);
    // Asks only whether something has already brought the providers to life; reading them here
    // would do that itself and prove nothing.
    EXPECT_TRUE(container.exists(activeBranchBootstrapProvider));
    EXPECT_TRUE(container.exists(proDefaultDataBootstrapProvider));
    EXPECT_TRUE(container.exists(selfOrderRealtimeProvider));
}

TEST_F(AppNavShellTest, ThePhoneBarRunsTheNavigationTourOnFirstUseOnly)
{
    // The flag under this key marks the tour as seen by user "u-1"; without it the tour starts by
    // itself once the bar is shown.
    prefs->remove(mainNavigationTourStorageKey(QStringLiteral("u-1")));
    open(kPhone);
    ASSERT_NE(page()->phoneBar(), nullptr);
    auto *tour = page()->phoneBar()->findChild<MainNavigationTour *>();
    ASSERT_NE(tour, nullptr);
    ASSERT_TRUE(waitUntil([tour] { return tour->runningTour() != nullptr; }));
    // The introduction, then one step per destination of the bar.
    EXPECT_EQ(tour->frozenItems().size(), page()->phoneBar()->items().size());
    // Skipping counts as having seen the tour, so the flag must be stored just as after its last
    // step.
    tour->runningTour()->skip();
    EXPECT_TRUE(
        prefs->getBool(mainNavigationTourStorageKey(QStringLiteral("u-1"))).value_or(false));

    // Replayed to its end on "Kelola": the last step leaves the bar at the end of its row, and
    // the end of the tour brings the page's own cell back to the middle.
    router().go(QStringLiteral("/managePage"));
    MobilePrimaryNavigation *bar = page()->phoneBar();
    QScrollBar *scroll = bar->scrollArea()->horizontalScrollBar();
    const int w = qRound(bar->cellWidth());
    // Cell 4 by the same sum as in the centring test: its middle less half of the phone's 390,
    // held within the row.
    const int kelola = std::clamp(qRound(4.5 * w - 195), 0, scroll->maximum());
    ASSERT_TRUE(waitUntil([&] { return scroll->value() == kelola; }));
    container.read(mainNavigationTourControllerProvider)->requestReplay();
    // Looked up in the new page's bar, because the tour found before belonged to the bar of the
    // home page.
    tour = bar->findChild<MainNavigationTour *>();
    ASSERT_TRUE(waitUntil([tour] { return tour->runningTour() != nullptr; }));
    TourController *running = tour->runningTour();
    // The number of steps is read before the loop, since the tour may be gone after the last
    // next().
    const int steps = int(running->steps().size());
    for (int step = 0; step < steps; ++step) {
        // A step may have to scroll its cell into view before it becomes current, so the loop
        // waits for each index before moving on.
        ASSERT_TRUE(
            waitUntil([&] { return running->isActive() && running->currentIndex() == step; }));
        if (step == steps - 1) {
            // The last step points at the last cell, which needs the row scrolled to its end, away
            // from where the page's own cell is centred.
            EXPECT_EQ(scroll->value(), scroll->maximum());
        }
        running->next();
    }
    EXPECT_TRUE(waitUntil([&] { return scroll->value() == kelola; }));

    // A desktop frame has no phone bar, so no tour.
    view.reset();
    // Removed once more so that the missing tour is due to the desktop frame and not to its having
    // been seen.
    prefs->remove(mainNavigationTourStorageKey(QStringLiteral("u-1")));
    open(kDesktop);
    EXPECT_EQ(page()->phoneBar(), nullptr);
    EXPECT_EQ(view->findChild<MainNavigationTour *>(), nullptr);
}
