/*
 * Seeds a small café database and puts it, together with recording print and share outputs, behind
 * the providers that the payment page reads. SetUp installs these overrides before a test opens a
 * view, so the page starts against the seeded rows. A test then fills the cart, pushes the page
 * through the router, and checks the outcome in widgets, cart state or SQL rows. The container,
 * the database pointer and the settings members are shared between the test body and the
 * application code, so a change on one side is seen by the other.
 */
#pragma once

#include "ui/core/navigation/router/app_router.h"
#include "ui/core/navigation/router/app_router_view.h"
#include "application/core/database/database_providers.h"
#include "application/core/providers/future_reads.h"
#include "foundation/utils/run_async.h"
#include "data/local/app_database.h"
#include "application/sale/cart_notifier.h"
#include "ui/checkout/payment_page.h"
#include "application/settings/settings_providers.h"
#include "application/services/printer/printer_providers.h"
#include "support/signed_in_fixture.h"
#include "support/test_database.h"
#include "ui/checkout/completed_order_seed.h"
#include "support/wait.h"

#include <QLabel>

// A café till: "Kopi" (12,500, stock 10) and "Roti" (7,750, stock 10), "Croissant" made on sale
// from "Tepung" (6 per croissant, 5 in stock); payment methods delivered by label as transfer,
// A, cash, qris, B; tables "Meja 3" and "Meja 4".
inline QString paymentSeed()
{
    // Stock rows carry both the movement (qty) and the resulting balance (stock), so a later row
    // for an item has to state its new balance itself. A and B have no receipt account, which
    // gives the page two methods without one to show. The croissant has stock_enabled 0, so its
    // limit comes from the recipe's flour and not from a stock row of its own.
    return QStringLiteral(
        "INSERT INTO products (id, name) VALUES ('p-kopi', 'Kopi'), ('p-roti', 'Roti'),"
        " ('p-croissant', 'Croissant'), ('p-tepung', 'Tepung');"
        "INSERT INTO items (id, product, price, stock_enabled) VALUES ('kopi', 'p-kopi', 12500, 1),"
        " ('roti', 'p-roti', 7750, 1), ('croissant', 'p-croissant', 15000, 0);"
        "INSERT INTO items (id, product, item_role) VALUES ('tepung', 'p-tepung', 'raw_material');"
        "INSERT INTO production_recipes (id, item, mode) VALUES ('r-1', 'croissant', 'on_sale');"
        "INSERT INTO production_recipe_items (id, recipe, material_item, qty) VALUES"
        " ('ri-1', 'r-1', 'tepung', 6);"
        "INSERT INTO stocks (item, type, qty, stock, created_at) VALUES ('kopi', 'In', 10, 10, 1),"
        " ('roti', 'In', 10, 10, 1), ('tepung', 'In', 5, 5, 1);"
        "INSERT INTO accounts (id, type, name) VALUES ('acc-kas', 'cash', 'kas toko'),"
        " ('acc-bca', 'bank', 'bca');"
        "INSERT INTO setting_payment_methods (name, label, type, status, receipt_account) VALUES"
        " ('transfer', 'A1 Transfer', 'cashless', 'Active', 'acc-bca'),"
        " ('A', 'A2 Dompet', 'cashless', 'Active', NULL),"
        " ('cash', 'A3 Tunai', 'cash', 'Active', 'acc-kas'),"
        " ('qris', 'A4 QRIS', 'cashless', 'Active', 'acc-bca'),"
        " ('B', 'A5 Voucher', 'cashless', 'Active', NULL);"
        "INSERT INTO dining_tables (id, branch, name) VALUES ('meja-3', 'cabang-1', 'Meja 3'),"
        " ('meja-4', 'cabang-1', 'Meja 4');");
}

// A fresh database with the café till's rows, as the container's database.
inline std::shared_ptr<AppDatabase> usePaymentDatabase(ProviderContainer &container)
{
    auto db = std::make_shared<AppDatabase>(TestDatabase::openConnection());
    // Statements never run on the GUI thread.
    runAsync([db] { db->connection().executeScript(paymentSeed()); }).waitForFinished();
    // The override comes after the seed has finished, so the first reader of the provider finds
    // filled tables.
    container.overrideWithValue(appDatabaseProvider, db);
    return db;
}

