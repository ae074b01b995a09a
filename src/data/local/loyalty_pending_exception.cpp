/*
 * Two guards over loyalty_checkouts, each throwing with the id of the first row that blocks, so
 * they have to run before the caller deletes or overwrites anything.
 */
#include "data/local/loyalty_pending_exception.h"

#include "data/local/daos/dao_reads.h"
#include "data/local/database_connection.h"
#include "data/local/database_context.h"
#include "data/local/tables/loyalty_rules.h"

using DaoReads::boolOf;
using DaoReads::textOf;

LoyaltyPendingException::LoyaltyPendingException(const QString &requestId)
    : AppException(QStringLiteral("Hasil pembayaran belum pasti. Pulihkan transaksi ") + requestId
                   + QStringLiteral(" sebelum membuat pembayaran baru."))
    , m_requestId(requestId)
{}

void assertLoyaltySettled(DatabaseContext &db)
{
    const QString done = LoyaltyCheckoutStateX::storageName(LoyaltyCheckoutState::Done);
    const QString failed = LoyaltyCheckoutStateX::storageName(LoyaltyCheckoutState::Failed);
    // Rows of every tenant are read, and rowid orders those with equal created_at; an empty table
    // passes.
    const QList<ResultRow> rows = db.connection().select(QStringLiteral(
        "SELECT id, state, local_committed FROM loyalty_checkouts ORDER BY created_at, rowid"));
    for (const ResultRow &row : rows) {
        const QString state = textOf(row, "state");
        const bool committed = boolOf(row, "local_committed");
        // A failed request that never committed locally changed nothing on either side.
        const bool settled = state == done || (state == failed && !committed);
        // Any state other than these two blocks, an unknown one included; "failed" with
        // local_committed = 1 blocks too, since the local books already changed.
        if (!settled)
            throw LoyaltyPendingException(textOf(row, "id"));
    }
}

void assertLoyaltyMirrorSafe(DatabaseContext &db, const QString &tenantId)
{
    // The state column plays no part here: a "failed" row still blocks while it is committed and
    // its response is NULL.
    const std::optional<ResultRow> row = db.connection().selectOne(
        QStringLiteral("SELECT id FROM loyalty_checkouts WHERE subscription = ? AND "
                       "local_committed = 1 AND response IS NULL ORDER BY created_at, rowid "
                       "LIMIT 1"),
        {tenantId});
    if (row)
        throw LoyaltyPendingException(textOf(*row, "id"));
}
