/*
 * Drives paying and holding a sale without any widget, against a test database and a provider
 * container whose printer, printer address and settings can be replaced. A test fills the cart,
 * starts SaleActions::pay() or hold(), waits with ends(), then compares the outcome with the
 * stored rows, the cart, the busy flag and the printed tickets. A refused sale is a failed future,
 * read through refusalOf(); a pending online payment ends normally, with a notice and nothing
 * stored.
 */
#include "application/checkout/sale_actions.h"

#include "application/checkout/checkout_busy_provider.h"
#include "application/checkout/self_order_payment_info_provider.h"
#include "application/core/providers/future_reads.h"
#include "application/sale/cart_notifier.h"
#include "application/services/pdf/pdf_output_providers.h"
#include "application/services/printer/printer_providers.h"
#include "application/settings/payment_methods.h"
#include "application/settings/settings_providers.h"
#include "foundation/utils/app_exception.h"
#include "support/qt_printers.h"
#include "support/signed_in_fixture.h"
#include "support/test_database.h"
#include "support/wait.h"

#include <QObject>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

namespace {

// A print dialog that sees the till as it is when the ticket is handed over.
struct WatchingPrinter final : PdfPrinter
{
    // onPrint runs first, so it sees the till even when the print then fails. A failing print
    // throws before the append, so `printed` holds just the tickets that went through.
    bool print(const QByteArray &pdf, const QString &) override
    {
        if (onPrint)
            onPrint();
        if (failWith)
            throw AppException(*failWith);
        printed.append(pdf);
        return true;
    }

    std::function<void()> onPrint;
    std::optional<QString> failWith;
    QList<QByteArray> printed;
};

// A lite café till with no widget: "Kopi" (12,500, 10 in stock), "Croissant" made on sale from
// 6 "Tepung" of the 5 in stock; "cash" pays into the till's cash, "qris" into the bank.
class SaleActionsTest : public SignedInFixture
{
protected:
    void SetUp() override
    {
        SignedInFixture::SetUp();
        db = std::make_shared<AppDatabase>(TestDatabase::openConnection());
        // Each payment method has its own account, so a statement row tells which method was
        // charged.
        sql(QStringLiteral(
            "INSERT INTO products (id, name) VALUES ('p-kopi', 'Kopi'),"
            " ('p-croissant', 'Croissant'), ('p-tepung', 'Tepung');"
            "INSERT INTO items (id, product, price, stock_enabled) VALUES"
            " ('kopi', 'p-kopi', 12500, 1), ('croissant', 'p-croissant', 15000, 0);"
            "INSERT INTO items (id, product, item_role) VALUES ('tepung', 'p-tepung',"
            " 'raw_material');"
            "INSERT INTO production_recipes (id, item, mode) VALUES ('r-1', 'croissant',"
            " 'on_sale');"
            "INSERT INTO production_recipe_items (id, recipe, material_item, qty) VALUES"
            " ('ri-1', 'r-1', 'tepung', 6);"
            "INSERT INTO stocks (item, type, qty, stock, created_at) VALUES"
            " ('kopi', 'In', 10, 10, 1), ('tepung', 'In', 5, 5, 1);"
            "INSERT INTO accounts (id, type, name) VALUES ('acc-kas', 'cash', 'kas'),"
            " ('acc-bca', 'bank', 'bca');"
            "INSERT INTO setting_payment_methods (name, label, type, status, receipt_account)"
            " VALUES ('cash', 'Tunai', 'cash', 'Active', 'acc-kas'),"
            " ('qris', 'QRIS', 'cashless', 'Active', 'acc-bca');"));
        container.overrideWithValue(appDatabaseProvider, db);
        // The container and the fixture share this printer, so tests change its fields rather than
        // put another object in its place.
        container.overrideWithValue<std::shared_ptr<PdfPrinter>>(pdfPrinterProvider, printer);
        // Reads printerAddress when the provider is built, not here, so a test can still set it
        // before it pays or holds.
        container.overrideWith<std::optional<QString>>(
            printerMacProvider, [this](ProviderRef &) { return printerAddress; });
        // SetUp() runs after construction, so this virtual call reaches the override of a derived
        // fixture.
        if (answersSettings()) {
            container.overrideWith<std::shared_ptr<FutureNotifier<RestaurantSettings>>>(
                restaurantSettingsProvider,
                [this](ProviderRef &) { return answeredNotifier(restaurant); });
        }
    }

