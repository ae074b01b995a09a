#pragma once

#include "foundation/utils/json_fwd.h"
#include "data/local/tables/settings_tables.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class SettingDao;
class SyncRecorder;

// The tenant's settings (setting_general) and payment methods (setting_payment_methods): each
// write goes to the local table, then, in pro, to the recorder, then moves the data revision.
// A failure of the local write or of the hand-over to the recorder is thrown and the revision is
// then left alone. Blocking; for worker threads. Keeps no cache.
class SettingsRepository final
{
public:
    // recorder: none in lite.
    SettingsRepository(std::shared_ptr<SettingDao> settings,
                       std::shared_ptr<SyncRecorder> recorder);

    // The local value, or none when the key has no row.
    [[nodiscard]] std::optional<QString> get(const QString &key) const;
    // Always handed over as "create": the sync engine turns a key the cloud knows into an update.
    void set(const QString &key, const QString &value);
    // The local value only, handed to no one: a copy this device keeps of what the cloud holds
    // elsewhere.
    void keepOnDevice(const QString &key, const QString &value);

    // Adds an active method named by a slug of its label; returns that name key.
    QString addPaymentMethod(const QString &label, const std::optional<QString> &receiptAccount,
                             const QString &type);
    void updatePaymentMethodInfo(const QString &name, const QString &label, const QString &type);
    void setPaymentReceiptAccount(const QString &name, const std::optional<QString> &accountId);
    void setPaymentActive(const QString &name, bool active);
    // Hides the method for good; its row stays for the orders that name it.
    void deletePaymentMethod(const QString &name);
    // Local methods not deleted, by label.
    [[nodiscard]] QList<SettingPaymentMethod> paymentMethods() const;

    // Lower-case a-z0-9 runs joined by "-"; "metode" when nothing is left.
    [[nodiscard]] static QString slugify(const QString &label);
    // The slug, or the slug with "-2", "-3"... : the first name no local row has, deleted rows
    // included, so a deleted method's name is never reused.
    [[nodiscard]] QString uniquePaymentMethodName(const QString &label) const;

private:
    // Runs write with its one sync write kept beside it, then hands that to the recorder.
    void handOver(const std::function<void()> &write, const QString &collection,
                  const QString &localId, const QString &op, const Json &payload);

    std::shared_ptr<SettingDao> m_settings;
    std::shared_ptr<SyncRecorder> m_recorder;
};
