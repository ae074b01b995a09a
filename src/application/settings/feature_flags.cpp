/*
 * Loads a tenant's module switches in two phases and writes changes to them. A load reads the
 * local values on a worker and publishes them, then asks the cloud, stores what it finds locally
 * and publishes again. Results come back to the notifier, where publish drops those whose
 * generation is no longer the latest or whose notifier was disposed. A commit to setting_general
 * makes featureFlagsProvider build a new notifier, which starts from the map on show when the
 * tenant is the same.
 */
#include "application/settings/feature_flags.h"

#include "application/core/cloud/cloud_read_providers.h"
#include "application/core/connectivity/connectivity_providers.h"
#include "application/core/database/database_providers.h"
#include "application/core/session/session_providers.h"
#include "application/core/providers/table_watch.h"
#include "foundation/utils/app_exception.h"
#include "foundation/utils/run_async.h"
#include "data/cloud_read/cloud_read_api.h"
#include "data/local/daos/setting_dao.h"
#include "application/settings/settings_providers.h"
#include "application/settings/data/settings_cloud_repository.h"
#include "application/settings/data/settings_repository.h"

#include <QFuture>
#include <QMetaObject>
#include <QPointer>
#include <QPromise>

#include <utility>

namespace {

// What the cloud read brings back: the local map with the cloud's values laid over it. fromCloud
// stays false when no key had a cloud value, and the map is then not published a second time.
struct CloudPhase
{
    FeatureFlags flags;
    bool fromCloud = false;
};

// The tenant of the signed-in user, or "": the switches follow the tenant, not the user.
const Provider<QString>
    flagsTenantProvider(QStringLiteral("flagsTenantProvider"), [](ProviderRef &ref) {
        const std::optional<DirectusUser> user = ref.watch(signedInUserProvider);
        return user ? user->subscription.value_or(QString()) : QString();
    });

// Whether the switches can be read from the cloud now. Before the tenant's record has said
// that its data lives in the cloud (a device's first sign-in) there is no cloud reader; the
// switches are read again the moment there is one.
const Provider<bool>
    flagsCloudReadyProvider(QStringLiteral("flagsCloudReadyProvider"), [](ProviderRef &ref) {
        // While offline the second watch is not reached; coming online runs this again and reaches
        // it.
        return ref.watch(isOnlineProvider) && ref.watch(cloudReadApiProvider) != nullptr;
    });

// An already finished future without an error, for a switch request that is turned down before any
// write.
QFuture<void> done()
{
    QPromise<void> promise;
    promise.start();
    promise.finish();
    return promise.future();
}

} // namespace

const QStringList &FeatureKeys::all()
{
    // Loads go through this list and isReleased tests against it, so a key left out is neither
    // read nor can be switched on. The static is built once, even when workers get here at the
    // same time.
    static const QStringList keys{Tables, SelfOrder, JobStatus, OrderAttachment, Production};
    return keys;
}

bool FeatureKeys::isReleased(const QString &key)
{
    return all().contains(key);
}

bool isSwitchOn(const std::optional<QString> &stored)
{
    // None equals neither text, so a missing value is off, and so are "TRUE" and "yes".
    return stored == QLatin1String("1") || stored == QLatin1String("true");
}

FeatureFlagsNotifier::FeatureFlagsNotifier(FeatureFlagStore store, QString tenant)
    : m_store(std::move(store))
    , m_tenant(std::move(tenant))
{}

void FeatureFlagsNotifier::reload()
{
    reloadFrom(FeatureFlags());
}

void FeatureFlagsNotifier::reloadFrom(FeatureFlags shown)
{
    // Taking the number first makes all work under way stale: if load 3 is still reading when this
    // makes it 4, publish drops the result of 3.
    const quint64 generation = ++m_generation;
    set(std::move(shown));
    // Queued, so that load, which reads other providers through the store, runs after the provider
    // building this notifier has returned. Qt drops the call if the notifier is destroyed before
    // then.
    QMetaObject::invokeMethod(
        this, [this, generation] { load(generation); }, Qt::QueuedConnection);
}

