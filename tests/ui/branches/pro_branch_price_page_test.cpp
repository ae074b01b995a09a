/*
 * Checks how the texts typed for a product's items become branch prices, first as a plain table of
 * cases, then through the real sheet and page. A save runs from the sheet through
 * BranchPriceRepository into BranchPriceStore on an in-memory database, while FakeSyncRecorder
 * collects the operations meant for the cloud. Tests therefore look at both ends: the stored row
 * and the recorded writes. Loading and saving finish asynchronously, so a test waits for
 * isLoaded() before touching rows, and for the saved signal or the end of isSaving() before
 * reading results.
 */
#include "ui/branches/pro_branch_price_page.h"

#include "ui/core/navigation/router/app_router.h"
#include "ui/core/navigation/router/app_router_view.h"
#include "application/core/app_mode/app_mode_providers.h"
#include "application/core/database/database_providers.h"
#include "foundation/utils/json.h"
#include "foundation/utils/run_async.h"
#include "ui/core/widgets/bd_async_view.h"
#include "ui/core/widgets/bd_bottom_sheet.h"
#include "ui/core/widgets/bd_button.h"
#include "ui/core/widgets/bd_infinite_list.h"
#include "ui/core/widgets/bd_snackbar.h"
#include "ui/core/widgets/bd_text_field.h"
#include "data/sync/branch_price_store.h"
#include "data/sync/sync_database.h"
#include "application/branches/branch_price_providers.h"
#include "application/branches/data/branch_price_repository.h"
#include "application/products/product_providers.h"
#include "application/products/data/product_repository.h"
#include "application/core/cloud/cloud_read_providers.h"
#include "application/core/database/sync_database_providers.h"
#include "support/fake_cloud_read_api.h"
#include "support/fake_sync_recorder.h"
#include "support/signed_in_fixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// One id serves the active branch, the recorder, the repository and the row() lookup. The cloud
// filter in the online test spells out the same "b1", so the two have to change together.
const QString kBranch = QStringLiteral("b1");

// The bar is looked up on the widget passed in: a failed save reports on the sheet, a successful
// one on the page behind it.
QString snackbarText(const QWidget *widget)
{
    const BdSnackbar *bar = BdSnackbar::shownOn(widget);
    return bar ? bar->message() : QString();
}

BranchItemPrice stored(std::optional<qint64> price, std::optional<double> cost)
{
    BranchItemPrice row;
    row.id = QStringLiteral("bp");
    row.branch = kBranch;
    row.item = QStringLiteral("i");
    row.price = price;
    row.cost = cost;
    return row;
}

// An edit that writes values carries price and cost together, so a field the user left alone must
// be filled in with its stored value. The leading false marks it as not being a clear.
BranchPriceEdit set(std::optional<qint64> price, std::optional<double> cost)
{
    return {false, price, cost};
}

} // namespace

TEST(BranchPriceEditTest, OnlyChangedTextsAreWrittenAndKeptTextsKeepTheStoredValue)
{
    using Edit = std::optional<BranchPriceEdit>;
    const std::optional<BranchItemPrice> none;
    // An expected edit has three forms: std::nullopt writes nothing, a leading true clears the
    // row, and otherwise both values are written. For a stored 9000 / 12.5, the texts "9.500" and
    // "13" give 9500 and 12.5, because "13" is what 12.5 already shows as. Emptying only the cost
    // keeps the price and drops the cost; emptying both clears the row.
    const struct
    {
        std::optional<BranchItemPrice> stored;
        QString price;
        QString cost;
        Edit edit;
    } cases[] = {
        {none, "500", "", set(500, std::nullopt)},
        {none, "", "300", set(std::nullopt, 300.0)},
        {none, "0", "", set(0, std::nullopt)}, // 0 is a price
        {none, "  ", "", std::nullopt},        // nothing was there, nothing is cleared
        {none, "1.500", " 2.000 ", set(1500, 2000.0)},
        // The stored cost 12.5 shows as 13; leaving it keeps 12.5.
        {stored(9000, 12.5), "9.000", "13", std::nullopt},
        {stored(9000, 12.5), "9.500", "13", set(9500, 12.5)},
        {stored(9000, 12.5), "9.000", "14", set(9000, 14.0)},
        {stored(9000, 12.5), "9.000", "", set(9000, std::nullopt)},
        {stored(9000, 12.5), "", "", BranchPriceEdit{true, std::nullopt, std::nullopt}},
        {stored(std::nullopt, 900), "", "900", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.price.toStdString() + " / " + c.cost.toStdString());
        EXPECT_EQ(branchPriceEditOf(c.stored, c.price, c.cost), c.edit);
    }
    // The displayed cost has no decimals, so 12.5 rounds up to "13". That loss is why an unchanged
    // text must never be parsed back into the stored value.
    EXPECT_EQ(branchCostText(stored(1, 12.5)), QStringLiteral("13"));
    EXPECT_EQ(branchPriceText(stored(12500, std::nullopt)), QStringLiteral("12.500"));
}

