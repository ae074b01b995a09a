/*
 * Tests the dining table screens: the board with opening and cancelling, the table picker, the
 * settings list with its form, and the self-order QR sheet. The fixture owns the notifiers behind
 * the board and the table list, and tests feed them through publish() or showBoard(), before a
 * page opens or while it is on screen. Publishing a list does not store its tables, which is why
 * the form test finds just the one it saved. Page tests go through an AppRouterView, while the
 * picker and two of the QR tests need only a plain window. Updates arrive through the event loop,
 * so most results are polled for.
 */
#include "ui/dining_tables/dining_table_settings_page.h"
#include "foundation/utils/json.h"
#include "ui/dining_tables/dining_tables_page.h"

#include "ui/core/navigation/router/app_router.h"
#include "ui/core/navigation/router/app_router_view.h"
#include "ui/core/widgets/bd_bottom_sheet.h"
#include "ui/core/widgets/bd_button.h"
#include "ui/core/widgets/bd_confirm.h"
#include "ui/core/widgets/bd_icon_button.h"
#include "ui/core/widgets/bd_list_tile.h"
#include "ui/core/widgets/bd_snackbar.h"
#include "ui/core/widgets/bd_switch_tile.h"
#include "ui/core/widgets/bd_text_field.h"
#include "application/sale/cart_notifier.h"
#include "application/dining_tables/data/dining_table_repository.h"
#include "ui/self_order/self_order_qr_sheet.h"
#include "ui/common/settings_detail_layout.h"
#include "ui/core/navigation/app_shell.h"
#include "foundation/utils/run_async.h"
#include "support/signed_in_fixture.h"
#include "ui/dining_tables/dining_ui_support.h"
#include "support/wait.h"

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QProcess>
#include <QStackedWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

using namespace DiningUi;

namespace {

using Entries = QList<DiningTableBoardEntry>;
using Tables = QList<DiningTable>;

class DiningTablesUiTest : public SignedInFixture
{
protected:
    void SetUp() override
    {
        SignedInFixture::SetUp();
        enableAll();
        // The provider takes the member's value when it is built, so a test that wants no active
        // branch must reset `branch` before it opens a page.
        container.overrideWith<std::optional<QString>>(operationalBranchProvider,
                                                       [this](ProviderRef &) { return branch; });
        // From here on the two providers are served by the fixture's notifiers, so the screens
        // show what a test publishes and not what the store holds.
        readFrom(diningTableBoardProvider, board);
        readFrom(diningTablesProvider, tables);
    }

    void showBoard(const Entries &entries)
    {
        publish(diningTableBoardProvider, board, AsyncValue<Entries>::data(entries));
    }

