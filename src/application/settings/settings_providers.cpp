/*
 * Builds the settings repository, the watched settings reads and the one-off look-ups of the
 * business name and logo. The watched reads register their dependencies during the build and then
 * run on a worker, most of them asking the cloud first with the local repository as fallback.
 * ensureBusinessName is a chain of asynchronous steps: stored value, account fetch, write. Its
 * steps and a timer share one OneShot, so whichever settles first decides the answer.
 * businessNameOrDefault builds on that chain and turns a missing name into a default.
 */
#include "application/settings/settings_providers.h"

#include "data/local/cloud_collections.h"
#include "application/core/app/app_providers.h"
#include "application/core/app_mode/app_mode_providers.h"
#include "application/core/cloud/cloud_read_providers.h"
#include "application/core/connectivity/connectivity_providers.h"
#include "application/core/database/database_providers.h"
#include "application/core/providers/future_reads.h"
#include "application/core/providers/revision_providers.h"
#include "application/core/session/session_providers.h"
#include "application/core/sync/sync_service_providers.h"
#include "application/core/providers/table_watch.h"
#include "foundation/utils/app_exception.h"
#include "foundation/utils/run_async.h"
#include "data/cloud_read/cloud_first.h"
#include "data/cloud_read/cloud_read_api.h"
#include "data/remote/directus_account_api.h"
#include "data/sync/sync_signals.h"
#include "application/settings/data/settings_repository.h"

#include <QMetaObject>
#include <QPointer>
#include <QPromise>
#include <QTimer>

#include <exception>
#include <stdexcept>
#include <utility>

namespace {

// Shared by the watched reads and the one-off look-ups, which must use the same key to see the
// same row.
const QString kBusinessName = QStringLiteral("business_name");
const QString kBusinessLogo = QStringLiteral("business_logo");

template<typename T>
using NotifierPtr = std::shared_ptr<FutureNotifier<T>>;

using ReadApi = std::shared_ptr<CloudReadApi>;

// The local table, and the cloud collection a cloud-first read asks, whose writes a sync reports
// without a local commit.
void followSettings(ProviderRef &ref, TableName table, QLatin1StringView collection)
{
    readsTables(ref, {table});
    (void)ref.watch(syncRevisionProvider);
    followsCollections(ref, {QString(collection)});
}

void followGeneral(ProviderRef &ref)
{
    followSettings(ref, Tables::SettingGeneral, Collection::SettingGeneral);
}

// The common build of the single-key cloud-first providers. Everything is watched before the
// worker starts, and the closure owns copies of the key and the shared pointers, so it does not
// depend on this call still being active.
NotifierPtr<std::optional<QString>> cloudFirstValue(ProviderRef &ref, const QString &key)
{
    followGeneral(ref);
    const ReadApi cloud = ref.watch(cloudReadApiProvider);
    const bool online = ref.watch(isOnlineProvider);
    const std::shared_ptr<SettingsRepository> settings = ref.watch(settingsRepositoryProvider);
    return readOnWorker<std::optional<QString>>(ref, [cloud, online, settings, key] {
        return cloudFirst(
            cloud.get(),
            [&key](CloudReadApi &api) { return SettingsCloudRepository(api).get(key); },
            [&] { return settings->get(key); }, online);
    });
}

// Reads the keys one by one from the local repository, so it must run on a worker, as both of its
// callers do. An absent key stays in the map as an empty optional.
RestaurantSettings localRestaurantSettings(const SettingsRepository &settings)
{
    QHash<QString, std::optional<QString>> values;
    for (const QString &key : RestaurantSettings::keys())
        values.insert(key, settings.get(key));
    return RestaurantSettings::fromValues(values);
}

// A future settled once: the first answer wins, later ones are dropped.
template<typename T>
class OneShot
{
public:
    // Started at once, so the future can be handed out and waited on before there is an answer. A
    // QPromise destroyed unfinished cancels its future, so each path of a user must end in settle.
    OneShot() { m_promise.start(); }
    [[nodiscard]] QFuture<T> future() { return m_promise.future(); }
    [[nodiscard]] bool settled() const { return m_settled; }
    // The flag is a plain bool without a lock, so all calls must come from one thread.
    void settle(T value)
    {
        if (m_settled)
            return;
        // Set before the promise is finished, so that a continuation which calls settle again is
        // already turned away.
        m_settled = true;
        m_promise.addResult(std::move(value));
        m_promise.finish();
    }

private:
    QPromise<T> m_promise;
    bool m_settled = false;
};

} // namespace

const Provider<std::shared_ptr<SettingsRepository>>
    settingsRepositoryProvider(QStringLiteral("settingsRepositoryProvider"), [](ProviderRef &ref) {
        return std::make_shared<SettingsRepository>(ref.watch(settingDaoProvider),
                                                    ref.watch(syncRecorderProvider));
    });

