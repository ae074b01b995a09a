#pragma once

#include "data/local/tables/loyalty_tables.h"

#include <QString>

#include <optional>

class DatabaseContext;

// The device's copies of the tenant's loyalty programme and members' accounts. Every read and
// delete names the tenant, so one tenant never sees another's rows.
class LoyaltyCacheDao final
{
public:
    explicit LoyaltyCacheDao(DatabaseContext &db);

    [[nodiscard]] std::optional<LoyaltyProgram> program(const QString &tenant) const;
    // Keeps row as the tenant's one programme (another programme id of the tenant goes).
    void putProgram(const LoyaltyProgram &row);
    void deletePrograms(const QString &tenant);

    [[nodiscard]] std::optional<LoyaltyAccount> account(const QString &tenant,
                                                        const QString &id) const;
    [[nodiscard]] std::optional<LoyaltyAccount> accountOfCustomer(const QString &tenant,
                                                                  const QString &customer) const;
    // Keeps row as the customer's one account in its tenant.
    void putAccount(const LoyaltyAccount &row);

private:
    DatabaseContext &m_db;
};
