/*
 * Drives the purchase list, its filter drawer, the detail page, the form and the product picker
 * over a real local database with no cloud behind it. PurchaseScreens seeds the store and opens
 * the pages, either through the router or pushed over a plain window. User steps are clicks and
 * typed text; outcomes are read from widgets, the shared filter state, snackbars, captured PDFs
 * and the tables. Loading and saving go on after a call returns, so tests wait for a condition or
 * a signal before they check. Showing a new window destroys the earlier one, so pointers into it
 * end there.
 */
#include "ui/purchase/purchase_page.h"

#include "ui/core/navigation/router/app_router.h"
#include "ui/core/navigation/router/app_router_view.h"
#include "ui/core/navigation/app_shell.h"
#include "ui/core/navigation/pushed_page.h"
#include "application/core/pagination/paged_list_model.h"
#include "foundation/utils/date_x.h"
#include "foundation/utils/money.h"
#include "ui/core/widgets/bd_async_view.h"
#include "ui/core/widgets/bd_bottom_sheet.h"
#include "ui/core/widgets/bd_button.h"
#include "ui/core/widgets/bd_cancel_dialog.h"
#include "ui/core/widgets/bd_date_range_dialog.h"
#include "ui/core/widgets/bd_elided_label.h"
#include "ui/core/widgets/bd_empty_state.h"
#include "ui/core/widgets/bd_icon_button.h"
#include "ui/core/widgets/bd_infinite_list.h"
#include "ui/core/widgets/bd_picker_field.h"
#include "ui/core/widgets/bd_radio_group.h"
#include "ui/core/widgets/bd_select.h"
#include "ui/core/widgets/bd_top_bar_action.h"
#include "application/finance/finance_providers.h"
#include "application/products/product_providers.h"
#include "application/common/data/write_support.h"
#include "application/purchase/purchase_providers.h"
#include "domain/purchase/purchase_filter_rules.h"
#include "ui/purchase/product_multi_picker_sheet.h"
#include "ui/purchase/purchase_account_picker.h"
#include "ui/purchase/purchase_detail_page.h"
#include "ui/purchase/purchase_form_page.h"
#include "domain/reports/report_period.h"
#include "ui/reports/widgets/report_kpi.h"
#include "application/services/pdf/pdf_output.h"
#include "application/services/pdf/pdf_output_providers.h"
#include "support/fake_sync_recorder.h"
#include "support/signed_in_fixture.h"
#include "support/pdf_probe.h"
#include "ui/catalogue_page_fixture.h"
#include "support/wait.h"

#include <QAbstractButton>
#include <QCalendarWidget>
#include <QLabel>
#include <QProgressBar>
#include <QSignalSpy>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Stands in for the real printer: it keeps the PDF bytes so that a test can read their text, and
// reports success for each job.
class RecordingPrinter final : public PdfPrinter
{
public:
    bool print(const QByteArray &pdf, const QString &) override
    {
        printed << pdf;
        return true;
    }
    QList<QByteArray> printed;
};

// A signed-in owner in lite, offline, over a fresh store: coffee beans bought by the piece or by
// the box of 12, a T-shirt in three sizes, sugar and a product whose items are not on the device.
struct PurchaseScreens : SignedInContainer
{
    PurchaseScreens()
    {
        // Has to come before the overrides and before the database is read from the container.
        setUp();
        AppTheme::light().apply();
        container.overrideWithValue(isOnlineProvider, false);
        // No cloud reader and no sync recorder by default. Tests that need a recorder override the
        // provider again before they open a page.
        container.overrideWithValue<std::shared_ptr<CloudReadApi>>(cloudReadApiProvider, nullptr);
        container.overrideWithValue<std::shared_ptr<SyncRecorder>>(syncRecorderProvider, nullptr);
        // The printer member has its initializer, so it already exists when the constructor body
        // runs.
        container.overrideWithValue<std::shared_ptr<PdfPrinter>>(pdfPrinterProvider, printer);
        db = container.read(appDatabaseProvider);
        // The box has a padded symbol and the piece has none; the purchase screens are expected to
        // show the names, "Dus" and "Pcs".
        sql("INSERT INTO measurement_units (id, name, symbol) VALUES ('unit-pcs', 'Pcs', NULL),"
            " ('unit-box', 'Dus', ' dus ')");
        // Teh gets no item below, so the picker lists three of these four products.
        sql("INSERT INTO products (id, name, unit, type) VALUES ('kopi', 'Kopi', 'unit-pcs',"
            " 'Single'), ('kaos', 'Kaos', 'unit-pcs', 'Variant'), ('gula', 'Gula', 'unit-pcs',"
            " 'Single'), ('teh', 'Teh', 'unit-pcs', 'Single')");
        // The odd values are on purpose: a cost of 2500.5 shows rounding, kaos-l has a blank name,
        // and gula-1 has neither name nor cost.
        sql("INSERT INTO items (id, product, name, cost, price, stock_enabled) VALUES"
            " ('beans', 'kopi', '', 2500.5, 30000, 1), ('kaos-s', 'kaos', 'S', 0, 50000, 1),"
            " ('kaos-m', 'kaos', 'M', 0, 50000, 1), ('kaos-l', 'kaos', ' ', 0, 55000, 1),"
            " ('gula-1', 'gula', NULL, NULL, 15000, 1)");
        sql("INSERT INTO product_unit_conversions (id, product, unit, factor) VALUES"
            " ('conv-1', 'kopi', 'unit-box', 12)");
        // Account x-1 has no name, so the picker falls back to its id.
        sql("INSERT INTO accounts (id, type, subtype, name) VALUES ('kas', 'asset', 'cash',"
            " 'kas toko'), ('bca', 'asset', 'bank', 'bca utama'), ('x-1', 'asset', '', NULL)");
    }

