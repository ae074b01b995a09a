/*
 * Sets the user texts of the table errors.
 */
#include "application/dining_tables/data/dining_table_errors.h"

#include <utility>

DiningTableValidation::DiningTableValidation(const QString &message)
    : AppException(message)
{}

// The base class is initialised before m_name, so the message reads the name before it is moved
// away.
DiningTableNameTaken::DiningTableNameTaken(QString name)
    : AppException(QStringLiteral("Nama meja \"%1\" sudah digunakan").arg(name))
    , m_name(std::move(name))
{}

DiningTableInUse::DiningTableInUse(QString name)
    : AppException(
        QStringLiteral("Meja masih memiliki pesanan aktif. Selesaikan atau batalkan dulu."))
    , m_name(std::move(name))
{}
