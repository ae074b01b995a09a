// Renders the stock page on both tabs, the adjustment sheet and dialog, the filter drawer and
// side panel, both stock card pages and an item's history at phone and desktop sizes to PNG
// files for review by eye.
// Usage: brindo_stock_gallery [output folder]   (run under xvfb-run)

#include "ui/core/navigation/router/app_router.h"
#include "ui/core/navigation/router/app_router_view.h"
#include "ui/core/navigation/app_shell.h"
#include "ui/core/theme/app_theme.h"
#include "data/local/daos/unit_dao.h"
#include "ui/stock/adjust_stock_sheet.h"
#include "ui/stock/stock_cards_page.h"
#include "ui/stock/stock_filter_drawer.h"
#include "ui/stock/stock_history_page.h"
#include "ui/stock/stock_page.h"
#include "ui/stock/stock_page_stack.h"
#include "support/pos_catalogue.h"
#include "support/signed_in_fixture.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QTabBar>
#include <QTest>

namespace {

// Renders the stock page in nine states, each at two sizes, and saves the pages and any open
// dialogs as PNG files. Every value names one state: None leaves the first tab as it opens, and
// the others switch tab, open a sheet, filter or detail, or push a further page. render seeds a
// new catalogue, opens the stock route, waits, brings about the state, waits again and saves.
// Several states refer to seeded ids, so seed and render must be changed together.
enum class Extra { None, Movements, Adjust, AdjustLongName, Filter, Cards, Card, History, Detail };

struct Shot
{
    const char *name;
    Extra extra = Extra::None;
};

// Rows are written before the rows that refer to them: categories and units, then products, items
// and stock movements, and the cards before the movements are linked to them.
void seed(PosCatalogue &shop)
{
    shop.sql("INSERT INTO categories (id, name) VALUES ('c1', 'Minuman'), ('c2', 'Makanan')");
    shop.sql("INSERT INTO measurement_units (id, name, symbol) VALUES ('u-pcs', 'Pcs', 'pcs'), "
             "('u-dus', 'Dus', 'dus')");
    const struct
    {
        const char *id;
        const char *product;
        const char *item;
        // Opening balance, written as one movement. The rows cover plenty, few, none and a
        // negative balance.
        qint64 stock;
    } rows[] = {{"kopi", "Kopi Susu Gula Aren", "", 3},
                {"teh", "Es Teh Manis", "Besar", 12},
                {"nasi", "Nasi Goreng Spesial", "", 0},
                {"mie", "Mie Ayam Bakso", "Pedas", 5},
                {"roti", "Roti Bakar Coklat Keju Spesial Dengan Taburan Kacang", "", -2},
                {"air", "Air Mineral", "600 ml", 48}};
    for (const auto &r : rows) {
        shop.sql("INSERT INTO products (id, name, type, category, unit) VALUES (?, ?, 'Single', "
                 "'c1', 'u-pcs')",
                 {r.id, r.product});
        // Each product gets one item whose id is the product's with "-1" added, so "teh" becomes
        // "teh-1". The card link below and the balance in render rely on this form.
        shop.sql("INSERT INTO items (id, product, type, name, price, cost, item_role, "
                 "stock_enabled) VALUES (?, ?, 'Single', ?, 1000, 500.0, 'sellable', 1)",
                 {QString::fromLatin1(r.id) + "-1", r.id, r.item});
        // The sign picks the type: roti with -2 becomes an "Out" of -2 noted "Rusak", and kopi
        // with 3 an "In" of 3 with an empty note. Nasi with 0 gets no movement at all.
        if (r.stock)
            shop.sql("INSERT INTO stocks (item, type, qty, stock, created_at, note) VALUES (?, ?, "
                     "?, ?, 1773118800, ?)",
                     {QString::fromLatin1(r.id) + "-1", r.stock < 0 ? "Out" : "In", r.stock,
                      r.stock, r.stock < 0 ? "Rusak" : ""});
    }
    shop.conversion("conv-1", "air", "u-dus", 12);
    // The second card has neither title nor date, to show how the pages cope without them.
    shop.sql("INSERT INTO stock_cards (id, number, title, created_at) VALUES "
             "('card-1', 'SC-260310001', 'Opname Maret', 1773118800), "
             "('card-2', 'SC-260310002', NULL, NULL)");
    // Can run only after the movements and the card exist. Card-1 then holds the 12 In of teh and
    // the 2 Out of roti, while card-2 stays empty.
    shop.sql("UPDATE stocks SET stock_card = 'card-1' WHERE item IN ('teh-1', 'roti-1')");
}

bool render(const Shot &shot, QSize size, const QString &folder)
{
    PosCatalogue shop;
    SignedInContainer session;
    session.setUp();
    shop.overrideIn(session.container);
    // Uses the catalogue's own database, so units and stock come from the same data.
    session.container.overrideWithValue(unitDaoProvider, std::make_shared<UnitDao>(shop.db));
    seed(shop);
    AppRouterView view(session.container);
    view.resize(size);
    view.show();
    session.container.read(routerProvider)->go(QStringLiteral("/stockPage"));
    QTest::qWait(700);
    // Both are needed by the steps below, so a route that shows neither counts as a failure and
    // saves nothing.
    auto *page = view.findChild<StockPage *>();
    auto *stack = view.findChild<StockPageStack *>();
    if (!page || !stack)
        return false;
    // Used only for the file name: a width of 390 gives "phone" and 1280 gives "desktop".
    const bool tablet = size.width() >= 600;
    // Repeats the seeded "air" item and its balance of 48, so the sheet and the history agree with
    // the list behind them.
    const ItemBalance air{"air-1", "600 ml", "Air Mineral", 48};
    switch (shot.extra) {
    case Extra::None:
        break;
    case Extra::Movements:
        page->tabs()->setCurrentIndex(1);
        break;
    case Extra::Adjust:
        page->balanceTab()->openAdjust(air);
        break;
    case Extra::AdjustLongName:
        // The longest name the cloud keeps, typed without a space.
        page->balanceTab()->openAdjust(
            ItemBalance{"air-1", "600 ml", QString(255, QLatin1Char('A')), 48});
        break;
    case Extra::Filter:
        openStockFilter(page->balanceTab(), session.container);
        break;
    case Extra::Cards:
        // Pushed straight onto the page stack, without going through the router.
        stack->push(new StockCardsPage(session.container));
        break;
    case Extra::Card:
        // Id and title are those of the seeded card that has movements.
        stack->push(new StockCardDetailPage(session.container, "card-1", "Opname Maret"));
        break;
    case Extra::History:
        page->balanceTab()->openHistory(air);
        break;
    case Extra::Detail:
        page->tabs()->setCurrentIndex(1);
        // Lets the movements tab load before the detail is laid over it. The row shown is built
        // here, not read from the database.
        QTest::qWait(300);
        showMovementDetail(page, StockMovementRow{"Out", -2, -2, 1773118800,
                                                  "Roti Bakar Coklat Keju", QString("Rusak")});
        break;
    }
    // Gives whatever the switch opened time to load and finish moving before anything is grabbed.
    QTest::qWait(700);
    // A dialog's picture takes the page's name with "_dialog" added. Only the page's own save
    // decides the return value.
    const QString kind = tablet ? "desktop" : "phone";
    // A dialog is a window of its own: it is saved beside the page under it.
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (qobject_cast<QDialog *>(top) && top->isVisible())
            (void)top->grab().save(
                QStringLiteral("%1/stock_%2_%3_dialog.png").arg(folder, kind, shot.name));
    }
    return view.grab().save(QStringLiteral("%1/stock_%2_%3.png").arg(folder, kind, shot.name));
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath();
    QDir().mkpath(folder);
    AppTheme::light().apply();
    const Shot shots[] = {{"balances"},
                          {"movements", Extra::Movements},
                          {"adjust", Extra::Adjust},
                          {"adjust_long_name", Extra::AdjustLongName},
                          {"filter", Extra::Filter},
                          {"cards", Extra::Cards},
                          {"card", Extra::Card},
                          {"history", Extra::History},
                          {"detail", Extra::Detail}};
    // Counts the failed shots and becomes the exit code, so 0 means all 18 pictures, nine states
    // at two sizes, were saved.
    int failed = 0;
    for (const QSize size : {QSize(390, 844), QSize(1280, 800)}) {
        for (const Shot &shot : shots) {
            if (!render(shot, size, folder))
                ++failed;
        }
    }
    return failed;
}
