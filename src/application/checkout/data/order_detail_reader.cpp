/*
 * Assembles a stored order's detail from the local order, customer and settings DAOs. The row and
 * the line reads also stand alone; the full detail runs both, then looks up the customer name,
 * payment label and receipt texts. The object keeps only references, so the DAOs must outlive it.
 */
#include "application/checkout/data/order_detail_reader.h"

#include "data/local/daos/customer_dao.h"
#include "data/local/daos/order_dao.h"
#include "data/local/daos/setting_dao.h"

OrderDetailReader::OrderDetailReader(const OrderDao &orders, const CustomerDao &customers,
                                     const SettingDao &settings)
    : m_orders(orders)
    , m_customers(customers)
    , m_settings(settings)
{}

std::optional<OrderRow> OrderDetailReader::getOrder(const QString &orderId) const
{
    return m_orders.getOrder(orderId);
}

QList<ReceiptLine> OrderDetailReader::receiptLines(const QString &orderId) const
{
    QList<ReceiptLine> lines;
    for (const OrderDao::ReceiptLine &row : m_orders.orderItemsDetailed(orderId)) {
        // Absent values never reach a receipt line as such: a missing name becomes an empty text,
        // and a missing quantity, price or subtotal becomes 0.
        const QString name = row.productName.value_or(QString());
        lines.append({name, receiptVariant(name, row.itemName), row.qty.value_or(0),
                      row.price.value_or(0), row.subtotal.value_or(0), row.note});
    }
    return lines;
}

OrderDetail OrderDetailReader::orderDetail(const QString &orderId) const
{
    OrderDetail detail;
    detail.order = getOrder(orderId);
    detail.lines = receiptLines(orderId);
    // A customer id that matches no customer leaves the name unset, just like an order without a
    // customer.
    if (detail.order && detail.order->customer && !detail.order->customer->isEmpty()) {
        if (const auto customer = m_customers.getById(*detail.order->customer))
            detail.customerName = customer->name;
    }
    if (detail.order && detail.order->paymentMethod && !detail.order->paymentMethod->isEmpty()) {
        const QString &method = *detail.order->paymentMethod;
        // The order keeps the method by name; when the settings hold no row for it, that name is
        // itself shown as the label.
        const auto row = m_settings.paymentMethodByName(method);
        detail.paymentMethodLabel = row ? row->label : method;
    }
    detail.receiptHeader = m_settings.getValue(QStringLiteral("receipt_header"));
    detail.receiptFooter = m_settings.getValue(QStringLiteral("receipt_footer"));
    return detail;
}