    // The same id is used where the form test reads its saved table back and where the settings
    // test publishes the branch's name.
    std::optional<QString> branch = QStringLiteral("b1");
    // Both notifiers begin as loaded and empty, not as loading, so a page opened before a test
    // publishes shows its empty state.
    std::shared_ptr<FutureNotifier<Entries>> board =
        std::make_shared<FutureNotifier<Entries>>(AsyncValue<Entries>::data({}));
    std::shared_ptr<FutureNotifier<Tables>> tables =
        std::make_shared<FutureNotifier<Tables>>(AsyncValue<Tables>::data({}));
};

TEST_F(DiningTablesUiTest, TheBoardGroupsTablesByAreaAndFallsBackToAll)
{
    const DiningTable indoor = table("t1", "Meja 1", QStringLiteral("Indoor"), 4);
    // An area of spaces counts as no area: this table and the next, which has none at all, must
    // share the "Tanpa Area" group.
    const DiningTable blank = table("t2", "Meja 2", QStringLiteral("   "));
    const DiningTable bare = table("t3", "Meja 3");
    const DiningTable terrace = table("t4", "Meja 4", QStringLiteral("Teras"), 2);
    showBoard({entry(indoor), entry(blank), entry(bare), entry(terrace)});
    AppRouterView view(container);
    auto *page = openPage<DiningTablesPage>(container, view, QStringLiteral("/diningTablesPage"));
    ASSERT_TRUE(page);
    DiningTableGrid *grid = page->grid();
    ASSERT_TRUE(waitUntil([&] { return grid->cards().size() == 4; }));
    // Four tables give three areas, since t2 and t3 fall together.
    EXPECT_EQ(grid->areas(), QStringList({"Indoor", "Tanpa Area", "Teras"}));
    EXPECT_EQ(grid->countLabel()->text(), QStringLiteral("4 meja"));
    EXPECT_TRUE(shows(grid, QStringLiteral("4 kursi")));
    EXPECT_TRUE(shows(grid, QStringLiteral("Ketuk untuk mulai")));

    grid->choose(QStringLiteral("Tanpa Area"));
    QStringList shown;
    // The cards are read right after choose(), without a wait, so the filter has to apply at once.
    for (const DiningTableCard *card : grid->cards())
        shown << card->entry().table.id;
    EXPECT_EQ(shown, QStringList({"t2", "t3"}));
    EXPECT_EQ(grid->countLabel()->text(), QStringLiteral("2 meja"));

    // The chosen area loses its only table with the next board. Keeping the choice would leave an
    // empty grid, so the grid drops it and shows the three remaining tables.
    grid->choose(QStringLiteral("Teras"));
    showBoard({entry(indoor), entry(blank), entry(bare)});
    ASSERT_TRUE(waitUntil([&] { return grid->cards().size() == 3; }));
    EXPECT_EQ(grid->chosenArea(), std::nullopt);
    EXPECT_EQ(grid->countLabel()->text(), QStringLiteral("3 meja"));

    // A board without tables replaces the grid with a hint that points to the settings.
    showBoard({});
    EXPECT_TRUE(shows(page, QStringLiteral("Belum ada meja")));
    EXPECT_TRUE(shows(page, QStringLiteral("Tambahkan meja dari Pengaturan → Daftar Meja.")));
}

TEST_F(DiningTablesUiTest, OpeningATableBindsTheCartOrAsksFirst)
{
    const DiningTable free = table("t1", "Meja 1");
    const DiningTable taken = table("t2", "Meja 2");
    showBoard({entry(free), occupiedBy(taken, "o9", "SO-9", 50000, 0)});
    AppRouterView view(container);
    auto *page = openPage<DiningTablesPage>(container, view, QStringLiteral("/diningTablesPage"));
    ASSERT_TRUE(page);
    const auto cart = container.read(cartProvider);
    // Two pieces of one item make one cart line, so a size of 1 below means that the cart is
    // unchanged.
    cart->addItem(CartItem{.itemId = "kopi", .productId = "p", .name = "Kopi", .price = 15000}, 2);

    // An occupied table while the cart holds other lines: declining changes nothing.
    page->open(occupiedBy(taken, "o9", "SO-9", 50000, 0));
    BdConfirmDialog *ask = shownDialog<BdConfirmDialog>(&view);
    ASSERT_TRUE(ask);
    ask->cancelButton()->click();
    // Declining leaves nothing to poll for, so a short fixed wait gives an unwanted change the
    // time to show up before the checks.
    QTest::qWait(50);
    EXPECT_EQ(cart->state().lines.size(), 1);
    EXPECT_FALSE(cart->state().diningTableId);
    EXPECT_EQ(container.read(routerProvider)->location(), QStringLiteral("/diningTablesPage"));

    // A free table keeps the lines, binds the table and goes to the till.
    page->open(entry(free));
    ASSERT_TRUE(waitUntil(
        [&] { return container.read(routerProvider)->location() == QStringLiteral("/pOSPage"); }));
    EXPECT_EQ(cart->state().lines.size(), 1);
    // The cart takes the id as well as the name of the table, and both must come from the entry
    // that was opened.
    EXPECT_EQ(cart->state().diningTableId, QStringLiteral("t1"));
    EXPECT_EQ(cart->state().diningTableName, QStringLiteral("Meja 1"));
}

TEST_F(DiningTablesUiTest, CancellingAnOrderAsksWithTheTableAndReportsAFailedVoid)
{
    const DiningTable taken = table("t3", "Meja 3");
    // The order id names no stored order, so the board shows an occupied table whose void is bound
    // to fail once it is confirmed.
    showBoard({occupiedBy(taken, "missing-order", "SO-3", 50000, 0)});
    AppRouterView view(container);
    auto *page = openPage<DiningTablesPage>(container, view, QStringLiteral("/diningTablesPage"));
    ASSERT_TRUE(page);
    // The card must be there before the lines below index it.
    ASSERT_TRUE(waitUntil([&] { return page->grid()->cards().size() == 1; }));
    EXPECT_TRUE(page->grid()->cards()[0]->menuButton());
    page->cancel(page->grid()->cards()[0]->entry());
    BdConfirmDialog *ask = shownDialog<BdConfirmDialog>(&view);
    ASSERT_TRUE(ask);
    EXPECT_EQ(ask->titleLabel()->text(), QStringLiteral("Batalkan pesanan Meja 3?"));
    EXPECT_TRUE(
        shows(ask, QStringLiteral("Pesanan SO-3 akan menjadi Void dan meja kembali kosong.")));
    EXPECT_EQ(ask->confirmButton()->label(), QStringLiteral("Batalkan Pesanan"));
    ask->confirmButton()->click();
    // The order is not on this device: the void fails and says so.
    EXPECT_TRUE(snackbarSays(&view, QStringLiteral("Gagal membatalkan pesanan")));
}

TEST_F(DiningTablesUiTest, ThePickerLocksOtherTablesInUseAndKeepsTheCartsOwn)
{
    const DiningTable own = table("t1", "Meja 1");
    const DiningTable other = table("t2", "Meja 2", QStringLiteral("Teras"));
    const DiningTable free = table("t3", "Meja 3");
    // One table for each case: t1 is in use by the cart itself, t2 by another order, and t3 is
    // free.
    showBoard(
        {occupiedBy(own, "o1", "SO-1", 1, 0), occupiedBy(other, "o2", "SO-2", 1, 0), entry(free)});
    QWidget window;
    window.resize(390, 844);
    window.show();
    // The third argument names the table the cart already has. The future ends when the sheet
    // closes, with the chosen table or with nothing.
    QFuture<std::optional<DiningTable>> picked =
        showDiningTablePicker(&window, container, QStringLiteral("t1"));
    QList<BdListTile *> rows;
    ASSERT_TRUE(waitUntil([&] {
        // Looked up again on each poll, as the rows may not exist yet when the sheet first
        // appears.
        rows = window.findChildren<BdListTile *>(QStringLiteral("pickerRow"));
        return rows.size() == 3;
    }));
    // t1 is occupied like t2, yet it stays open to choice because it is the cart's own, and it
    // carries the mark of the current table.
    EXPECT_TRUE(rows[0]->isEnabled());
    EXPECT_TRUE(rows[0]->findChild<QWidget *>(QStringLiteral("currentMark")));
    EXPECT_FALSE(rows[1]->isEnabled());
    // A locked row names the order that holds the table in place of its area: t2 stands in
    // "Teras", but the subtitle says SO-2.
    EXPECT_EQ(rows[1]->subtitle(), QStringLiteral("Sedang dipakai SO-2"));
    EXPECT_TRUE(rows[1]->findChild<QWidget *>(QStringLiteral("lockMark")));
    EXPECT_EQ(rows[2]->subtitle(), QStringLiteral("Tanpa Area"));

    QTest::mouseClick(rows[0], Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return picked.isFinished(); }));
    // The optional must hold a table before the next line reaches into it.
    ASSERT_TRUE(picked.result());
    EXPECT_EQ(picked.result()->id, QStringLiteral("t1"));

    // Dismissing chooses nothing.
    QFuture<std::optional<DiningTable>> left = showDiningTablePicker(&window, container, {});
    ASSERT_TRUE(waitUntil([&] { return BdBottomSheet::shownOn(&window) != nullptr; }));
    BdBottomSheet::shownOn(&window)->dismiss();
    ASSERT_TRUE(waitUntil([&] { return left.isFinished(); }));
    EXPECT_FALSE(left.result());
}

