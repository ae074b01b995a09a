#pragma once

#include "application/transactions/data/transaction_filter.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class AppShell;
class BdAsyncView;
class ProviderContainer;
class QStackedWidget;
class QVBoxLayout;
class SavedOrderActionBar;
class SavedOrderDetail;
class SavedOrderRow;
struct CartState;

// The pending orders beside the detail of the one shown, laid out like a receipt; the cashier
// continues it at the till or deletes it. Two panes at every size.
class SavedOrdersPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SavedOrdersPage)

public:
    static constexpr const char *route = "/savedOrdersPage";

    SavedOrdersPage(ProviderContainer &container, const QString &location, bool pushed,
                    QWidget *parent = nullptr);

    // The order the detail shows: the selected one while listed, else the newest.
    [[nodiscard]] std::optional<TransactionListItem> shownOrder() const;
    [[nodiscard]] SavedOrderDetail *detail() const { return m_detail; }
    [[nodiscard]] QList<SavedOrderRow *> rows() const { return m_rowWidgets; }

private:
    void render(const QList<TransactionListItem> &items);
    void renderList();
    void renderDetail();
    void select(const QString &orderId);
    void setFlags(bool busy, bool deleting);
    void continueToPos(const TransactionListItem &order);
    void remove(const TransactionListItem &order);

    ProviderContainer &m_container;
    AppShell *m_shell = nullptr;
    BdAsyncView *m_async = nullptr;
    QStackedWidget *m_faces = nullptr;
    QVBoxLayout *m_listLayout = nullptr;
    QVBoxLayout *m_detailLayout = nullptr;
    QPointer<SavedOrderDetail> m_detail;
    QList<SavedOrderRow *> m_rowWidgets;
    QList<TransactionListItem> m_items;
    std::optional<QString> m_selectedId;
    bool m_busy = false;
    bool m_deleting = false;
};

// The detail pane of one pending order: its cart as a receipt card, and the action bar.
class SavedOrderDetail final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SavedOrderDetail)

public:
    SavedOrderDetail(ProviderContainer &container, const TransactionListItem &order,
                     std::function<void()> onDelete, std::function<void()> onContinue,
                     QWidget *parent = nullptr);

    [[nodiscard]] const TransactionListItem &order() const { return m_order; }
    // The listed values (number, customer, stored total) may change on a reload of the list.
    void setOrder(const TransactionListItem &order);
    void setFlags(bool busy, bool deleting);
    [[nodiscard]] SavedOrderActionBar *actions() const { return m_actions; }

private:
    void render();
    [[nodiscard]] QWidget *receiptCard(const CartState &cart) const;

    ProviderContainer &m_container;
    TransactionListItem m_order;
    QStackedWidget *m_body = nullptr;
    SavedOrderActionBar *m_actions = nullptr;
    bool m_hasLines = false;
    bool m_busy = false;
    bool m_deleting = false;
};
