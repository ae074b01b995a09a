#pragma once

#include "application/core/providers/provider_container.h"

#include <QList>
#include <QObject>

enum class ConnectionKind { None, Wifi, Ethernet, Mobile, Vpn, Bluetooth, Other };

// The platform's connectivity watcher: the active connection kinds now and on every change.
class ConnectivityWatcher : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ConnectivityWatcher)

public:
    explicit ConnectivityWatcher(QObject *parent = nullptr)
        : QObject(parent)
    {}
    // Throws when the platform cannot answer.
    [[nodiscard]] virtual QList<ConnectionKind> check() = 0;

Q_SIGNALS:
    void kindsChanged(const QList<ConnectionKind> &kinds);
};

// QNetworkInformation behind the watcher interface.
class QtConnectivityWatcher final : public ConnectivityWatcher
{
    Q_OBJECT

public:
    explicit QtConnectivityWatcher(QObject *parent = nullptr);
    [[nodiscard]] QList<ConnectionKind> check() override;
};

// At least one connection of a kind other than none.
[[nodiscard]] bool isOnlineFor(const QList<ConnectionKind> &kinds);

// The latest online flag; true until the platform says otherwise, and when it cannot tell.
class OnlineNotifier final : public ValueNotifier<bool>
{
public:
    explicit OnlineNotifier(std::shared_ptr<ConnectivityWatcher> watcher);

private:
    std::shared_ptr<ConnectivityWatcher> m_watcher;
};

extern const Provider<std::shared_ptr<ConnectivityWatcher>> connectivityWatcherProvider;
extern const NotifierProvider<OnlineNotifier> connectivityStreamProvider;
extern const Provider<bool> isOnlineProvider;