class PaymentFixture : public SignedInFixture
{
protected:
    void SetUp() override
    {
        // The base fixture goes first; the overrides below are laid on top of what it has set up.
        SignedInFixture::SetUp();
        db = usePaymentDatabase(container);
        // One recorder stands behind both printing and sharing, so a test can count the output of
        // either in a single object.
        container.overrideWithValue<std::shared_ptr<PdfPrinter>>(pdfPrinterProvider, output);
        container.overrideWithValue<std::shared_ptr<PdfSharer>>(pdfSharerProvider, output);
        // The lambda copies the member when the provider is built, not here. A test that wants a
        // printer must therefore set it before something first reads the provider; the restaurant
        // settings below work the same way.
        container.overrideWith<std::optional<QString>>(printerMacProvider,
                                                       [this](ProviderRef &) { return printer; });
        container.overrideWith<std::shared_ptr<FutureNotifier<RestaurantSettings>>>(
            restaurantSettingsProvider,
            [this](ProviderRef &) { return answeredNotifier(restaurant); });
    }

    [[nodiscard]] std::shared_ptr<CartNotifier> cart() { return container.read(cartProvider); }

    // The product id is derived from the item id, "kopi" giving "p-kopi", to match the seeded
    // rows. Pass tracked as false for goods whose own stock is not counted, such as the croissant.
    static CartItem item(const char *id, const char *name, qint64 price, bool tracked = true)
    {
        return CartItem{.itemId = QString::fromLatin1(id),
                        .productId = QStringLiteral("p-") + QString::fromLatin1(id),
                        .name = QString::fromLatin1(name),
                        .price = price,
                        .stockEnabled = tracked};
    }

    // 2 × 12,500 and 1 × 7,750; discount 10 %; extra cost 2,000; service 5 %; tax 10 %: 36,354.
    void fillExampleCart()
    {
        // The steps build on each other: 25,000 + 7,750 = 32,750; less 3,275 is 29,475; plus 2,000
        // is 31,475; plus 5 % is about 33,049; plus 10 % of that is 36,354. Tests compare against
        // this figure, so a changed value here breaks them.
        cart()->addItem(item("kopi", "Kopi", 12500), 2);
        cart()->addItem(item("roti", "Roti", 7750), 1);
        cart()->setDiscount(AdjustType::Percentage, 10);
        cart()->setAdditional(AdjustType::Amount, 2000);
        cart()->setRestaurantCharges(5, 10);
    }

    // The payment page pushed over the selling screen.
    PaymentPage *open(AppRouterView &view, QSize size = QSize(390, 844))
    {
        // The size is set before the view is shown, so the page is laid out for the wanted window
        // from the start. The result is null if the push has not produced a page; the view keeps
        // ownership.
        view.resize(size);
        view.show();
        AppRouter &router = *container.read(routerProvider);
        router.go(QStringLiteral("/pOSPage"));
        router.push(QString::fromLatin1(PaymentPage::route));
        return view.findChild<PaymentPage *>();
    }

    // Every order write fails in the database itself, as on a full or damaged disk.
    void breakOrderWrites()
    {
        // The trigger stays for the life of this test's database and aborts inserts into orders
        // alone, so reads and writes to other tables still work.
        runAsync([db = db] {
            db->connection().execute(QStringLiteral("CREATE TRIGGER broken_orders BEFORE INSERT "
                                                    "ON orders BEGIN SELECT RAISE(ABORT, 'disk "
                                                    "I/O error'); END"));
        }).waitForFinished();
    }

    [[nodiscard]] QStringList rows(const QString &sql)
    {
        // Blocks until the query is done. A row comes back as one string with its columns parted
        // by spaces, for example "cash 36354 36354".
        return runAsync([db = db, sql] { return rowTexts(db->connection(), sql, {}); }).result();
    }

    static bool shows(QWidget *root, const QString &text)
    {
        // The labels are looked up again on each poll, because the page may replace them while it
        // loads. The text must match in full, and a label inside a hidden parent does not count.
        return waitUntil([&] {
            for (const QLabel *label : root->findChildren<QLabel *>()) {
                if (label->text() == text && label->isVisible())
                    return true;
            }
            return false;
        });
    }

    std::shared_ptr<AppDatabase> db;
    std::shared_ptr<RecordingPdfOutput> output = std::make_shared<RecordingPdfOutput>();
    // Empty means no printer is set up, which is the default for these tests.
    std::optional<QString> printer;
    RestaurantSettings restaurant;
};