void FeatureFlagsNotifier::load(quint64 generation)
{
    // Two reloads in a row queue two loads; the first finds a newer generation and stops before it
    // starts a worker.
    if (!m_store.read || generation != m_generation)
        return;
    // Asked for here and not in the worker, because the store reads the provider container. The
    // shared pointer is held through the local phase, so the reader is still there for the cloud
    // phase.
    const std::shared_ptr<CloudReadApi> cloud = m_store.cloud ? m_store.cloud() : nullptr;
    // The worker gets a copy of the read function and not this, so it does not depend on the
    // notifier's lifetime.
    whenFinished(runAsync([read = m_store.read] {
                     FeatureFlags flags;
                     for (const QString &key : FeatureKeys::all())
                         flags.insert(key, isSwitchOn(read(key)));
                     return flags;
                 }),
                 this, [this, generation, cloud](const QFuture<FeatureFlags> &read) {
                     FeatureFlags local;
                     try {
                         local = resultOf(read);
                     } catch (const std::exception &) {
                         return; // the map stays as it was
                     }
                     // The local values go out at once, so the pages need not wait for the
                     // network.
                     publish(generation, local);
                     if (cloud && m_store.storeLocal)
                         loadCloud(generation, cloud, local);
                 });
}

void FeatureFlagsNotifier::loadCloud(quint64 generation, const std::shared_ptr<CloudReadApi> &cloud,
                                     const FeatureFlags &local)
{
    // publish would drop a stale result anyway; stopping here also spares the requests and the
    // local writes.
    if (!m_live || generation != m_generation)
        return;
    whenFinished(runAsync([cloud, storeLocal = m_store.storeLocal, local] {
                     const SettingsCloudRepository remote(*cloud);
                     CloudPhase phase{local, false};
                     for (const QString &key : FeatureKeys::all()) {
                         const std::optional<QString> value = remote.get(key);
                         if (!value)
                             continue; // no cloud record: the local value stands
                         phase.flags.insert(key, isSwitchOn(value));
                         // With the store of featureFlagStoreProvider a changed value commits and
                         // so brings a new notifier, which loads again. That round finds the
                         // values equal, stores nothing, and the chain ends.
                         storeLocal(key, *value);
                         phase.fromCloud = true;
                     }
                     return phase;
                 }),
                 this, [this, generation](const QFuture<CloudPhase> &read) {
                     try {
                         const CloudPhase phase = resultOf(read);
                         if (phase.fromCloud)
                             publish(generation, phase.flags);
                     } catch (const std::exception &) {
                         // The local map stands; what was stored before the failure stays.
                     }
                 });
}

void FeatureFlagsNotifier::publish(quint64 generation, FeatureFlags flags)
{
    if (m_live && generation == m_generation)
        set(std::move(flags));
}

QFuture<void> FeatureFlagsNotifier::setEnabled(const QString &key, bool enabled)
{
    // Only switching on is held back; switching off goes through for any key.
    if (enabled && !FeatureKeys::isReleased(key))
        return done();
    // Self-ordering needs the table module.
    if (enabled && key == FeatureKeys::SelfOrder && !state().value(FeatureKeys::Tables, false))
        return done();
    // Taken before the write starts, so a load already under way cannot put the old value back
    // over the new switch.
    const quint64 generation = ++m_generation;
    const std::shared_ptr<SettingsRepository> settings =
        m_store.repository ? m_store.repository() : nullptr;
    // Settled from the map on show before the worker starts, since the worker must not touch the
    // notifier's state. With both switches on, turning tables off writes "0" for both keys.
    const bool alsoSelfOrder =
        key == FeatureKeys::Tables && !enabled && state().value(FeatureKeys::SelfOrder, false);
    auto written = runAsync([settings, key, enabled, alsoSelfOrder] {
        // A missing repository is reported from inside the worker, so it reaches the caller
        // through the future like a failed write.
        if (!settings)
            throw AppException(QStringLiteral("Pengaturan belum dapat disimpan."));
        settings->set(key, enabled ? QStringLiteral("1") : QStringLiteral("0"));
        if (alsoSelfOrder)
            settings->set(QString(FeatureKeys::SelfOrder), QStringLiteral("0"));
    });
    // QPromise cannot be copied; the shared pointer lets the callback hold it after this method
    // has returned.
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    whenFinished(written, this,
                 [this, promise, generation, key, enabled, alsoSelfOrder](QFuture<void> write) {
                     try {
                         // The write is over by now, so this does not block; it is called to
                         // rethrow what the worker threw.
                         write.waitForFinished();
                     } catch (...) {
                         promise->setException(std::current_exception());
                         promise->finish();
                         return;
                     }
                     FeatureFlags next = state();
                     next.insert(key, enabled);
                     if (alsoSelfOrder)
                         next.insert(QString(FeatureKeys::SelfOrder), false);
                     // The map is dropped if a newer load or write has begun, yet the promise
                     // still finishes without an error, because the value itself was stored.
                     publish(generation, std::move(next));
                     promise->finish();
                 });
    return promise->future();
}