// A café in pro at branch b1: "Kopi" with two items (kopi-s 10000, kopi-l 14000), "Teh" with
// one (teh 5000). The branch prices live in a private sync database, sent to a recorder.
class ProBranchPricePageTest : public SignedInFixture
{
protected:
    void SetUp() override
    {
        SignedInFixture::SetUp();
        setMode(AppMode::Pro);
        (void)container.read(activeBranchProvider)->setBranch(kBranch);
        // The seeding runs on a worker and is waited for, so the products and items exist before a
        // test opens a page.
        runAsync([db = container.read(appDatabaseProvider)] {
            db->connection().executeScript(QStringLiteral(
                "INSERT INTO products (id, name) VALUES ('p-kopi', 'Kopi'), ('p-teh', 'Teh');"
                "INSERT INTO items (id, product, name, price, cost, item_role) VALUES"
                " ('kopi-s', 'p-kopi', 'Kecil', 10000, 4000, 'sellable'),"
                " ('kopi-l', 'p-kopi', 'Besar', 14000, 5000, 'sellable'),"
                " ('teh', 'p-teh', '', 5000, 1000, 'sellable');"));
        }).waitForFinished();
        // The lambda reads the repository member each time the provider is built, which lets
        // useRepository() swap it and invalidate. An override with a fixed value would go on
        // handing out the first one.
        container.overrideWith<std::shared_ptr<BranchPriceRepository>>(
            branchPriceRepositoryProvider, [this](ProviderRef &) { return repository; });
        // The product list reads the branch's prices from the same store.
        container.overrideWithValue(branchPriceStoreProvider, prices);
        // Built from the member as well: a test assigns cloud and then invalidates this provider
        // to move between local and cloud reads.
        container.overrideWith<std::shared_ptr<CloudReadApi>>(
            cloudReadApiProvider, [this](ProviderRef &) { return cloud; });
        // The catalogue is read locally; no sync engine is started for it.
        container.overrideWith<std::shared_ptr<ProductRepository>>(
            productRepositoryProvider, [](ProviderRef &ref) {
                // The repository receives the DAO by reference, so the deleter captures the shared
                // pointer and keeps the DAO alive until the repository is gone.
                const std::shared_ptr<ProductDao> dao = ref.watch(productDaoProvider);
                return std::shared_ptr<ProductRepository>(
                    new ProductRepository(*dao, nullptr, StaffRole::Owner),
                    [dao](ProductRepository *repository) { delete repository; });
            });
        host.resize(390, 844);
        host.show();
    }

