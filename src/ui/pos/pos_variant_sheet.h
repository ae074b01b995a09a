#pragma once

#include "application/pos/pos_add_flow.h"

#include <QWidget>

#include <functional>

class BdButton;
class ProviderContainer;
class QLabel;
class QVBoxLayout;

// The values one variant row shows.
struct PosVariantRowValues
{
    QString name;     // "Varian" when the item has none
    qint64 price = 0; // the item's own price, also where a branch price will be charged
    qint64 inCart = 0;
    std::optional<qint64> balance; // tracked items only
    [[nodiscard]] bool soldOut() const { return balance && *balance <= 0; }
    [[nodiscard]] std::optional<qint64> remaining() const;

    static PosVariantRowValues of(const Item &item, const CartState &cart,
                                  const QHash<QString, qint64> &balances);
};

// The variants of one product: each tap adds one unit and the sheet stays open. Balances are
// those taken when it opened; rows subtract the live quantity in the cart.
class PosVariantSheet final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PosVariantSheet)

public:
    PosVariantSheet(ProviderContainer &container, PosVariantChoice choice,
                    std::function<void(const Item &)> add, std::function<void()> close,
                    QWidget *parent = nullptr);

private:
    void rebuild();

    ProviderContainer &m_container;
    PosVariantChoice m_choice;
    std::function<void(const Item &)> m_add;
    std::function<void()> m_close;
    QVBoxLayout *m_rows = nullptr;
    QLabel *m_footer = nullptr;
    QLabel *m_subtotal = nullptr;
};

// Opens the variant sheet of a choice over the screen's window; its taps run the add flow.
void openPosVariantSheet(QWidget *screen, ProviderContainer &container, PosAddFlow &flow,
                         const PosVariantChoice &choice);
