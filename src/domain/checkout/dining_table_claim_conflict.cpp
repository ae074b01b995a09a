/*
 * Builds the conflict's text from the table name, with a generic word for a blank one.
 */
#include "domain/checkout/dining_table_claim_conflict.h"

#include <utility>

namespace {

QString messageFor(const std::optional<QString> &tableName)
{
    const QString name = tableName.value_or(QString()).trimmed();
    if (name.isEmpty())
        return QStringLiteral("Meja sudah digunakan pesanan lain. Pilih meja berbeda.");
    return name + QStringLiteral(" sudah digunakan pesanan lain. Pilih meja berbeda.");
}

} // namespace

// Bases are initialised before members, so the message is built before tableName is moved away.
DiningTableClaimConflict::DiningTableClaimConflict(std::optional<QString> tableName)
    : AppException(messageFor(tableName))
    , m_tableName(std::move(tableName))
{}
