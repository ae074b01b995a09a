#include "features/settings/application/feature_flags.h"

#include "core/providers/session_providers.h"
#include "core/utils/run_async.h"

#include <QFuture>

const QStringList &FeatureKeys::all()
{
    static const QStringList keys{Tables, SelfOrder, JobStatus, OrderAttachment, Production};
    return keys;
}

bool FeatureKeys::isReleased(const QString &key)
{
    return all().contains(key);
}

bool isSwitchOn(const std::optional<QString> &stored)
{
    return stored == QLatin1String("1") || stored == QLatin1String("true");
}

FeatureFlagsNotifier::FeatureFlagsNotifier(SettingReader reader)
{
    if (!reader)
        return;
    thenOn(this, runAsync([reader] {
               FeatureFlags flags;
               for (const QString &key : FeatureKeys::all())
                   flags.insert(key, isSwitchOn(reader(key)));
               return flags;
           }),
           [this](QFuture<FeatureFlags> done) {
               try {
                   set(done.result());
               } catch (const std::exception &) {
                   // The switches stay as they were; the next tenant change reads them again.
               }
           });
}

const Provider<SettingReader>
    featureSettingReaderProvider(QStringLiteral("featureSettingReaderProvider"),
                                 [](ProviderRef &) { return SettingReader(); });

namespace {

// The tenant alone, so that another user of the same tenant keeps the loaded switches.
const Provider<std::optional<QString>> featureFlagsTenantProvider(
    QStringLiteral("featureFlagsTenantProvider"), [](ProviderRef &ref) -> std::optional<QString> {
        const std::optional<DirectusUser> user = ref.watch(signedInUserProvider);
        return user ? user->subscription : std::nullopt;
    });

} // namespace

const NotifierProvider<FeatureFlagsNotifier>
    featureFlagsProvider(QStringLiteral("featureFlagsProvider"), [](ProviderRef &ref) {
        ref.watch(featureFlagsTenantProvider);
        return std::make_shared<FeatureFlagsNotifier>(ref.watch(featureSettingReaderProvider));
    });

const ProviderFamily<bool, QString> featureEnabledProvider(
    QStringLiteral("featureEnabledProvider"), [](ProviderRef &ref, const QString &key) {
        return FeatureKeys::isReleased(key)
               && ref.watch(featureFlagsProvider)->state().value(key, false);
    });
