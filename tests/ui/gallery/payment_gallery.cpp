// Renders the payment page, its adjustment sheets and the customer picker at phone, desktop and
// split sizes to PNG files for review by eye.
// Usage: brindo_payment_gallery [output folder]   (run under xvfb-run)

#include "ui/core/navigation/router/app_router.h"
#include "ui/core/navigation/router/app_router_view.h"
#include "ui/core/theme/app_theme.h"
#include "ui/core/widgets/bd_button.h"
#include "application/sale/cart_notifier.h"
#include "ui/checkout/customer_picker.h"
#include "ui/checkout/payment_page.h"
#include "support/signed_in_fixture.h"
#include "ui/checkout/payment_fixture.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace {

// The value acts at two points in render: it picks the cart and overrides set up before the view
// is built, and then the action performed on the open page.
enum class Extra {
    None,
    Typed,
    DiscountSheet,
    TaxSheet,
    Picker,
    Empty,
    LongName,
    Refused,
    // Scrolled to the end of the page: the payment card, then the customer's loyalty card.
    Scrolled,
    // Scrolled as Scrolled, and the last payment method tapped.
    LastMethod,
    // The database fails the sale.
    Broken,
    // Another till sold the coffee meanwhile: the press cuts the cart and stops.
    StockCut,
    // Sold, and the kitchen ticket's printer fails: the completed page names the failure.
    SoldTicketFailed
};

// The name goes into the file names, payment_<name>.png and payment_<name>_dialog.png, so it has
// to be unique in the list or a later shot overwrites an earlier one. Leaving out `extra` gives
// the untouched page.
struct Shot
{
    const char *name;
    QSize size;
    Extra extra = Extra::None;
};

// Derives the product id from the item id: "kopi" gives the product "p-kopi". Stock tracking is on
// by default, and a caller that needs it off changes the returned copy.
CartItem item(const char *id, const char *name, qint64 price)
{
    return CartItem{.itemId = QString::fromLatin1(id),
                    .productId = QStringLiteral("p-") + QString::fromLatin1(id),
                    .name = QString::fromLatin1(name),
                    .price = price,
                    .stockEnabled = true};
}

