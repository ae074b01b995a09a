/*
 * Checks that the stock screens, the purchase page and the stock providers show the figures of the
 * chosen branch and pick up new ledger rows. TwoBranchShop seeds a test database with 10 coffee in
 * b1 and 4 in b2, and copies the chosen stock branch into a mutex-guarded snapshot that the
 * database's branch resolver reads. Seed statements run on a worker and are waited for, while the
 * screens load on their own, so results are polled with waitUntil. The cloud variant answers
 * purchase reads from a fake API that is rebuilt for each branch.
 */
#include "application/core/pagination/paged_list_model.h"
#include "application/core/app_mode/app_mode_providers.h"
#include "application/core/cloud/cloud_read_providers.h"
#include "application/core/connectivity/connectivity_providers.h"
#include "application/core/database/database_providers.h"
#include "application/core/sync/sync_service_providers.h"
#include "ui/core/theme/app_theme.h"
#include "foundation/utils/json.h"
#include "foundation/utils/money.h"
#include "foundation/utils/run_async.h"
#include "ui/core/widgets/bd_text_field.h"
#include "data/local/app_database.h"
#include "domain/purchase/purchase_models.h"
#include "ui/purchase/purchase_page.h"
#include "ui/reports/widgets/report_kpi.h"
#include "application/stock/stock_actions.h"
#include "application/stock/stock_providers.h"
#include "ui/stock/adjust_stock_sheet.h"
#include "ui/stock/stock_cards_page.h"
#include "ui/stock/stock_history_page.h"
#include "ui/stock/stock_page.h"
#include "support/fake_cloud_read_api.h"
#include "support/signed_in_fixture.h"
#include "support/wait.h"

#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <mutex>