TEST_F(DiningTablesUiTest, SettingsWithoutABranchOfferNoList)
{
    // Reset before the page opens, so that the branch provider is first built without a branch.
    branch.reset();
    AppRouterView view(container);
    auto *page =
        openPage<DiningTableSettingsPage>(container, view, QStringLiteral("/settingsTablesPage"));
    ASSERT_TRUE(page);
    // Switching the module on or off does not depend on a branch, so the switch stays while the
    // list and the add button are withheld.
    EXPECT_TRUE(page->moduleSwitch()->isVisible());
    EXPECT_EQ(page->heading()->descriptionLabel()->text(),
              QStringLiteral("Pilih cabang aktif untuk melihat dan mengelola meja."));
    EXPECT_TRUE(shows(page, QStringLiteral("Belum ada cabang aktif")));
    // Asked relative to its window, so the answer covers the button and the widgets around it
    // whether or not the window itself is on screen.
    EXPECT_FALSE(page->addButton()->isVisibleTo(page->addButton()->window()));
}

TEST_F(DiningTablesUiTest, TheAddButtonStandsAboveThePhoneBar)
{
    AppRouterView view(container);
    auto *page = openPage<DiningTableSettingsPage>(
        container, view, QStringLiteral("/settingsTablesPage"), QSize(390, 844));
    ASSERT_TRUE(page);
    QWidget *bar = AppShell::of(page)->phoneBar();
    ASSERT_TRUE(bar);
    ASSERT_TRUE(waitUntil([&] { return page->addButton()->isVisible(); }));
    // Both edges are mapped into the view, as button and bar have different parents. The point at
    // y = height lies just below the button's last pixel row, so the two may touch: a button at
    // 700 that is 56 high ends at 756, and a bar starting at 756 passes.
    const int buttonBottom =
        page->addButton()->mapTo(&view, QPoint(0, page->addButton()->height())).y();
    EXPECT_LE(buttonBottom, bar->mapTo(&view, QPoint(0, 0)).y());
}

