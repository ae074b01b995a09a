/*
 * Switches push notifications on and off and keeps the device registered with the server for the
 * signed-in user. The blocking platform and server calls run on workers, which own the shared
 * state and the messaging client through shared pointers and so do not need the service itself to
 * stay alive. Their answers come back to continuations that log the outcome and finish the
 * caller's future. The stored preference gates every registration, so it is written before
 * registering and cleared before unregistering. The handlers given to initialize must be set
 * before a user can be synced or an opened notification passed on.
 */
#include "application/core/notifications/push_notification_service.h"

#include "foundation/analytics/analytics_service.h"
#include "foundation/storage/preferences.h"
#include "foundation/utils/app_constants.h"
#include "foundation/utils/app_info.h"
#include "foundation/utils/id_gen.h"
#include "foundation/utils/json.h"
#include "foundation/utils/run_async.h"
#include "data/remote/device_registration_api.h"
#include "application/core/notifications/notification_center.h"
#include "application/core/notifications/push_messaging_client.h"

#include <QLocale>
#include <QPromise>

#include <mutex>

namespace {

// The default is a refusal, so an answer that was never filled in grants nothing.
struct PermissionAnswer
{
    bool granted = false;
    QString status;
};

// Both services are asked, and both must agree. The status text is that of push messaging alone: a
// local refusal with an authorized push status gives granted = false with "authorized".
PermissionAnswer askPermission(NotificationCenter &center, PushMessagingClient &client)
{
    try {
        const bool local = center.requestPermission();
        const PushAuthorizationStatus status = client.requestPermission();
        const bool allowed = status == PushAuthorizationStatus::Authorized
                             || status == PushAuthorizationStatus::Provisional;
        return {local && allowed, pushAuthorizationStatusName(status)};
    } catch (const std::exception &) {
        return {false, QStringLiteral("error")};
    }
}

// A future already holding `value`.
template<typename T>
QFuture<T> readyFuture(T value)
{
    QPromise<T> promise;
    promise.start();
    promise.addResult(std::move(value));
    // Finishing comes last, because a result added to a finished promise is dropped.
    promise.finish();
    return promise.future();
}

} // namespace

PushDeviceInfo PushDeviceInfo::current()
{
    // The system locale name uses an underscore; "en_US" is sent as "en-US".
    return {AppInfo::platformName(), AppInfo::versionName(), AppInfo::buildNumber(),
            QLocale::system().name().replace(QLatin1Char('_'), QLatin1Char('-'))};
}

// What the workers use: the server, the preferences and the installation id once read.
struct PushNotificationService::Shared
{
    std::shared_ptr<DeviceRegistrationApi> api;
    std::shared_ptr<Preferences> prefs;
    PushDeviceInfo device;
    std::mutex mutex;
    std::optional<QString> installationId;

    // The id read before in this run, else the stored one, else a new one that is kept for good.
    QString readInstallationId()
    {
        // Held over the read and the write, so two workers starting together cannot each make an
        // id.
        const std::lock_guard lock(mutex);
        if (installationId)
            return *installationId;
        std::optional<QString> stored = prefs->getString(StorageKey::PushInstallationId);
        if (!stored || stored->isEmpty()) {
            stored = IdGen::v4();
            prefs->setString(StorageKey::PushInstallationId, *stored);
        }
        // Remembered only after the store succeeded. If writing a new id throws, nothing is cached
        // and the next call tries again.
        installationId = stored;
        return *stored;
    }

    // Answers false when the registration failed.
    bool registerDevice(PushMessagingClient &client, const std::optional<QString> &branchId)
    {
        try {
            // Having no token is not a failure: nothing is sent and the caller logs no error. This
            // is the case for the desktop client, which never has one.
            const std::optional<QString> token = client.token();
            if (!token || token->isEmpty())
                return true;
            Json payload = {{"installation_id", readInstallationId()},
                            {"token", *token},
                            {"platform", device.platform},
                            {"app_version", device.appVersion},
                            {"build_number", device.buildNumber},
                            {"locale", device.locale}};
            if (branchId && !branchId->isEmpty())
                payload["branch_id"] = *branchId;
            api->registerDevice(payload);
            return true;
        } catch (const std::exception &) {
            return false;
        }
    }