    void TearDown() override
    {
        // Sheets and pages go before the container they listen to.
        host.hide();
        // Direct children are enough, since each one deletes its own descendants.
        qDeleteAll(host.findChildren<QWidget *>(Qt::FindDirectChildrenOnly));
        // Widgets released with deleteLater() wait for an event; delivering those events here
        // destroys them while the container still exists.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The assignment alone would not reach a provider that is already built; invalidating makes it
    // run its override again. A null repository stands for having no branch to write to.
    void useRepository(std::shared_ptr<BranchPriceRepository> next)
    {
        repository = std::move(next);
        container.invalidate(branchPriceRepositoryProvider);
    }

    // Only the id and name of the product are filled in; the sheet finds the items itself. It
    // belongs to host, so TearDown() frees it.
    BranchPriceSheet *openSheet(const QString &productId, const QString &name)
    {
        ProductListItem product;
        product.id = productId;
        product.name = name;
        auto *sheet = new BranchPriceSheet(container, product, &host);
        sheet->show();
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot
        // be used in a function that returns the sheet.
        EXPECT_TRUE(QTest::qWaitFor([sheet] { return sheet->isLoaded(); }, 10000));
        return sheet;
    }

    // Sends real key events to the inner line edit, so the text goes through the field's input
    // handling. The field is emptied first, or "6000" would be added to what it already holds.
    static void type(BdTextField *field, const QString &text)
    {
        field->setText(QString());
        QTest::keyClicks(field->findChild<QLineEdit *>(), text);
    }

    // The store refuses statements on the GUI thread.
    [[nodiscard]] std::optional<BranchItemPrice> row(const QString &item) const
    {
        // result() blocks until the worker has finished, so the caller sees the stored state at
        // that moment; an item without a row gives std::nullopt.
        return runAsync([this, item] { return prices->get(kBranch, item); }).result();
    }
    // Goes through the repository, so it also adds to the recorder's writes. A test that seeds
    // this way notes the write count first and looks only at what follows.
    void setPrice(const QString &item, std::optional<qint64> price, std::optional<double> cost)
    {
        runAsync([this, item, price, cost] {
            repository->setPrice(item, price, cost);
        }).waitForFinished();
    }
    // Runs on the sync database directly, past the repository, so nothing is recorded. The failure
    // test uses it to add and drop a trigger.
    void sql(const QString &statement)
    {
        runAsync([this, statement] { syncDb->connection().execute(statement); }).waitForFinished();
    }

    // An in-memory database exists only as long as its connection, so each test starts with no
    // branch prices. It is declared first because the members below are initialised in order:
    // prices needs syncDb, and repository needs prices and recorder.
    std::shared_ptr<SyncDatabase> syncDb =
        std::make_shared<SyncDatabase>(std::make_unique<DatabaseConnection>(":memory:"));
    // Work still running on a worker keeps the database alive, as the app's store does.
    std::shared_ptr<BranchPriceStore> prices{
        new BranchPriceStore(*syncDb), [db = syncDb](BranchPriceStore *store) { delete store; }};
    std::shared_ptr<FakeSyncRecorder> recorder = std::make_shared<FakeSyncRecorder>(kBranch);
    std::shared_ptr<BranchPriceRepository> repository =
        std::make_shared<BranchPriceRepository>(prices, recorder, nullptr, false, kBranch);
    // None: the shop reads its local catalogue.
    std::shared_ptr<CloudReadApi> cloud;
    QWidget host;
};

TEST_F(ProBranchPricePageTest, TheSheetShowsStoredPricesAndSavesOnlyTheEditedRow)
{
    setPrice(QStringLiteral("kopi-s"), 11000, 12.5);
    setPrice(QStringLiteral("kopi-l"), 15000, std::nullopt);
    // Counted after the two seeding calls, so mid(before) holds only what the sheet writes.
    const int before = int(recorder->writes().size());

    BranchPriceSheet *sheet = openSheet(QStringLiteral("p-kopi"), QStringLiteral("Kopi"));
    ASSERT_EQ(sheet->rows().size(), 2);
    // Cheapest first; a stored cost of 12.5 shows rounded.
    EXPECT_EQ(sheet->rows()[0].item.id, QStringLiteral("kopi-s"));
    EXPECT_EQ(sheet->rows()[0].price->text(), QStringLiteral("11.000"));
    EXPECT_EQ(sheet->rows()[0].cost->text(), QStringLiteral("13"));
    EXPECT_EQ(sheet->rows()[1].price->text(), QStringLiteral("15.000"));
    EXPECT_TRUE(sheet->rows()[1].cost->text().isEmpty());

    // Only the large coffee's cost is typed; its price and the whole small row stay as loaded.
    type(sheet->rows()[1].cost, QStringLiteral("6000"));
    // The spy has to exist before the click, or an early signal would be missed.
    QSignalSpy saved(sheet, &BranchPriceSheet::saved);
    sheet->saveButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return saved.size() == 1; }, 10000));

    // The untouched row is not written: its real cost stays 12.5.
    EXPECT_EQ(row(QStringLiteral("kopi-s"))->cost, 12.5);
    EXPECT_EQ(row(QStringLiteral("kopi-l"))->price, 15000);
    EXPECT_EQ(row(QStringLiteral("kopi-l"))->cost, 6000.0);
    const QList<SyncWriteOperation> writes = recorder->writes().mid(before);
    ASSERT_EQ(writes.size(), 1);
    // The row already existed, so the operation is an update. Its payload carries both values:
    // 15000 kept from the store and 6000 just typed.
    EXPECT_EQ(writes[0].op, QStringLiteral("update"));
    EXPECT_EQ(writes[0].payload, (Json{{"price", 15000}, {"cost", 6000.0}}));
}

