/*
 * Checks the Operations and Manage hub pages as the router shows them in a signed-in session.
 * SetUp() gives the hubs' data providers fixed answers; a test replaces the ones it cares about
 * before open(), or afterwards together with invalidate() so that a page already on screen reads
 * again. open() navigates one shared router view at a given size and returns the page. The hubs
 * have a phone face and a tablet face chosen by the available size, so several tests resize the
 * view and wait for the switch before reading entries, figures or the location.
 */
#include "ui/manage/manage_page.h"
#include "ui/operations/operations_page.h"

#include "ui/core/navigation/router/app_router.h"
#include "ui/core/navigation/router/app_router_view.h"
#include "application/core/providers/future_reads.h"
#include "ui/core/widgets/bd_bottom_sheet.h"
#include "ui/core/widgets/bd_button.h"
#include "ui/core/widgets/bd_elided_label.h"
#include "application/categories/category_providers.h"
#include "ui/common/hub_widgets.h"
#include "application/customers/customer_providers.h"
#include "application/dining_tables/dining_table_providers.h"
#include "application/jobs/job_providers.h"
#include "application/products/product_providers.h"
#include "application/self_order/self_order_providers.h"
#include "application/stock/stock_providers.h"
#include "support/signed_in_fixture.h"
#include "support/wait.h"
#include "support/window_fit.h"

#include <QLabel>
#include <QMap>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// These two sizes lie on either side of the hubs' switch between phone face and tablet face.
constexpr QSize phone{390, 844};
constexpr QSize desktop{1280, 800};

// Replaces a provider with a notifier that starts in the given state, which may be data, loading
// or failure. The lambda holds its own copy of the state, so each rebuild after an invalidate()
// starts from the same answer.
template<typename T>
void answer(ProviderContainer &container, const Provider<std::shared_ptr<FutureNotifier<T>>> &p,
            AsyncValue<T> state)
{
    container.overrideWith<std::shared_ptr<FutureNotifier<T>>>(
        p, [state](ProviderRef &) { return std::make_shared<FutureNotifier<T>>(state); });
}

QStringList titles(const QList<HubEntry *> &entries)
{
    QStringList out;
    for (const HubEntry *entry : entries)
        out << entry->title();
    return out;
}

// A figure that is still loading becomes "<bar>", so a single list comparison can cover loaded and
// loading figures together.
QStringList values(const QList<HubFigure *> &figures)
{
    QStringList out;
    for (const HubFigure *figure : figures)
        out << (figure->isPlaceholder() ? QStringLiteral("<bar>") : figure->value());
    return out;
}

bool showsText(QWidget *root, const QString &text)
{
    // The whole text must match, so "4 pesanan" does not find "4 pesanan baru". isVisibleTo()
    // leaves out labels hidden somewhere below root, even when root itself is not on screen.
    for (const QLabel *label : root->findChildren<QLabel *>()) {
        if (label->text() == text && label->isVisibleTo(root))
            return true;
    }
    return false;
}

// The number doubles as the id, so numbers must be distinct within a test. The status is matched
// against the id of a stage(), not its name.
JobRow job(const char *number, const char *status)
{
    return JobRow{.id = QString::fromLatin1(number),
                  .number = QString::fromLatin1(number),
                  .jobStatus = QString::fromLatin1(status)};
}

JobStatus stage(const char *id, const char *name)
{
    JobStatus out;
    out.id = QString::fromLatin1(id);
    out.name = QString::fromLatin1(name);
    return out;
}

