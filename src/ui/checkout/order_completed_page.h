#pragma once

#include "ui/core/navigation/router/app_routes.h"
#include "application/checkout/data/order_detail.h"

#include <QString>
#include <QWidget>

#include <optional>

class AppShell;
class BdAsyncView;
class ProviderContainer;
class QVBoxLayout;

// The page after a committed sale: the payment confirmed with the total, the change and the
// receipt, and the print, share and new-transaction actions. Its location is
// "/orderCompletedPage?id=" and the order id.
class OrderCompletedPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OrderCompletedPage)

public:
    static constexpr const char *route = AppRoutes::OrderCompleted;

    OrderCompletedPage(ProviderContainer &container, const QString &orderId,
                       const QString &location, bool pushed, QWidget *parent = nullptr);

    // The location that opens the page for an order.
    [[nodiscard]] static QString locationFor(const QString &orderId);
    // The order id of such a location; empty when it has none.
    [[nodiscard]] static QString orderIdOf(const QString &location);

    [[nodiscard]] const QString &orderId() const { return m_orderId; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void render(const OrderDetail &detail);
    void rebuild();
    QWidget *phoneBody(const OrderDetail &detail, const OrderRow &order);
    QWidget *tabletBody(const OrderDetail &detail, const OrderRow &order);
    QWidget *receiptCard(const OrderDetail &detail, const OrderRow &order);
    void newTransaction();
    [[nodiscard]] bool isTablet() const;

    ProviderContainer &m_container;
    QString m_orderId;
    AppShell *m_shell = nullptr;
    BdAsyncView *m_async = nullptr;
    QWidget *m_content = nullptr;
    QVBoxLayout *m_contentLayout = nullptr;
    QWidget *m_built = nullptr;
    QList<QWidget *> m_phoneActions;
    std::optional<OrderDetail> m_detail;
    std::optional<bool> m_builtTablet;
};
