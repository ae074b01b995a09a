/*
 * Reads the tenant's loyalty checkout rows, marks one as acknowledged and loads the local order
 * behind one. The tenant given at construction limits the first two; sale looks an order up by its
 * id alone.
 */
#include "application/loyalty/data/loyalty_requests_repository.h"

#include "data/local/app_database.h"
#include "data/local/daos/order_dao.h"

#include <utility>

LoyaltyRequestsRepository::LoyaltyRequestsRepository(std::shared_ptr<AppDatabase> db,
                                                     QString tenant)
    : m_db(std::move(db))
    , m_tenant(std::move(tenant))
{}

QList<LoyaltyCheckout> LoyaltyRequestsRepository::requests() const
{
    return m_db->loyaltyCheckouts().select(m_db->connection(), QStringLiteral("subscription = ?"),
                                           {m_tenant});
}

void LoyaltyRequestsRepository::acknowledge(const QString &id)
{
    // The tenant condition makes another tenant's id match no row, so the call then changes
    // nothing and raises no error.
    m_db->connection().execute(QStringLiteral("UPDATE loyalty_checkouts SET acknowledged = 1 "
                                              "WHERE id = ? AND subscription = ?"),
                               {id, m_tenant});
}

std::optional<LoyaltyRecoveredSale> LoyaltyRequestsRepository::sale(const QString &orderId) const
{
    OrderDao &orders = m_db->orderDao();
    std::optional<OrderRow> order = orders.getOrder(orderId);
    if (!order)
        return std::nullopt;
    // The lines are looked up by orderId, not through the order, which has been moved from here.
    return LoyaltyRecoveredSale{std::move(*order), orders.itemsOfOrder(orderId)};
}