class HubsTest : public SignedInFixture
{
protected:
    void SetUp() override
    {
        // The base class goes first because it sets up the container that the overrides below are
        // put into.
        SignedInFixture::SetUp();
        // The argument is part of which provider is meant, so this override answers only readers
        // that ask with false.
        answer(container, jobsProvider(false), AsyncValue<QList<JobRow>>::data({}));
        answer(container, jobStatusesProvider, AsyncValue<QList<JobStatus>>::data({}));
        answer(container, selfOrderInboxProvider, AsyncValue<QList<SelfOrderInboxItem>>::data({}));
        answer(container, diningTableBoardProvider,
               AsyncValue<QList<DiningTableBoardEntry>>::data({}));
        // The totals of 12 products and 7 customers differ from each other and from the zeros
        // elsewhere, so figures shown in the wrong place are noticed.
        answer(container, productCategoryCountsProvider,
               AsyncValue<CategoryCounts>::data({.total = 12}));
        answer(container, categoriesProvider, AsyncValue<QList<Category>>::data({}));
        answer(container, customersSummaryProvider(QString()),
               AsyncValue<CustomerSummary>::data({.total = 7}));
        stockSummary(StockSummary{.low = 0});
    }

    void stockSummary(AsyncValue<StockSummary> state)
    {
        // Built with the page's own threshold, so the override lands on the same provider that the
        // page reads; another number would name a different one.
        answer(container, stockSummaryProvider(ManagePage::lowStockThreshold), std::move(state));
    }
    void stockSummary(StockSummary summary)
    {
        stockSummary(AsyncValue<StockSummary>::data(summary));
    }

    void setFlag(QLatin1StringView key, bool on)
    {
        // Starts from a copy of the current flags, so earlier calls stay in force: turning on
        // Tables and then SelfOrder leaves both on.
        FeatureFlags next = flags->state();
        next.insert(QString(key), on);
        flags->set(next);
    }

    template<typename Page>
    Page *open(QSize size, const char *route)
    {
        // The size is set before navigating, so a newly built page gets its final width from the
        // start. The view is shown because the wait below requires a visible page.
        view().resize(size);
        view().show();
        container.read(routerProvider)->go(QString::fromLatin1(route));
        Page *page = nullptr;
        // Uses EXPECT because ASSERT cannot be used in a function that returns a value. A timeout
        // records a failure and returns the result of the last lookup, which can be null.
        EXPECT_TRUE(waitUntil([&] {
            page = view().findChild<Page *>();
            return page && page->isVisible();
        }));
        return page;
    }

    QString location() { return container.read(routerProvider)->location(); }

    // Built once the fixture has set the container up.
    AppRouterView &view()
    {
        // One view serves the whole test, so a second open() navigates and resizes the same
        // window.
        if (!m_view)
            m_view = std::make_unique<AppRouterView>(container);
        return *m_view;
    }
    // Being a member of the derived class, the view is destroyed before the container it was built
    // with.
    std::unique_ptr<AppRouterView> m_view;
};

TEST_F(HubsTest, OperationsWithEveryModuleOffShowsOnlyPendingOrdersAndZeroFigures)
{
    held = count(3);
    auto *page = open<OperationsPage>(phone, OperationsPage::route);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(titles(page->entries()), QStringList{"Order Pending"});
    EXPECT_EQ(page->entries().first()->iconBox()->badgeText(), QStringLiteral("3"));
    EXPECT_EQ(page->urgentCard(), nullptr);

    page = open<OperationsPage>(desktop, OperationsPage::route);
    // The view may still be showing the phone face when open() returns, so the switch is awaited
    // before the figures are read.
    ASSERT_TRUE(waitUntil([&] { return page->isTabletFace(); }));
    // The figures are incoming orders, occupied tables out of all tables, and active jobs; with no
    // data each reads zero and not a placeholder.
    EXPECT_EQ(values(page->figures()), (QStringList{"0 pesanan", "0 dari 0", "0"}));
    EXPECT_EQ(titles(page->entries()), QStringList{"Order Pending"});
}