    ~PurchaseScreens()
    {
        // The widgets go first, while the container they read from still exists. Then running
        // workers are waited for and the events they posted are delivered before the members are
        // destroyed.
        host.reset();
        view.reset();
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
    }

    // Statements run off the GUI thread, as everywhere in the application.
    void sql(const QString &statement, const SqlArgs &args = {})
    {
        // Copies of the database pointer and the arguments go to the worker, and the wait makes
        // the change visible to the very next step.
        runAsync([db = db, statement, args] {
            db->connection().execute(statement, args);
        }).waitForFinished();
    }

    // A window of the given size holding the widget.
    template<typename W>
    W *show(W *widget, QSize size)
    {
        // Replaces the window from an earlier call and destroys it with its widgets, so pointers
        // into the old window must not be used afterwards.
        host = std::make_unique<QWidget>();
        host->resize(size);
        auto *layout = new QVBoxLayout(host.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(widget);
        host->show();
        return widget;
    }

    static void type(BdTextField *field, const QString &text)
    {
        CataloguePageFixture::type(field, text);
    }
    static QString snackbar(QWidget *context) { return CataloguePageFixture::snackbar(context); }

    void purchase(const QString &id, const QString &supplier, qint64 total, const QString &status,
                  qint64 at = 1750140000, const SqlValue &phone = SqlValue())
    {
        // Writes the header row alone: no lines, stock or account entries. The number comes from
        // the id, so p1 becomes "PO/p1", and the phone is NULL unless given.
        sql("INSERT INTO purchase (id, number, supplier_name, supplier_phone, total, status,"
            " created_at) VALUES (?, ?, ?, ?, ?, ?, ?)",
            {id, QStringLiteral("PO/") + id, supplier, phone, total, status, at});
    }

    // Each row becomes one string with its values joined by spaces and NULL spelled out, as in
    // "Toko Makmur NULL 360000".
    QStringList rows(const QString &query)
    {
        QStringList out;
        runAsync([db = db, query, &out] {
            for (const ResultRow &row : db->connection().select(query)) {
                QStringList values;
                for (int i = 0; i < row.size(); ++i)
                    values << (row.at(i).isNull() ? QStringLiteral("NULL") : row.at(i).toText());
                out << values.join(' ');
            }
        }).waitForFinished();
        return out;
    }

    PurchaseFilter filter() { return container.read(purchaseFilterProvider)->state(); }

    // The list page as its route opens it in the shell, until its first rows or empty state.
    PurchasePage *openList(QSize size)
    {
        view = std::make_unique<AppRouterView>(container);
        view->resize(size);
        view->show();
        container.read(routerProvider)->go(QString::fromLatin1(PurchasePage::route));
        PurchasePage *page = nullptr;
        EXPECT_TRUE(waitUntil([&] {
            // Looked up again on each poll, because the page may not exist yet right after go().
            page = view->findChild<PurchasePage *>();
            return page && page->asyncView()->mode() == BdAsyncView::Mode::Data;
        }));
        return page;
    }

    // A page pushed over a window of `size`.
    template<typename Page>
    Page *push(Page *page, QSize size)
    {
        show(new QWidget, size);
        // Keeps the result the page closes with, so a test can tell saved from still open.
        PushedPage::push(host.get(), page, [this](bool result) { closedWith = result; });
        // Runs the event loop briefly so that the pushed page is in place before the test touches
        // it.
        QTest::qWait(20);
        return page;
    }

    PurchaseDetailPage *openDetail(const QString &id, QSize size = kDesktop)
    {
        auto *page = push(new PurchaseDetailPage(container, id), size);
        // Waits for the end of loading and not for data, since an unknown id has no purchase to
        // show and the page must still be returned.
        EXPECT_TRUE(
            waitUntil([&] { return page->asyncView()->mode() != BdAsyncView::Mode::Loading; }));
        return page;
    }

    // Shared with the container, so tests see here what the pages print.
    std::shared_ptr<RecordingPrinter> printer = std::make_shared<RecordingPrinter>();
    std::shared_ptr<AppDatabase> db;
    std::unique_ptr<QWidget> host;
    std::unique_ptr<AppRouterView> view;
    // Has no value until a page pushed with push() closes; false would mean closed without
    // success.
    std::optional<bool> closedWith;
};

// The parameter is the window size, so both list tests run in the phone and the desktop layout.
struct PurchaseListTest : PurchaseScreens, ::testing::TestWithParam<QSize>
{
};

TEST_P(PurchaseListTest, FiguresCountVoidPurchasesAndRowsOpenTheirDetail)
{
    purchase("p1", "Toko Makmur", 120000, "Completed");
    // 86400 seconds are one day, which puts p2 a day before p1 and therefore in the second row.
    purchase("p2", "CV Sumber", 30000, "Void", 1750140000 - 86400);
    PurchasePage *page = openList(GetParam());
    ASSERT_TRUE(waitUntil([&] { return page->countFigure()->value() == "2"; }));
    // The void purchase counts as well: 120000 + 30000 = 150000.
    EXPECT_EQ(page->totalFigure()->value(), Money::format(qint64(150000)));
    ASSERT_EQ(page->rows()->rowCount(), 2);
    EXPECT_EQ(page->rows()->row(0).id, "p1");
    EXPECT_FALSE(page->periodLine()->isVisible());

    // The page is asked for the list it is showing, as this runs at two window sizes.
    BdInfiniteList *list = page->shownList();
    ASSERT_TRUE(waitUntil([&] { return list->isVisible(); }));
    const QRect second = list->visualRect(list->viewIndexOfRow(1));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second.center());
    QWidget *top = PushedPage::top(page);
    ASSERT_NE(qobject_cast<PurchaseDetailPage *>(top), nullptr);
    auto *detail = static_cast<PurchaseDetailPage *>(top);
    // Only p2 is void, so a banner proves that the second row opened its own purchase and not p1.
    ASSERT_TRUE(waitUntil([&] { return detail->banner() != nullptr; }));
}

