#pragma once

#include "application/checkout/data/order_detail.h"

#include "foundation/utils/json_fwd.h"

class CloudListReader;

// Reads one stored order straight from the cloud collections.
class CheckoutCloudRepository final
{
public:
    explicit CheckoutCloudRepository(CloudListReader &cloud);

    [[nodiscard]] OrderDetail orderDetail(const QString &orderId) const;
    [[nodiscard]] std::optional<OrderRow> getOrder(const QString &orderId) const;
    [[nodiscard]] QList<ReceiptLine> receiptLines(const QString &orderId) const;
    [[nodiscard]] std::optional<QString>
    customerName(const std::optional<QString> &customerId) const;
    [[nodiscard]] std::optional<QString>
    paymentMethodLabel(const std::optional<QString> &methodName) const;
    [[nodiscard]] std::optional<QString> setting(const QString &key) const;

    // A cloud order row as the local OrderRow (the id is the cloud id).
    [[nodiscard]] static OrderRow orderFromCloud(const Json &row);

private:
    [[nodiscard]] std::optional<Json> first(const QString &collection, const QString &fields,
                                            const Json &filter) const;

    CloudListReader &m_cloud;
};
