#pragma once

#include "application/core/providers/provider_container.h"

#include <QFuture>
#include <QLatin1StringView>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class CloudReadApi;
class SettingsRepository;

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

// Where the switches live. Each part is optional; an empty store has no database, so every
// module stays off. read and storeLocal block and may throw; cloud and repository are asked on
// the GUI thread when a load or a write starts.
struct FeatureFlagStore
{
    // The local setting_general value of a key.
    std::function<std::optional<QString>(const QString &key)> read;
    // Keeps a cloud value in the local row, unqueued and without moving any counter.
    std::function<void(const QString &key, const QString &value)> storeLocal;
    // The cloud read of the moment: none without a cloud reader or offline.
    std::function<std::shared_ptr<CloudReadApi>()> cloud;
    // The settings store a switch is written through.
    std::function<std::shared_ptr<SettingsRepository>()> repository;
};

// The tenant's switch map: empty at first (every module off), then the local values, then, with
// a cloud reader online, the cloud's. Every load and write takes a new generation, and only the
// latest may publish, so a slow load never overwrites a later switch.
class FeatureFlagsNotifier final : public ValueNotifier<FeatureFlags>
{
public:
    explicit FeatureFlagsNotifier(FeatureFlagStore store = {}, QString tenant = {});

    // The tenant whose switches these are.
    [[nodiscard]] const QString &tenant() const { return m_tenant; }
    // Empties the map and reads the switches again after the current step.
    void reload();
    // Shows `shown` (the same tenant's map of a moment ago) and reads the switches again after
    // the current step.
    void reloadFrom(FeatureFlags shown);
    // Nothing is published any more.
    void dispose() { m_live = false; }

    // Writes the switch and publishes the new map. Switching on an unreleased key, or
    // self-ordering while tables are off, does nothing; switching tables off also switches
    // self-ordering off. A failed write reaches the caller through the future and publishes
    // nothing.
    QFuture<void> setEnabled(const QString &key, bool enabled);

private:
    void load(quint64 generation);
    void loadCloud(quint64 generation, const std::shared_ptr<CloudReadApi> &cloud,
                   const FeatureFlags &local);
    void publish(quint64 generation, FeatureFlags flags);

    FeatureFlagStore m_store;
    QString m_tenant;
    bool m_live = true;
    quint64 m_generation = 0;
};

// The switches' store over the main database and the settings store.
extern const Provider<FeatureFlagStore> featureFlagStoreProvider;
// Read again whenever the signed-in user's tenant changes (from an empty map; another user of the
// same tenant keeps the map) and after every commit to setting_general (from the map on show).
extern const NotifierProvider<FeatureFlagsNotifier> featureFlagsProvider;
// Reads the switches again (the cloud's too, when it can be read), keeping the map on show
// meanwhile: the pages' refresh.
void refreshFeatureFlags(ProviderContainer &container);
// True only for a released key whose switch is on.
extern const ProviderFamily<bool, QString> featureEnabledProvider;