TEST_F(DiningTablesUiTest, SettingsNameTheBranchAndGateQrOnSelfOrder)
{
    AppRouterView view(container);
    // The branch names start as loading, so the heading has to say so instead of showing an empty
    // name.
    publish(accessibleBranchesProvider, branches, AsyncValue<QList<Branch>>::loading());
    // The last two arguments are seats and sort position; with the area they make the row's line
    // "Indoor · 4 kursi · Urutan 1" checked below.
    publish(diningTablesProvider, tables,
            AsyncValue<Tables>::data({table("t1", "Meja 01", QStringLiteral("Indoor"), 4, 1)}));
    auto *page =
        openPage<DiningTableSettingsPage>(container, view, QStringLiteral("/settingsTablesPage"));
    ASSERT_TRUE(page);
    EXPECT_EQ(page->heading()->descriptionLabel()->text(),
              QStringLiteral("Cabang aktif: Memuat nama cabang…"));
    // The branch carries the fixture's operational id b1, which is how the heading finds the name
    // "Kemang".
    publish(
        accessibleBranchesProvider, branches,
        AsyncValue<QList<Branch>>::data({{QStringLiteral("b1"), QStringLiteral("Kemang"), {}}}));
    EXPECT_TRUE(waitUntil([&] {
        return page->heading()->descriptionLabel()->text()
               == QStringLiteral("Cabang aktif: Kemang");
    }));
    // When the names fail to load, the heading falls back to a general term for the branch. That
    // term equals the prefix, hence the doubled words in the expected text.
    publish(accessibleBranchesProvider, branches, AsyncValue<QList<Branch>>::failure(failure()));
    EXPECT_TRUE(waitUntil([&] {
        return page->heading()->descriptionLabel()->text()
               == QStringLiteral("Cabang aktif: Cabang aktif");
    }));
    EXPECT_TRUE(shows(page, QStringLiteral("Indoor · 4 kursi · Urutan 1")));

    BdIconButton *qr = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] { return (qr = page->findChild<BdIconButton *>(QStringLiteral("tableQr"))); }));
    EXPECT_TRUE(qr->isEnabled());
    EXPECT_EQ(qr->toolTip(), QStringLiteral("QR Self Order"));
    // A set that names only the tables feature, so self order counts as off while the page itself
    // stays available.
    FeatureFlags tablesOnly;
    tablesOnly.insert(QStringLiteral("feature_tables_enabled"), true);
    flags->set(tablesOnly);
    // The button is searched anew on each poll, since a change of flags may rebuild the row and
    // leave the old pointer dangling. It must end up disabled, not gone, so that its tooltip can
    // give the reason.
    ASSERT_TRUE(waitUntil([&] {
        qr = page->findChild<BdIconButton *>(QStringLiteral("tableQr"));
        return qr && !qr->isEnabled();
    }));
    EXPECT_EQ(qr->toolTip(), QStringLiteral("Aktifkan Self Order terlebih dahulu"));
}