TEST_F(HubsTest, OperationsCountsFreeAndOccupiedTables)
{
    QList<DiningTableBoardEntry> board;
    for (int i = 0; i < 5; ++i) {
        DiningTableBoardEntry entry;
        entry.table.id = QString::number(i);
        // Entries 0 and 1 get an order and count as occupied; the other three have none and count
        // as free, which gives "3 kosong · 2 terisi".
        if (i < 2)
            entry.orderId = QStringLiteral("o%1").arg(i);
        board << entry;
    }
    answer(container, diningTableBoardProvider,
           AsyncValue<QList<DiningTableBoardEntry>>::data(board));
    // The occupied count has a source of its own beside the board, so it is set to the same 2 to
    // keep the two in agreement.
    occupied = count(2);
    setFlag(FeatureKeys::Tables, true);
    auto *page = open<OperationsPage>(phone, OperationsPage::route);
    ASSERT_EQ(titles(page->entries()), (QStringList{"Meja", "Order Pending"}));
    EXPECT_EQ(page->entries().first()->subtitle(), QStringLiteral("3 kosong · 2 terisi"));
    EXPECT_EQ(page->entries().first()->iconBox()->badgeText(), QString());

    // The window is resized without navigating again, so the same page object has to change its
    // face and the pointer stays usable.
    view().resize(desktop);
    ASSERT_TRUE(waitUntil([&] { return page->isTabletFace(); }));
    EXPECT_EQ(page->figures().at(1)->value(), QStringLiteral("2 dari 5"));
}

TEST_F(HubsTest, OperationsUrgentCardAndIncomingPreviewFollowTheInbox)
{
    setFlag(FeatureKeys::Tables, true);
    setFlag(FeatureKeys::SelfOrder, true);
    auto *page = open<OperationsPage>(desktop, OperationsPage::route);
    // Self-order on, jobs off: the incoming preview alone, no module cards.
    EXPECT_TRUE(page->entries().isEmpty());
    EXPECT_TRUE(showsText(page, QStringLiteral("Belum ada pesanan yang perlu direview.")));

    QList<SelfOrderInboxItem> inbox;
    for (const char *number : {"SO-1", "SO-2", "SO-3", "SO-4"})
        inbox << SelfOrderInboxItem{.id = QString::fromLatin1(number),
                                    .number = QString::fromLatin1(number),
                                    .total = 15000,
                                    .lines = {SelfOrderLine{}, SelfOrderLine{}}};
    // The void item is put second on purpose. If it took up a row, SO-3 would come fourth and drop
    // out of the three rows, and the wait below would fail.
    inbox.insert(1,
                 SelfOrderInboxItem{.id = QStringLiteral("v"), .status = QStringLiteral("Void")});
    // The count comes from a different provider than the list and is 4 here, the number of orders
    // without the void one.
    incoming = count(4);
    answer(container, selfOrderInboxProvider, AsyncValue<QList<SelfOrderInboxItem>>::data(inbox));
    // The page is already open and has read the earlier answers, so both providers are invalidated
    // to make it read again.
    container.invalidate(selfOrderInboxProvider);
    container.invalidate(incomingSelfOrderCountSourceProvider);
    ASSERT_TRUE(waitUntil([&] { return showsText(page, QStringLiteral("SO-3")); }));
    EXPECT_FALSE(showsText(page, QStringLiteral("SO-4"))); // three rows at most
    EXPECT_TRUE(showsText(page, QStringLiteral("Rp15.000")));
    EXPECT_EQ(page->figures().first()->value(), QStringLiteral("4 pesanan"));

    view().resize(phone);
    ASSERT_TRUE(waitUntil([&] { return page->urgentCard() != nullptr; }));
    EXPECT_TRUE(showsText(page, QStringLiteral("4 pesanan baru")));
    // On the phone face the module cards are back, and the first one carries the same count as the
    // urgent card.
    EXPECT_EQ(page->entries().first()->iconBox()->badgeText(), QStringLiteral("4"));
    QTest::mouseClick(page->urgentCard(), Qt::LeftButton);
    EXPECT_EQ(location(), QStringLiteral("/selfOrderInboxPage"));
    EXPECT_EQ(container.read(routerProvider)->stack().size(), 1); // replaced, not stacked
}