namespace {

// The stock branch as the top bar last set it, read by statements on workers.
class BranchSnapshot final
{
public:
    void set(std::optional<QString> branch)
    {
        // The value is moved in under the lock, so a worker calling get() sees either the old
        // branch or the new one, not a half-written string.
        std::lock_guard lock(m_mutex);
        m_branch = std::move(branch);
    }
    std::optional<QString> get() const
    {
        // The copy returned is made while the lock is held, so a set() that follows at once cannot
        // change the caller's value.
        std::lock_guard lock(m_mutex);
        return m_branch;
    }

private:
    // Mutable so that the const get() can lock it.
    mutable std::mutex m_mutex;
    std::optional<QString> m_branch;
};

// The cloud of the purchase test: each branch has its own purchase, 100.000 in b1 and 25.000
// in b2.
std::shared_ptr<CloudReadApi> purchaseCloud(ProviderRef &ref)
{
    // Watching, not just reading, ties the API to the branch: a switch makes this provider build a
    // new API whose scope and answers belong to the new branch.
    const QString branch = ref.watch(operationalBranchProvider).value_or(QString());
    auto api = std::make_shared<FakeCloudReadApi>(
        CloudReadApi::Scope{QStringLiteral("t-1"), branch, false});
    // The handler keeps its own copy of the branch, so an API obtained before a switch goes on
    // answering for the branch it was built with.
    api->onAnyList([branch](const FakeCloudReadApi::Read &read) -> QList<Json> {
        if (read.collection != QStringLiteral("Purchase"))
            return {};
        // The id and number are derived from the branch too, so b2 yields PB-b2 with 25000 and a
        // list left on the old branch shows up in both the number and the total.
        const qint64 total = branch == QStringLiteral("b1") ? 100000 : 25000;
        return {Json{{"id", ("po-" + branch).toStdString()},
                     {"number", ("PB-" + branch).toStdString()},
                     {"supplier_name", "Toko Biji"},
                     {"status", "completed"},
                     {"total", total},
                     {"created_at", "2026-12-01T08:00:00.000Z"}}};
    });
    return api;
}

// A signed-in owner in pro with two branches, "b1" chosen: coffee is 10 in b1 and 4 in b2, each
// movement on card "card-1". The store scopes its stock statements by the stock branch as the
// app's own store does. In the cloud, reads go to purchaseCloud.
struct TwoBranchShop : SignedInContainer
{
    explicit TwoBranchShop(bool cloud = false)
    {
        setUp();
        AppTheme::light().apply();
        mode = AppMode::Pro;
        // One flag moves three settings together: with cloud true both switches are on and a read
        // API exists, with false both are off and the API is null. The overrides precede this
        // constructor's first container.read, so what is read below is built on them.
        container.overrideWithValue(cloudDirectProvider, cloud);
        container.overrideWithValue(isOnlineProvider, cloud);
        if (cloud)
            container.overrideWith<std::shared_ptr<CloudReadApi>>(cloudReadApiProvider,
                                                                  purchaseCloud);
        else
            container.overrideWithValue<std::shared_ptr<CloudReadApi>>(cloudReadApiProvider,
                                                                       nullptr);
        container.overrideWithValue<std::shared_ptr<SyncRecorder>>(syncRecorderProvider, nullptr);
        container.overrideWith<std::shared_ptr<AppDatabase>>(
            appDatabaseProvider, [branch = branch](ProviderRef &) {
                auto db = std::make_shared<AppDatabase>(TestDatabase::openConnection());
                // The resolver may be called on a worker, so it asks the locked snapshot and not
                // the container. It holds its own reference to the snapshot, which therefore lives
                // as long as the resolver does.
                db->setStockBranchResolver([branch] { return branch->get(); });
                return db;
            });
        container.read(activeBranchProvider)->setBranch(QStringLiteral("b1"));
        // Primes the snapshot before the database is first read, so b1 is already in place for the
        // seed rows whatever the listener below does on registering.
        branch->set(container.read(stockBranchProvider));
        // Carries each later switch into the snapshot; without it the screens would reload after a
        // switch but their statements would still be scoped to b1.
        container.listen<std::optional<QString>>(
            stockBranchProvider, &owner,
            [branch = branch](const std::optional<QString> &next) { branch->set(next); });
        db = container.read(appDatabaseProvider);
        // Rows go in from parent to child: the item names the product, and the movements name the
        // item and the card.
        sql("INSERT INTO products (id, name, type) VALUES ('p-kopi', 'Kopi', 'Single')");
        sql("INSERT INTO items (id, product, type, name, price, cost, item_role, stock_enabled) "
            "VALUES ('i-kopi', 'p-kopi', 'Single', '', 1000, 500.0, 'sellable', 1)");
        sql("INSERT INTO stock_cards (id, number, title, created_at) "
            "VALUES ('card-1', 'KS-001', 'Opname', 1700000000)");
        // Both movements sit on the same item and card, so a history or card page that ignored the
        // branch would show two rows instead of one.
        movement("b1", 10, "card-1");
        movement("b2", 4, "card-1");
    }
    // The destructor's body runs before the members and the base are destroyed, so pool tasks
    // still using the database or the container finish first.
    ~TwoBranchShop() { QThreadPool::globalInstance()->waitForDone(); }

