// Renders the products page (list with the category bar on phones, cards on desktops), a new
// product form, a stored one with variants and a locked base unit, a raw-material row, the unit
// conversions sheet and the barcode label sheet, at phone and desktop size, to PNG files.
// Usage: brindo_products_gallery [output folder]   (run under xvfb-run)

#include "ui/core/navigation/router/app_router.h"
#include "ui/core/navigation/router/app_router_view.h"
#include "ui/core/navigation/pushed_page.h"
#include "application/core/database/database_providers.h"
#include "ui/core/theme/app_theme.h"
#include "foundation/utils/run_async.h"
#include "ui/core/widgets/bd_segmented.h"
#include "data/local/app_database.h"
#include "ui/products/barcode_print_sheet.h"
#include "ui/products/product_form_page.h"
#include "ui/products/products_page.h"
#include "support/signed_in_fixture.h"
#include "ui/gallery/gallery_support.h"

#include <QApplication>
#include <QScrollArea>
#include <QTest>

namespace {

using Gallery::settle;

// Photographs the product pages, and each shot starts from nothing: shoot makes a signed-in
// session, seeds its database, shows the routed products page and, unless the list is wanted,
// opens a form from it. The enum decides which product is opened and what is done to the form
// before Gallery::save writes the picture. Rows must be stored before the view is shown, and a
// settle follows each step that builds widgets, because the next step looks those widgets up. main
// walks both sizes and every shot and folds the results into the exit code.
enum class Shot { List, NewForm, StoredForm, RawRow, Conversions, Barcode };

// Waits for the background work to end, so pages opened afterwards find the rows. The unit insert
// skips rows that clash with stored ones; the others are plain inserts that fail on a clash, so
// this expects a database without these ids.
void seed(ProviderContainer &container)
{
    const auto db = container.read(appDatabaseProvider);
    runAsync([db] {
        auto &c = db->connection();
        c.execute("INSERT OR IGNORE INTO measurement_units (id, name, symbol, sort) VALUES "
                  "('unit-pcs', 'Pcs', 'pcs', 0), ('unit-box', 'Box', 'box', 1), "
                  "('unit-lusin', 'Lusin', NULL, 2)");
        c.execute("INSERT INTO categories (id, name) VALUES ('g1', 'Minuman'), ('g2', 'Makanan'),"
                  " ('g3', 'Bahan')");
        // The statement is joined from three pieces so that 255 letters land inside the quotes of
        // p5's name. p4 has a NULL category, the case of a product that belongs to none.
        c.execute(QStringLiteral("INSERT INTO products (id, name, type, unit, category) VALUES "
                                 "('p1', 'Kopi Susu Gula Aren', 'Variasi', 'unit-pcs', 'g1'), "
                                 "('p2', 'Roti Bakar', 'Single', 'unit-pcs', 'g2'), "
                                 "('p3', 'Gula Aren', 'Single', 'unit-pcs', 'g3'), "
                                 "('p4', 'Es Teh', 'Single', 'unit-pcs', NULL), "
                                 // The longest name the cloud keeps, typed without a space.
                                 "('p5', '")
                  + QString(255, QLatin1Char('K'))
                  + QStringLiteral("', 'Single', 'unit-pcs', 'g2')"));
        // p1 owns two items, the variants of the stored form. i4 has a price of 0 and a cost with
        // a fraction, i5 has stock switched off, and i6 has an empty name, so its long name can
        // come only from the product row.
        c.execute("INSERT INTO items (id, product, type, name, price, cost, item_role, sku, "
                  "stock_enabled) VALUES "
                  "('i1', 'p1', 'Variasi', 'Reguler', 18000, 9000, 'sellable', '8991001', 1), "
                  "('i2', 'p1', 'Variasi', 'Besar', 24000, 12000, 'sellable', '8991002', 1), "
                  "('i3', 'p2', 'Single', 'Roti Bakar', 15000, 7000, 'sellable', NULL, 1), "
                  "('i4', 'p3', 'Single', 'Gula Aren', 0, 1234.6, 'raw_material', NULL, 1), "
                  "('i5', 'p4', 'Single', 'Es Teh', 5000, 1500, 'sellable', NULL, 0), "
                  "('i6', 'p5', 'Single', '', 9000, 4000, 'sellable', NULL, 1)");
        // Factors count base units: p1 is kept in pcs, so one box is 12 pcs and one lusin 24.
        c.execute("INSERT INTO product_unit_conversions (id, product, unit, factor) VALUES "
                  "('c1', 'p1', 'unit-box', 12), ('c2', 'p1', 'unit-lusin', 24)");
        c.execute("INSERT INTO stocks (item, type, qty, stock, created_at) VALUES "
                  "('i1', 'In', 20, 20, 1700000000)");
    }).waitForFinished();
}

// Each call owns its session, so what one shot does to the data cannot reach the next. The view is
// declared after the session and is therefore destroyed first, while the container it was given
// still exists.
bool shoot(Shot shot, const QSize &size, const QString &path)
{
    SignedInContainer session;
    session.setUp();
    ProviderContainer &container = session.container;
    seed(container);

    // Reached as a user does: the route of the menu entry.
    AppRouterView view(container);
    view.resize(size);
    view.move(0, 0);
    view.show();
    container.read(routerProvider)->go(QString::fromLatin1(ProductsPage::route));
    settle(800);
    auto *page = view.findChild<ProductsPage *>();
    if (!page) {
        qWarning("the products route shows no products page");
        return false;
    }
    // True for the two shots that open a sheet over the form, and handed to Gallery::save together
    // with the size.
    bool overlay = false;
    if (shot != Shot::List) {
        const bool stored =
            shot == Shot::StoredForm || shot == Shot::Conversions || shot == Shot::Barcode;
        // Three outcomes: p1 for the shots that need a stored product with variants, p3 for the
        // raw-material row, and no id for the new form.
        ProductFormPage *form = ProductFormPage::open(
            page, container,
            stored ? std::optional<QString>("p1")
                   : (shot == Shot::RawRow ? std::optional<QString>("p3") : std::nullopt));
        settle(600);
        if (shot == Shot::StoredForm) {
            auto *scroll = form->view()->findChild<QScrollArea *>();
            // Of the two sizes only the phone's 390 is below 600, so the desktop picture keeps its
            // scroll position.
            if (scroll && size.width() < 600)
                scroll->ensureWidgetVisible(form->view()->typeSelector());
        } else if (shot == Shot::Conversions) {
            form->view()->openUnitConversions();
            overlay = true;
        } else if (shot == Shot::Barcode) {
            form->printBarcode();
            overlay = true;
        } else if (shot == Shot::RawRow) {
            auto *scroll = form->view()->findChild<QScrollArea *>();
            // first() needs a non-empty list; item i4 is seeded so that p3 has a row to edit.
            if (scroll && size.width() < 600)
                scroll->ensureWidgetVisible(form->view()->editors().first());
        }
    }
    settle(700);
    return Gallery::save(view, path, overlay, size);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString folder = Gallery::outputFolder(argc, argv);
    AppTheme::light().apply();
    const QList<std::pair<QSize, QString>> sizes{{{390, 844}, "phone"}, {{1280, 800}, "desktop"}};
    const QList<std::pair<Shot, QString>> shots{{Shot::List, "list"},
                                                {Shot::NewForm, "new_form"},
                                                {Shot::StoredForm, "stored_form"},
                                                {Shot::RawRow, "raw_row"},
                                                {Shot::Conversions, "conversions"},
                                                {Shot::Barcode, "barcode"}};
    bool ok = true;
    for (const auto &[size, sizeName] : sizes) {
        // The &= operator does not short-circuit, so a failed shot still lets the rest be drawn
        // and only turns the exit code to 1.
        for (const auto &[shot, name] : shots)
            ok &= shoot(shot, size,
                        folder + QStringLiteral("/products_%1_%2.png").arg(name, sizeName));
    }
    return ok ? 0 : 1;
}
