#pragma once

#include "application/checkout/data/order_detail.h"

#include <QString>
#include <QWidget>

#include <optional>

class BdButton;
class BdIconButton;
class ProviderContainer;
class QMenu;
class QAction;
class TransactionDetailView;
class TxStatusBadge;
class QVBoxLayout;

// One order pushed over the order history or a customer's page: its receipt and the actions on
// it (print, ticket, share, continue or delete a held order, cancel a sale). The page stays open
// after a cancel and shows the reloaded order.
class TransactionDetailPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TransactionDetailPage)

public:
    // The phone menu's entries, in their order.
    enum class MobileAction { PrintOrder, VoidOrder };

    TransactionDetailPage(ProviderContainer &container, const QString &orderId,
                          QWidget *parent = nullptr);

    // Starts the delete of a held order or the cancel of a sale; nothing before the order loads
    // or once it is void.
    void voidOrder();
    // Loads the held order into the cashier's cart and opens the cashier.
    void resume();
    void chooseMobileAction(MobileAction action);

    [[nodiscard]] BdIconButton *resumeButton() const { return m_resume; }
    [[nodiscard]] BdIconButton *voidButton() const { return m_voidButton; }
    [[nodiscard]] QWidget *tabletActions() const { return m_tabletActions; }
    [[nodiscard]] BdIconButton *moreButton() const { return m_more; }
    [[nodiscard]] QAction *voidMenuAction() const { return m_voidAction; }
    [[nodiscard]] QWidget *bottomBar() const { return m_bottomBar; }
    [[nodiscard]] TransactionDetailView *view() const { return m_view; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void show(const std::optional<OrderDetail> &detail);
    void refreshChrome();
    void runVoid(bool refundPayment, bool restoreStock);

    ProviderContainer &m_container;
    QString m_orderId;
    std::optional<OrderRow> m_order;
    bool m_busy = false;
    BdIconButton *m_resume = nullptr;
    QWidget *m_tabletActions = nullptr;
    BdIconButton *m_voidButton = nullptr;
    BdIconButton *m_more = nullptr;
    QMenu *m_menu = nullptr;
    QAction *m_voidAction = nullptr;
    QWidget *m_badgeRow = nullptr;
    QVBoxLayout *m_badgeLayout = nullptr;
    TxStatusBadge *m_badge = nullptr;
    TransactionDetailView *m_view = nullptr;
    QWidget *m_bottomBar = nullptr;
};
