/*
 * Reads and writes settings and payment methods through the table classes, each call on the
 * context's current connection. Reads that only need undeleted methods by label, or one by key, go
 * through the soft-delete helper; filtered reads and the writes address the tables directly.
 */
#include "data/local/daos/setting_dao.h"

#include "data/local/database_connection.h"
#include "data/local/database_context.h"

SettingDao::SettingDao(DatabaseContext &db)
    : m_db(db)
    , m_paymentMethods(db, "label ASC")
{}

std::optional<QString> SettingDao::getValue(const QString &key) const
{
    const std::optional<SettingGeneralRow> row =
        SettingGeneralTable().selectOne(m_db.connection(), QStringLiteral("name = ?"), {key});
    // A missing row and a stored NULL both come back as no value, so callers cannot tell them
    // apart.
    return row ? row->value : std::nullopt;
}

void SettingDao::setValue(const QString &key, const std::optional<QString> &value)
{
    SettingGeneralCompanion row;
    row.name = key;
    // An empty optional is passed on as a present null, which clears the value but keeps the row.
    row.value = value;
    SettingGeneralTable().upsert(m_db.connection(), row);
}

QList<SettingPaymentMethod> SettingDao::allPaymentMethods() const
{
    return m_paymentMethods.getAll();
}

QList<SettingPaymentMethod> SettingDao::activePaymentMethods() const
{
    return SettingPaymentMethodsTable().select(
        m_db.connection(), QStringLiteral("is_deleted = 0 AND status = ? ORDER BY label ASC"),
        {QStringLiteral("Active")});
}

std::optional<SettingPaymentMethod> SettingDao::paymentMethodByName(const QString &name) const
{
    return m_paymentMethods.getById(name);
}

void SettingDao::insertPaymentMethod(const SettingPaymentMethodsCompanion &method)
{
    SettingPaymentMethodsTable().insert(m_db.connection(), method);
}

int SettingDao::updatePaymentMethod(const QString &name, const PaymentMethodChanges &changes)
{
    // The name serves only as the condition and is not copied into the row, so an update cannot
    // rename a method.
    SettingPaymentMethodsCompanion row;
    row.label = changes.label;
    row.type = changes.type;
    row.status = changes.status;
    row.receiptAccount = changes.receiptAccount;
    row.isDeleted = changes.isDeleted;
    return SettingPaymentMethodsTable().update(m_db.connection(), row, QStringLiteral("name = ?"),
                                               {name});
}

qint64 SettingDao::paymentMethodsUsingAccount(const QString &accountId) const
{
    // Deleted methods do not count, so they do not keep an account in use.
    return m_db.connection()
        .scalar(QStringLiteral("SELECT COUNT(name) FROM setting_payment_methods "
                               "WHERE receipt_account = ? AND is_deleted = 0"),
                {accountId})
        .toInt();
}
