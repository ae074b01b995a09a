#pragma once

#include "domain/sale/cart_state.h"
#include "ui/core/widgets/bd_use_case.h"

#include <QFrame>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class BdButton;
class BdTopBarAction;
class ProviderContainer;
class QLabel;
class QVBoxLayout;
struct TransactionListItem;

// Gives true at once for an empty cart; otherwise asks whether the pending order may replace it.
void confirmReplaceCart(QWidget *context, ProviderContainer &container,
                        std::function<void(bool)> done);
// Asks, voids the pending order while it is still held and tells the outcome while the context
// is shown; done then gets whether it was voided.
void deleteSavedOrder(QWidget *context, ProviderContainer &container,
                      const TransactionListItem &order, std::function<void(bool)> done);
// confirmReplaceCart, then recallSavedOrder, its end shown on the context as outcome says.
void recallWithConfirm(QWidget *context, ProviderContainer &container, const QString &orderId,
                       BdOutcome<CartLoadResult> outcome);

// The cashier's top-bar entry to the pending orders, with their count as its badge; it cannot be
// tapped while there is none.
[[nodiscard]] BdTopBarAction *createSavedOrdersAction(ProviderContainer &container,
                                                      QWidget *parent = nullptr);
// The phone cashier's icon button to the pending orders: their count as a badge ("99+" from
// 100) and in its tooltip; off while there is none.
[[nodiscard]] QWidget *createMobileSavedOrdersAction(ProviderContainer &container,
                                                     QWidget *parent = nullptr);
// The pending orders in a bottom sheet: a list that recalls on tap on tablets, a list with a
// preview first on phones.
void showSavedOrdersSheet(QWidget *context, ProviderContainer &container);

// "Muat ulang detail", centred: reads the pending order's cart again.
[[nodiscard]] QWidget *savedOrderReload(ProviderContainer &container, const QString &orderId);
// One label and value row of an order's detail: the value right-aligned on at most two lines.
[[nodiscard]] QWidget *savedOrderDetailRow(const QString &label, const QString &value,
                                           bool emphasised = false, QWidget *parent = nullptr);
// A tappable row of a pending-orders list; a selected row is highlighted.
class SavedOrderRow final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SavedOrderRow)

public:
    explicit SavedOrderRow(QWidget *parent = nullptr);
    void setOnTap(std::function<void()> onTap) { m_onTap = std::move(onTap); }
    void setSelected(bool selected);
    [[nodiscard]] bool isSelected() const { return m_selected; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    std::function<void()> m_onTap;
    bool m_pressed = false;
    bool m_selected = false;
};

// The "Hapus" and "Lanjutkan ke POS" pair under a pending order's detail.
class SavedOrderActionBar final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SavedOrderActionBar)

public:
    SavedOrderActionBar(int deleteWidth, std::function<void()> onDelete,
                        std::function<void()> onContinue, QWidget *parent = nullptr);
    // Continue needs a loaded cart with lines; while either action runs both are off.
    void setState(bool hasLines, bool recalling, bool deleting);

    [[nodiscard]] BdButton *deleteButton() const { return m_delete; }
    [[nodiscard]] BdButton *continueButton() const { return m_continue; }

private:
    BdButton *m_delete = nullptr;
    BdButton *m_continue = nullptr;
};