TEST_F(HubsTest, OperationsJobsPreviewShowsThreeStatusColumns)
{
    // J4 has the status "cuci", for which no stage is listed below, yet the preview must still
    // show three columns: one for each of the stages antre, proses and siap.
    answer(container, jobsProvider(false),
           AsyncValue<QList<JobRow>>::data({job("J1", "proses"), job("J2", "antre"),
                                            job("J3", "antre"), job("J4", "cuci"),
                                            job("J5", "antre"), job("J6", "siap")}));
    answer(container, jobStatusesProvider,
           AsyncValue<QList<JobStatus>>::data(
               {stage("antre", "Antre"), stage("proses", "Proses"), stage("siap", "Siap")}));
    setFlag(FeatureKeys::JobStatus, true);
    auto *page = open<OperationsPage>(desktop, OperationsPage::route);
    ASSERT_TRUE(waitUntil([&] {
        return page->findChildren<QWidget *>(QStringLiteral("jobsPreviewColumn")).size() == 3;
    }));
    EXPECT_EQ(page->previewColumns(), 2);
    EXPECT_TRUE(page->entries().isEmpty());
    BdButton *board = nullptr;
    // The button is looked up by its caption, the text a user sees, and stays null when none
    // matches.
    for (BdButton *button : page->findChildren<BdButton *>()) {
        if (button->text() == QLatin1String("Buka papan"))
            board = button;
    }
    ASSERT_NE(board, nullptr);
    QTest::mouseClick(board, Qt::LeftButton);
    EXPECT_EQ(location(), QStringLiteral("/jobsPage"));
}

TEST_F(HubsTest, OperationsFirstReadShowsPlaceholdersAndAFailedOneCountsEmpty)
{
    // This state does not change by itself, so the placeholder stays up for as long as the test
    // needs to look at it.
    answer(container, jobsProvider(false), AsyncValue<QList<JobRow>>::loading());
    setFlag(FeatureKeys::JobStatus, true);
    auto *page = open<OperationsPage>(desktop, OperationsPage::route);
    // Placeholders belong to single figures: only the jobs figure waits, while the two with
    // answers already show their zeros.
    EXPECT_EQ(values(page->figures()), (QStringList{"0 pesanan", "0 dari 0", "<bar>"}));
    EXPECT_FALSE(page->findChildren<QWidget *>(QStringLiteral("previewSkeleton")).isEmpty());

    // A failed first read is shown as an empty list and a 0 here, unlike the Manage page, where a
    // failed figure shows a dash.
    answer(container, jobsProvider(false), AsyncValue<QList<JobRow>>::failure(failure()));
    container.invalidate(jobsProvider(false));
    ASSERT_TRUE(
        waitUntil([&] { return showsText(page, QStringLiteral("Belum ada pekerjaan aktif.")); }));
    EXPECT_EQ(values(page->figures()).last(), QStringLiteral("0"));
}

TEST_F(HubsTest, PendingOrdersOpenTheSheetOnPhonesAndThePageOnTablets)
{
    auto *page = open<OperationsPage>(phone, OperationsPage::route);
    // With all modules off, "Order Pending" is the only entry, so last() is that card on both
    // faces.
    QTest::mouseClick(page->entries().last(), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return BdBottomSheet::shownOn(&view()) != nullptr; }));
    // The sheet opens over the hub without navigating, so the location must still be the hub's
    // route.
    EXPECT_EQ(location(), QString::fromLatin1(OperationsPage::route));
    if (BdBottomSheet *sheet = BdBottomSheet::shownOn(&view()))
        sheet->close();

    page = open<OperationsPage>(desktop, OperationsPage::route);
    ASSERT_TRUE(waitUntil([&] { return page->isTabletFace(); }));
    QTest::mouseClick(page->entries().last(), Qt::LeftButton);
    EXPECT_EQ(location(), QStringLiteral("/savedOrdersPage"));
}