    // The store refuses statements on the GUI thread.
    void sql(const QString &statement, const SqlArgs &args = {})
    {
        // The worker gets copies of the database pointer, the text and the arguments. Waiting for
        // it makes the call behave like a plain blocking statement, so the next seed row finds
        // this one stored.
        runAsync([db = db, statement, args] {
            db->connection().execute(statement, args);
        }).waitForFinished();
    }
    void movement(const QString &branchId, qint64 qty, const SqlValue &card = SqlValue(),
                  const SqlValue &order = SqlValue())
    {
        // The type follows the sign of qty: 10 is stored as In, -3 would be stored as Out. The
        // stock column stays 0 and the timestamp is the same for each row.
        sql("INSERT INTO stocks (item, type, qty, stock, created_at, stock_card, orders, branch) "
            "VALUES ('i-kopi', ?, ?, 0, 1700000000, ?, ?, ?)",
            {qty > 0 ? "In" : "Out", qty, card, order, branchId});
    }
    qint64 balanceIn(const QString &branchId)
    {
        // Names the branch in the statement itself, so b1 can be checked while b2 is chosen. An
        // aggregate yields one row even when nothing matches, and COALESCE turns its null into 0,
        // so first() has a row to read.
        return runAsync([db = db, branchId] {
                   return db->connection()
                       .select("SELECT COALESCE(SUM(qty),0) FROM stocks "
                               "WHERE item = 'i-kopi' AND branch = ?",
                               {branchId})
                       .first()
                       .at(0)
                       .toInt();
               })
            .result();
    }
    // As the top bar's branch picker does.
    void switchTo(const QString &branchId)
    {
        container.read(activeBranchProvider)->setBranch(branchId);
    }

    // Shared with the resolver and the listener, which hold references of their own.
    std::shared_ptr<BranchSnapshot> branch = std::make_shared<BranchSnapshot>();
    QObject owner;
    std::shared_ptr<AppDatabase> db;
};

// A top-level widget filled by one view. The layout makes the view a child of the window, so it is
// deleted with it; declare a Window after the shop, so that the view goes before the container it
// reads. Call show() once per Window, because Qt does not replace an existing layout.
struct Window
{
    template<typename W>
    W *show(W *view, QSize size = {1280, 800})
    {
        window.resize(size);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(view);
        window.show();
        return view;
    }
    QWidget window;
};

// The quantities of a paged list's rows, in order.
template<typename Row>
QList<qint64> quantities(PagedListModel<Row> *rows, qint64 Row::*field)
{
    QList<qint64> out;
    for (int i = 0; i < rows->rowCount(); ++i)
        out << rows->row(i).*field;
    return out;
}

// The "Total Stok" figure as shown.
QString totalOf(StockBalanceTab *tab)
{
    // The total is the first tile. value(0) gives null for an empty list and qobject_cast passes
    // null on, so figures that are not built yet give a null string and a polling caller tries
    // again.
    const auto *total =
        tab->figures() ? qobject_cast<ReportKpi *>(tab->figures()->tiles().value(0)) : nullptr;
    return total ? total->value() : QString();
}

AdjustStockSheet *openedSheet()
{
    // Searches all top-level widgets, so the caller need not know which window hosts the sheet.
    // Null means none is visible yet, which suits a waitUntil condition.
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (auto *sheet = top->findChild<AdjustStockSheet *>(); sheet && sheet->isVisible())
            return sheet;
    }
    return nullptr;
}

} // namespace

