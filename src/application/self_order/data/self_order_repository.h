#pragma once

#include "foundation/utils/json_fwd.h"
#include "application/self_order/data/self_order_models.h"
#include "application/self_order/data/self_order_service_client.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

class CloudReadApi;

// The self-orders of a branch as the cloud holds them, their review through the self-order web
// service, and what changed in the catalogue since the customer ordered. Blocking; reads throw
// what the cloud reader throws.
class SelfOrderRepository final
{
public:
    // Decided orders ("Saved", "Void") kept in the inbox, newest first; waiting ones are all kept.
    static constexpr int decidedLimit = 100;

    // bumpOrders moves the "Orders" signal after an accepted review; callable from any thread.
    SelfOrderRepository(std::shared_ptr<CloudReadApi> api, SelfOrderServiceClient service,
                        std::function<void()> bumpOrders);

    // Every waiting self-order of the branch and the newest decided ones, newest first, with
    // their lines.
    [[nodiscard]] QList<SelfOrderInboxItem> inbox(const QString &branch) const;
    // The service's answer ("ok", "applied", "message"); throws AppException with the text for
    // the user when it refuses or cannot be reached.
    Json approve(const QString &orderId);
    Json reject(const QString &orderId, const QString &reason);
    // Deleted items, changed prices and short stock of the order's lines against the branch's
    // catalogue now; empty when nothing changed. Any failed read fails the whole check.
    [[nodiscard]] QList<SelfOrderConflict> conflicts(const SelfOrderInboxItem &order,
                                                     const QString &branch) const;

    // One inbox item from an "Orders" record and its lines.
    [[nodiscard]] static SelfOrderInboxItem itemOf(const Json &order, QList<SelfOrderLine> lines);
    // One line of an "OrderItems" record; none without an order or an item.
    [[nodiscard]] static std::optional<std::pair<QString, SelfOrderLine>> lineOf(const Json &row);

private:
    Json review(const QString &orderId, const QString &action,
                const std::optional<QString> &reason);

    std::shared_ptr<CloudReadApi> m_api;
    SelfOrderServiceClient m_service;
    std::function<void()> m_bumpOrders;
};