TEST_F(DiningTablesUiTest, ALoneTableRowStandsAsHighAsInALongListAtTheTopOfTheList)
{
    // Both layouts are checked, as the list may be given more height than a single row needs in
    // either.
    for (const QSize size : {QSize(390, 844), QSize(1280, 800)}) {
        SCOPED_TRACE(size.width());
        // Where each row stands in the list and how high it is, for one table and for three.
        const auto rows = [&](const Tables &shown) {
            publish(diningTablesProvider, tables, AsyncValue<Tables>::data(shown));
            // The view lives only for this call, so each measurement starts from a fresh page and
            // nothing of the first list is left in the second.
            AppRouterView view(container);
            auto *page = openPage<DiningTableSettingsPage>(
                container, view, QStringLiteral("/settingsTablesPage"), size);
            const auto cards = [page] {
                QList<QWidget *> visible;
                for (QWidget *card :
                     page->findChildren<QWidget *>(QStringLiteral("tableSettingsCard"))) {
                    // findChildren also returns hidden cards, which would spoil the count and the
                    // positions.
                    if (card->isVisible())
                        visible << card;
                }
                return visible;
            };
            (void)waitUntil([&] { return cards().size() == shown.size(); });
            // Laid out as the next frame shows it: every layout request answered.
            for (int pass = 0; pass < 8; ++pass)
                QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            // Geometry is copied in page coordinates, because the cards themselves are destroyed
            // with the view on return.
            QList<QRect> found;
            for (QWidget *card : cards())
                found << QRect(card->mapTo(page, QPoint()), card->size());
            // findChildren promises no order from top to bottom, so the rows are sorted to make
            // first() the uppermost.
            std::sort(found.begin(), found.end(),
                      [](const QRect &a, const QRect &b) { return a.top() < b.top(); });
            // The list's heading's bottom: the rows begin under it.
            const QWidget *heading = page->heading();
            return std::pair(found, heading->mapTo(page, QPoint(0, heading->height())).y());
        };
        const auto [many, manyTop] =
            rows({table("t1", "Meja 01"), table("t2", "Meja 02"), table("t3", "Meja 03")});
        const auto [one, oneTop] = rows({table("t1", "Meja 01")});
        // first() on an empty list is not allowed, so a wrong count has to stop the test here.
        ASSERT_EQ(many.size(), 3);
        ASSERT_EQ(one.size(), 1);
        // A lone row must not stretch to fill the list. Equal heights alone would also pass if the
        // rows were stretched alike in both lists, so the limit of 100 pixels on the next line
        // rules that out.
        EXPECT_EQ(one.first().height(), many.first().height());
        EXPECT_LT(one.first().height(), 100);
        // The distances from the heading are compared, not the absolute positions, so a heading of
        // another height does not matter. A lone row centred in the list would fail here.
        EXPECT_EQ(one.first().top() - oneTop, many.first().top() - manyTop);
    }
}