const Provider<FeatureFlagStore>
    featureFlagStoreProvider(QStringLiteral("featureFlagStoreProvider"), [](ProviderRef &ref) {
        const std::shared_ptr<SettingDao> settings = ref.watch(settingDaoProvider);
        // A new store, and with it a new load, whenever the cloud becomes readable or stops.
        (void)ref.watch(flagsCloudReadyProvider);
        // The functions below can be called after the container is gone; the guarded pointer is
        // then null and they answer with none.
        const QPointer<ProviderContainer> container = &ref.container();
        FeatureFlagStore store;
        store.read = [settings](const QString &key) { return settings->getValue(key); };
        store.storeLocal = [settings](const QString &key, const QString &value) {
            // A commit reloads the switches: storing an unchanged value would reload them forever.
            if (settings->getValue(key) != value)
                settings->setValue(key, value);
        };
        // Looks up connection and reader at each call, so a load works with what holds when it
        // starts.
        store.cloud = [container]() -> std::shared_ptr<CloudReadApi> {
            if (!container || !container->read(isOnlineProvider))
                return nullptr;
            return container->read(cloudReadApiProvider);
        };
        store.repository = [container]() -> std::shared_ptr<SettingsRepository> {
            return container ? container->read(settingsRepositoryProvider) : nullptr;
        };
        return store;
    });

const NotifierProvider<FeatureFlagsNotifier>
    featureFlagsProvider(QStringLiteral("featureFlagsProvider"), [](ProviderRef &ref) {
        const QString tenant = ref.watch(flagsTenantProvider);
        readsTables(ref, {Tables::SettingGeneral});
        auto flags =
            std::make_shared<FeatureFlagsNotifier>(ref.watch(featureFlagStoreProvider), tenant);
        // A weak pointer, so the callback does not itself keep the notifier alive. Disposing stops
        // a replaced notifier from publishing results that arrive late.
        ref.onDispose([flags = std::weak_ptr<FeatureFlagsNotifier>(flags)] {
            if (const auto alive = flags.lock())
                alive->dispose();
        });
        // Another tenant has switches of its own; the same tenant's stay on show while read again.
        const auto previous = ref.previous<std::shared_ptr<FeatureFlagsNotifier>>();
        if (previous && *previous && (*previous)->tenant() == tenant)
            flags->reloadFrom((*previous)->state());
        else
            flags->reload();
        return flags;
    });

void refreshFeatureFlags(ProviderContainer &container)
{
    const std::shared_ptr<FeatureFlagsNotifier> flags = container.read(featureFlagsProvider);
    flags->reloadFrom(flags->state());
}

const ProviderFamily<bool, QString>
    featureEnabledProvider(QStringLiteral("featureEnabledProvider"),
                           [](ProviderRef &ref, const QString &key) {
                               // The release test comes first: an unreleased key is false whatever
                               // the map holds, and the map is not even watched for it.
                               return FeatureKeys::isReleased(key)
                                      && ref.watch(featureFlagsProvider)->state().value(key, false);
                           });
