#pragma once

#include "core/providers/provider_container.h"

#include <QLatin1StringView>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The module switches of a tenant, stored in setting_general under these keys.
namespace FeatureKeys {
inline constexpr QLatin1StringView Tables{"feature_tables_enabled"};
inline constexpr QLatin1StringView SelfOrder{"feature_self_order_enabled"};
inline constexpr QLatin1StringView JobStatus{"feature_job_status_enabled"};
inline constexpr QLatin1StringView OrderAttachment{"feature_order_attachment_enabled"};
inline constexpr QLatin1StringView Production{"feature_production_enabled"};

// The five keys, in order.
[[nodiscard]] const QStringList &all();
[[nodiscard]] bool isReleased(const QString &key);
} // namespace FeatureKeys

// A stored switch is on only as exactly "1" or "true".
[[nodiscard]] bool isSwitchOn(const std::optional<QString> &stored);

using FeatureFlags = QMap<QString, bool>;
// Reads one setting_general value; blocking, may throw.
using SettingReader = std::function<std::optional<QString>(const QString &key)>;

// The tenant's switch map: empty at first (every module off), then the local values read on a
// worker. A failed read leaves the map as it was.
class FeatureFlagsNotifier final : public ValueNotifier<FeatureFlags>
{
public:
    explicit FeatureFlagsNotifier(SettingReader reader);
};

// Where the switches are read from: the local setting_general rows. No reader means every module
// is off.
extern const Provider<SettingReader> featureSettingReaderProvider;
// Read again whenever the signed-in user changes.
extern const NotifierProvider<FeatureFlagsNotifier> featureFlagsProvider;
// True only for a released key whose switch is on.
extern const ProviderFamily<bool, QString> featureEnabledProvider;
