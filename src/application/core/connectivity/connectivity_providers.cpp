/*
 * Turns Qt's network information into one online flag. The watcher translates reachability and
 * transport medium into connection kinds, and the notifier reduces those to a bool, first from a
 * direct check and then from each kindsChanged signal. An unknown state is raised as an exception:
 * at the start it counts as online, later it leaves the flag alone.
 */
#include "application/core/connectivity/connectivity_providers.h"

#include "foundation/utils/app_exception.h"

#include <QNetworkInformation>

namespace {

ConnectionKind kindOf(QNetworkInformation::TransportMedium medium)
{
    switch (medium) {
    case QNetworkInformation::TransportMedium::Ethernet:
        return ConnectionKind::Ethernet;
    case QNetworkInformation::TransportMedium::Cellular:
        return ConnectionKind::Mobile;
    case QNetworkInformation::TransportMedium::WiFi:
        return ConnectionKind::Wifi;
    case QNetworkInformation::TransportMedium::Bluetooth:
        return ConnectionKind::Bluetooth;
    case QNetworkInformation::TransportMedium::Unknown:
        break;
    }
    // An unknown medium still means a connection, as kindsOf has ruled out the disconnected case
    // before asking; Other therefore counts as online.
    return ConnectionKind::Other;
}

QList<ConnectionKind> kindsOf(const QNetworkInformation &info)
{
    // Reachability is judged before the medium, so None comes only from Disconnected. Local and
    // Site count as connected too, which means the flag can be true without access to the
    // internet.
    switch (info.reachability()) {
    case QNetworkInformation::Reachability::Disconnected:
        return {ConnectionKind::None};
    case QNetworkInformation::Reachability::Unknown:
        // Thrown instead of returned because a returned list would move the flag one way or the
        // other.
        throw AppException(QStringLiteral("Status jaringan tidak diketahui"));
    case QNetworkInformation::Reachability::Local:
    case QNetworkInformation::Reachability::Site:
    case QNetworkInformation::Reachability::Online:
        break;
    }
    return {kindOf(info.transportMedium())};
}

} // namespace

// One real connection is enough: {None, Wifi} gives true, {None} gives false, and so does an empty
// list.
bool isOnlineFor(const QList<ConnectionKind> &kinds)
{
    for (const ConnectionKind kind : kinds) {
        if (kind != ConnectionKind::None)
            return true;
    }
    return false;
}

QtConnectivityWatcher::QtConnectivityWatcher(QObject *parent)
    : ConnectivityWatcher(parent)
{
    // A backend is loaded only when none exists yet. Loading can fail, so the instance is fetched
    // again below; without one no signals are connected and check throws.
    if (!QNetworkInformation::instance())
        QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
    if (QNetworkInformation *info = QNetworkInformation::instance()) {
        const auto report = [this, info] {
            // The exception is stopped here because it must not escape from a slot into Qt's event
            // handling.
            try {
                Q_EMIT kindsChanged(kindsOf(*info));
            } catch (const AppException &) {
                // An unknown state leaves the flag where it was.
            }
        };
        // Both signals are needed, since a switch from Wi-Fi to cable may change the medium but
        // not the reachability. Passing this as context ends the connections when the watcher is
        // destroyed.
        connect(info, &QNetworkInformation::reachabilityChanged, this, report);
        connect(info, &QNetworkInformation::transportMediumChanged, this, report);
    }
}

QList<ConnectionKind> QtConnectivityWatcher::check()
{
    QNetworkInformation *info = QNetworkInformation::instance();
    if (!info)
        throw AppException(QStringLiteral("Pemantau jaringan tidak tersedia"));
    return kindsOf(*info);
}

OnlineNotifier::OnlineNotifier(std::shared_ptr<ConnectivityWatcher> watcher)
    : ValueNotifier<bool>(true)
    , m_watcher(std::move(watcher))
{
    // A failed check counts as online, so a device without a network backend is not locked into
    // offline behaviour.
    try {
        set(isOnlineFor(m_watcher->check()));
    } catch (const std::exception &) {
        set(true);
    }
    connect(m_watcher.get(), &ConnectivityWatcher::kindsChanged, this,
            [this](const QList<ConnectionKind> &kinds) { set(isOnlineFor(kinds)); });
}

const Provider<std::shared_ptr<ConnectivityWatcher>>
    connectivityWatcherProvider(QStringLiteral("connectivityWatcherProvider"),
                                [](ProviderRef &) -> std::shared_ptr<ConnectivityWatcher> {
                                    return std::make_shared<QtConnectivityWatcher>();
                                });

const NotifierProvider<OnlineNotifier>
    connectivityStreamProvider(QStringLiteral("connectivityStreamProvider"), [](ProviderRef &ref) {
        // A replaced watcher brings a new notifier, which starts from a fresh check instead of the
        // old flag.
        return std::make_shared<OnlineNotifier>(ref.watch(connectivityWatcherProvider));
    });

const Provider<bool> isOnlineProvider(QStringLiteral("isOnlineProvider"), [](ProviderRef &ref) {
    return ref.watch(connectivityStreamProvider)->state();
});
