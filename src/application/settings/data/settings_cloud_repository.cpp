/*
 * Reads settings and payment methods through the cloud read API and turns the JSON records into
 * optional texts and local rows. A read sends a filtered list request, and the fields of its
 * records pass through fieldText and textOf, so a missing field and a null one look the same to
 * callers. Nothing is cached or caught here.
 */
#include "application/settings/data/settings_cloud_repository.h"

#include "foundation/utils/json.h"
#include "data/cloud_read/cloud_read_api.h"
#include "data/local/cloud_collections.h"

namespace {

const QString kSettingGeneral = QString(Collection::SettingGeneral);
const QString kFields = QStringLiteral("name,value");

// A scalar as the text it shows; null and absence give none.
std::optional<QString> textOf(const Json &value)
{
    if (value.is_null())
        return std::nullopt;
    // Strings must be taken before dump(), which would put them in quotes; a number 5 becomes "5"
    // and true becomes "true".
    if (value.is_string())
        return value.get<QString>();
    return QString::fromStdString(value.dump());
}

std::optional<QString> fieldText(const Json &record, const char *field)
{
    const auto it = record.find(field);
    return it == record.end() ? std::nullopt : textOf(*it);
}

} // namespace

SettingsCloudRepository::SettingsCloudRepository(CloudReadApi &api)
    : m_api(api)
{}

std::optional<QString> SettingsCloudRepository::get(const QString &key) const
{
    const QList<Json> rows =
        m_api.list(kSettingGeneral, kFields, Json{{"name", {{"_eq", key}}}}, QString(), 1);
    if (rows.isEmpty())
        return std::nullopt;
    return fieldText(rows.first(), "value");
}

QHash<QString, std::optional<QString>>
SettingsCloudRepository::getMany(const QStringList &keys) const
{
    QStringList unique = keys;
    unique.removeDuplicates();
    QHash<QString, std::optional<QString>> values;
    if (unique.isEmpty())
        return values;
    // Each key starts as none, so a key without a record is still in the answer. Asked for a, a
    // and b where only b has a record, the request names two keys and the result is a: none, b:
    // its value. The contains() test below also drops names nobody asked for.
    for (const QString &key : std::as_const(unique))
        values.insert(key, std::nullopt);
    const QList<Json> rows = m_api.list(kSettingGeneral, kFields, Json{{"name", {{"_in", unique}}}},
                                        QString(), int(unique.size()));
    for (const Json &row : rows) {
        const std::optional<QString> name = row.is_object() ? fieldText(row, "name") : std::nullopt;
        // A later record of the same name wins.
        if (name && values.contains(*name))
            values.insert(*name, fieldText(row, "value"));
    }
    return values;
}

QList<SettingPaymentMethod> SettingsCloudRepository::paymentMethods() const
{
    const QList<Json> rows =
        m_api.list(QString(Collection::SettingPaymentMethods),
                   QStringLiteral("name,label,type,status,receipt_account.id"),
                   Json{{"is_deleted", {{"_neq", true}}}}, QStringLiteral("label"), -1);
    QList<SettingPaymentMethod> methods;
    methods.reserve(rows.size());
    for (const Json &row : rows)
        methods.append(paymentMethodOf(row));
    return methods;
}

QList<SettingPaymentMethod> SettingsCloudRepository::activePaymentMethods() const
{
    const Json filter{{"_and", Json::array({Json{{"is_deleted", {{"_neq", true}}}},
                                            Json{{"status", {{"_eq", "Active"}}}}})}};
    // Here receipt_account is asked for as it stands, while paymentMethods() asks for
    // receipt_account.id; paymentMethodOf takes both shapes.
    const QList<Json> rows = m_api.list(QString(Collection::SettingPaymentMethods),
                                        QStringLiteral("name,label,type,status,receipt_account,"
                                                       "is_deleted"),
                                        filter, QStringLiteral("label"), -1);
    QList<SettingPaymentMethod> methods;
    methods.reserve(rows.size());
    for (const Json &row : rows)
        methods.append(paymentMethodOf(row));
    return methods;
}

SettingPaymentMethod SettingsCloudRepository::paymentMethodOf(const Json &record)
{
    SettingPaymentMethod method;
    method.name = fieldText(record, "name").value_or(QString());
    method.label = fieldText(record, "label").value_or(QString());
    method.type = fieldText(record, "type").value_or(QString());
    // Status stays none when the record has none, unlike the three fields above, which become
    // empty text.
    method.status = fieldText(record, "status");
    const auto account = record.find("receipt_account");
    if (account != record.end()) {
        // An object {"id": 7} and a plain 7 both give "7"; a null gives none.
        method.receiptAccount = account->is_object() ? fieldText(*account, "id") : textOf(*account);
    }
    // The record's own flag is not read, because both list requests already leave out deleted
    // records. Records from another source must be filtered before they come here.
    method.isDeleted = false;
    return method;
}
