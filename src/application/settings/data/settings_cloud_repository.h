#pragma once

#include "foundation/utils/json_fwd.h"
#include "data/local/tables/settings_tables.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class CloudReadApi;

// The tenant's settings and payment methods as the cloud holds them. Blocking; failures go to
// the caller (the cloud-first rule falls back to the local tables on HTTP failures).
class SettingsCloudRepository final
{
public:
    explicit SettingsCloudRepository(CloudReadApi &api);

    // The value of one key, or none when the cloud has no record (or a null value).
    [[nodiscard]] std::optional<QString> get(const QString &key) const;
    // Every requested key, none where the cloud has no record; one request for all of them.
    [[nodiscard]] QHash<QString, std::optional<QString>> getMany(const QStringList &keys) const;
    // The methods not deleted, by label.
    [[nodiscard]] QList<SettingPaymentMethod> paymentMethods() const;
    // The methods not deleted whose status is "Active", by label (the server's order).
    [[nodiscard]] QList<SettingPaymentMethod> activePaymentMethods() const;

    // A cloud payment-method record as a local row; an expanded receiving account gives its id.
    [[nodiscard]] static SettingPaymentMethod paymentMethodOf(const Json &record);

private:
    CloudReadApi &m_api;
};