const NotifierProvider<SettingValueNotifier> receiptHeaderProvider(
    QStringLiteral("receiptHeaderProvider"),
    [](ProviderRef &ref) { return cloudFirstValue(ref, QStringLiteral("receipt_header")); }, true);

const NotifierProvider<SettingValueNotifier> receiptFooterProvider(
    QStringLiteral("receiptFooterProvider"),
    [](ProviderRef &ref) { return cloudFirstValue(ref, QStringLiteral("receipt_footer")); }, true);

const NotifierProvider<SettingValueNotifier> businessLogoProvider(
    QStringLiteral("businessLogoProvider"),
    [](ProviderRef &ref) { return cloudFirstValue(ref, kBusinessLogo); }, true);

const NotifierProvider<SettingValueNotifier> businessNameProvider(
    QStringLiteral("businessNameProvider"),
    [](ProviderRef &ref) {
        // Neither the cloud access nor the connection is watched, so going offline or online does
        // not by itself cause another read.
        followGeneral(ref);
        const std::shared_ptr<SettingsRepository> settings = ref.watch(settingsRepositoryProvider);
        return readOnWorker<std::optional<QString>>(
            ref, [settings] { return settings->get(kBusinessName); });
    },
    true);

const NotifierProvider<FutureNotifier<RestaurantSettings>> restaurantSettingsProvider(
    QStringLiteral("restaurantSettingsProvider"),
    [](ProviderRef &ref) {
        followGeneral(ref);
        const ReadApi cloud = ref.watch(cloudReadApiProvider);
        const bool online = ref.watch(isOnlineProvider);
        const std::shared_ptr<SettingsRepository> settings = ref.watch(settingsRepositoryProvider);
        return readOnWorker<RestaurantSettings>(ref, [cloud, online, settings] {
            return cloudFirst(
                cloud.get(),
                [](CloudReadApi &api) {
                    // getMany fetches all keys in one request, where the local fallback reads them
                    // one at a time.
                    return RestaurantSettings::fromValues(
                        SettingsCloudRepository(api).getMany(RestaurantSettings::keys()));
                },
                [&settings] { return localRestaurantSettings(*settings); }, online);
        });
    },
    true);

// The closing true of the other notifier providers is absent here, which keeps this one alive when
// nobody watches it. It watches no connection state either, since it reads local rows only.
const NotifierProvider<FutureNotifier<RestaurantSettings>> cachedRestaurantSettingsProvider(
    QStringLiteral("cachedRestaurantSettingsProvider"), [](ProviderRef &ref) {
        followGeneral(ref);
        const std::shared_ptr<SettingsRepository> settings = ref.watch(settingsRepositoryProvider);
        return readOnWorker<RestaurantSettings>(
            ref, [settings] { return localRestaurantSettings(*settings); });
    });

const NotifierProvider<FutureNotifier<QList<SettingPaymentMethod>>> paymentMethodsAllProvider(
    QStringLiteral("paymentMethodsAllProvider"),
    [](ProviderRef &ref) {
        followSettings(ref, Tables::SettingPaymentMethods, Collection::SettingPaymentMethods);
        const ReadApi cloud = ref.watch(cloudReadApiProvider);
        const bool online = ref.watch(isOnlineProvider);
        const std::shared_ptr<SettingsRepository> settings = ref.watch(settingsRepositoryProvider);
        return readOnWorker<QList<SettingPaymentMethod>>(ref, [cloud, online, settings] {
            return cloudFirst(
                cloud.get(),
                [](CloudReadApi &api) { return SettingsCloudRepository(api).paymentMethods(); },
                [&settings] { return settings->paymentMethods(); }, online);
        });
    },
    true);

// A provider of its own rather than a constant, so the limit can be replaced through the
// container.
const Provider<std::chrono::milliseconds> businessNameFetchLimitProvider(
    QStringLiteral("businessNameFetchLimitProvider"),
    [](ProviderRef &) { return std::chrono::milliseconds(std::chrono::seconds(4)); });

