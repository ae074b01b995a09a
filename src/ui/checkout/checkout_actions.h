#pragma once

#include <QFuture>
#include <QString>
#include <QWidget>

class BdTopBarAction;
class ProviderContainer;

// The routines the cashier screens share around a sale. Messages show on `screen` only while it
// is still shown; what the routines store or empty happens whether or not it is. Their answer
// is cancelled when the screen goes first.

// Re-checks the cart against the latest stock, naming what changed when `notifyWhenAdjusted`;
// true when lines are left to pay. Fails with the stock read's error.
[[nodiscard]] QFuture<bool> validateCartForCheckout(QWidget *screen, ProviderContainer &container,
                                                    bool notifyWhenAdjusted = true);
// Stores the cart as a pending order, empties it and prints its kitchen ticket; true when held.
// Never fails. Refused with no message while another sale or hold of the till runs.
QFuture<bool> holdCart(QWidget *screen, ProviderContainer &container);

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