TEST_F(DiningTablesUiTest, TheFormChecksFirstAndTheRepositoryHasTheLastWord)
{
    publish(diningTablesProvider, tables,
            AsyncValue<Tables>::data({table("t1", "Meja 01"), table("t2", "Meja 02")}));
    AppRouterView view(container);
    auto *page =
        openPage<DiningTableSettingsPage>(container, view, QStringLiteral("/settingsTablesPage"));
    ASSERT_TRUE(page);
    // Returns null if no sheet opens in time, which the callers assert on.
    auto form = [&] {
        DiningTableFormSheet *sheet = nullptr;
        (void)waitUntil([&] { return (sheet = view.findChild<DiningTableFormSheet *>()); });
        return sheet;
    };

    // The form edits t1 under its own name. The first three cases keep "Meja 01" and must get as
    // far as the number checks, so a table's own name is no duplicate.
    page->openForm(table("t1", "Meja 01"));
    DiningTableFormSheet *edit = form();
    ASSERT_TRUE(edit);
    const struct
    {
        const char *name;
        const char *tableName;
        const char *capacity;
        const char *sort;
        const char *message;
    } refusals[] = {
        {"zero capacity", "Meja 01", "0", "1", "Kapasitas harus berupa angka minimal 1"},
        {"letters", "Meja 01", "empat", "1", "Kapasitas harus berupa angka minimal 1"},
        {"negative sort", "Meja 01", "", "-1", "Urutan harus berupa angka minimal 0"},
        {"another table's name", "meja 02", "", "", "Nama meja \"meja 02\" sudah digunakan"},
    };
    // Each case breaks one rule: 0 is below the least capacity of 1, "empat" is no number, and -1
    // is below the least sort of 0 while the empty capacity beside it is accepted. The last name
    // differs from "Meja 02" only in its capital, still counts as taken, and is quoted as it was
    // typed.
    for (const auto &r : refusals) {
        SCOPED_TRACE(r.name);
        edit->nameField()->setText(QString::fromUtf8(r.tableName));
        edit->capacityField()->setText(QString::fromUtf8(r.capacity));
        edit->sortField()->setText(QString::fromUtf8(r.sort));
        edit->save();
        EXPECT_TRUE(snackbarSays(&view, QString::fromUtf8(r.message)));
    }
    BdBottomSheet::shownOn(&view)->dismiss();
    // The old sheet has to be gone first, or form() would find it again in place of the new one.
    ASSERT_TRUE(waitUntil([&] { return !view.findChild<DiningTableFormSheet *>(); }));

    // 101 characters pass the form; the repository refuses and the sheet stays.
    page->openForm(std::nullopt);
    DiningTableFormSheet *create = form();
    ASSERT_TRUE(create);
    // A new table starts with sort 0 already filled in.
    EXPECT_EQ(create->sortField()->text(), QStringLiteral("0"));
    create->nameField()->setText(QString(101, QLatin1Char('m')));
    create->save();
    EXPECT_TRUE(snackbarSays(&view, QStringLiteral("Nama meja maksimal 100 karakter")));
    EXPECT_TRUE(view.findChild<DiningTableFormSheet *>());
    // The button is ready again after the refusal, so the same sheet can be corrected and saved,
    // as the next lines do.
    EXPECT_FALSE(create->saveButton()->isLoading());

    // An empty capacity and sort save as none and 0.
    create->nameField()->setText(QStringLiteral("  Meja   05 "));
    create->sortField()->setText(QString());
    create->save();
    EXPECT_TRUE(snackbarSays(&view, QStringLiteral("Meja disimpan")));
    const auto repository = container.read(diningTableRepositoryProvider);
    // The read runs off the GUI thread, and result() blocks until it is done.
    const Tables stored = runAsync([repository] { return repository->forBranch("b1"); }).result();
    // One table only: the refused saves wrote nothing, and the published t1 and t2 were never
    // stored.
    ASSERT_EQ(stored.size(), 1);
    // The outer spaces are cut and the three in the middle become one, so "  Meja   05 " is stored
    // as "Meja 05".
    EXPECT_EQ(stored[0].name, QStringLiteral("Meja 05"));
    EXPECT_EQ(stored[0].capacity, std::nullopt);
    EXPECT_EQ(stored[0].sort, 0);
    EXPECT_FALSE(view.findChild<DiningTableFormSheet *>());
}