TEST_P(PurchaseListTest, ABlankSearchFiltersNothingButShowsTheClearButton)
{
    PurchasePage *page = openList(GetParam());
    type(page->searchField(), QStringLiteral("   "));
    EXPECT_TRUE(page->clearButton()->isVisible());
    // The filter keeps the text as typed; the blanks are disregarded when searching.
    EXPECT_EQ(filter().search, "   ");
    ASSERT_TRUE(waitUntil([&] { return page->emptyState() != nullptr; }));
    // The title for a store without purchases, not the one for a search without matches: blanks do
    // not count as a search.
    EXPECT_EQ(page->emptyState()->titleLabel()->text(), "Belum ada pembelian");

    type(page->searchField(), QStringLiteral("zz"));
    ASSERT_TRUE(waitUntil([&] {
        // The empty state can be missing while the list reloads, so it is tested before its title
        // is read.
        return page->emptyState()
               && page->emptyState()->titleLabel()->text() == "Tidak ada pembelian cocok";
    }));
    QTest::mouseClick(page->clearButton(), Qt::LeftButton);
    EXPECT_EQ(filter().search, "");
    EXPECT_FALSE(page->clearButton()->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Sizes, PurchaseListTest, ::testing::Values(kPhone, kDesktop));

struct PurchaseFilterTest : PurchaseScreens, ::testing::Test
{
};

TEST_F(PurchaseFilterTest, PresetsHapusAndSemuaKeepTheSearchAndTheDrawerStaysOpen)
{
    PurchasePage *page = openList(kDesktop);
    type(page->searchField(), QStringLiteral("makmur"));
    AppShell *shell = AppShell::of(page);
    shell->openEndDrawer();
    // The drawer slides in; 1.0 means that it is fully open.
    ASSERT_TRUE(waitUntil([&] { return shell->drawerValue() == 1.0; }));
    auto *drawer = shell->findChild<PurchaseFilterDrawer *>();
    ASSERT_NE(drawer, nullptr);

    // Row 0 is "Semua", 1 is "Hari ini", 3 is "Bulan ini" and 6 is the custom range.
    QTest::mouseClick(drawer->periods()->row(1), Qt::LeftButton); // "Hari ini"
    const ReportPeriod today = ReportPeriod::of(ReportPreset::Today);
    EXPECT_EQ(filter().from, today.from);
    EXPECT_EQ(filter().to, today.to);
    EXPECT_EQ(filter().periodLabel, "Hari ini");
    EXPECT_EQ(filter().search, "makmur");
    EXPECT_TRUE(drawer->periods()->isRowSelected(1));
    // Longer than the closing animation, so a drawer that had begun to close would have left 1.0
    // by now.
    QTest::qWait(AppShell::drawerCloseMs + 40);
    EXPECT_EQ(shell->drawerValue(), 1.0);
    EXPECT_TRUE(page->periodLine()->isVisibleTo(page));
    EXPECT_EQ(page->periodText(), "Hari ini");

    QTest::mouseClick(page->clearPeriodButton(), Qt::LeftButton);
    // A default filter with just the search set. Comparing whole filters shows that the dates and
    // the label are all cleared.
    PurchaseFilter kept;
    kept.search = QStringLiteral("makmur");
    EXPECT_EQ(filter(), kept);
    EXPECT_FALSE(page->periodLine()->isVisibleTo(page));

    // Sets a period again, so that the click on "Semua" has something to remove.
    QTest::mouseClick(drawer->periods()->row(3), Qt::LeftButton); // "Bulan ini"
    QTest::mouseClick(drawer->periods()->row(0), Qt::LeftButton); // "Semua"
    EXPECT_EQ(filter(), kept);
}

TEST_F(PurchaseFilterTest, ACustomDayCoversTheWholeDayAndSelectsTheSeventhRow)
{
    PurchasePage *page = openList(kDesktop);
    auto *drawer = AppShell::of(page)->findChild<PurchaseFilterDrawer *>();
    QTest::mouseClick(drawer->periods()->row(6), Qt::LeftButton);
    BdDateRangeDialog *dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        // The click returns while the dialog is still open, so the test can fill it in and accept
        // it from here.
        dialog = qobject_cast<BdDateRangeDialog *>(QApplication::activeModalWidget());
        return dialog != nullptr;
    }));
    const QDate day(2025, 6, 17);
    // The same day at both ends is the shortest range that can be chosen.
    dialog->startCalendar()->setSelectedDate(day);
    dialog->endCalendar()->setSelectedDate(day);
    dialog->accept();
    ASSERT_TRUE(waitUntil([&] { return filter().from.has_value(); }));

    const QString label = day.toString("dd/MM/yyyy") + " – " + day.toString("dd/MM/yyyy");
    EXPECT_EQ(filter().periodLabel, label);
    EXPECT_EQ(*filter().from, day.startOfDay().toSecsSinceEpoch());
    // The end is the last second of the day: 86400 - 1 = 86399, from 00:00:00 to 23:59:59.
    EXPECT_EQ(*filter().to - *filter().from, 86399);
    EXPECT_TRUE(drawer->periods()->isRowSelected(6));
    auto *custom = drawer->periods()->row(6);
    EXPECT_FALSE(custom->findChildren<QLabel *>().isEmpty());
    // The row may hold several labels, so it is enough that one of them shows the dates.
    bool labelled = false;
    for (const QLabel *text : custom->findChildren<QLabel *>())
        labelled = labelled || text->text() == label;
    EXPECT_TRUE(labelled);
}

