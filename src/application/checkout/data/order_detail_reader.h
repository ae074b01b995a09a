#pragma once

#include "application/checkout/data/order_detail.h"

class CustomerDao;
class OrderDao;
class SettingDao;

// The local read side of a stored order: its row, its printable lines and the whole detail.
class OrderDetailReader final
{
public:
    OrderDetailReader(const OrderDao &orders, const CustomerDao &customers,
                      const SettingDao &settings);

    // The row, deleted or not; none when unknown.
    [[nodiscard]] std::optional<OrderRow> getOrder(const QString &orderId) const;
    // The lines that are not deleted, in the order the database gives them.
    [[nodiscard]] QList<ReceiptLine> receiptLines(const QString &orderId) const;
    [[nodiscard]] OrderDetail orderDetail(const QString &orderId) const;

private:
    const OrderDao &m_orders;
    const CustomerDao &m_customers;
    const SettingDao &m_settings;
};
