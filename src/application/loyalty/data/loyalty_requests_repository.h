#pragma once

#include "data/local/tables/loyalty_tables.h"
#include "data/local/tables/order_tables.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

class AppDatabase;

// A completed sale as the local database holds it.
struct LoyaltyRecoveredSale
{
    OrderRow order;
    QList<OrderItem> items;
};

// The tenant's rows of the loyalty checkout journal as the recovery card reads them, whoever
// staged them. Blocking; call it off the GUI thread.
class LoyaltyRequestsRepository final
{
public:
    LoyaltyRequestsRepository(std::shared_ptr<AppDatabase> db, QString tenant);

    [[nodiscard]] const QString &tenant() const { return m_tenant; }
    [[nodiscard]] AppDatabase &database() const { return *m_db; }

    // Every row of the tenant, in the order they were staged.
    [[nodiscard]] QList<LoyaltyCheckout> requests() const;
    // The cashier has dealt with the row; a row of another tenant is left alone.
    void acknowledge(const QString &id);
    // The local order and its lines, or none when the order is not here.
    [[nodiscard]] std::optional<LoyaltyRecoveredSale> sale(const QString &orderId) const;

private:
    std::shared_ptr<AppDatabase> m_db;
    QString m_tenant;
};