    // The restaurant settings as the test sets them, else as the store reads them.
    virtual bool answersSettings() const { return true; }

    // The task holds its own shared pointer, so the database lives as long as the task does. The
    // call blocks until the script has run, so later steps can rely on its rows.
    void sql(const QString &script)
    {
        runAsync([db = db, script] { db->connection().executeScript(script); }).waitForFinished();
    }

    // Gives one text per row, with the columns joined by a space, such as "qris 25000".
    QStringList rows(const QString &query)
    {
        return runAsync([db = db, query] { return rowTexts(db->connection(), query, {}); })
            .result();
    }

    std::shared_ptr<CartNotifier> cart() { return container.read(cartProvider); }
    bool tillBusy() { return container.read(checkoutBusyProvider)->state(); }

    // The price repeats the one in the items table: one kopi is 12,500 and two are 25,000, the
    // sums the payments in the tests are measured against.
    void addKopi(qint64 qty)
    {
        cart()->addItem(CartItem{.itemId = QStringLiteral("kopi"),
                                 .productId = QStringLiteral("p-kopi"),
                                 .name = QStringLiteral("Kopi"),
                                 .price = 12500,
                                 .stockEnabled = true},
                        qty);
    }

    // stockEnabled is false, as in the items table: the croissant has no stock of its own and its
    // sale draws on the recipe's material.
    void addCroissant()
    {
        cart()->addItem(CartItem{.itemId = QStringLiteral("croissant"),
                                 .productId = QStringLiteral("p-croissant"),
                                 .name = QStringLiteral("Croissant"),
                                 .price = 15000,
                                 .stockEnabled = false},
                        1);
    }

    // The pay flow as the payment page runs it (or the retail panel's), with what it chose.
    QFuture<SaleActions::Paid> pay(SaleActions::Payment chosen,
                                   SaleActions::PayFrom from = SaleActions::PayFrom::PaymentPage)
    {
        // `chosen` is a callback, so the action asks for the payment itself and here gets the
        // fixed copy. `screen` is a fixture member and so outlives the test body.
        return SaleActions::pay(
            container, {.from = from, .shown = &screen, .chosen = [chosen] { return chosen; }});
    }

    template<typename T>
    bool ends(const QFuture<T> &future)
    {
        // Must hold before resultOf() or refusalOf() looks at the future, hence the ASSERT_TRUE
        // around it in the tests: an action that hangs stops the test there.
        return waitUntil([&] { return future.isFinished(); });
    }

    // The refusal's text, or empty when the future did not fail.
    template<typename T>
    static QString refusalOf(const QFuture<T> &future)
    {
        // Catches AppException alone; another exception type leaves the helper and fails the test
        // instead of passing as a refusal.
        try {
            (void)resultOf(future);
        } catch (const AppException &error) {
            return error.userText();
        }
        return {};
    }

