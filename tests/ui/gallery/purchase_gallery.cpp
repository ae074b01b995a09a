// Renders the purchase list (with figures and a period, and its drawer), the purchase form with
// two lines, the account sheet and drop-down, both pages of the product picker and the detail
// of a completed and of a void purchase, at phone and desktop size, to PNG files for review.
// Usage: brindo_purchase_gallery [output folder]   (run under xvfb-run)

#include "ui/core/navigation/router/app_router.h"
#include "ui/core/navigation/router/app_router_view.h"
#include "ui/core/navigation/app_shell.h"
#include "ui/core/navigation/pushed_page.h"
#include "application/core/pagination/paged_list_model.h"
#include "application/core/cloud/cloud_read_providers.h"
#include "application/core/connectivity/connectivity_providers.h"
#include "ui/core/theme/app_theme.h"
#include "foundation/utils/date_x.h"
#include "foundation/utils/run_async.h"
#include "ui/core/widgets/bd_select.h"
#include "data/local/app_database.h"
#include "application/purchase/purchase_providers.h"
#include "domain/purchase/purchase_filter_rules.h"
#include "ui/purchase/product_multi_picker_sheet.h"
#include "ui/purchase/purchase_account_picker.h"
#include "ui/purchase/purchase_detail_page.h"
#include "ui/purchase/purchase_form_page.h"
#include "ui/purchase/purchase_page.h"
#include "support/signed_in_fixture.h"
#include "ui/gallery/gallery_support.h"

#include <QApplication>
#include <QMenu>