TEST_F(ProBranchPricePageTest, EmptiedRowsClearAndAFailureKeepsTheRowsBeforeIt)
{
    setPrice(QStringLiteral("kopi-s"), 11000, std::nullopt);
    // The store refuses the large coffee.
    sql(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON branch_item_prices WHEN NEW.item "
                       "= 'kopi-l' BEGIN SELECT RAISE(ABORT, 'ditolak'); END"));

    BranchPriceSheet *sheet = openSheet(QStringLiteral("p-kopi"), QStringLiteral("Kopi"));
    ASSERT_EQ(sheet->rows().size(), 2);
    // The small coffee had a price and no cost, so emptying the price leaves both texts empty and
    // clears its row.
    sheet->rows()[0].price->setText(QString());
    type(sheet->rows()[1].price, QStringLiteral("16000"));
    QSignalSpy saved(sheet, &BranchPriceSheet::saved);
    sheet->save();
    // Waits for the end of saving rather than for saved, which a failed save does not emit.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet->isSaving(); }, 10000));

    EXPECT_EQ(snackbarText(sheet), QStringLiteral("Gagal menyimpan harga cabang"));
    EXPECT_TRUE(saved.isEmpty());
    // Rows are saved in the order shown and a later failure does not undo earlier ones: kopi-s
    // stays cleared although kopi-l was refused.
    EXPECT_FALSE(row(QStringLiteral("kopi-s"))); // cleared before the failure
    EXPECT_FALSE(row(QStringLiteral("kopi-l")));
    // The typed price survives the failure, so the user can save again without retyping it.
    EXPECT_EQ(sheet->rows()[1].price->text(), QStringLiteral("16.000"));

    // Saving again writes only what is still unsaved.
    sql(QStringLiteral("DROP TRIGGER refuse"));
    const int before = int(recorder->writes().size());
    sheet->save();
    ASSERT_TRUE(QTest::qWaitFor([&] { return saved.size() == 1; }, 10000));
    const QList<SyncWriteOperation> writes = recorder->writes().mid(before);
    // The small row was cleared by the first attempt and now matches the store, so only kopi-l is
    // written. Its insert never succeeded, hence a create.
    ASSERT_EQ(writes.size(), 1);
    EXPECT_EQ(writes[0].op, QStringLiteral("create"));
    EXPECT_EQ(row(QStringLiteral("kopi-l"))->price, 16000);
}

TEST_F(ProBranchPricePageTest, AProductWithoutLocalItemsAndASaveWithoutBranch)
{
    BranchPriceSheet *empty = openSheet(QStringLiteral("p-cloud-only"), QStringLiteral("Donat"));
    EXPECT_TRUE(empty->rows().isEmpty());
    EXPECT_TRUE(empty->saveButton()->isVisibleTo(empty));
    QSignalSpy saved(empty, &BranchPriceSheet::saved);
    // With no rows there is nothing to write, yet the save still counts as successful and emits
    // saved.
    empty->save();
    EXPECT_TRUE(QTest::qWaitFor([&] { return saved.size() == 1; }, 10000));

    // The branch went away after the sheet opened: saving does nothing.
    BranchPriceSheet *sheet = openSheet(QStringLiteral("p-teh"), QStringLiteral("Teh"));
    ASSERT_EQ(sheet->rows().size(), 1);
    type(sheet->rows()[0].price, QStringLiteral("6000"));
    // The sheet was loaded with a repository and loses it before saving, so the save has to look
    // at the current one.
    useRepository(nullptr);
    sheet->save();
    // Checked without waiting: with no repository, save() returns without entering the saving
    // state, and the typed 6000 reaches neither the recorder nor the store.
    EXPECT_FALSE(sheet->isSaving());
    EXPECT_TRUE(recorder->writes().isEmpty());
    EXPECT_FALSE(row(QStringLiteral("teh")));
}

TEST_F(ProBranchPricePageTest, ThePageAsksForABranchOrListsProductsThatOpenTheirSheet)
{
    useRepository(nullptr);
    auto *page = new ProBranchPricePage(container, &host);
    page->resize(host.size());
    page->show();
    EXPECT_FALSE(page->showsProducts());
    EXPECT_TRUE(page->noBranchLabel()->isVisible());
    EXPECT_EQ(page->noBranchLabel()->text(),
              QStringLiteral("Pilih cabang aktif terlebih dahulu untuk mengatur harga khusus "
                             "cabang."));

    // The page is already open and must switch from the label to the product list when the
    // provider changes, without being rebuilt by the test.
    useRepository(
        std::make_shared<BranchPriceRepository>(prices, recorder, nullptr, false, kBranch));
    EXPECT_TRUE(page->showsProducts());
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->list()->rows()->rowCount() == 2; }, 10000));
    EXPECT_EQ(page->list()->rows()->index(0, 0).data().toString(), QStringLiteral("Kopi"));

    BdInfiniteList *list = page->list();
    // A list row is not always the same index in the view, so row 1 ("Teh") is translated before
    // the click is aimed at its centre.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualRect(list->viewIndexOfRow(1)).center());
    ASSERT_TRUE(page->sheet());
    auto *sheet = page->sheet()->findChild<BranchPriceSheet *>();
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->isLoaded(); }, 10000));
    ASSERT_EQ(sheet->rows().size(), 1);
    type(sheet->rows()[0].price, QStringLiteral("6000"));
    sheet->save();
    // The page drops its sheet after a successful save. The local sheet pointer may be dangling
    // from here on, so the remaining checks use the page and the store.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page->sheet(); }, 10000));
    EXPECT_EQ(snackbarText(page), QStringLiteral("Harga cabang disimpan"));
    EXPECT_EQ(row(QStringLiteral("teh"))->price, 6000);
}