TEST(StockBranchSwitchTest, EveryStockScreenFollowsTheBranchChosenInTheTopBar)
{
    TwoBranchShop shop;
    Window stock;
    auto *page = stock.show(new StockPage(shop.container));
    StockBalanceTab *balances = page->balanceTab();
    Window history;
    auto *itemHistory =
        history.show(new StockHistoryPage(shop.container, QStringLiteral("i-kopi"), "Kopi"));
    Window card;
    auto *cardPage = card.show(new StockCardDetailPage(shop.container, "card-1", "Opname"));

    // Holds once all four lists have exactly one row with this quantity. With a single movement
    // per branch the balance equals the movement: 10 and 10 in b1, 4 and 4 in b2. The figures must
    // exist too, because later lines dereference them.
    const auto shows = [&](qint64 qty) {
        return waitUntil([&] {
            return quantities(balances->rows(), &ItemBalance::balance) == QList<qint64>{qty}
                   && balances->figures() && balances->lowFigure()
                   && quantities(page->movementsTab()->rows(), &StockMovementRow::qty)
                          == QList<qint64>{qty}
                   && quantities(itemHistory->rows(), &StockMovementRow::qty) == QList<qint64>{qty}
                   && quantities(cardPage->rows(), &StockMovementRow::qty) == QList<qint64>{qty};
        });
    };
    ASSERT_TRUE(shows(10));
    ASSERT_TRUE(waitUntil([&] { return totalOf(balances) == "10"; }));

    shop.switchTo(QStringLiteral("b2"));
    EXPECT_TRUE(shows(4));
    EXPECT_TRUE(waitUntil([&] { return totalOf(balances) == "4"; }));
    // The one item stands at 4, within the low limit of 5, so the count is 1.
    EXPECT_EQ(balances->lowFigure()->value(), "1");

    // Counted 7 in b2: the sheet starts from b2's 4 and books +3 there.
    ASSERT_EQ(balances->rows()->rowCount(), 1);
    balances->openAdjust(balances->rows()->row(0));
    AdjustStockSheet *sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (sheet = openedSheet()) != nullptr; }));
    auto *editor = qobject_cast<QLineEdit *>(sheet->finalField()->editor());
    ASSERT_TRUE(editor);
    // Clears the prefilled count and types the new one through key events, so the field reacts as
    // it does to a user: 7 counted against 4 known gives a quantity of 3.
    editor->setFocus();
    editor->selectAll();
    QTest::keyClick(editor, Qt::Key_Backspace);
    QTest::keyClicks(editor, "7");
    EXPECT_EQ(sheet->quantityField()->text(), "3");
    // Attached before save(), so that a write that ends quickly is not missed.
    QSignalSpy saved(sheet, &AdjustStockSheet::saved);
    sheet->save();
    ASSERT_TRUE(saved.wait());
    EXPECT_EQ(shop.balanceIn("b2"), 7);
    EXPECT_EQ(shop.balanceIn("b1"), 10);
    EXPECT_TRUE(waitUntil([&] {
        return quantities(balances->rows(), &ItemBalance::balance) == QList<qint64>{7}
               && totalOf(balances) == "7";
    }));

    // b1 still has its single movement of 10; had the +3 been booked there, the lists would show a
    // second row.
    shop.switchTo(QStringLiteral("b1"));
    EXPECT_TRUE(shows(10));
}

TEST(StockBranchSwitchTest, ASaleCommittedOnTheTillShowsOnTheStockPage)
{
    TwoBranchShop shop;
    Window stock;
    auto *page = stock.show(new StockPage(shop.container));
    StockBalanceTab *balances = page->balanceTab();
    ASSERT_TRUE(waitUntil([&] {
        return quantities(balances->rows(), &ItemBalance::balance) == QList<qint64>{10}
               && quantities(page->movementsTab()->rows(), &StockMovementRow::qty)
                      == QList<qint64>{10};
    }));

    // The sale's ledger row, committed by the till's writer rather than by any stock screen.
    runAsync([db = shop.db] {
        // No stock action or provider is called after this write, so the page has to notice the
        // commit by itself.
        db->connection().transaction([&] {
            db->connection().execute(
                "INSERT INTO stocks (item, type, qty, stock, created_at, orders, branch) "
                "VALUES ('i-kopi', 'Out', -2, 8, 1700000100, 'o-1', 'b1')");
        });
    }).waitForFinished();

    EXPECT_TRUE(waitUntil([&] {
        // 10 - 2 = 8. The sale comes first in the list because its timestamp is 100 seconds after
        // the seeded movement's.
        return quantities(balances->rows(), &ItemBalance::balance) == QList<qint64>{8}
               && totalOf(balances) == "8"
               && quantities(page->movementsTab()->rows(), &StockMovementRow::qty)
                      == QList<qint64>({-2, 10});
    }));
}

