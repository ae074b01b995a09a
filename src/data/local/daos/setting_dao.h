#pragma once

#include "data/local/daos/soft_delete_dao.h"
#include "data/local/tables/settings_tables.h"
#include "data/local/value.h"

#include <QList>
#include <QString>

#include <optional>

class DatabaseContext;

// The columns of a payment method that one update writes; absent fields keep their value and a
// present null writes NULL. The key is not among them: it never changes.
struct PaymentMethodChanges
{
    Value<QString> label{};
    Value<QString> type{};
    Value<QString> status{};
    Value<QString> receiptAccount{};
    Value<bool> isDeleted{};

    bool operator==(const PaymentMethodChanges &) const = default;
};

// The tenant's key-value settings (setting_general) and its payment methods
// (setting_payment_methods). Every write throws the database's error.
class SettingDao final
{
public:
    explicit SettingDao(DatabaseContext &db);

    // The stored value, or none when the key has no row or holds NULL.
    [[nodiscard]] std::optional<QString> getValue(const QString &key) const;
    // Inserts the key, or overwrites the value of the existing row.
    void setValue(const QString &key, const std::optional<QString> &value);

    // Methods not deleted, by label.
    [[nodiscard]] QList<SettingPaymentMethod> allPaymentMethods() const;
    // Methods not deleted whose status is "Active", by label.
    [[nodiscard]] QList<SettingPaymentMethod> activePaymentMethods() const;
    // The method with that key, deleted or not.
    [[nodiscard]] std::optional<SettingPaymentMethod>
    paymentMethodByName(const QString &name) const;
    // Plain insert: an existing key fails.
    void insertPaymentMethod(const SettingPaymentMethodsCompanion &method);
    // Writes the given columns of the method with that key; returns the rows changed (0 when
    // no row has the key or nothing is given).
    int updatePaymentMethod(const QString &name, const PaymentMethodChanges &changes);
    // Methods not deleted that book their receipts to the account.
    [[nodiscard]] qint64 paymentMethodsUsingAccount(const QString &accountId) const;

private:
    DatabaseContext &m_db;
    SoftDeleteDao<SettingPaymentMethodsTable> m_paymentMethods;
};