TEST_F(HubsTest, ManageLowStockFigureTakesTheErrorColourAboveZero)
{
    // Total, items and low are all different, so the figure can read 3 only if it takes the low
    // count.
    stockSummary(StockSummary{.total = 5, .items = 4, .low = 3});
    auto *page = open<ManagePage>(desktop, ManagePage::route);
    ASSERT_EQ(page->figures().size(), 4);
    // In order: products, categories, customers and low stock. The first three come from the
    // defaults in SetUp().
    EXPECT_EQ(values(page->figures()), (QStringList{"12", "0", "7", "3"}));
    EXPECT_EQ(page->figures().last()->accent(), AppTheme::current().colors.error);

    // Going back to zero on the open page checks that the accent returns to the primary colour and
    // does not keep the error colour.
    stockSummary(StockSummary{.total = 5, .items = 4, .low = 0});
    container.invalidate(stockSummaryProvider(ManagePage::lowStockThreshold));
    ASSERT_TRUE(waitUntil([&] { return page->figures().last()->value() == "0"; }));
    EXPECT_EQ(page->figures().last()->accent(), AppTheme::current().colors.primary);
}

TEST_F(HubsTest, ManageFigureShowsADashWhenItsFirstReadFails)
{
    stockSummary(AsyncValue<StockSummary>::failure(failure()));
    answer(container, categoriesProvider, AsyncValue<QList<Category>>::loading());
    auto *page = open<ManagePage>(phone, ManagePage::route);
    // Loaded, loading and failed figures side by side. The dash keeps a failed read apart from a
    // real zero, and one failure leaves the other figures alone.
    EXPECT_EQ(values(page->figures()), (QStringList{"12", "<bar>", "7", "—"}));
}

TEST_F(HubsTest, ManageSectionsFollowRoleModeAndProduction)
{
    auto *page = open<ManagePage>(phone, ManagePage::route);
    // The fixture's starting session is an owner outside Pro mode, which gives three sections and
    // no branch prices or production.
    EXPECT_EQ(page->sectionTitles(), (QStringList{"Kelola usaha", "Pembelian", "Keuangan"}));
    EXPECT_FALSE(titles(page->entries()).contains("Harga Cabang"));
    EXPECT_FALSE(titles(page->entries()).contains("Produksi"));
    ASSERT_NE(page->userCard(), nullptr);
    EXPECT_TRUE(showsText(page->userCard(), QStringLiteral("Owner")));

    // Role, mode and flag change while the page is open, and it has to follow them without an
    // invalidate(). The fourth section appearing is the sign that the new list is in place.
    signIn(kShellRoles.admin);
    setMode(AppMode::Pro);
    setFlag(FeatureKeys::Production, true);
    ASSERT_TRUE(waitUntil([&] { return page->sectionTitles().size() == 4; }));
    EXPECT_EQ(page->sectionTitles().last(), QStringLiteral("Administrasi Pro"));
    // The order matters beyond looks, because the clicks below pick cards by position: 10 is
    // "Cabang" and 3 is "Stok".
    EXPECT_EQ(
        titles(page->entries()),
        (QStringList{"Pelanggan", "Produk", "Kategori", "Stok", "Produksi", "Harga Cabang",
                     "Pembelian", "Supplier", "Transaksi", "Akun Kas & Bank", "Cabang", "Staf"}));

    // Branches are pushed over the hub; stock replaces it.
    QTest::mouseClick(page->entries().at(10), Qt::LeftButton);
    EXPECT_EQ(container.read(routerProvider)->stack(),
              (QStringList{"/managePage", "/branchesPage"}));
    // Going to the hub again clears the pushed page, so the next stack check starts from the hub
    // alone.
    page = open<ManagePage>(phone, ManagePage::route);
    QTest::mouseClick(page->entries().at(3), Qt::LeftButton);
    EXPECT_EQ(container.read(routerProvider)->stack(), QStringList{"/stockPage"});
}