namespace {

using Gallery::settle;

// Photographs the purchase pages from a seeded offline session. shoot opens the purchase route and
// then branches: the list and drawer set a filter, the two detail shots open a stored purchase,
// and the remaining shots go through the form. Within the form, the shots part again into filled
// lines, the account choices and the product picker. The ids used while driving the pages are
// those that seed stores, so the two have to change together. Each step waits with settle before
// the next one looks for what it built.
enum class Shot {
    List,
    Drawer,
    Form,
    AccountSheet,
    AccountDropdown,
    Picker,
    Variants,
    Detail,
    Void
};

// Runs on the connection directly and is called through runAsync by shoot, which waits for it. The
// catalogue comes first because the purchase lines further down refer to its products, items and
// units.
void seed(AppDatabase &db)
{
    const qint64 now = DateX::nowUnix();
    // kopi has one item and a box conversion, kaos has three items, and gula has one item and no
    // conversion. The picker and form shots rely on these differences.
    db.connection().executeScript(QStringLiteral(
        "INSERT INTO measurement_units (id, name, symbol) VALUES ('unit-pcs', 'Pcs', 'pcs'),"
        " ('unit-box', 'Dus', 'dus');"
        "INSERT INTO products (id, name, unit, type) VALUES ('kopi', 'Kopi Arabika', 'unit-pcs',"
        " 'Single'), ('kaos', 'Kaos Polos', 'unit-pcs', 'Variant'), ('gula', 'Gula Pasir',"
        " 'unit-pcs', 'Single');"
        "INSERT INTO items (id, product, name, cost, price, stock_enabled) VALUES"
        " ('beans', 'kopi', '', 9000, 30000, 1), ('kaos-s', 'kaos', 'S', 25000, 50000, 1),"
        " ('kaos-m', 'kaos', 'M', 25000, 50000, 1), ('kaos-l', 'kaos', 'L', 27000, 55000, 1),"
        " ('gula-1', 'gula', NULL, 14000, 15000, 1);"
        "INSERT INTO product_unit_conversions (id, product, unit, factor) VALUES"
        " ('conv-1', 'kopi', 'unit-box', 12);"
        "INSERT INTO accounts (id, type, subtype, name) VALUES ('kas', 'asset', 'cash',"
        " 'kas toko'), ('bca', 'asset', 'bank', 'bca utama'), ('ovo', 'asset', 'ewallet', "
        "'ovo');"));
    const QStringList suppliers{"Toko Makmur Jaya", "CV Sumber Rejeki", "UD Tani Subur",
                                "PT Kopi Nusantara", "Toko Plastik Sinar"};
    // Makes p0 to p4, each a day older than the one before. The total grows by 45500 a step, so p2
    // gets 120000 + 2 * 45500 = 211000. The number is padded to three digits, as in PO/251215/003
    // for p2. Only p0 has a phone, and only p1 is void.
    for (int i = 0; i < suppliers.size(); ++i) {
        db.connection().execute(
            QStringLiteral("INSERT INTO purchase (id, number, supplier_name, supplier_phone, total,"
                           " status, created_at) VALUES (?, ?, ?, ?, ?, ?, ?)"),
            {QStringLiteral("p%1").arg(i),
             QStringLiteral("PO/251215/%1").arg(i + 1, 3, 10, QChar('0')), suppliers.at(i),
             i == 0 ? SqlValue(QStringLiteral("0812 3456 7890")) : SqlValue(),
             qint64(120000 + i * 45500),
             i == 1 ? QStringLiteral("Void") : QStringLiteral("Completed"), now - i * 86400});
    }
    // Lines are stored just for the two purchases whose detail is opened. One box at 100000 with
    // factor 12 gives a base quantity of 12, and two pcs at 10000 give 20000; together they make
    // 120000, the total of p0.
    for (const QString &id : {QStringLiteral("p0"), QStringLiteral("p1")}) {
        db.connection().execute(
            QStringLiteral("INSERT INTO purchase_items (id, purchase, product, item, price, qty,"
                           " unit, conversion_factor, base_qty, subtotal) VALUES"
                           " (?, ?, 'kopi', 'beans', 100000, 1, 'unit-box', 12, 12, 100000),"
                           " (?, ?, 'gula', 'gula-1', 10000, 2, 'unit-pcs', 1, 2, 20000)"),
            {id + "-1", id, id + "-2", id});
    }
}

// Returns false when the page or the form cannot be found, or when saving fails. The session is
// local, so filters and form entries of one shot do not carry over to another.
bool shoot(Shot shot, const QSize &size, const QString &path)
{
    SignedInContainer session;
    session.setUp();
    ProviderContainer &container = session.container;
    // Both overrides are set before the view exists, so the pages are built offline and without a
    // cloud reader, and the pictures rest on the seeded rows rather than on a network.
    container.overrideWithValue(isOnlineProvider, false);
    container.overrideWithValue<std::shared_ptr<CloudReadApi>>(cloudReadApiProvider, nullptr);
    const auto db = container.read(appDatabaseProvider);
    // The lambda holds its own copy of the database pointer while the work runs, and the wait
    // keeps the pages from being opened over a half-filled database.
    runAsync([db] { seed(*db); }).waitForFinished();

    // Reached as a user does: the route of the menu entry.
    AppRouterView view(container);
    view.resize(size);
    view.move(0, 0);
    view.show();
    container.read(routerProvider)->go(QString::fromLatin1(PurchasePage::route));
    settle(600);
    auto *page = view.findChild<PurchasePage *>();
    if (!page) {
        qWarning("the purchase route shows no purchase page");
        return false;
    }
    // Set only for the account drop-down, whose popup has to be in the picture; the other shots
    // leave it false for Gallery::save.
    bool onScreen = false;
    if (shot == Shot::List) {
        purchaseApplyPreset(container, container.read(purchaseFilterProvider)->state(),
                            QStringLiteral("Bulan ini"));
    } else if (shot == Shot::Drawer) {
        // The range starts three days back, so p4, stamped four days back, lies before it. The
        // filter is set before the drawer opens, so the drawer shows a custom period.
        purchaseSetFilter(container, PurchaseFilterRules::customRange(
                                         container.read(purchaseFilterProvider)->state(),
                                         QDate::currentDate().addDays(-3), QDate::currentDate()));
        AppShell::of(page)->openEndDrawer();
    } else if (shot == Shot::Detail || shot == Shot::Void) {
        // p0 is the completed purchase and p1 the void one, as seed stores them.
        page->openDetail(shot == Shot::Void ? QStringLiteral("p1") : QStringLiteral("p0"));
    } else {
        page->openForm();
        settle(300);
        // The form is a pushed page, so it is taken from the top of the page stack; the cast gives
        // null if something else is on top, and the shot then fails.
        auto *form = qobject_cast<PurchaseFormPage *>(PushedPage::top(page));
        if (!form)
            return false;
        if (shot == Shot::Form || shot == Shot::AccountDropdown) {
            Supplier supplier;
            supplier.id = QStringLiteral("s1");
            supplier.name = QStringLiteral("Toko Makmur Jaya");
            supplier.phone = QStringLiteral("0812 3456 7890");
            form->setSupplier(supplier);
            // The product ids, item ids and costs repeat the seeded rows, so the form can match
            // each line with its stored product.
            form->addPicks({{"kopi", "beans", "Kopi Arabika", 9000},
                            {"kaos", "kaos-m", "Kaos Polos · M", 25000}});
            settle(300);
            // The first line is the kopi pick, the one product with a box conversion, so its unit
            // can be changed from pcs to a box of 12. The settle before this gives the editors
            // time to appear.
            if (!form->editors().isEmpty())
                form->editors().first()->chooseUnit(QStringLiteral("unit-box"));
            form->setAccount(QStringLiteral("bca"));
            if (shot == Shot::AccountDropdown) {
                form->accountDropdown()->openPopup();
                onScreen = true;
            }
        } else if (shot == Shot::AccountSheet) {
            form->pickAccount();
        } else {
            form->addItems();
            settle(500);
            auto *sheet = view.findChild<ProductMultiPickerSheet *>();
            if (sheet) {
                // Rows are searched by product id, so the order in which the list sorts them does
                // not matter. gula, with a single item, is opened before kaos, with three.
                for (int i = 0; i < sheet->products()->rowCount(); ++i) {
                    const ProductListItem product = sheet->products()->row(i);
                    if (product.id == "gula")
                        sheet->openProduct(product);
                }
                settle(200);
                // The rows are read afresh after the wait instead of reusing an index from the
                // first pass, as opening a product may have changed the list.
                for (int i = 0; i < sheet->products()->rowCount(); ++i) {
                    const ProductListItem product = sheet->products()->row(i);
                    if (product.id == "kaos")
                        sheet->openProduct(product);
                }
                settle(300);
                // The variant is toggled only once the variant page has rows. Its cost of 25000
                // and price of 50000 are those of kaos-m in the seed.
                if (!sheet->variantRows().isEmpty())
                    sheet->toggleItem({"kaos-m", "kaos", "M", 25000, 50000});
                // Both picker shots take the same path up to here; Picker goes back to the product
                // list with its choices made, while Variants stays on the second page.
                if (shot == Shot::Picker)
                    sheet->closeVariants();
            }
        }
    }
    settle(700);
    return Gallery::save(view, path, onScreen, size);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString folder = Gallery::outputFolder(argc, argv);
    AppTheme::light().apply();
    const QList<std::pair<QSize, QString>> sizes{{{390, 844}, "phone"}, {{1280, 800}, "desktop"}};
    const QList<std::pair<Shot, QString>> shots{{Shot::List, "list"},
                                                {Shot::Drawer, "drawer"},
                                                {Shot::Form, "form"},
                                                {Shot::AccountSheet, "account_sheet"},
                                                {Shot::AccountDropdown, "account_dropdown"},
                                                {Shot::Picker, "picker"},
                                                {Shot::Variants, "variants"},
                                                {Shot::Detail, "detail"},
                                                {Shot::Void, "detail_void"}};
    bool ok = true;
    for (const auto &[size, sizeName] : sizes) {
        // Nine shots at two sizes give 18 pictures. Every one is tried, since &= evaluates its
        // right side even when ok is already false.
        for (const auto &[shot, name] : shots)
            ok &= shoot(shot, size,
                        folder + QStringLiteral("/purchase_%1_%2.png").arg(name, sizeName));
    }
    return ok ? 0 : 1;
}