    std::shared_ptr<AppDatabase> db;
    std::shared_ptr<WatchingPrinter> printer = std::make_shared<WatchingPrinter>();
    std::optional<QString> printerAddress;
    RestaurantSettings restaurant;
    QObject screen;
};

// Each case has one reason to be refused: the first pays its 12,500 exactly but names no method,
// 24,999 is one short of two kopi, and 15,000 pays the croissant in full, so its material alone
// can stop that sale.
TEST_F(SaleActionsTest, ARefusedSaleStoresNothingKeepsTheCartAndFreesTheTill)
{
    const struct
    {
        const char *name;
        qint64 kopi; // else one croissant
        SaleActions::Payment chosen;
        SaleActions::PayFrom from;
        const char *text;
    } cases[] = {
        {"no method", 1, {12500, {}}, SaleActions::PayFrom::PaymentPage, "Pilih metode pembayaran"},
        {"paid short on the page",
         2,
         {24999, QStringLiteral("cash")},
         SaleActions::PayFrom::PaymentPage,
         "Nominal pembayaran kurang"},
        {"paid short on the panel",
         2,
         {1000, QStringLiteral("cash")},
         SaleActions::PayFrom::RetailPanel,
         "Nominal pembayaran kurang"},
        {"a material short",
         0,
         {15000, QStringLiteral("cash")},
         SaleActions::PayFrom::RetailPanel,
         "Bahan baku tidak cukup: Tepung (stok 5, perlu 6)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A refused sale leaves its lines in the cart, and they would add to the next case.
        cart()->clear();
        if (c.kopi > 0)
            addKopi(c.kopi);
        else
            addCroissant();
        const CartState before = cart()->state();
        const QFuture<SaleActions::Paid> paid = pay(c.chosen, c.from);
        ASSERT_TRUE(ends(paid));
        EXPECT_EQ(refusalOf(paid), QString::fromUtf8(c.text));
        EXPECT_EQ(cart()->state(), before);
        EXPECT_FALSE(tillBusy());
    }
    EXPECT_TRUE(rows(QStringLiteral("SELECT id FROM orders")).isEmpty());

    // A fault of the database is no refusal: its own words are not the cashier's.
    sql(QStringLiteral("CREATE TRIGGER broken_orders BEFORE INSERT ON orders BEGIN"
                       " SELECT RAISE(ABORT, 'disk I/O error'); END;"));
    cart()->clear();
    addKopi(1);
    // The payment is exact and names a method, so the sale gets as far as the insert, where the
    // trigger aborts it. The trigger stays in place, so a sale added after this point would fail
    // too.
    const QFuture<SaleActions::Paid> paid = pay({12500, QStringLiteral("cash")});
    ASSERT_TRUE(ends(paid));
    EXPECT_EQ(refusalOf(paid), QStringLiteral("Gagal memproses pesanan"));
    EXPECT_EQ(cart()->state().lines.size(), 1);
    EXPECT_FALSE(tillBusy());
}

// A short payment is told before anything turns busy: the till stays free and the screen is
// never asked to show itself committing, on the payment page and on the retail panel alike.
TEST_F(SaleActionsTest, AShortPaymentIsRefusedBeforeTheTillTurnsBusy)
{
    for (const SaleActions::PayFrom from :
         {SaleActions::PayFrom::PaymentPage, SaleActions::PayFrom::RetailPanel}) {
        SCOPED_TRACE(from == SaleActions::PayFrom::PaymentPage ? "page" : "panel");
        cart()->clear();
        addKopi(2);
        // Stays true once the till has been busy; reading the state after the future ends would
        // miss a flag that was raised and lowered again.
        bool wasBusy = false;
        QObject watcher;
        container.listen<std::shared_ptr<ValueNotifier<bool>>>(
            checkoutBusyProvider, &watcher,
            [&wasBusy](const std::shared_ptr<ValueNotifier<bool>> &busy) {
                wasBusy = wasBusy || busy->state();
            });
        int committing = 0;
        // Called directly because the pay() helper sets no `committing` callback.
        const QFuture<SaleActions::Paid> paid = SaleActions::pay(
            container, {.from = from,
                        .shown = &screen,
                        .chosen =
                            [] {
                                return SaleActions::Payment{24999, QStringLiteral("cash")};
                            },
                        .committing = [&committing] { ++committing; }});
        ASSERT_TRUE(ends(paid));
        EXPECT_EQ(refusalOf(paid), QStringLiteral("Nominal pembayaran kurang"));
        EXPECT_FALSE(wasBusy);
        EXPECT_EQ(committing, 0);
        EXPECT_EQ(cart()->state().lines.size(), 1);
    }
    EXPECT_TRUE(rows(QStringLiteral("SELECT id FROM orders")).isEmpty());
}

// The self-order check and the receiving account come from one read of the methods: a list
// changed once the commit has started does not reach the sale.
TEST_F(SaleActionsTest, APaidSelfOrderReadsTheMethodsOnceForItsCheckAndItsAccount)
{
    restaurant.selfOrderReceiptPaymentMethod = QStringLiteral("qris");
    using Info = std::optional<SelfOrderPaymentInfo>;
    container.overrideWith<std::shared_ptr<FutureNotifier<Info>>>(
        selfOrderPaymentInfoProvider(QStringLiteral("so-1")), [](ProviderRef &) {
            return answeredNotifier<Info>(SelfOrderPaymentInfo{QStringLiteral("Paid")});
        });
    // Counts how often the list is built. The override replaces the two methods stored at setup
    // with a single qris.
    int reads = 0;
    container.overrideWith<std::shared_ptr<FutureNotifier<QList<SettingPaymentMethod>>>>(
        activePaymentMethodsProvider, [&reads](ProviderRef &) {
            SettingPaymentMethod qris;
            qris.name = QStringLiteral("qris");
            qris.label = QStringLiteral("QRIS");
            qris.status = QStringLiteral("Active");
            // Each read answers another account: only the first may be charged.
            qris.receiptAccount =
                ++reads == 1 ? QStringLiteral("acc-bca") : QStringLiteral("acc-kas");
            return answeredNotifier(QList<SettingPaymentMethod>{qris});
        });
    const auto busy = container.read(checkoutBusyProvider);
    // Turning busy marks the start of the commit. Dropping the list at that moment makes a later
    // read build it again and answer acc-kas, so a second read would show as the wrong account in
    // the statement.
    QObject::connect(busy.get(), &ChangeNotifier::changed, &screen, [&] {
        if (busy->state())
            container.invalidate(activePaymentMethodsProvider);
    });
    addKopi(2);
    // The online payment is looked up by the order id in the cart, so the cart's own state is
    // copied, given that id and loaded back.
    CartState resumed = cart()->state();
    resumed.resumedOrderId = QStringLiteral("so-1");
    const QFuture<CartLoadResult> loaded = cart()->loadValidated(resumed);
    ASSERT_TRUE(ends(loaded));

    // Whatever the field holds, the order paid online is finalised for its total.
    const QFuture<SaleActions::Paid> paid = pay({0, QStringLiteral("cash")});
    ASSERT_TRUE(ends(paid));
    ASSERT_TRUE(resultOf(paid).stored.has_value());
    // Two kopi make 25,000, booked under the configured qris. The 0 in cash passed to pay() would
    // be refused as short in an ordinary sale.
    EXPECT_EQ(rows(QStringLiteral("SELECT payment_method, payment_amount FROM orders")),
              QStringList{QStringLiteral("qris 25000")});
    EXPECT_EQ(rows(QStringLiteral("SELECT account, amount FROM account_statements")),
              QStringList{QStringLiteral("acc-bca 25000")});
}

// A pending payment is no failure: the future ends normally, with a notice for the cashier and no
// stored sale.
TEST_F(SaleActionsTest, AResumedSelfOrderStillPendingOnlineIsNotCharged)
{
    using Info = std::optional<SelfOrderPaymentInfo>;
    container.overrideWith<std::shared_ptr<FutureNotifier<Info>>>(
        selfOrderPaymentInfoProvider(QStringLiteral("so-2")), [](ProviderRef &) {
            return answeredNotifier<Info>(SelfOrderPaymentInfo{QStringLiteral("Pending")});
        });
    addKopi(1);
    CartState resumed = cart()->state();
    resumed.resumedOrderId = QStringLiteral("so-2");
    ASSERT_TRUE(ends(cart()->loadValidated(resumed)));

    // Exact cash would settle an ordinary sale of one kopi, so the online status is all that holds
    // this one back.
    const QFuture<SaleActions::Paid> paid = pay({12500, QStringLiteral("cash")});
    ASSERT_TRUE(ends(paid));
    EXPECT_EQ(resultOf(paid).stored, std::nullopt);
    EXPECT_EQ(resultOf(paid).notice,
              QStringLiteral("Pembayaran Midtrans masih Pending. Perbarui status sebelum menagih "
                             "pelanggan di kasir."));
    EXPECT_TRUE(rows(QStringLiteral("SELECT id FROM orders")).isEmpty());
    EXPECT_FALSE(cart()->state().isEmpty());
}

TEST_F(SaleActionsTest, TheKitchenTicketPrintsOnceTheSaleIsStoredBeforeTheCartEmpties)
{
    printerAddress = QStringLiteral("AA:BB:CC");
    restaurant.kitchenAutoPrint = true;
    QStringList storedWhenPrinted;
    bool cartFullWhenPrinted = false;
    // Runs inside print(), so both values show the moment the ticket is handed over: the order can
    // already be read from the database and the cart is not yet cleared.
    printer->onPrint = [&] {
        storedWhenPrinted = rows(QStringLiteral("SELECT status FROM orders"));
        cartFullWhenPrinted = !cart()->state().isEmpty();
    };
    addKopi(1);
    const QFuture<SaleActions::Paid> paid = pay({12500, QStringLiteral("cash")});
    ASSERT_TRUE(ends(paid));
    ASSERT_TRUE(resultOf(paid).stored.has_value());
    EXPECT_EQ(resultOf(paid).stored->kitchenFailure, QString());
    EXPECT_EQ(printer->printed.size(), 1);
    EXPECT_EQ(storedWhenPrinted, QStringList{QStringLiteral("Completed")});
    EXPECT_TRUE(cartFullWhenPrinted);
    EXPECT_TRUE(cart()->state().isEmpty());

    // The retail panel prints no ticket.
    addKopi(1);
    ASSERT_TRUE(ends(pay({12500, QStringLiteral("cash")}, SaleActions::PayFrom::RetailPanel)));
    // Still the one ticket from the payment page.
    EXPECT_EQ(printer->printed.size(), 1);
}

TEST_F(SaleActionsTest, AKitchenTicketThatFailsNeverUndoesTheSaleOrTheHold)
{
    printerAddress = QStringLiteral("AA:BB:CC");
    restaurant.kitchenAutoPrint = true;
    printer->failWith = QStringLiteral("printer macet");
    // The cashier's text is a fixed prefix followed by the printer's own message.
    const QString failure = QStringLiteral("Gagal mencetak order: printer macet");

    addKopi(1);
    const QFuture<SaleActions::Paid> paid = pay({12500, QStringLiteral("cash")});
    ASSERT_TRUE(ends(paid));
    ASSERT_TRUE(resultOf(paid).stored.has_value());
    EXPECT_EQ(resultOf(paid).stored->kitchenFailure, failure);

    addKopi(1);
    // The paid sale has emptied the cart, so this order holds just the newly added kopi.
    const QFuture<std::optional<SaleActions::Stored>> held = SaleActions::hold(container, &screen);
    ASSERT_TRUE(ends(held));
    ASSERT_TRUE(resultOf(held).has_value());
    EXPECT_EQ(resultOf(held)->kitchenFailure, failure);

    // Sorted by status, so the result does not depend on which order was stored first. The extra
    // parentheses keep the macro from splitting the list at its comma.
    EXPECT_EQ(rows(QStringLiteral("SELECT status FROM orders ORDER BY status")),
              (QStringList{QStringLiteral("Completed"), QStringLiteral("Saved")}));
    EXPECT_TRUE(cart()->state().isEmpty());
    EXPECT_FALSE(tillBusy());
}

// The restaurant settings read from the store, as on a till where no page watches them.
class SaleActionsStoredSettingsTest : public SaleActionsTest
{
protected:
    // SetUp() then leaves restaurantSettingsProvider alone, so the settings come from the database
    // and changing `restaurant` has no effect.
    bool answersSettings() const override { return false; }
};

TEST_F(SaleActionsStoredSettingsTest, AHoldPrintsItsTicketWhenNoPageWatchesTheSettings)
{
    // The test body never reads or watches the settings itself, so the hold has to fetch this
    // value on its own.
    sql(QStringLiteral("INSERT INTO setting_general (name, value) VALUES"
                       " ('restaurant_kitchen_auto_print', '1');"));
    printerAddress = QStringLiteral("AA:BB:CC");
    addKopi(1);
    const QFuture<std::optional<SaleActions::Stored>> held = SaleActions::hold(container, &screen);
    ASSERT_TRUE(ends(held));
    ASSERT_TRUE(resultOf(held).has_value());
    EXPECT_EQ(resultOf(held)->kitchenFailure, QString());
    // An empty failure would also fit a ticket that was never tried; the count shows that it was
    // printed.
    EXPECT_EQ(printer->printed.size(), 1);
}

} // namespace