// Every card is 76 high; its title and subtitle take up to two lines each, as many as the card
// holds, the last one ending in an ellipsis when the text goes on, and no line is cut by the
// card's edge. The figures read whole.
TEST_F(HubsTest, ManageCardsOnAPhoneAre76HighWithTitleAndSubtitleUpToTwoLinesEach)
{
    signIn(kShellRoles.admin);
    setMode(AppMode::Pro);
    setFlag(FeatureKeys::Production, true);
    stockSummary(StockSummary{.total = 40, .items = 40, .low = 3});
    auto *page = open<ManagePage>(phone, ManagePage::route);
    // Twelve entries show that role, mode and flag have all taken effect, so the cards measured
    // below are the final ones.
    ASSERT_TRUE(waitUntil([&] { return page->entries().size() == 12; }));
    // qWait() keeps processing events, which lets pending layout passes finish. Sizes read earlier
    // could still be provisional.
    QTest::qWait(50);
    QMap<QString, QStringList> subtitles;
    for (HubEntry *entry : page->entries()) {
        SCOPED_TRACE(entry->title().toStdString());
        EXPECT_EQ(entry->height(), 76);
        const auto labels = entry->findChildren<BdElidedLabel *>();
        ASSERT_EQ(labels.size(), 2);
        for (const BdElidedLabel *label : labels) {
            SCOPED_TRACE(label->text().toStdString());
            // The label's position is mapped into the card's coordinates, so that it can be
            // compared with the card's own rectangle whatever widgets lie between them.
            const QRect box(label->mapTo(entry, QPoint(0, 0)), label->size());
            EXPECT_TRUE(entry->rect().contains(box));
            // heightForWidth() at the real width is the height the wrapped text needs; a lower
            // label would cut its last line.
            EXPECT_GE(label->height(), label->heightForWidth(label->width()));
            const QStringList lines = label->linesAt(label->width());
            EXPECT_GE(lines.size(), 1);
            EXPECT_LE(lines.size(), 2);
            // The subtitle is told from the title by its text, and its lines are kept under the
            // card's title for the check after the loop.
            if (label->text() == entry->subtitle())
                subtitles[entry->title()] = lines;
        }
    }
    // A one-line title leaves the subtitle its two lines.
    EXPECT_EQ(subtitles.value(QStringLiteral("Produksi")).size(), 2);
    // A shortened label ends its last line in an ellipsis, so a last line without one means that
    // the text is complete. A label with no lines at all does not pass.
    const auto whole = [](const BdElidedLabel *label) {
        const QStringList lines = label->linesAt(label->width());
        return !lines.isEmpty() && !lines.last().endsWith(QStringLiteral("…"));
    };
    for (HubFigure *figure : page->figures()) {
        SCOPED_TRACE(figure->label().toStdString());
        for (const BdElidedLabel *label : figure->findChildren<BdElidedLabel *>())
            EXPECT_TRUE(whole(label));
    }
    expectInsideWindow(&view());
}

TEST_F(HubsTest, ManageForACashierOnAPhoneHoldsThreeCardsOnly)
{
    signIn(kShellRoles.kasir);
    auto *page = open<ManagePage>(phone, ManagePage::route);
    EXPECT_EQ(page->sectionTitles(), QStringList{"Kelola usaha"});
    // These are the first three of the twelve cards an admin sees. A cashier also gets no figures
    // and no user card, so figures() is empty and userCard() is null for this role.
    EXPECT_EQ(titles(page->entries()), (QStringList{"Pelanggan", "Produk", "Kategori"}));
    for (const HubEntry *entry : page->entries())
        EXPECT_EQ(entry->height(), 76);
    EXPECT_TRUE(page->figures().isEmpty());
    EXPECT_EQ(page->userCard(), nullptr);
}

TEST_F(HubsTest, ManageTabletShowsFiguresAndSixShortcuts)
{
    auto *page = open<ManagePage>(desktop, ManagePage::route);
    EXPECT_TRUE(page->isTabletFace());
    EXPECT_EQ(titles(page->entries()),
              (QStringList{"Produk", "Kategori", "Stok", "Pembelian", "Supplier", "Transaksi"}));
    // The tablet shortcuts leave out "Pelanggan", so stock is at position 2 here and not at 3 as
    // on the phone.
    QTest::mouseClick(page->entries().at(2), Qt::LeftButton);
    EXPECT_EQ(location(), QStringLiteral("/stockPage"));
}

