/*
 * Answers whether a module is on: its key must stand in the fixed list and its stored switch must
 * read as on. The notifier starts with an empty map, reads the keys one by one on a worker and
 * then swaps in the finished map in one step; until then a lookup falls back to false. The
 * blocking read comes from its own provider, so the notifier knows nothing of the dao behind it.
 */
#include "features/settings/application/feature_flags.h"

#include "core/providers/database_providers.h"
#include "core/providers/session_providers.h"
#include "core/utils/run_async.h"
#include "data/local/daos/setting_dao.h"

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
    // An absent value equals neither text and so reads as off. Nothing is trimmed or case-folded:
    // "TRUE" and " 1" are off too.
    return stored == QLatin1String("1") || stored == QLatin1String("true");
}

FeatureFlagsNotifier::FeatureFlagsNotifier(SettingReader reader)
{
    if (!reader)
        return;
    // The worker holds its own copy of the reader and fills a local map, so it shares no state
    // with the notifier while it runs.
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
                   // The switches stay as they were; the next user change reads them again.
               }
           });
}

const Provider<SettingReader> featureSettingReaderProvider(
    QStringLiteral("featureSettingReaderProvider"), [](ProviderRef &ref) -> SettingReader {
        const std::shared_ptr<SettingDao> settings = ref.watch(settingDaoProvider);
        return [settings](const QString &key) { return settings->getValue(key); };
    });

const NotifierProvider<FeatureFlagsNotifier>
    featureFlagsProvider(QStringLiteral("featureFlagsProvider"), [](ProviderRef &ref) {
        // Another user may belong to another tenant, with switches of its own.
        ref.watch(signedInUserProvider);
        return std::make_shared<FeatureFlagsNotifier>(ref.watch(featureSettingReaderProvider));
    });

const ProviderFamily<bool, QString>
    featureEnabledProvider(QStringLiteral("featureEnabledProvider"),
                           [](ProviderRef &ref, const QString &key) {
                               // The list check comes first, so a key outside the list is answered
                               // without watching the flags.
                               return FeatureKeys::isReleased(key)
                                      && ref.watch(featureFlagsProvider)->state().value(key, false);
                           });