// Works in up to three steps, each started from the callback of the one before: read the stored
// name, fetch it from the account, store it. Expected failures settle the answer as none instead
// of leaving an exception in the future.
QFuture<std::optional<QString>> ensureBusinessName(ProviderContainer &container)
{
    using Answer = std::optional<QString>;
    // Shared by the callbacks and the timer, which all outlive this call; the last of them to go
    // releases it.
    auto answer = std::make_shared<OneShot<Answer>>();
    QFuture<Answer> result = answer->future();
    std::shared_ptr<SettingsRepository> settings;
    try {
        settings = container.read(settingsRepositoryProvider);
    } catch (const std::exception &) {
        answer->settle(std::nullopt);
        return result;
    }
    const std::optional<DirectusUser> user = container.read(signedInUserProvider);
    // No signed-in user and a user without a subscription both give an empty tenant, which rules
    // out the fetch below.
    const QString tenant = user ? user->subscription.value_or(QString()) : QString();
    // The connection, limit and role are read once here, so a change during the look-up does not
    // affect this run.
    const bool online = container.read(isOnlineProvider);
    const std::chrono::milliseconds limit = container.read(businessNameFetchLimitProvider);
    // A cashier writes no setting of the tenant: her till keeps the name to itself.
    const bool sendsSettings = container.read(effectiveRoleProvider) != StaffRole::Kasir;
    // Becomes null when the container is destroyed, which the first callback checks before it
    // reads from the container again.
    const QPointer<ProviderContainer> context = &container;

    auto stored = runAsync([settings] { return settings->get(kBusinessName); });
    whenFinished(stored, &container, [=](const QFuture<Answer> &done) {
        Answer present;
        try {
            present = resultOf(done);
        } catch (const std::exception &) {
            answer->settle(std::nullopt);
            return;
        }
        // A stored name, even an empty one, is the tenant's choice.
        if (present || tenant.isEmpty() || !online || !context) {
            // Passes on what was read: the stored name, or none when there is no tenant or no
            // connection to fetch with.
            answer->settle(present);
            return;
        }
        std::shared_ptr<DirectusAccountApi> account;
        try {
            // Read only now, so a stored name is returned without the account API being needed at
            // all.
            account = context->read(directusAccountApiProvider);
        } catch (const std::exception &) {
            answer->settle(std::nullopt);
            return;
        }
        // The account call cannot be cut short: at the limit the answer is given up and a late
        // name is dropped unstored.
        auto answered = std::make_shared<bool>(false);
        // The limit covers the fetch only. With 4 seconds, a name that arrives at 3.9 and is
        // stored by 4.2 is still delivered, because answered is set by then. A name that arrives
        // at 4.1 finds the answer settled as none.
        QTimer::singleShot(limit, context.data(), [answer, answered] {
            if (!*answered)
                answer->settle(std::nullopt);
        });
        auto fetched = runAsync([account, tenant] {
            // A missing name becomes an empty string, and outer spaces are removed before storing,
            // so "  Kopi " is kept as "Kopi".
            return account->subscriptionBusinessName(tenant).value_or(QString()).trimmed();
        });
        whenFinished(fetched, context.data(), [=](const QFuture<QString> &fetch) {
            // The timer came first: the caller already has none, so nothing may be stored now.
            if (answer->settled())
                return;
            *answered = true;
            QString name;
            try {
                name = resultOf(fetch);
            } catch (const std::exception &) {
                answer->settle(std::nullopt);
                return;
            }
            // Captures by value, because it runs on a worker after this callback has returned.
            const auto store = [settings, name, sendsSettings] {
                if (sendsSettings)
                    settings->set(kBusinessName, name);
                else
                    settings->keepOnDevice(kBusinessName, name);
            };
            // The answer waits for the write, so a caller that receives a fetched name can rely on
            // it being stored.
            whenFinished(runAsync(store), context.data(), [answer, name](QFuture<void> write) {
                try {
                    // The write has already finished, so this does not block; it is here to
                    // rethrow an exception from the worker.
                    write.waitForFinished();
                    answer->settle(name);
                } catch (const std::exception &) {
                    answer->settle(std::nullopt);
                }
            });
        });
    });
    // Usually still pending here; the callbacks above settle it later.
    return result;
}

QFuture<QString> businessNameOrDefault(ProviderContainer &container)
{
    auto answer = std::make_shared<OneShot<QString>>();
    QFuture<QString> result = answer->future();
    whenFinished(ensureBusinessName(container), &container,
                 [answer](const QFuture<std::optional<QString>> &done) {
                     // Stays empty when the look-up throws, so that case, no name and a name of
                     // only spaces all end in the same default.
                     QString name;
                     try {
                         name = resultOf(done).value_or(QString()).trimmed();
                     } catch (const std::exception &) {
                         // Only a cancelled look-up lands here: the default stands.
                     }
                     answer->settle(name.isEmpty() ? QStringLiteral("Brindo") : name);
                 });
    return result;
}

// A single read of the local value. Unlike businessLogoProvider it asks no cloud and follows no
// later change.
QFuture<std::optional<QString>> businessLogo(ProviderContainer &container)
{
    const std::shared_ptr<SettingsRepository> settings = container.read(settingsRepositoryProvider);
    return runAsync([settings]() -> std::optional<QString> {
        const std::optional<QString> logo = settings->get(kBusinessLogo);
        // An empty string is folded into none, so callers have just one case without a logo.
        return logo && !logo->isEmpty() ? logo : std::nullopt;
    });
}