TEST_F(DiningTablesUiTest, QrSheetIssuesAQrThatDecodesToTheUrl)
{
    // Declared before the window, so it is destroyed after it and the sheet never outlives the
    // server it talks to.
    SelfOrderBench bench;
    bench.install(container);
    bench.status("t1", Json{{"id", "t1"}, {"self_order_enabled", "true"}});
    QWidget window;
    window.resize(390, 844);
    window.show();
    (void)showSelfOrderQrSheet(&window, container, table("t1", "Meja 01"));
    SelfOrderQrSheet *sheet = window.findChild<SelfOrderQrSheet *>();
    ASSERT_TRUE(sheet);
    // "true" as text is not an active QR.
    ASSERT_TRUE(waitUntil([&] { return sheet->primaryButton()->isVisible(); }));
    EXPECT_EQ(sheet->primaryButton()->label(), QStringLiteral("Terbitkan QR"));
    EXPECT_FALSE(sheet->disableButton()->isVisible());
    EXPECT_TRUE(shows(sheet, QStringLiteral("Belum ada QR aktif")));

    const QString url = QStringLiteral("https://order.brindo.test/t/abc123");
    // Queued before the click, as the request that the click sends takes this as its answer.
    bench.server.answerOnce(reply(200, R"({"ok":true,"url":"https://order.brindo.test/t/abc123",
                                           "self_order_enabled":true})"));
    QTest::mouseClick(sheet->primaryButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return sheet->issued().has_value(); }));
    EXPECT_TRUE(snackbarSays(&window, QStringLiteral("QR meja berhasil diterbitkan")));
    EXPECT_TRUE(shows(sheet, url));
    // Once a QR is issued, the done button takes the place of the issue button, so a second tap
    // cannot issue another.
    EXPECT_TRUE(sheet->doneButton()->isVisible());
    EXPECT_FALSE(sheet->primaryButton()->isVisible());

    auto *image = sheet->findChild<QLabel *>(QStringLiteral("qrImage"));
    ASSERT_TRUE(image);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("qr.png"));
    // The picture on screen is saved and read by a separate program, so this checks the drawn code
    // itself and not just the text it was made from.
    ASSERT_TRUE(image->pixmap().save(file));
    QProcess zbar;
    // Needs zbarimg on the machine that runs the tests. --raw prints the content without the code
    // type in front, and -q leaves out the statistics; trimmed() below then drops the line end.
    zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), file});
    // False as well when the program cannot be started, so a missing tool fails the test here and
    // not at the comparison.
    ASSERT_TRUE(zbar.waitForFinished(20000));
    EXPECT_EQ(QString::fromUtf8(zbar.readAllStandardOutput()).trimmed(), url);

    QTest::mouseClick(sheet->findChild<BdButton *>(QStringLiteral("qrCopy")), Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), url);
    EXPECT_TRUE(snackbarSays(&window, QStringLiteral("Tautan QR disalin")));

    // Offline: the notice, no action, and "Selesai" stays.
    connectivity->setOnline(false);
    ASSERT_TRUE(waitUntil([&] {
        return sheet->findChild<QWidget *>(QStringLiteral("qrOfflineNotice"))->isVisible();
    }));
    EXPECT_TRUE(sheet->doneButton()->isVisible());
    EXPECT_FALSE(sheet->primaryButton()->isVisible());
}