TEST_F(PurchaseFilterTest, TheFilterGoesWithThePageAndTheFormReReadsTheFiguresOnClose)
{
    PurchasePage *page = openList(kPhone);
    purchaseApplyPreset(container, filter(), QStringLiteral("7 hari"));
    // Typing and then clearing leaves an empty search next to the "7 hari" period.
    type(page->searchField(), QStringLiteral("x"));
    type(page->searchField(), QString());
    // Waiting for 0 first makes the later 1 a real change and not an early reading.
    ASSERT_TRUE(waitUntil([&] { return page->countFigure()->value() == "0"; }));

    // A purchase written elsewhere shows once the form closes.
    purchase("p9", "Toko Baru", 5000, "Completed", DateX::nowUnix());
    page->openForm();
    QWidget *form = PushedPage::top(page);
    ASSERT_NE(qobject_cast<PurchaseFormPage *>(form), nullptr);
    // The form closes without saving anything; closing alone must make the page read its figures
    // again.
    PushedPage::pop(form);
    ASSERT_TRUE(waitUntil([&] { return page->countFigure()->value() == "1"; }));
    EXPECT_TRUE(waitUntil([&] { return page->rows()->rowCount() == 1; }));

    // Destroying the view takes the page with it, and the search and period must not outlive it.
    // Pending events run before the filter is read.
    view.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(filter(), PurchaseFilter());
}

struct PurchaseDetailTest : PurchaseScreens, ::testing::Test
{
    // Two lines that add up to the 285000 the tests give the header. Two boxes at 120000 make
    // 240000 and hold 2 x 12 = 24 base units; three pieces at 15000 make 45000.
    void lines(const QString &purchaseId)
    {
        sql("INSERT INTO purchase_items (id, purchase, product, item, price, qty, unit,"
            " conversion_factor, base_qty, subtotal) VALUES"
            " (?, ?, 'kopi', 'beans', 120000, 2, 'unit-box', 12, 24, 240000),"
            " (?, ?, 'gula', 'gula-1', 15000, 3, 'unit-pcs', 1, 3, 45000)",
            {purchaseId + "-1", purchaseId, purchaseId + "-2", purchaseId});
    }
};

TEST_F(PurchaseDetailTest, AVoidPurchaseShowsItsBannerAndNoVoidButton)
{
    purchase("p1", "Toko Makmur", 285000, "Void", 1750140000, "0812");
    lines("p1");
    PurchaseDetailPage *page = openDetail("p1");
    ASSERT_NE(page->banner(), nullptr);
    EXPECT_FALSE(page->voidButton()->isVisibleTo(page));
    // contains() compares whole texts, so the lines below must match in full and not just in part.
    const QStringList texts = page->shownTexts();
    EXPECT_TRUE(texts.contains("Pembelian ini telah dibatalkan"));
    EXPECT_TRUE(texts.contains("PO/p1 · Dibatalkan"));
    EXPECT_TRUE(texts.contains("0812"));
    EXPECT_TRUE(
        texts.contains(QStringLiteral("2 Dus x ") + Money::format(qint64(120000)) + " · stok +24"));
    // Bought in the base unit, so the line ends at the price, without the stock note that the
    // boxes get.
    EXPECT_TRUE(texts.contains(QStringLiteral("3 Pcs x ") + Money::format(qint64(15000))));
    EXPECT_TRUE(texts.contains(Money::format(qint64(285000))));
}