    // Each step catches its own errors, so a failure in one does not stop the next. The token is
    // read first because the last step deletes it.
    void unregisterDevice(PushMessagingClient &client)
    {
        std::optional<QString> token;
        try {
            token = client.token();
        } catch (const std::exception &) {
            // Without it the server forgets this user's registration of the installation whole.
        }
        try {
            // Only this user's own row goes; the others signed in on this device keep theirs.
            api->unregisterDevice(readInstallationId(), token);
        } catch (const std::exception &) {
            // The row stays until this user registers here again or removes it; sign-out must
            // not wait on it.
        }
        try {
            client.deleteToken();
        } catch (const std::exception &) {
            // The removal above already went out; a stale token only lingers on the device.
        }
    }
};

PushNotificationService::PushNotificationService(
    std::shared_ptr<DeviceRegistrationApi> api, std::shared_ptr<Preferences> prefs,
    std::shared_ptr<AnalyticsService> analytics,
    std::shared_ptr<NotificationCenter> notificationCenter, MessagingFactory messaging,
    PushDeviceInfo device, QObject *parent)
    : QObject(parent)
    , m_shared(std::make_shared<Shared>())
    , m_analytics(std::move(analytics))
    , m_notificationCenter(std::move(notificationCenter))
    , m_messagingFactory(std::move(messaging))
{
    m_shared->api = std::move(api);
    m_shared->prefs = std::move(prefs);
    m_shared->device = std::move(device);
}

PushNotificationService::~PushNotificationService()
{
    dispose();
}

bool PushNotificationService::enabled() const
{
    // A preference that was never stored counts as off.
    return m_shared->prefs->getBool(StorageKey::PushEnabled).value_or(false);
}

std::shared_ptr<PushMessagingClient> PushNotificationService::messaging()
{
    // Made on first use and then kept. There is no lock here, so the methods below call this
    // before starting a worker and hand the client over in the capture.
    if (!m_messaging)
        m_messaging = m_messagingFactory();
    return m_messaging;
}

void PushNotificationService::initialize(PayloadHandler onOpened, UserReader readUser,
                                         BranchReader readBranch)
{
    m_onOpened = std::move(onOpened);
    m_readUser = std::move(readUser);
    m_readBranch = std::move(readBranch);
    // A second call replaces the earlier connection; without this an opened notification would be
    // delivered twice.
    disconnect(m_openedConnection);
    m_openedConnection = connect(messaging().get(), &PushMessagingClient::opened, this,
                                 [this](const AppNotificationPayload &payload) {
                                     if (m_onOpened)
                                         m_onOpened(payload);
                                 });
}

void PushNotificationService::logPermissionResult(const QString &status)
{
    m_analytics->log(QStringLiteral("notification_permission_result"),
                     {{QStringLiteral("status"), status}});
}

// Only asks and logs: the stored preference and the registration stay as they are. The future
// gives true only when both services grant.
QFuture<bool> PushNotificationService::requestPermission()
{
    m_analytics->log(QStringLiteral("notification_permission_prompted"));
    auto promise = startedPromise<bool>();
    thenOn(this, runAsync([center = m_notificationCenter, client = messaging()] {
               return askPermission(*center, *client);
           }),
           [this, promise](QFuture<PermissionAnswer> done) {
               PermissionAnswer answer;
               try {
                   answer = done.result();
               } catch (const std::exception &) {
                   promise->addResult(false); // no answer: nothing was granted
                   promise->finish();
                   return;
               }
               logPermissionResult(answer.status);
               promise->addResult(answer.granted);
               promise->finish();
           });
    return promise->future();
}