TEST_F(DiningTablesUiTest, QrSheetReopenedOffersOnlyARotation)
{
    SelfOrderBench bench;
    bench.install(container);
    // Unlike the text "true", the text "1" counts as an active QR, so the sheet opens with
    // rotation and switching off instead of a first issue.
    bench.status("t1", Json{{"id", "t1"},
                            {"self_order_enabled", "1"},
                            {"self_order_token_rotated_at", "2026-12-15T03:04:00Z"}});
    // An empty record for t9, read by the last part of the test as a table the cloud does not
    // know.
    bench.status("t9", Json());
    QWidget window;
    window.resize(1280, 800);
    window.show();
    (void)showSelfOrderQrSheet(&window, container, table("t1", "Meja 01"));
    SelfOrderQrSheet *sheet = window.findChild<SelfOrderQrSheet *>();
    ASSERT_TRUE(waitUntil([&] { return sheet->primaryButton()->isVisible(); }));
    EXPECT_EQ(sheet->primaryButton()->label(), QStringLiteral("Rotasi QR baru"));
    EXPECT_TRUE(sheet->disableButton()->isVisible());
    // The status record holds no part of a token, so a dash follows the mask.
    EXPECT_TRUE(shows(sheet, QStringLiteral("Identitas token: ••••—")));
    // The record gives UTC and the sheet shows local time, so the expected text is converted in
    // the same way and holds in any time zone. At seven hours ahead, 03:04 becomes 10:04 on the
    // same day.
    const QDateTime at = QDateTime::fromString("2026-12-15T03:04:00Z", Qt::ISODate).toLocalTime();
    EXPECT_TRUE(shows(
        sheet,
        QStringLiteral("Terakhir dibuat: ")
            + QLocale(QStringLiteral("id_ID")).toString(at, QStringLiteral("dd MMM yyyy, HH:mm"))));

    bench.server.answerOnce(reply(200, R"({"ok":true,"url":"https://order.brindo.test/t/new"})"));
    // Called directly with true, the call that replaces an existing QR: the notice must say that
    // the old one no longer works.
    sheet->issue(true);
    EXPECT_TRUE(snackbarSays(&window, QStringLiteral("QR lama telah dinonaktifkan")));
    BdBottomSheet::shownOn(&window)->dismiss();
    // Waits until the first sheet is gone, so that the next lookup finds the one for t9.
    ASSERT_TRUE(waitUntil([&] { return !window.findChild<SelfOrderQrSheet *>(); }));

    (void)showSelfOrderQrSheet(&window, container, table("t9", "Meja Lokal"));
    sheet = window.findChild<SelfOrderQrSheet *>();
    EXPECT_TRUE(shows(sheet, QStringLiteral("Meja tidak ditemukan di cloud.")));
    EXPECT_FALSE(sheet->primaryButton()->isVisible());
}

// Before the shop's data is in the cloud a table has no cloud record to carry a QR: the sheet
// says the data waits for the cloud migration and takes the owner there.
TEST_F(DiningTablesUiTest, QrSheetBeforeTheCloudMigrationLeadsTheOwnerToIt)
{
    // Set before the sheet opens, so that it meets a shop whose data is not in the cloud yet.
    setMode(AppMode::Pro);
    AppRouterView view(container);
    view.resize(390, 844);
    view.show();
    // Starts the router on another page, so the location checked at the end can only come from the
    // button.
    container.read(routerProvider)->go(QStringLiteral("/settingsTablesPage"));
    (void)showSelfOrderQrSheet(&view, container, table("t1", "Meja 01"));
    SelfOrderQrSheet *sheet = view.findChild<SelfOrderQrSheet *>();
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(waitUntil([&] { return sheet->migrationNotice()->isVisible(); }));
    // Compared with the sheet's own constant, so a change of wording needs no change here.
    EXPECT_TRUE(shows(sheet, SelfOrderQrSheet::awaitingMigrationText));
    EXPECT_FALSE(sheet->primaryButton()->isVisible());

    auto *open = sheet->findChild<BdButton *>(QStringLiteral("cloudMigrationOpen"));
    ASSERT_TRUE(open);
    ASSERT_TRUE(open->isVisible());
    EXPECT_EQ(open->label(), QStringLiteral("Migrasi ke Cloud"));
    QTest::mouseClick(open, Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] {
        return container.read(routerProvider)->location()
               == QStringLiteral("/accountMigrationPage");
    }));
    // The sheet has to close as well as navigate, or it would stay open over the migration page.
    EXPECT_TRUE(waitUntil([&] { return !view.findChild<SelfOrderQrSheet *>(); }));
}

} // namespace