TEST_F(PurchaseDetailTest, VoidingWithBothOptionsOffStillVoidsAndASecondVoidIsReported)
{
    purchase("p1", "Toko Makmur", 285000, "Completed");
    lines("p1");
    PurchaseDetailPage *page = openDetail("p1");
    ASSERT_TRUE(page->voidButton()->isVisibleTo(page));
    EXPECT_EQ(page->banner(), nullptr);
    EXPECT_FALSE(page->shownTexts().contains("0812"));

    QTest::mouseClick(page->voidButton(), Qt::LeftButton);
    auto *dialog = qobject_cast<BdCancelDialog *>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    // Each option gets one click, which switches it off; the void itself must not depend on
    // either.
    QTest::mouseClick(dialog->refundRow(), Qt::LeftButton);
    QTest::mouseClick(dialog->stockRow(), Qt::LeftButton);
    QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return snackbar(page) == "Pembelian dibatalkan"; }));
    // The table is checked too, since the snackbar alone would not prove that the status was
    // stored.
    EXPECT_EQ(rows("SELECT status FROM purchase WHERE id = 'p1'"), QStringList{"Void"});
    ASSERT_TRUE(waitUntil([&] { return page->banner() != nullptr; }));
    EXPECT_FALSE(page->voidButton()->isVisibleTo(page));

    // The button is hidden by now, so the method is called directly. This reaches the check for a
    // purchase that is already void.
    page->voidPurchase(QStringLiteral("PO/p1"));
    dialog = qobject_cast<BdCancelDialog *>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return snackbar(page) == "Pembelian sudah dibatalkan"; }));
}

TEST_F(PurchaseDetailTest, PrintingUnderACloudIdPrintsTheLocalPurchase)
{
    auto recorder = std::make_shared<FakeSyncRecorder>();
    runAsync([recorder] {
        // Ties the local p1 to the id cloud-7, under which the page is opened below.
        recorder->putMapping(QStringLiteral("Purchase"), QStringLiteral("p1"),
                             QStringLiteral("cloud-7"));
    }).waitForFinished();
    // Takes the place of the null recorder and has to be set before the detail page is opened.
    container.overrideWithValue<std::shared_ptr<SyncRecorder>>(syncRecorderProvider, recorder);
    purchase("p1", "Toko Makmur", 285000, "Completed");
    lines("p1");

    PurchaseDetailPage *page = openDetail("cloud-7");
    QTest::mouseClick(page->printAction(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !printer->printed.isEmpty(); }));
    const QStringList text = PdfProbe::textLines(printer->printed.first());
    EXPECT_TRUE(text.contains("No : PO/p1")) << text.join('\n').toStdString();
    EXPECT_TRUE(text.contains("Supplier: Toko Makmur"));

    // No local purchase under either id: the user is told.
    PurchaseDetailPage *missing = openDetail("nowhere");
    QTest::mouseClick(missing->printAction(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return snackbar(missing) == "Gagal membuat dokumen"; }));
    // Still the one job from the first page: the failed document never reached the printer.
    EXPECT_EQ(printer->printed.size(), 1);
}

struct PurchaseFormTest : PurchaseScreens, ::testing::Test
{
    PurchaseFormPage *openForm(QSize size = kDesktop)
    {
        return push(new PurchaseFormPage(container), size);
    }

    // The phone can be absent, blank or filled in, and the form treats these cases differently.
    static Supplier supplier(const std::optional<QString> &phone)
    {
        Supplier s;
        s.id = QStringLiteral("sup-1");
        s.name = QStringLiteral("Toko Makmur");
        s.phone = phone;
        return s;
    }

    static PurchasePick pick(const QString &product, const QString &item, qint64 cost)
    {
        // The label here is just the two ids joined, not what the real picker would produce.
        return PurchasePick{product, item, product + " " + item, cost};
    }

    void addPicks(PurchaseFormPage *form, const QList<PurchasePick> &picks)
    {
        // The lines are added after addPicks() has returned. wait() counts signals that arrive
        // while it is waiting, so linesAdded has to come from a later turn of the event loop.
        QSignalSpy added(form, &PurchaseFormPage::linesAdded);
        form->addPicks(picks);
        ASSERT_TRUE(added.wait());
    }
};

TEST_F(PurchaseFormTest, ChecksRunInOrderAndNothingIsWritten)
{
    PurchaseFormPage *form = openForm();
    // The steps build on each other: each one fills in what the message before it asked for, so
    // the next save() stops at the next check.
    const struct
    {
        const char *name;
        std::function<void()> step;
        const char *message;
    } steps[] = {
        {"no supplier", [] {}, "Pilih supplier"},
        {"no account", [&] { form->setSupplier(supplier(std::nullopt)); }, "Pilih akun pembayaran"},
        {"no lines", [&] { form->setAccount(QStringLiteral("kas")); }, "Tambahkan minimal 1 item"},
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(s.name);
        s.step();
        form->save();
        EXPECT_EQ(snackbar(form), s.message);
    }
    addPicks(form, {pick("kopi", "beans", 0)});
    // An emptied quantity counts as 0, which is the last thing checked before writing.
    type(form->editors().at(0)->qtyField(), QString());
    form->save();
    EXPECT_EQ(snackbar(form), "Jumlah tiap item harus lebih dari 0");
    // None of the four refused saves may leave a purchase behind.
    EXPECT_TRUE(rows("SELECT id FROM purchase").isEmpty());
}

