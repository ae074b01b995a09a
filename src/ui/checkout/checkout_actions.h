#pragma once

#include <QFuture>
#include <QString>
#include <QWidget>

class BdTopBarAction;
class ProviderContainer;

// The routines the cashier screens share around a sale. Messages show on `screen` only while it
// is still shown; what the routines store or empty happens whether or not it is.

// Re-checks the cart against the latest stock; true when lines are left to pay. Fails with the
// stock read's error.
[[nodiscard]] QFuture<bool> validateCartForCheckout(QWidget *screen, ProviderContainer &container,
                                                    bool notifyWhenAdjusted = true);
// Stores the cart as a pending order and empties it; true when held. Never fails. Refused with
// no message while another sale or hold of the till runs.
QFuture<bool> holdCart(QWidget *screen, ProviderContainer &container);
// Prints the order's kitchen ticket when a printer is saved and the restaurant prints kitchen
// tickets automatically; finishes when the print dialog has closed. Never fails.
QFuture<void> maybeAutoPrintKitchen(QWidget *screen, ProviderContainer &container,
                                    const QString &orderId);

// "Simpan" in the cashier screen's top bar: holds the cart, busy while its hold runs.
class HoldCartAction final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HoldCartAction)

public:
    explicit HoldCartAction(ProviderContainer &container, QWidget *parent = nullptr);

private:
    void hold();
    void refresh();

    ProviderContainer &m_container;
    BdTopBarAction *m_action = nullptr;
    bool m_busy = false;
};