TEST(StockBranchSwitchTest, ThePurchaseListAndItsFiguresFollowTheBranchInTheCloud)
{
    TwoBranchShop shop(/*cloud=*/true);
    Window window;
    auto *page = window.show(new PurchasePage(shop.container));
    const auto shows = [&](const QString &number, qint64 total) {
        return waitUntil([&] {
            // The row count is tested before row(0) is read. The expected total goes through the
            // same formatter as the page, so the test does not fix the currency's layout.
            return page->rows()->rowCount() == 1 && page->rows()->row(0).number == number
                   && page->countFigure()->value() == "1"
                   && page->totalFigure()->value() == Money::format(total);
        });
    };
    ASSERT_TRUE(shows("PB-b1", 100000));

    shop.switchTo(QStringLiteral("b2"));
    EXPECT_TRUE(shows("PB-b2", 25000));
}

TEST(StockBranchSwitchTest, AnAdjustmentReloadsEveryLedgerListButNotTheCards)
{
    TwoBranchShop shop;
    ProviderContainer &c = shop.container;
    QObject owner;
    // Every list the stock screens show, watched as the screens watch them.
    const auto watch = [&](const auto &provider) {
        using N = typename std::decay_t<decltype(c.read(provider))>::element_type;
        // listen() needs the notifier type spelled out, so it is taken from what read() returns.
        // The callback does nothing: being listened to is what matters here.
        c.listen<std::shared_ptr<N>>(provider, &owner, [](const auto &) {});
    };
    watch(itemBalancesProvider(""));
    watch(stockSummaryProvider(StockActions::lowThreshold));
    watch(itemBalancesAllProvider);
    watch(allMovementsProvider);
    watch(itemMovementsProvider("i-kopi"));
    watch(cardMovementsProvider("card-1"));
    watch(stockCardsProvider);
    const auto shows = [&](qint64 balance, int movements) {
        return waitUntil([&] {
            const auto &all = c.read(itemBalancesAllProvider)->state();
            // Uses the plain key 5 where the watch above uses StockActions::lowThreshold; both
            // name the same provider only while that constant is 5.
            const auto &summary = c.read(stockSummaryProvider(5))->state();
            const auto rows = [](const auto &paged) {
                const auto &state = paged->state();
                // A list without a value counts as empty, so the size test fails before first() is
                // reached and polling goes on.
                return state.hasValue() ? state.value().items : decltype(state.value().items)();
            };
            return !c.read(itemBalancesProvider(""))->state().isLoading()
                   && rows(c.read(itemBalancesProvider(""))).size() == 1
                   && rows(c.read(itemBalancesProvider(""))).first().balance == balance
                   && all.hasValue() && !all.isLoading() && all.value().size() == 1
                   && all.value().first().balance == balance && summary.hasValue()
                   && !summary.isLoading() && summary.value().total == balance
                   && !c.read(allMovementsProvider)->state().isLoading()
                   && rows(c.read(allMovementsProvider)).size() == movements
                   && !c.read(itemMovementsProvider("i-kopi"))->state().isLoading()
                   && rows(c.read(itemMovementsProvider("i-kopi"))).size() == movements
                   && !c.read(cardMovementsProvider("card-1"))->state().isLoading()
                   && rows(c.read(cardMovementsProvider("card-1"))).size() == movements;
        });
    };
    ASSERT_TRUE(shows(10, 1));
    ASSERT_TRUE(waitUntil([&] { return c.read(stockCardsProvider)->state().hasValue(); }));
    // Keeps the notifier itself for a pointer comparison at the end. Holding the reference also
    // stops its address from being reused by a new notifier.
    const auto cards = c.read(stockCardsProvider);

    // Booked on card-1, so the new row belongs to all three movement lists: the balance goes from
    // 10 to 13 and each list from one row to two.
    QFuture<void> adjusted = StockActions::adjust(
        c, StockAdjustment{.itemId = "i-kopi", .qty = 3, .sourceQty = 3, .stockCardId = "card-1"});
    ASSERT_TRUE(waitUntil([&] { return adjusted.isFinished(); }));
    EXPECT_TRUE(shows(13, 2));
    // The cards themselves were not written: their list is not read again.
    EXPECT_TRUE(staysFalse([&] { return c.read(stockCardsProvider) != cards; }));
}