TEST_F(PurchaseFormTest, ThreeBoxesSaveWithTheBoxUnitAndItsFactor)
{
    PurchaseFormPage *form = openForm();
    addPicks(form, {pick("kopi", "beans", 2501), pick("gula", "gula-1", 0)});
    ASSERT_EQ(form->editors().size(), 2);
    PurchaseLineEditor *beans = form->editors().at(0);
    EXPECT_EQ(beans->qtyField()->text(), "1");
    EXPECT_EQ(beans->priceField()->text(), Money::plain(qint64(2501)));
    // A cost of 0 leaves the price empty, so the user sees a blank and not a zero.
    EXPECT_EQ(form->editors().at(1)->priceField()->text(), "");
    EXPECT_EQ(beans->line().unit->unitId, "unit-pcs");
    // The conversion note makes sense only for a unit other than the base unit.
    EXPECT_FALSE(beans->unitNote()->isVisibleTo(beans));

    // A second pick of the same item adds no line; a new one does.
    addPicks(form, {pick("kopi", "beans", 2501), pick("kaos", "kaos-s", 0)});
    // Two lines plus the shirt; the second pick of the beans is dropped because their item is
    // already listed.
    ASSERT_EQ(form->editors().size(), 3);
    PurchaseLineEditor *shirt = form->editors().at(2);
    QTest::mouseClick(shirt->removeButton(), Qt::LeftButton);
    ASSERT_EQ(form->editors().size(), 2);

    beans->chooseUnit(QStringLiteral("unit-box"));
    EXPECT_EQ(beans->unitNote()->text(), "1 Dus = 12 satuan utama");
    EXPECT_TRUE(beans->unitNote()->isVisibleTo(beans));
    // Changing the unit leaves the price as it was: still 2501, not 2501 x 12.
    EXPECT_EQ(beans->priceField()->text(), Money::plain(qint64(2501)));
    type(beans->priceField(), QStringLiteral("120000"));
    type(beans->qtyField(), QStringLiteral("3"));
    // The price is per chosen unit, so the factor stays out of the total: 3 x 120000, plus 1 x 0
    // for the sugar, is 360000.
    EXPECT_EQ(form->saveButton()->label(), "Simpan " + Money::format(qint64(360000)));

    // A blank phone counts as none: it is not shown here and is stored as NULL below.
    form->setSupplier(supplier(QStringLiteral("   ")));
    EXPECT_FALSE(form->supplierPhone()->isVisibleTo(form));
    form->setAccount(QStringLiteral("kas"));
    form->save();
    ASSERT_TRUE(waitUntil([&] { return closedWith.has_value(); }));
    EXPECT_EQ(closedWith, true);
    // Read from the window, because the form has closed by the time the message is checked.
    EXPECT_EQ(snackbar(host.get()), "Pembelian disimpan");
    EXPECT_EQ(rows("SELECT supplier_name, supplier_phone, total FROM purchase"),
              QStringList{"Toko Makmur NULL 360000"});
    // Sorted by item, so the order of insertion does not matter. The sugar's empty price is saved
    // as 0.
    EXPECT_EQ(rows("SELECT item, price, qty, unit, conversion_factor FROM purchase_items"
                   " ORDER BY item"),
              (QStringList{"beans 120000 3 unit-box 12", "gula-1 0 1 unit-pcs 1"}));
}

TEST_F(PurchaseFormTest, AFailedSaveKeepsEveryInputAndTheButtonEnabled)
{
    PurchaseFormPage *form = openForm();
    addPicks(form, {pick("kopi", "beans", 9000)});
    form->setSupplier(supplier(QStringLiteral("0812")));
    form->setAccount(QStringLiteral("kas"));
    // Without this table the lines cannot be written, so saving fails after all the form's own
    // checks have passed.
    sql("DROP TABLE purchase_items");
    form->save();
    ASSERT_TRUE(waitUntil([&] { return snackbar(form) == "Gagal menyimpan pembelian"; }));
    EXPECT_FALSE(form->isSaving());
    EXPECT_TRUE(form->saveButton()->isEnabled());
    ASSERT_EQ(form->editors().size(), 1);
    EXPECT_EQ(form->editors().at(0)->priceField()->text(), Money::plain(qint64(9000)));
    EXPECT_EQ(form->supplierPhone()->text(), "0812");
    // No result has been reported, so the form is still open for another try.
    EXPECT_FALSE(closedWith.has_value());

    QTest::mouseClick(form->editors().at(0)->removeButton(), Qt::LeftButton);
    // With its last line removed, the form's total falls to 0.
    EXPECT_EQ(form->saveButton()->label(), "Simpan " + Money::format(qint64(0)));
}

TEST_F(PurchaseFormTest, ABookedPurchaseThatCannotBeQueuedClosesTheFormAndIsBookedOnce)
{
    auto recorder = std::make_shared<FakeSyncRecorder>();
    // The purchase itself can be stored, but putting it in the queue for the cloud fails.
    recorder->failWith(std::make_exception_ptr(std::runtime_error("outbox full")));
    container.overrideWithValue<std::shared_ptr<SyncRecorder>>(syncRecorderProvider, recorder);
    show(new QWidget, kDesktop);
    // Not opened with push(), because the close callback here also has to save the form again.
    auto *form = new PurchaseFormPage(container);
    // The same form saved again as it closes (a second press, say) books nothing more.
    PushedPage::push(host.get(), form, [this, form](bool result) {
        closedWith = result;
        // The form must still exist when the callback runs, as it is used here once more.
        form->save();
    });
    addPicks(form, {pick("kopi", "beans", 9000)});
    form->setSupplier(supplier(std::nullopt));
    form->setAccount(QStringLiteral("kas"));
    form->save();

    ASSERT_TRUE(waitUntil([&] { return closedWith.has_value(); }));
    EXPECT_EQ(closedWith, true);
    EXPECT_EQ(snackbar(host.get()), "Pembelian disimpan");
    // Follows the message that the purchase was saved: the user is told of both, one after the
    // other.
    EXPECT_TRUE(waitUntil([&] { return snackbar(host.get()) == WriteResult::notQueuedText; }));
    // Lets a second booking, had one been started, finish before the rows are counted.
    QThreadPool::globalInstance()->waitForDone();
    // One purchase with one line leaves one row in each of these three tables; a double booking
    // would show up in the counts.
    EXPECT_EQ(rows("SELECT COUNT(*) FROM purchase"), QStringList{"1"});
    EXPECT_EQ(rows("SELECT COUNT(*) FROM stocks"), QStringList{"1"});
    EXPECT_EQ(rows("SELECT COUNT(*) FROM account_statements"), QStringList{"1"});
}