// Works in a fixed order: database and cart, then overrides, then the view and its route, then the
// shot's action, a wait and the pictures. It returns false when the page or a needed payment
// method does not turn up, or when the page's picture cannot be saved.
bool render(const Shot &shot, const QString &folder)
{
    SignedInContainer session;
    session.setUp();
    // Kept in a variable because two of the shots change this database behind the page's back,
    // after the page has opened.
    const std::shared_ptr<AppDatabase> db = usePaymentDatabase(session.container);
    const auto cart = session.container.read(cartProvider);
    if (shot.extra == Extra::Refused) {
        // Croissant takes more Tepung than is in stock: the sale is refused.
        CartItem croissant = item("croissant", "Croissant", 15000);
        // The croissant's own stock is not tracked, so the refusal comes from its ingredient and
        // not from the croissant's count.
        croissant.stockEnabled = false;
        cart->addItem(croissant, 1);
    } else if (shot.extra == Extra::Broken || shot.extra == Extra::SoldTicketFailed) {
        // No customer: the sale goes straight to the commit that the database refuses.
        cart->addItem(item("kopi", "Kopi", 12500), 2);
    } else if (shot.extra != Extra::Empty) {
        // The usual cart: 2 x 12500 for Kopi and 7750 for Roti, 32750 before the discount and
        // charges. It fills every adjustment row as well as a line note and a customer, so that
        // the page is shown with all of them.
        cart->addItem(item("kopi", "Kopi", 12500), 2);
        CartItem roti = item("roti", "Roti", 7750);
        // The phrase has 24 characters with its closing space; eleven repeats give 264, which
        // left() cuts to 255.
        if (shot.extra == Extra::LongName)
            roti.name = QStringLiteral("Roti bakar cokelat keju ").repeated(11).left(255);
        cart->addItem(roti, 1);
        // The note names its line by item id, so it comes after the line has been added.
        cart->setLineNote(QStringLiteral("kopi"), QStringLiteral("kurang gula"));
        cart->setDiscount(AdjustType::Percentage, 10);
        cart->setAdditional(AdjustType::Amount, 2000);
        cart->setRestaurantCharges(5, 10);
        cart->setCustomer(std::optional(
            CartCustomer{QStringLiteral("c-1"), QStringLiteral("Budi"), QStringLiteral("0812")}));
    }
    // The printer and restaurant overrides have to be in place before the view is built, so that
    // the page never works with the container's own ones.
    if (shot.extra == Extra::SoldTicketFailed) {
        auto output = std::make_shared<RecordingPdfOutput>();
        output->failWith = QStringLiteral("printer tidak menjawab");
        session.container.overrideWithValue<std::shared_ptr<PdfPrinter>>(pdfPrinterProvider,
                                                                         output);
        session.container.overrideWithValue<std::optional<QString>>(printerMacProvider,
                                                                    QStringLiteral("AA:BB:CC"));
        // Kitchen auto print together with the printer address above sets up a ticket without
        // anyone asking for it; the recording output then answers it with the failure text.
        RestaurantSettings restaurant;
        restaurant.kitchenAutoPrint = true;
        session.container.overrideWith<std::shared_ptr<FutureNotifier<RestaurantSettings>>>(
            restaurantSettingsProvider,
            [restaurant](ProviderRef &) { return answeredNotifier(restaurant); });
    }
    AppRouterView view(session.container);
    view.resize(shot.size);
    view.show();
    AppRouter &router = *session.container.read(routerProvider);
    // The cashier page is opened first and the payment page pushed over it, so the payment page
    // has a page beneath it as in a normal sale.
    router.go(QStringLiteral("/pOSPage"));
    router.push(QString::fromLatin1(PaymentPage::route));
    QTest::qWait(600);
    auto *page = view.findChild<PaymentPage *>();
    if (!page)
        return false;
    // Finds an adjustment row by object name and clicks the edit button inside it; several rows
    // can hold a button of the same name, which is why the search starts at the row. If either is
    // not found nothing is clicked, and the picture then shows the page without a sheet.
    auto clickIn = [page](const char *row) {
        QWidget *host = page->findChild<QWidget *>(QString::fromLatin1(row));
        if (auto *edit = host ? host->findChild<BdButton *>(QStringLiteral("adjustEdit")) : nullptr)
            edit->click();
    };
    switch (shot.extra) {
    case Extra::Typed:
        page->findChild<BdButton *>(QStringLiteral("exactAmountButton"))->click();
        break;
    case Extra::DiscountSheet:
        clickIn("adjust_discount");
        break;
    case Extra::TaxSheet:
        clickIn("adjust_tax");
        break;
    case Extra::Picker:
        showCustomerPicker(page, session.container);
        break;
    case Extra::Scrolled:
    case Extra::LastMethod:
        // Moves every scroll area of the page to its end, so the code need not know which of them
        // holds the cards at a given window size.
        for (QScrollArea *area : page->findChildren<QScrollArea *>())
            area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
        if (shot.extra == Extra::LastMethod) {
            // The methods arrive some time after the page opens, and a selected method is the sign
            // that they are there. Looking for the cards earlier could find none.
            if (!QTest::qWaitFor([page] { return page->selectedMethod().has_value(); }, 3000))
                return false;
            QWidget *last = nullptr;
            // The last method is the card furthest to the right, not the last one in the child
            // list. Positions are mapped to the page because x() alone is relative to each card's
            // own parent. On equal positions the card found first stays.
            for (QWidget *card : page->findChildren<QWidget *>()) {
                if (card->objectName().startsWith(QStringLiteral("paymentMethod_"))
                    && (!last || card->mapTo(page, QPoint()).x() > last->mapTo(page, QPoint()).x()))
                    last = card;
            }
            if (!last)
                return false;
            // A mouse click at the centre, unlike a direct call of selectMethod, goes through the
            // card's own event handling as a tap does.
            QTest::mouseClick(last, Qt::LeftButton, {}, last->rect().center());
        }
        break;
    case Extra::StockCut:
        // Without a customer, so that no loyalty card has to answer first.
        cart->setCustomer(std::optional<CartCustomer>());
        // The row records 9 taken out and a stock of 1, while the cart still holds 2 Kopi. Waiting
        // for the insert makes sure that the stock has changed before the pay button is pressed
        // below.
        runAsync([db] {
            db->connection().execute(
                QStringLiteral("INSERT INTO stocks (item, type, qty, stock, "
                               "created_at) VALUES ('kopi', 'Out', -9, 1, 2)"));
        }).waitForFinished();
        // Falls into the shared payment steps by way of the Broken label, whose own test keeps the
        // trigger out of this shot.
        [[fallthrough]];
    case Extra::Broken:
        if (shot.extra == Extra::Broken) {
            // RAISE(ABORT) in a BEFORE INSERT trigger makes SQLite reject each new row in orders
            // with the given text. Reading still works, so the page behaves normally up to the
            // point where the sale is written.
            runAsync([db] {
                db->connection().execute(
                    QStringLiteral("CREATE TRIGGER broken BEFORE INSERT ON "
                                   "orders BEGIN SELECT RAISE(ABORT, 'disk I/O "
                                   "error'); END"));
            }).waitForFinished();
        }
        [[fallthrough]];
    case Extra::SoldTicketFailed:
    case Extra::Refused:
        // The payment needs a method list that has loaded, so the press waits up to three seconds
        // for the page's first selection and gives up on the shot otherwise.
        if (!QTest::qWaitFor([page] { return page->selectedMethod().has_value(); }, 3000))
            return false;
        // The method is set to cash whatever the page had selected, then the exact amount is
        // filled in, and only then is the sale pressed: the button comes last because the sale is
        // made from what the page holds at that moment.
        page->selectMethod(QStringLiteral("cash"));
        page->findChild<BdButton *>(QStringLiteral("exactAmountButton"))->click();
        page->payButton()->click();
        break;
    default:
        break;
    }
    // A refused sale answers once its stock check and commit have run.
    const bool pressed = shot.extra == Extra::Broken || shot.extra == Extra::Refused
                         || shot.extra == Extra::StockCut || shot.extra == Extra::SoldTicketFailed;
    // Shots that press pay wait five times as long, since stock check, commit and printing run
    // after the click has returned. The others only need a sheet or a scroll to settle.
    QTest::qWait(pressed ? 2500 : 500);
    // A dialog is a window of its own: it is saved beside the page.
    for (QWidget *window : QApplication::topLevelWidgets()) {
        // Each visible dialog is saved under the same name, so with two open the later one in the
        // list remains. The result of this save does not count towards the return value.
        if (qobject_cast<QDialog *>(window) && window->isVisible())
            window->grab().save(QStringLiteral("%1/payment_%2_dialog.png").arg(folder, shot.name));
    }
    return view.grab().save(QStringLiteral("%1/payment_%2.png").arg(folder, shot.name));
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Without an argument the pictures go to the system's temporary folder.
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath();
    QDir().mkpath(folder);
    AppTheme::light().apply();
    const Shot shots[] = {
        {"phone", QSize(390, 844)},
        {"phone_typed", QSize(390, 844), Extra::Typed},
        {"phone_discount_sheet", QSize(390, 844), Extra::DiscountSheet},
        {"phone_picker", QSize(390, 844), Extra::Picker},
        {"phone_empty", QSize(390, 844), Extra::Empty},
        {"phone_long_name", QSize(390, 844), Extra::LongName},
        {"desktop_long_name", QSize(1280, 800), Extra::LongName},
        {"desktop", QSize(1280, 800), Extra::Typed},
        {"desktop_tax_sheet", QSize(1280, 800), Extra::TaxSheet},
        {"desktop_picker", QSize(1280, 800), Extra::Picker},
        {"split", QSize(1000, 700), Extra::Typed},
        {"phone_refused", QSize(390, 844), Extra::Refused},
        {"desktop_refused", QSize(1280, 800), Extra::Refused},
        {"phone_scrolled", QSize(390, 844), Extra::Scrolled},
        {"desktop_scrolled", QSize(1280, 800), Extra::Scrolled},
        {"phone_last_method", QSize(390, 844), Extra::LastMethod},
        {"desktop_last_method", QSize(1280, 800), Extra::LastMethod},
        {"phone_database_failure", QSize(390, 844), Extra::Broken},
        {"desktop_database_failure", QSize(1280, 800), Extra::Broken},
        {"phone_stock_cut", QSize(390, 844), Extra::StockCut},
        {"desktop_stock_cut", QSize(1280, 800), Extra::StockCut},
        {"phone_sold_ticket_failed", QSize(390, 844), Extra::SoldTicketFailed},
        {"desktop_sold_ticket_failed", QSize(1280, 800), Extra::SoldTicketFailed},
    };
    // A failed shot only clears the flag; the remaining shots are still rendered, and the exit
    // code is 1 if at least one failed.
    bool ok = true;
    for (const Shot &shot : shots)
        ok &= render(shot, folder);
    return ok ? 0 : 1;
}