// A product's row says what the item costs by default, not what the branch charges: the list it
// reads carries the branch's price, from the cloud as from the device.
TEST_F(ProBranchPricePageTest, ARowsDefaultIsTheItemsOwnPriceOnlineAndOffline)
{
    // The branch prices differ from the items' own 10000 and 5000, so a row showing 11.000 or
    // 6.000 would reveal the wrong source.
    setPrice(QStringLiteral("kopi-s"), 11000, std::nullopt);
    setPrice(QStringLiteral("teh"), 6000, std::nullopt);
    const Json live = Json::parse(R"({"is_deleted":{"_neq":true}})");
    auto catalogue = std::make_shared<FakeCloudReadApi>();
    // The replies mirror the local data: the items carry their own prices, while the branch's
    // 11000 and 6000 come in a separate collection.
    catalogue->onList({"Items", "id,product.id,price,cost,item_role,stock_enabled", live},
                      {Json{{"id", "kopi-s"}, {"product", {{"id", "p-kopi"}}}, {"price", 10000}},
                       Json{{"id", "kopi-l"}, {"product", {{"id", "p-kopi"}}}, {"price", 14000}},
                       Json{{"id", "teh"}, {"product", {{"id", "p-teh"}}}, {"price", 5000}}});
    catalogue->onList(
        {"BranchItemPrice", "item,price,cost",
         Json::parse(R"({"_and":[{"branch":{"_eq":"b1"}},{"is_deleted":{"_neq":true}}]})")},
        {Json{{"item", "kopi-s"}, {"price", 11000}}, Json{{"item", "teh"}, {"price", 6000}}});
    catalogue->onList(
        {"Products", "id,name,type,image,category.id,category.name,category.is_deleted", live},
        {Json{{"id", "p-kopi"}, {"name", "Kopi"}}, Json{{"id", "p-teh"}, {"name", "Teh"}}});

    for (const bool online : {false, true}) {
        SCOPED_TRACE(online ? "online" : "offline");
        // cloud is set before the invalidation, because the override reads it when the provider is
        // built again. Null makes the list read the local catalogue.
        cloud = online ? catalogue : nullptr;
        connectivity->setOnline(online);
        container.invalidate(cloudReadApiProvider);
        auto *page = new ProBranchPricePage(container, &host);
        page->resize(host.size());
        page->show();
        const QAbstractItemModel *rows = page->list()->rows();
        ASSERT_TRUE(QTest::qWaitFor([&] { return rows->rowCount() == 2; }, 10000));
        QStringList shown;
        for (int row = 0; row < rows->rowCount(); ++row) {
            const QModelIndex index = rows->index(row, 0);
            shown << index.data().toString() + QStringLiteral(" · ")
                         + index.data(ProBranchPricePage::DefaultLineRole).toString();
        }
        // "Kopi" has items at 10000 and 14000 and shows the lower one as its default.
        EXPECT_EQ(shown, (QStringList{QStringLiteral("Kopi · Default: Rp10.000"),
                                      QStringLiteral("Teh · Default: Rp5.000")}));
        // Each pass gets a page of its own, so no rows from the offline pass can satisfy the
        // online one.
        delete page;
    }
    // Both passes expect identical rows, so the rows alone cannot tell whether the cloud was read;
    // this check covers that.
    EXPECT_FALSE(catalogue->lists().isEmpty());
}

TEST_F(ProBranchPricePageTest, TheRouteShowsThePage)
{
    AppRouterView view(container);
    view.resize(1280, 800);
    view.show();
    container.read(routerProvider)->go(QStringLiteral("/branchPricesPage"));
    // The route is resolved through the view's own navigation, so the test polls until the page
    // appears among its descendants.
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.findChild<ProBranchPricePage *>(); }, 10000));
}
