/*
 * Keeps settings and payment methods in the local tables and passes each change on for syncing. A
 * writing method builds the local change and a JSON payload with the same values, and handOver
 * gives both to WriteSupport; the two must be kept in step, or the cloud would differ from this
 * device. keepOnDevice goes round that path on purpose, and reads touch the local tables alone.
 */
#include "application/settings/data/settings_repository.h"

#include "foundation/utils/json.h"
#include "data/local/cloud_collections.h"
#include "data/local/daos/setting_dao.h"
#include "data/sync/sync_recorder.h"
#include "application/common/data/write_support.h"

#include <QRegularExpression>

namespace {

const QString kSettingGeneral = QString(Collection::SettingGeneral);
const QString kPaymentMethods = QString(Collection::SettingPaymentMethods);

// Keeps an absent value in the payload as an explicit null, so a cleared account is sent as a
// change and not as a missing field.
Json nullable(const std::optional<QString> &value)
{
    return value ? Json(*value) : Json(nullptr);
}

} // namespace

SettingsRepository::SettingsRepository(std::shared_ptr<SettingDao> settings,
                                       std::shared_ptr<SyncRecorder> recorder)
    : m_settings(std::move(settings))
    , m_recorder(std::move(recorder))
{}

std::optional<QString> SettingsRepository::get(const QString &key) const
{
    return m_settings->getValue(key);
}

void SettingsRepository::set(const QString &key, const QString &value)
{
    // Settings belong to the tenant, not to a branch.
    handOver([&] { m_settings->setValue(key, value); }, kSettingGeneral, key,
             QStringLiteral("create"), Json{{"local_id", key}, {"name", key}, {"value", value}});
}

void SettingsRepository::keepOnDevice(const QString &key, const QString &value)
{
    m_settings->setValue(key, value);
}

QString SettingsRepository::addPaymentMethod(const QString &label,
                                             const std::optional<QString> &receiptAccount,
                                             const QString &type)
{
    // The name is settled before the write because it is the row's key, the sync write's local id
    // and the returned value alike.
    const QString name = uniquePaymentMethodName(label);
    SettingPaymentMethodsCompanion row;
    row.name = name;
    row.label = label;
    row.type = type;
    row.status = QStringLiteral("Active");
    row.receiptAccount = receiptAccount;
    // A twin added at the same moment fails here on the key; the caller reports it.
    handOver([&] { m_settings->insertPaymentMethod(row); }, kPaymentMethods, name,
             QStringLiteral("create"),
             Json{{"local_id", name},
                  {"name", name},
                  {"label", label},
                  {"type", type},
                  {"status", "Active"},
                  {"receipt_account", nullable(receiptAccount)},
                  {"is_deleted", false}});
    return name;
}

void SettingsRepository::updatePaymentMethodInfo(const QString &name, const QString &label,
                                                 const QString &type)
{
    PaymentMethodChanges changes;
    changes.label = label;
    changes.type = type;
    // The payload holds just the edited fields; status and receiving account are not part of this
    // update.
    handOver([&] { (void)m_settings->updatePaymentMethod(name, changes); }, kPaymentMethods, name,
             QStringLiteral("update"), Json{{"label", label}, {"type", type}});
}

void SettingsRepository::setPaymentReceiptAccount(const QString &name,
                                                  const std::optional<QString> &accountId)
{
    PaymentMethodChanges changes;
    changes.receiptAccount = accountId;
    handOver([&] { (void)m_settings->updatePaymentMethod(name, changes); }, kPaymentMethods, name,
             QStringLiteral("update"), Json{{"receipt_account", nullable(accountId)}});
}

void SettingsRepository::setPaymentActive(const QString &name, bool active)
{
    // "Active" must keep this exact spelling: SettingsCloudRepository::activePaymentMethods
    // filters on it.
    const QString status = active ? QStringLiteral("Active") : QStringLiteral("Inactive");
    PaymentMethodChanges changes;
    changes.status = status;
    handOver([&] { (void)m_settings->updatePaymentMethod(name, changes); }, kPaymentMethods, name,
             QStringLiteral("update"), Json{{"status", status}});
}

void SettingsRepository::deletePaymentMethod(const QString &name)
{
    PaymentMethodChanges changes;
    changes.isDeleted = true;
    // Locally this is an update that sets a flag, but it is handed over as "delete". The payload
    // is empty because the local id alone names the record.
    handOver([&] { (void)m_settings->updatePaymentMethod(name, changes); }, kPaymentMethods, name,
             QStringLiteral("delete"), Json::object());
}

QList<SettingPaymentMethod> SettingsRepository::paymentMethods() const
{
    return m_settings->allPaymentMethods();
}

QString SettingsRepository::slugify(const QString &label)
{
    static const QRegularExpression others(QStringLiteral("[^a-z0-9]+"));
    // Lower-casing has to come before the replacement, or capitals would count as foreign
    // characters: "Tunai" would end as "unai". In order, " QR / Kartu #1 " becomes "qr / kartu #1"
    // and then "qr-kartu-1".
    QString slug = label.toLower().trimmed();
    slug.replace(others, QStringLiteral("-"));
    // A run of other characters has already shrunk to one dash, so at most one is left at each
    // end: "(Tunai)" is "-tunai-" here and leaves as "tunai".
    while (slug.startsWith(u'-'))
        slug.remove(0, 1);
    while (slug.endsWith(u'-'))
        slug.chop(1);
    // A label such as "!!!" has nothing left by now; the fallback keeps the name key from being
    // empty.
    return slug.isEmpty() ? QStringLiteral("metode") : slug;
}

QString SettingsRepository::uniquePaymentMethodName(const QString &label) const
{
    const QString slug = slugify(label);
    QString candidate = slug;
    // The number is added to the slug, not to the last candidate: with "tunai" and "tunai-2"
    // taken, the result is "tunai-3", not "tunai-2-3".
    for (int suffix = 2; m_settings->paymentMethodByName(candidate); ++suffix)
        candidate = slug + u'-' + QString::number(suffix);
    return candidate;
}

void SettingsRepository::handOver(const std::function<void()> &write, const QString &collection,
                                  const QString &localId, const QString &op, const Json &payload)
{
    // The op stands before the local id here, the reverse of this method's parameters. Both are
    // QStrings, so a swap would still compile. The recorder pointer is null in lite.
    WriteSupport::storeAndSend(m_recorder.get(), write,
                               {collection, op, localId, payload, std::nullopt});
}