TEST_F(PurchaseFormTest, AccountsShowTitleCaseNamesInTheDropDownAndTheSheet)
{
    PurchaseFormPage *tablet = openForm(kDesktop);
    // The accounts are read in the background; the drop-down is checked once the progress bar has
    // gone.
    ASSERT_TRUE(waitUntil([&] { return !tablet->accountProgress()->isVisible(); }));
    EXPECT_TRUE(tablet->accountDropdown()->showsHint());
    tablet->setAccount(QStringLiteral("bca"));
    // Stored as "bca utama": ordinary words get a capital first letter, while BCA is written
    // wholly in capitals.
    EXPECT_EQ(tablet->accountDropdown()->shownText(), "BCA Utama");
    // An id that matches no account brings back the hint and not the raw id.
    tablet->setAccount(QStringLiteral("gone"));
    EXPECT_TRUE(tablet->accountDropdown()->showsHint());

    // Opening the phone form replaces the window, so the tablet form is gone from here on.
    PurchaseFormPage *phone = openForm(kPhone);
    EXPECT_EQ(phone->accountField()->text(), "Pilih akun");
    std::optional<QString> chosen;
    showAccountPickerSheet(phone, container, [&](std::optional<QString> id) { chosen = id; });
    auto *sheet = host->findChild<AccountPickerSheet *>();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(waitUntil([&] { return sheet->shownIds().size() == 3; }));
    EXPECT_EQ(sheet->rowOf("x-1")->findChild<BdElidedLabel *>()->text(), "x-1");
    // Spaces around the text and upper or lower case make no difference: "  BCA " finds "bca
    // utama".
    type(sheet->searchField(), QStringLiteral("  BCA "));
    EXPECT_EQ(sheet->shownIds(), QStringList{"bca"});
    type(sheet->searchField(), QStringLiteral("zzz"));
    EXPECT_TRUE(sheet->emptyLabel()->isVisible());
    type(sheet->searchField(), QStringLiteral("kas"));
    QTest::mouseClick(sheet->rowOf("kas"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return chosen.has_value(); }));
    EXPECT_EQ(*chosen, "kas");
}

struct ProductPickerTest : PurchaseScreens, ::testing::Test
{
    ProductMultiPickerSheet *open()
    {
        // Left over from another page on purpose. The sheet must clear it, or Kopi alone would be
        // listed and the wait for three rows would fail.
        container.read(productSearchProvider)->set(QStringLiteral("kopi"));
        auto *sheet = show(new ProductMultiPickerSheet(container, 700), kPhone);
        EXPECT_TRUE(waitUntil([&] { return sheet->products()->rowCount() == 3; }));
        return sheet;
    }

    // Returns a copy, which stays valid if the list reloads, or an empty item when the id is not
    // listed.
    ProductListItem product(ProductMultiPickerSheet *sheet, const QString &id)
    {
        for (int i = 0; i < sheet->products()->rowCount(); ++i) {
            if (sheet->products()->row(i).id == id)
                return sheet->products()->row(i);
        }
        return {};
    }

    static void settle(ProductMultiPickerSheet *sheet, const std::function<void()> &tap)
    {
        // The spy has to exist before the tap, since the items may be reported during the call
        // itself. wait() sees later signals only, so it is skipped when one has already come in.
        QSignalSpy loaded(sheet, &ProductMultiPickerSheet::itemsLoaded);
        tap();
        if (loaded.isEmpty()) {
            ASSERT_TRUE(loaded.wait());
        }
    }
};

