// Renders the cashier page's retail face with its results and payment panel, its catalogue faces,
// the cart sheet, the variant sheet and the scan page at phone, desktop and split sizes to PNG
// files for review by eye. Usage: brindo_pos_gallery [output folder]   (run under xvfb-run)

#include "ui/core/navigation/router/app_router.h"
#include "ui/core/navigation/router/app_router_view.h"
#include "ui/core/theme/app_theme.h"
#include "application/categories/category_providers.h"
#include "application/pos/pos_add_flow.h"
#include "application/pos/pos_catalog_providers.h"
#include "ui/pos/pos_cart_side.h"
#include "ui/pos/pos_page.h"
#include "ui/pos/pos_page_actions.h"
#include "ui/pos/pos_scan_page.h"
#include "ui/pos/pos_variant_sheet.h"
#include "ui/pos/retail_payment_panel.h"
#include "ui/pos/retail_pos_view.h"
#include "application/settings/payment_methods.h"
#include "ui/core/widgets/bd_text_field.h"
#include <QLineEdit>
#include "support/pos_catalogue.h"
#include "support/signed_in_fixture.h"
#include "ui/checkout/payment_fixture.h"

#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QPainter>
#include <QTest>

namespace {

// Chooses the cart and the page mode before the view is built, and what is opened or typed
// afterwards. Values that match neither an override nor an action show the page as it opens.
enum class Extra {
    None,
    CartSheet,
    VariantSheet,
    Scan,
    EmptyCart,
    Retail,
    RetailSearch,
    RetailRefused,
    Menu,
    // The order-type menu of the context bar, opened by its tap.
    OrderTypeMenu,
    // A 200-character name in the cart: the phone's cart sheet, the desktop's order panel.
    LongName,
    // A customer and a table whose names are longer than their half of the context bar.
    LongContext
};

// The name becomes part of pos_<name>.png, so two shots with the same name would leave one file.
struct Shot
{
    const char *name;
    QSize size;
    Extra extra = Extra::None;
};

// Fills the catalogue with products chosen for their differences: one with two variants, one with
// a stock of 0, some with few left, and one with a very long name. The cart lines built in render
// use the same item ids, so an id changed here has to be changed there.
void seed(PosCatalogue &shop)
{
    shop.sql("INSERT INTO categories (id, name) VALUES ('c1', 'Minuman'), ('c2', 'Makanan'), "
             "('c3', 'Snack'), ('c4', 'Es & Jus')");
    const struct
    {
        const char *id;
        const char *name;
        const char *type;
        qint64 price;
        qint64 stock;
        const char *category;
    } products[] = {{"kopi", "Kopi Susu Gula Aren", "Single", 18000, 3, "c1"},
                    {"teh", "Es Teh Manis", "Variasi", 8000, 10, "c1"},
                    {"nasi", "Nasi Goreng Spesial", "Single", 25000, 0, "c2"},
                    {"mie", "Mie Ayam Bakso", "Single", 22000, 12, "c2"},
                    {"roti", "Roti Bakar Coklat Keju", "Single", 15000, 5, "c3"},
                    {"kentang", "Kentang Goreng", "Single", 12000, 8, "c3"},
                    {"jus", "Jus Alpukat", "Single", 16000, 2, "c1"},
                    {"air", "Air Mineral", "Single", 5000, 40, "c1"},
                    {"panjang",
                     "Roti Sobek Cokelat Keju Susu Kental Manis Jumbo Isi Dua Belas "
                     "Potong Lembut Wangi Dengan Taburan Kacang",
                     "Single", 30000, 6, "c3"}};
    // Each product gets one item whose id is the product id with "-1" added, so "kopi" is sold as
    // "kopi-1". The price and stock belong to that item and not to the product row.
    for (const auto &p : products) {
        shop.sql("INSERT INTO products (id, name, type, category) VALUES (?, ?, ?, ?)",
                 {p.id, p.name, p.type, p.category});
        shop.item(QString::fromLatin1(p.id) + "-1", p.id, p.price);
        shop.stock(QString::fromLatin1(p.id) + "-1", p.stock);
    }
    // The second item of the product of type Variasi: teh-1 costs 8000 with 10 in stock, teh-2
    // costs 10000 with 1.
    shop.item("teh-2", "teh", 10000);
    shop.stock("teh-2", 1);
}

// Sets up the data, the cart and the modes first, builds the view on them, and then drives the
// open page as the shot asks. A page that is not found, or a refused sale's payment method that
// does not load, gives false without a picture.
bool render(const Shot &shot, const QString &folder)
{
    // Declared before the session, so it is destroyed after it: the container is overridden to
    // work with this catalogue and must not outlive it.
    PosCatalogue shop;
    SignedInContainer session;
    session.setUp();
    shop.overrideIn(session.container);
    seed(shop);
    // Two Kopi go in for every shot; the empty cart is made by clearing them again further down.
    // With the Mie added below, the usual cart comes to 2 x 18000 + 22000 = 58000.
    session.container.read(cartProvider)
        ->addItem(CartItem{.itemId = "kopi-1",
                           .productId = "kopi",
                           .name = "Kopi Susu Gula Aren",
                           .price = 18000,
                           .stockEnabled = true},
                  2);
    if (shot.extra != Extra::EmptyCart) {
        session.container.read(cartProvider)
            ->addItem(CartItem{.itemId = "mie-1",
                               .productId = "mie",
                               .name = "Mie Ayam Bakso",
                               .price = 22000,
                               .stockEnabled = true},
                      1);
        // Addresses the line by its item id, which is why it follows the addItem call for that id.
        session.container.read(cartProvider)->setLineNote("mie-1", "Tanpa sawi, pedas");
        if (shot.extra == Extra::LongName) {
            // The phrase has 62 characters with its closing space; four repeats give 248, and
            // left() cuts them to 200.
            session.container.read(cartProvider)
                ->addItem(CartItem{.itemId = "panjang-1",
                                   .productId = "panjang",
                                   .name = QStringLiteral("Roti sobek cokelat keju susu kental "
                                                          "manis jumbo isi dua belas ")
                                               .repeated(4)
                                               .left(200),
                                   .price = 30000,
                                   .stockEnabled = true},
                          1);
        }
    } else {
        session.container.read(cartProvider)->clear();
    }
    // Puts in a fixed, already answered list of three methods, so the payment panel does not
    // depend on stored settings. The list is built inside the callback, and nothing from this
    // function is captured.
    session.container.overrideWith<std::shared_ptr<FutureNotifier<QList<SettingPaymentMethod>>>>(
        activePaymentMethodsProvider, [](ProviderRef &) {
            QList<SettingPaymentMethod> methods;
            for (const auto &[name, label] : {std::pair{"cash", "Tunai"}, std::pair{"qris", "QRIS"},
                                              std::pair{"debit", "Kartu Debit"}}) {
                SettingPaymentMethod method;
                method.name = QString::fromLatin1(name);
                method.label = QString::fromLatin1(label);
                methods << method;
            }
            return answeredNotifier(methods);
        });
    session.container.read(posStockOnlyProvider)->set(false);
    if (shot.extra == Extra::RetailRefused) {
        // The sale goes to the café till, whose croissant takes more Tepung than is in stock.
        (void)usePaymentDatabase(session.container);
        // The usual lines belong to the other catalogue, so they are taken out; the croissant is
        // then the only line and the only cause of the refusal.
        session.container.read(cartProvider)->clear();
        session.container.read(cartProvider)
            ->addItem(CartItem{.itemId = "croissant",
                               .productId = "p-croissant",
                               .name = "Croissant",
                               .price = 15000},
                      1);
    }
    if (shot.extra == Extra::LongContext) {
        // Both are set on the cart before the view exists, so the context bar is laid out with the
        // long names from the start.
        auto cart = session.container.read(cartProvider);
        cart->setCustomer(
            CartCustomer{.id = QStringLiteral("c-sari"),
                         .name = QStringLiteral("Ibu Sari Wulandari Kusumawardhani")});
        cart->setDiningTable(QStringLiteral("t-teras"),
                             QStringLiteral("Meja Teras Belakang Lantai Dua"));
    }
    const bool retail = shot.extra == Extra::Retail || shot.extra == Extra::RetailSearch
                        || shot.extra == Extra::RetailRefused;
    // Written for every shot, false as well as true, and before the view is built, so the page
    // opens with the wanted face and does not have to switch.
    session.container.read(posRetailModeProvider)->set(retail);
    AppRouterView view(session.container);
    view.resize(shot.size);
    view.show();
    session.container.read(routerProvider)->go(QStringLiteral("/pOSPage"));
    // Lets the route open and the catalogue load before the page is searched for.
    QTest::qWait(700);
    auto *page = view.findChild<PosPage *>();
    if (!page)
        return false;
    // The bar can be null, and then nothing is opened. That lets the long name shot run at both
    // sizes: where there is a bottom bar its sheet is opened, and otherwise the page is pictured
    // as it stands.
    if ((shot.extra == Extra::CartSheet || shot.extra == Extra::LongName) && page->bottomBar())
        page->bottomBar()->openSheet();
    // Builds the list entry by hand and passes it to the page's add flow, as a tap on that product
    // would, without having to find its tile. The id and the count of 2 have to agree with the
    // seeded teh-1 and teh-2.
    if (shot.extra == Extra::VariantSheet) {
        ProductListItem teh;
        teh.id = "teh";
        teh.name = "Es Teh Manis";
        teh.type = "Variasi";
        teh.variantCount = 2;
        (void)page->addFlow()->onTapProduct(teh);
    }
    if (shot.extra == Extra::Scan)
        openPosScan(page, session.container);
    // The keys go to the inner line edit one by one, so the search reacts as it does to typing.
    // Two seeded names contain the text, apart from its case: Nasi Goreng Spesial and Kentang
    // Goreng.
    if (shot.extra == Extra::RetailSearch && page->retailView())
        QTest::keyClicks(page->retailView()->searchField()->editor(), QStringLiteral("go"));
    if (shot.extra == Extra::RetailRefused && page->retailView()) {
        RetailPaymentPanel *panel = page->retailView()->panel();
        // The panel's methods load after it is shown, so paying waits up to three seconds for a
        // selected one. The exact amount is then entered before the sale is processed, because the
        // sale uses the amount already given.
        if (!QTest::qWaitFor([panel] { return panel->selectedMethod().has_value(); }, 3000))
            return false;
        panel->payExact();
        panel->process();
    }
    PosOverflowMenu *overflow = view.findChild<PosOverflowMenu *>();
    if (shot.extra == Extra::Menu && overflow)
        overflow->open();
    // The item can exist without being shown in a given layout; the visibility test keeps the
    // click from going to a hidden widget, and the picture is then taken without the menu.
    QWidget *orderType = view.findChild<QWidget *>(QStringLiteral("orderTypeItem"));
    if (shot.extra == Extra::OrderTypeMenu && orderType && orderType->isVisible())
        QTest::mouseClick(orderType, Qt::LeftButton, {}, orderType->rect().center());
    QTest::qWait(500);
    // grab() renders the view and its child widgets only, so a menu in a window of its own is not
    // in this picture yet.
    QPixmap picture = view.grab();
    // The popup is a window of its own: drawn over the page where it opened.
    QMenu *popup = nullptr;
    // The two menus are reached in different ways: the overflow menu through its owner, and the
    // order type menu by object name. For all other shots the pointer stays null and nothing is
    // drawn.
    if (shot.extra == Extra::Menu && overflow)
        popup = overflow->shownMenu();
    if (shot.extra == Extra::OrderTypeMenu)
        popup = view.findChild<QMenu *>(QStringLiteral("orderTypeMenu"));
    // A popup's pos() is in screen coordinates, so it is mapped into the view before drawing;
    // whatever reaches beyond the view's edge is cut off. The painter lives only in this block and
    // so has finished with the pixmap before it is saved.
    if (popup && popup->isVisible()) {
        QPainter painter(&picture);
        painter.drawPixmap(view.mapFromGlobal(popup->pos()), popup->grab());
    }
    return picture.save(QStringLiteral("%1/pos_%2.png").arg(folder, shot.name));
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath();
    QDir().mkpath(folder);
    AppTheme::light().apply();
    const Shot shots[] = {
        {"phone", QSize(390, 844)},
        {"phone_cart_sheet", QSize(390, 844), Extra::CartSheet},
        {"phone_variants", QSize(390, 844), Extra::VariantSheet},
        {"phone_scan", QSize(390, 844), Extra::Scan},
        {"phone_menu", QSize(390, 844), Extra::Menu},
        {"phone_order_type_menu", QSize(390, 844), Extra::OrderTypeMenu},
        {"desktop_order_type_menu", QSize(1280, 800), Extra::OrderTypeMenu},
        {"desktop", QSize(1280, 800)},
        {"desktop_empty_cart", QSize(1280, 800), Extra::EmptyCart},
        {"desktop_variants", QSize(1280, 800), Extra::VariantSheet},
        {"split", QSize(1000, 700)},
        {"retail_phone", QSize(390, 844), Extra::Retail},
        {"retail_desktop", QSize(1280, 800), Extra::Retail},
        {"retail_desktop_search", QSize(1280, 800), Extra::RetailSearch},
        {"retail_split", QSize(1000, 700), Extra::RetailSearch},
        {"retail_desktop_refused", QSize(1280, 800), Extra::RetailRefused},
        {"phone_cart_long_name", QSize(390, 844), Extra::LongName},
        {"desktop_cart_long_name", QSize(1280, 800), Extra::LongName},
        {"phone_context_long_names", QSize(390, 844), Extra::LongContext},
        {"desktop_context_long_names", QSize(1280, 800), Extra::LongContext},
    };
    bool ok = true;
    // Every shot runs whatever the earlier ones returned, as &= does not skip the call; one
    // failure is enough for exit code 1.
    for (const Shot &shot : shots)
        ok &= render(shot, folder);
    return ok ? 0 : 1;
}
