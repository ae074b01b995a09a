#pragma once

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class ProviderContainer;

// The till's two writes: paying the cart and holding it. Each holds the till busy while it
// writes (so that one cart is never both sold and held), empties the cart once the order is
// stored and fails with an AppException whose text the screen shows. What they store reaches
// every list through its tables; nothing is refreshed by hand.
namespace SaleActions {

// A stored sale or hold: the order's id; the notice for the cashier when its copy to the cloud
// still waits, and the failure of its kitchen ticket (each empty when none).
struct Stored
{
    QString orderId;
    QString syncNotice{};
    QString kitchenFailure{};
};

// What the cashier chose to pay with: the amount typed and the method's key (empty: none).
struct Payment
{
    qint64 amount = 0;
    QString method;
};

// The screen a press of a pay button comes from.
enum class PayFrom {
    // The retail panel commits the cart as it stands.
    RetailPanel,
    // The payment page first re-checks the cart against stock, has the loyalty card reloaded,
    // stops when the cart changed, finalises a resumed self-order paid online, charges to the
    // receiving account of the active method and prints the kitchen ticket after the commit.
    PaymentPage,
};

// What the flow asks of the screen that pays. It asks only while `shown` lives.
struct PayScreen
{
    PayFrom from = PayFrom::RetailPanel;
    // The screen: the steps before the commit and the kitchen ticket run only while it lives.
    QPointer<QObject> shown;
    // What the cashier chose, asked when the flow takes it: at the press on the panel, after
    // the checks on the payment page.
    std::function<Payment()> chosen;
    // The payment page's loyalty card reads the customer's programme and balance again; true
    // when it is ready to pay. None: no card.
    std::function<QFuture<bool>()> loyaltyReady{};
    // The commit starts: from here until the answer the screen shows itself busy.
    std::function<void()> committing{};
};

// The answer of a press: the sale stored, or nothing sold with the notice (an information, not
// an error) that says why, empty when the press ended without a word.
struct Paid
{
    std::optional<Stored> stored;
    QString notice;
};

// One press of a pay button, from the press to the stored sale. Nothing is sold, without a word,
// while the till is busy or the cart is empty. Fails, storing nothing and keeping the cart,
// with the text to show: "Stok item di keranjang sudah habis", "Pilih metode pembayaran",
// "Nominal pembayaran kurang" (told before the till turns busy), the commit's refusal (a
// shortage, a loyalty refusal) or "Gagal memproses pesanan". Once stored, the sale is never
// reported as failed: a kitchen ticket that cannot be printed is named in the answer.
[[nodiscard]] QFuture<Paid> pay(ProviderContainer &container, PayScreen screen);

// Stores the cart as a pending order, then prints its kitchen ticket while `screen` lives.
// None when refused at once: the cart is empty or the till is busy. A failure keeps the cart
// and carries the taken table's text or "Gagal menyimpan pesanan".
[[nodiscard]] QFuture<std::optional<Stored>> hold(ProviderContainer &container, QObject *screen);

// What the stock check did to the cart: the notice naming what it cut or removed (empty when
// nothing changed), and whether any line is left to pay.
struct CartChecked
{
    QString notice;
    bool linesLeft = true;
};

// The refusal of a cart the stock check left without a line.
extern const QString cartSoldOutText;

// Re-checks the cart against the latest stock, cutting or removing lines. A cart left without
// a line is an answer, so that what was removed can still be told. Fails with the refusal of a
// total too large to store, or with the stock read's error.
[[nodiscard]] QFuture<CartChecked> checkCart(ProviderContainer &container);

// Prints the kitchen ticket of an order just stored when a printer is saved and the restaurant
// prints kitchen tickets automatically, while `screen` lives; answers the failure to show
// (empty when printed, not asked for, or the screen went). Never fails.
[[nodiscard]] QFuture<QString> maybeAutoPrintKitchen(ProviderContainer &container, QObject *screen,
                                                     const QString &orderId);

} // namespace SaleActions