TEST_F(ProductPickerTest, PicksComeBackInTickOrderWithTheirLabelsAndCosts)
{
    ProductMultiPickerSheet *sheet = open();
    EXPECT_EQ(container.read(productSearchProvider)->state(), "");
    EXPECT_EQ(sheet->confirmButton()->label(), "Tambahkan");
    EXPECT_FALSE(sheet->confirmButton()->isEnabled());

    const ProductListItem kaos = product(sheet, "kaos");
    ASSERT_EQ(kaos.variantCount, 3);
    // Kaos has several variants, so opening it leads to the variant page and ticks nothing yet.
    settle(sheet, [&] { sheet->openProduct(kaos); });
    ASSERT_TRUE(sheet->showsVariants());
    ASSERT_EQ(sheet->variantRows().size(), 3);
    QTest::mouseClick(sheet->variantRows().at(1), Qt::LeftButton); // M
    QTest::mouseClick(sheet->variantRows().at(2), Qt::LeftButton); // blank name
    QTest::mouseClick(sheet->backButton(), Qt::LeftButton);
    EXPECT_FALSE(sheet->showsVariants());
    EXPECT_EQ(sheet->pickedOf("kaos"), 2);
    // Two of three variants are picked, hence partial.
    EXPECT_EQ(sheet->checkOf(kaos), PickCheck::Partial);
    // Kopi has a single item, so opening it ticks that item without a variant page: 2 + 1 = 3
    // picks.
    settle(sheet, [&] { sheet->openProduct(product(sheet, "kopi")); });

    EXPECT_EQ(sheet->confirmButton()->label(), "Tambahkan (3)");
    QSignalSpy confirmed(sheet, &ProductMultiPickerSheet::confirmed);
    QTest::mouseClick(sheet->confirmButton(), Qt::LeftButton);
    ASSERT_EQ(confirmed.size(), 1);
    const auto picks = confirmed.at(0).at(0).value<QList<PickedItem>>();
    // The order is that of the ticks. A blank variant name leaves the product name alone, and the
    // cost of 2500.5 is rounded to 2501.
    EXPECT_EQ(picks, (QList<PickedItem>{{"kaos", "kaos-m", "Kaos · M", 0},
                                        {"kaos", "kaos-l", "Kaos", 0},
                                        {"kopi", "beans", "Kopi", 2501}}));
}

TEST_F(ProductPickerTest, TheCheckboxTicksAllVariantsThenClearsThem)
{
    ProductMultiPickerSheet *sheet = open();
    const ProductListItem kaos = product(sheet, "kaos");
    settle(sheet, [&] { sheet->openProduct(kaos); });
    // Starts with one of three ticked, so the first toggle has to complete the set and not clear
    // it.
    QTest::mouseClick(sheet->variantRows().at(0), Qt::LeftButton);
    sheet->closeVariants();
    settle(sheet, [&] { sheet->toggleProduct(kaos); });
    EXPECT_EQ(sheet->checkOf(kaos), PickCheck::Ticked);
    EXPECT_EQ(sheet->selection().count(), 3);
    settle(sheet, [&] { sheet->toggleProduct(kaos); });
    EXPECT_EQ(sheet->checkOf(kaos), PickCheck::Unticked);
    EXPECT_TRUE(sheet->selection().isEmpty());
}

TEST_F(ProductPickerTest, AListedVariantProductWithOneLocalItemIsTickedAndOneWithNoneIsNot)
{
    ProductMultiPickerSheet *sheet = open();
    ProductListItem gula = product(sheet, "gula");
    // The list claims three variants while the device holds one item, so that item is ticked
    // directly.
    gula.variantCount = 3;
    settle(sheet, [&] { sheet->openProduct(gula); });
    EXPECT_FALSE(sheet->showsVariants());
    EXPECT_TRUE(sheet->selection().contains("gula-1"));
    // Listed from elsewhere: the device holds none of its items.
    ProductListItem teh;
    teh.id = QStringLiteral("teh");
    teh.name = QStringLiteral("Teh");
    teh.variantCount = 2;
    // Loading must be reported even when it finds no items, or settle() would wait in vain.
    settle(sheet, [&] { sheet->openProduct(teh); });
    EXPECT_FALSE(sheet->showsVariants());
    // Still just gula-1 from the step before; Teh has added nothing.
    EXPECT_EQ(sheet->selection().count(), 1);
}

TEST_F(ProductPickerTest, AFailedCatalogueReadOffersARetryInsteadOfSpinning)
{
    // With the table renamed, the read fails, yet the rows survive for the retry once the name is
    // put back.
    sql("ALTER TABLE products RENAME TO products_gone");
    auto *sheet = show(new ProductMultiPickerSheet(container, 700), kPhone);
    ASSERT_TRUE(waitUntil([&] { return sheet->asyncView()->mode() == BdAsyncView::Mode::Error; }));
    ASSERT_TRUE(sheet->asyncView()->retryButton()->isVisibleTo(sheet));
    sql("ALTER TABLE products_gone RENAME TO products");
    QTest::mouseClick(sheet->asyncView()->retryButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return sheet->products()->rowCount() == 3; }));
}

TEST_F(ProductPickerTest, BackOnTheVariantPageReturnsToTheListAndThenClosesWithNothing)
{
    auto *page = show(new QWidget, kPhone);
    // The outer optional tells whether the callback has run, the inner one whether the user
    // confirmed any picks.
    std::optional<std::optional<QList<PickedItem>>> answer;
    showProductMultiPicker(page, container,
                           [&](std::optional<QList<PickedItem>> picks) { answer = picks; });
    auto *sheet = host->findChild<ProductMultiPickerSheet *>();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(waitUntil([&] { return sheet->products()->rowCount() == 3; }));
    settle(sheet, [&] { sheet->openProduct(product(sheet, "kaos")); });
    ASSERT_TRUE(sheet->showsVariants());

    BdBottomSheet *frame = BdBottomSheet::shownOn(page);
    ASSERT_NE(frame, nullptr);
    // The first Escape is taken by the variant page, so the sheet stays open and nothing is
    // answered yet.
    QTest::keyClick(frame, Qt::Key_Escape);
    EXPECT_FALSE(sheet->showsVariants());
    EXPECT_FALSE(answer.has_value());
    QTest::keyClick(frame, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
    // The callback did run, but with no list: closing is not the same as confirming an empty
    // selection.
    EXPECT_FALSE(answer->has_value());
}

} // namespace
