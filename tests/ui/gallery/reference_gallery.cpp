// Renders the units, categories and suppliers pages inside the signed-in shell, their forms,
// the product category picker and the supplier picker at phone and desktop size, to PNG files
// for review by eye. Usage: brindo_reference_gallery [output folder]   (run under xvfb-run)
#include "ui/core/navigation/router/app_router.h"
#include "ui/core/navigation/router/app_router_view.h"
#include "application/core/database/database_providers.h"
#include "ui/core/theme/app_theme.h"
#include "foundation/utils/run_async.h"
#include "data/local/app_database.h"
#include "application/categories/category_providers.h"
#include "ui/categories/categories_page.h"
#include "ui/categories/category_form_sheet.h"
#include "application/products/category_choice.h"
#include "ui/products/category_picker.h"
#include "ui/suppliers/supplier_picker.h"
#include "ui/suppliers/suppliers_page.h"
#include "ui/units/units_page.h"
#include "ui/core/widgets/bd_select.h"
#include "support/signed_in_fixture.h"
#include "ui/gallery/gallery_support.h"

#include <QApplication>
#include <QVBoxLayout>

#include <functional>

namespace {

// Photographs the pages for units, categories and suppliers, with their forms and pickers. Each
// picture is made by shootRoute, which shows a page inside the router, or by shootWidget, which
// puts a widget into a bare window; both start a new session and seed it through fill. An optional
// action then works on the finished view, for instance to open a form. main lists the pictures for
// each size and switches loneUnit around the single one that needs a list of one row.
void fill(DatabaseConnection &db);

using Gallery::settle;

// Seeds one unit only, to see a list of one row.
bool loneUnit = false;

// Waits for fill to finish. This also keeps loneUnit steady while it is read, because main changes
// the flag only between shots.
void seed(ProviderContainer &container)
{
    const std::shared_ptr<AppDatabase> database = container.read(appDatabaseProvider);
    runAsync([database] { fill(database->connection()); }).waitForFinished();
}

// The flag affects units alone; categories and suppliers are the same in every shot. Among the
// four units, Ikat is the one without a symbol and not marked as default.
void fill(DatabaseConnection &db)
{
    if (loneUnit)
        db.execute("INSERT INTO measurement_units (id, name, symbol, sort, is_default) VALUES "
                   "('unit-pcs','Pcs','pcs',1,1)");
    else
        db.execute("INSERT INTO measurement_units (id, name, symbol, sort, is_default) VALUES "
                   "('unit-pcs','Pcs','pcs',1,1),('unit-dus','Dus','dus',2,1),"
                   "('unit-gram','Gram','g',6,1),('u-ikat','Ikat',NULL,11,0)");
    // Qt's button and menu texts read a single & as a shortcut mark, so the name 'Roti & Kue'
    // shows up a widget that passes it on unescaped.
    db.execute("INSERT INTO categories (id, name) VALUES ('c1','Kopi'),('c2','Minuman Dingin'),"
               "('c3','Makanan'),('c4','Roti & Kue')");
    // The three suppliers have phone and email, neither, and phone alone, so the list shows a row
    // of each kind.
    db.execute("INSERT INTO suppliers (id, name, phone, email) VALUES "
               "('s1','Toko Abadi','0812 3456 7890','abadi@contoh.id'),"
               "('s2','CV Maju Jaya',NULL,NULL),('s3','UD Sumber Rejeki','0274 555 123',NULL)");
}

// A route in the shell, then an optional action on the page.
bool shootRoute(const QString &route, const QSize &size, const QString &path,
                const std::function<void(QWidget &, ProviderContainer &)> &act = {})
{
    SignedInContainer session;
    session.setUp();
    ProviderContainer &container = session.container;
    seed(container);
    AppRouterView view(container);
    view.resize(size);
    view.move(0, 0);
    view.show();
    AppRouter &router = *container.read(routerProvider);
    // Home is placed first and the route pushed over it, so the page has one beneath it as it
    // would after being opened from home.
    router.go(QStringLiteral("/homePage"));
    router.push(route);
    settle(700);
    // An empty std::function tests false, so a plain page shot skips the action and its second
    // wait. The action runs after the first settle because it looks for widgets of the page.
    if (act) {
        act(view, container);
        settle(700);
    }
    // An action opens something over the page, so its presence doubles as the flag for
    // Gallery::save.
    return Gallery::save(view, path, bool(act), size);
}

// A plain window holding what `build` makes, then an optional action.
bool shootWidget(const QSize &size, const QString &path,
                 const std::function<QWidget *(ProviderContainer &)> &build,
                 const std::function<void(QWidget &, ProviderContainer &)> &act = {})
{
    SignedInContainer session;
    session.setUp();
    ProviderContainer &container = session.container;
    seed(container);
    QWidget view;
    view.setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(&view);
    // addWidget gives the built widget the window as its parent, so it is deleted with the window,
    // at the end of this function and before the session.
    layout->addWidget(build(container));
    view.resize(size);
    view.move(0, 0);
    view.show();
    settle(600);
    if (act) {
        act(view, container);
        settle(700);
    }
    return Gallery::save(view, path, bool(act), size);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    AppTheme::light().apply();
    const QString out = Gallery::outputFolder(argc, argv);
    bool ok = true;
    const QList<std::pair<QString, QSize>> sizes{{"phone", {390, 844}}, {"desktop", {1280, 800}}};
    for (const auto &[tag, size] : sizes) {
        // The tag is copied by an init capture because C++17 does not let a lambda capture a
        // structured binding by name. For "units" on the phone the result is units_phone.png in
        // the output folder.
        const auto file = [&, tag = tag](const char *name) {
            return out + QStringLiteral("/%1_%2.png").arg(QLatin1String(name), tag);
        };
        ok &= shootRoute("/settingsUnitsPage", size, file("units"));
        // Set for one shot and cleared right after it, since every later shot would otherwise be
        // seeded with a single unit.
        loneUnit = true;
        ok &= shootRoute("/settingsUnitsPage", size, file("units_one"));
        loneUnit = false;
        // The unit handed to the form repeats the seeded row of unit-dus, so the form shows a
        // stored unit. The generic second parameter takes the container, which this action does
        // not use.
        ok &= shootRoute("/settingsUnitsPage", size, file("units_form"), [](QWidget &v, auto &) {
            v.findChild<UnitsPage *>()->showForm(
                MeasurementUnit{"unit-dus", "Dus", QStringLiteral("dus"), 2, true, false});
        });
        ok &= shootRoute("/categoriesPage", size, file("categories_shell"));
        // The same page as in the shot before, but built directly in a bare window with false as
        // its second argument, so the two pictures can be compared.
        ok &= shootWidget(size, file("categories_pushed"),
                          [](ProviderContainer &c) { return new CategoriesPage(c, false); });
        ok &= shootRoute("/categoriesPage", size, file("category_sheet"),
                         [](QWidget &v, ProviderContainer &c) {
                             showCategoryForm(v.findChild<CategoriesPage *>(), c,
                                              Category{"c1", "Kopi", std::nullopt, false});
                         });
        // The picker is given a reference to the controller, so the controller has to outlive the
        // build lambda and last until the window is gone. Being static, it can be used in the
        // lambda without a capture.
        static std::unique_ptr<CategoryChoiceController> choice;
        ok &= shootWidget(
            size, file("category_picker"),
            [](ProviderContainer &c) {
                choice =
                    std::make_unique<CategoryChoiceController>(c.read(categoryRepositoryProvider));
                // c2 and its name match a seeded category, so the picker opens with a choice
                // already made.
                choice->setChoice({"c2", "c2", "Minuman Dingin"});
                auto *box = new QWidget;
                auto *l = new QVBoxLayout(box);
                l->addWidget(new CategoryPicker(c, *choice));
                l->addStretch(1);
                return box;
            },
            [](QWidget &v, ProviderContainer &) {
                auto *picker = v.findChild<CategoryPicker *>();
                // The picker has two shapes; the action asks which one is in use and opens its
                // drop-down or its field accordingly.
                if (picker->showsTabletForm())
                    picker->dropdown()->findChild<BdSelect *>()->openPopup();
                else
                    picker->pickerField()->open();
            });
        // Released while the application object still lives; a static left alone would be
        // destroyed only after main has returned.
        choice.reset();
        ok &= shootRoute("/suppliersPage", size, file("suppliers"));
        ok &= shootRoute("/suppliersPage", size, file("supplier_form"), [](QWidget &v, auto &) {
            // With nullopt the form gets no supplier to edit and opens for a new one.
            v.findChild<SuppliersPage *>()->showForm(std::nullopt);
        });
        // The callback ignores the chosen supplier, as the picture is taken while the sheet is
        // still open.
        ok &= shootRoute("/suppliersPage", size, file("supplier_picker"),
                         [](QWidget &v, ProviderContainer &c) {
                             showSupplierPicker(v.findChild<SuppliersPage *>(), c,
                                                [](std::optional<Supplier>) {});
                         });
        ok &= shootRoute("/suppliersPage", size, file("supplier_quick_add"),
                         [](QWidget &v, ProviderContainer &c) {
                             showAddSupplierSheet(v.findChild<SuppliersPage *>(), c,
                                                  [](std::optional<Supplier>) {});
                         });
    }
    return ok ? 0 : 1;
}