TEST_F(HubsTest, ManageFigureNumbersNeverOverlapTheirCaptions)
{
    // At 1040 four figures and the sidebar share the narrowest desktop row.
    for (const QSize size : {phone, QSize(1040, 768), desktop}) {
        SCOPED_TRACE(size.width());
        auto *page = open<ManagePage>(size, ManagePage::route);
        ASSERT_EQ(page->figures().size(), 4);
        QTest::qWait(50); // the figures take their final size once the page is laid out
        for (HubFigure *figure : page->figures()) {
            SCOPED_TRACE(figure->label().toStdString());
            auto *value = figure->findChild<QLabel *>(QStringLiteral("hubFigureValue"));
            auto *caption = figure->findChild<QWidget *>(QStringLiteral("hubFigureCaption"));
            ASSERT_NE(value, nullptr);
            ASSERT_NE(caption, nullptr);
            // Both rectangles are mapped into the figure's coordinates; in their parents'
            // coordinates an overlap test would mean nothing.
            const QRect number(value->mapTo(figure, QPoint(0, 0)), value->size());
            const QRect below(caption->mapTo(figure, QPoint(0, 0)), caption->size());
            // A number label squeezed below one line of its font could avoid the caption and still
            // have its digits cut, so its height is checked as well as the overlap.
            EXPECT_GE(number.height(), value->fontMetrics().height());
            EXPECT_FALSE(number.intersects(below));
            EXPECT_TRUE(figure->rect().contains(below));
            // A layout short of room can push a widget below its minimum hint, and the contents
            // then no longer fit.
            EXPECT_GE(figure->height(), figure->minimumSizeHint().height());
        }
    }
}

TEST_F(HubsTest, ManageScrollPositionSurvivesLeavingAndComingBack)
{
    setMode(AppMode::Pro);
    // The window is only 500 high so that the list is longer than the view and has something to
    // scroll.
    auto *page = open<ManagePage>(QSize(390, 500), ManagePage::route);
    QScrollBar *bar = page->scrollArea()->verticalScrollBar();
    // The range grows as the page is laid out. Setting 200 before the maximum exceeds it would be
    // clamped to a smaller value.
    ASSERT_TRUE(waitUntil([&] { return bar->maximum() > 200; }));
    bar->setValue(200);
    container.read(routerProvider)->go(QStringLiteral("/stockPage"));
    // Waiting until the page is gone proves that the position is kept outside the widget. The
    // pointers page and bar are dead from here on.
    ASSERT_TRUE(waitUntil([&] { return view().findChild<ManagePage *>() == nullptr; }));
    page = open<ManagePage>(QSize(390, 500), ManagePage::route);
    // The scroll bar is fetched again from the new page, and the value is awaited because it can
    // be restored only once the content is tall enough.
    EXPECT_TRUE(waitUntil([&] { return page->scrollArea()->verticalScrollBar()->value() == 200; }));
}

// Needs neither session nor view, so it is a plain TEST. The third word of "sari dewi putri" is
// dropped, outer spaces do not count as words, an address without spaces is one word, and a name
// with no letters gives "P".
TEST(ManageInitialsTest, TakesTheFirstLettersOfTwoWords)
{
    const struct
    {
        const char *name;
        const char *initials;
    } cases[] = {{"sari dewi putri", "SD"},
                 {"  budi  ", "B"},
                 {"", "P"},
                 {"   ", "P"},
                 {"ani@toko.id", "A"}};
    for (const auto &c : cases)
        EXPECT_EQ(manageInitials(QString::fromUtf8(c.name)), QString::fromUtf8(c.initials))
            << c.name;
}

} // namespace