// The future tells whether the switch took effect, not which state it is in: switching off gives
// true as well.
QFuture<bool> PushNotificationService::setEnabled(bool on)
{
    auto promise = startedPromise<bool>();
    const std::shared_ptr<PushMessagingClient> client = messaging();
    if (!on) {
        try {
            m_shared->prefs->setBool(StorageKey::PushEnabled, false);
        } catch (const std::exception &) {
            // The preference still says on, so the device is left registered and no worker starts.
            return readyFuture(false);
        }
        thenOn(this, runAsync([shared = m_shared, client] {
                   shared->unregisterDevice(*client);
                   try {
                       client->setAutoInitEnabled(false);
                   } catch (const std::exception &) {
                       // Switching off succeeds regardless: nothing is registered any more.
                   }
               }),
               [promise](QFuture<void>) {
                   promise->addResult(true);
                   promise->finish();
               });
        return promise->future();
    }

    // Carries both outcomes back from the worker: the status is logged even when messaging was not
    // started.
    struct SwitchOn
    {
        PermissionAnswer permission;
        bool started = false;
    };
    m_analytics->log(QStringLiteral("notification_permission_prompted"));
    thenOn(this, runAsync([center = m_notificationCenter, client] {
               SwitchOn result{askPermission(*center, *client), false};
               if (!result.permission.granted)
                   return result;
               try {
                   client->setAutoInitEnabled(true);
                   result.started = true;
               } catch (const std::exception &) {
                   // Not started: the switch does not take effect.
               }
               return result;
           }),
           [this, promise](QFuture<SwitchOn> done) {
               SwitchOn result;
               try {
                   result = done.result();
               } catch (const std::exception &) {
                   promise->addResult(false); // not started: the switch does not take effect
                   promise->finish();
                   return;
               }
               logPermissionResult(result.permission.status);
               bool stored = false;
               if (result.started) {
                   try {
                       // Stored before the sync below, which does nothing while the preference is
                       // off.
                       m_shared->prefs->setBool(StorageKey::PushEnabled, true);
                       stored = true;
                   } catch (const std::exception &) {
                       // Not stored: the switch does not take effect.
                   }
               }
               if (!stored) {
                   promise->addResult(false);
                   promise->finish();
                   return;
               }
               // The result is true even if the registration fails; that failure is only logged by
               // syncForUser.
               thenOn(this, syncCurrentUser(), [promise](QFuture<void>) {
                   promise->addResult(true);
                   promise->finish();
               });
           });
    return promise->future();
}

QFuture<void> PushNotificationService::syncCurrentUser()
{
    // The user only decides whether to go on; the registration payload carries the branch but no
    // user. Before initialize there is no reader, which counts as no user.
    const std::optional<DirectusUser> user = m_readUser ? m_readUser() : std::nullopt;
    if (!user || !enabled())
        return QtFuture::makeReadyFuture();
    return syncForUser(m_readBranch ? m_readBranch() : std::nullopt);
}

QFuture<void> PushNotificationService::syncForUser(const std::optional<QString> &branchId)
{
    if (!enabled())
        return QtFuture::makeReadyFuture();
    // A failed registration is logged and not passed on, so callers waiting on this future see it
    // finish normally.
    return thenOn(this, runAsync([shared = m_shared, client = messaging(), branchId] {
                      return shared->registerDevice(*client, branchId);
                  }),
                  [this](QFuture<bool> done) {
                      bool registered = false;
                      try {
                          registered = done.result();
                      } catch (const std::exception &) {
                          registered = false;
                      }
                      if (!registered)
                          m_analytics->log(QStringLiteral("push_registration_failed"));
                  });
}

// Leaves the stored preference alone, unlike switching off, so a later sync can register the
// device again.
QFuture<void> PushNotificationService::unregisterCurrentDevice()
{
    return runAsync(
        [shared = m_shared, client = messaging()] { shared->unregisterDevice(*client); });
}

void PushNotificationService::dispose()
{
    // May run twice, from the provider's disposal and again from the destructor; breaking a
    // connection that is already gone does nothing.
    disconnect(m_openedConnection);
}
