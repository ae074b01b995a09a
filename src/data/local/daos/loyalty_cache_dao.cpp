/*
 * Caches one loyalty programme per tenant and one account per customer of a tenant. The two put
 * methods keep that rule themselves: each removes the rival row under another id and then upserts,
 * in one transaction, so a failure in between leaves the old row in place. The single-row lookups
 * by tenant or customer rely on it.
 */
#include "data/local/daos/loyalty_cache_dao.h"

#include "data/local/database_connection.h"
#include "data/local/database_context.h"

LoyaltyCacheDao::LoyaltyCacheDao(DatabaseContext &db)
    : m_db(db)
{}

std::optional<LoyaltyProgram> LoyaltyCacheDao::program(const QString &tenant) const
{
    return LoyaltyProgramsTable().selectOne(m_db.connection(), QStringLiteral("subscription = ?"),
                                            {tenant});
}

void LoyaltyCacheDao::putProgram(const LoyaltyProgram &row)
{
    DatabaseConnection &connection = m_db.connection();
    // At most one programme per tenant: a new programme id replaces the old row.
    connection.transaction([&] {
        // A row with the same id is spared and updated by the upsert. With P1 stored, putting P2
        // deletes P1 and inserts P2, while putting P1 again deletes nothing.
        connection.execute(
            QStringLiteral("DELETE FROM loyalty_programs WHERE subscription = ? AND id <> ?"),
            {row.subscription, row.id});
        LoyaltyProgramsTable().upsert(connection, row);
    });
}

void LoyaltyCacheDao::deletePrograms(const QString &tenant)
{
    // Removes programmes only; the tenant's cached accounts stay.
    m_db.connection().execute(QStringLiteral("DELETE FROM loyalty_programs WHERE subscription = ?"),
                              {tenant});
}

std::optional<LoyaltyAccount> LoyaltyCacheDao::account(const QString &tenant,
                                                       const QString &id) const
{
    // The id alone is not enough: an account stored under another tenant gives none.
    return LoyaltyAccountsTable().selectOne(
        m_db.connection(), QStringLiteral("subscription = ? AND id = ?"), {tenant, id});
}

std::optional<LoyaltyAccount> LoyaltyCacheDao::accountOfCustomer(const QString &tenant,
                                                                 const QString &customer) const
{
    return LoyaltyAccountsTable().selectOne(
        m_db.connection(), QStringLiteral("subscription = ? AND customer = ?"), {tenant, customer});
}

void LoyaltyCacheDao::putAccount(const LoyaltyAccount &row)
{
    DatabaseConnection &connection = m_db.connection();
    // One account per customer and tenant: an account of a new id replaces the old row.
    connection.transaction([&] {
        // Limited to this customer within this tenant, so accounts of other customers are
        // untouched.
        connection.execute(QStringLiteral("DELETE FROM loyalty_accounts WHERE subscription = ? "
                                          "AND customer = ? AND id <> ?"),
                           {row.subscription, row.customer, row.id});
        LoyaltyAccountsTable().upsert(connection, row);
    });
}
