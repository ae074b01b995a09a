#pragma once

#include "domain/sale/cart_state.h"

#include <QFuture>
#include <QString>

#include <exception>
#include <functional>
#include <optional>

class ProviderContainer;

// The till's two writes: paying the cart and holding it. Each holds the till busy while it runs
// (so that one cart is never both sold and held), empties the cart once the order is stored and
// fails with an AppException whose text the screen shows. What they store reaches every list
// through its tables; nothing is refreshed by hand.
namespace SaleActions {

// A stored sale or hold: the order's id, and the notice for the cashier when its copy to the
// cloud still waits (empty when none).
struct Stored
{
    QString orderId;
    QString syncNotice;
};

struct Payment
{
    CartState cart;
    qint64 amount = 0;
    QString method;
    // The payment page charges to the receiving account of the active method it shows; the
    // retail panel leaves the account to the repository.
    bool accountFromActiveMethods = false;
};

// Runs after the sale is stored and before the cart empties (the kitchen ticket); its own
// failures are its own.
using AfterCommit = std::function<QFuture<void>(const QString &orderId)>;

// Commits the sale of payment.cart. None when refused at once: the till is busy or the cart is
// empty. Fails at once, storing nothing, without a method ("Pilih metode pembayaran"), with a
// total too large to store, or when the amount is below the total ("Nominal pembayaran
// kurang"). A failure of the commit leaves the cart as it was and carries the text to show (the
// shortage, the loyalty refusal, or "Gagal memproses pesanan").
[[nodiscard]] QFuture<std::optional<Stored>> pay(ProviderContainer &container, Payment payment,
                                                 AfterCommit afterCommit = {});

// Stores the cart as a pending order. None when refused at once: the cart is empty or the till
// is busy. A failure keeps the cart and carries the taken table's text or
// "Gagal menyimpan pesanan".
[[nodiscard]] QFuture<std::optional<Stored>> hold(ProviderContainer &container);

// The text of a sync-pending notice of that order given since `serial`; empty when none.
[[nodiscard]] QString syncNoticeSince(ProviderContainer &container, quint64 serial,
                                      const QString &orderId);

// The text a payment screen shows for a failed sale.
[[nodiscard]] QString saleFailureText(const std::exception_ptr &error,
                                      ProviderContainer &container);

} // namespace SaleActions
