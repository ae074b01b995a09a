#pragma once

#include "foundation/utils/json_fwd.h"

#include <QFuture>
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QWebSocket;

// A client of the cloud server's realtime websocket. It carries no row data: it only says which
// subscribed collection of the tenant changed, so that a screen reads it again. After any failure
// it reconnects with growing delays until disposed. Lives on the GUI thread; nothing blocks.
class DirectusRealtime final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DirectusRealtime)

public:
    // The access token to sign in with, or none; asked again at every connection attempt.
    // `refused` is the token the server last turned down (empty when none): a source that can
    // renew it does so rather than give it again.
    using TokenSource = std::function<QFuture<std::optional<QString>>(const QString &refused)>;
    // Opens a websocket; the future ends when the socket is connected, or fails.
    using ConnectChannel = std::function<QFuture<std::shared_ptr<QWebSocket>>(const QUrl &)>;
    // The delay before the next connection, given the count of consecutive failures (1..6).
    using RetryDelay = std::function<std::chrono::milliseconds(int attempt)>;
    // The uid of a change event (the collection's name), or none when the event has none.
    using EventCallback = std::function<void(const std::optional<QString> &uid)>;

    DirectusRealtime(QString baseUrl, QString subscriptionId, QStringList collections,
                     TokenSource tokenProvider, ConnectChannel connectChannel = {},
                     RetryDelay retryDelay = {}, QObject *parent = nullptr);
    ~DirectusRealtime() override;

    // Keeps the callback and starts connecting; returns at once.
    void connect(EventCallback onEvent);
    // Stops for good: no timer, no socket, no callback afterwards.
    void dispose();

    [[nodiscard]] bool isDisposed() const { return m_disposed; }
    [[nodiscard]] int attempt() const { return m_attempt; }
    // The error code of the server's last refusal of a sign-in ("TOO_MANY_SOCKETS",
    // "TOKEN_EXPIRED", ...; empty when it gave none), until a later connection holds (its
    // subscriptions confirmed); none before any refusal. A lost connection leaves it as it is.
    [[nodiscard]] const std::optional<QString> &refusal() const { return m_refusal; }

    // The code of a refusal that sends the account's every socket elsewhere: this device has no
    // live updates until one is free.
    static constexpr const char *TooManySockets = "TOO_MANY_SOCKETS";
    // Whether a refusal with this code is of the token itself (lapsed or not valid), so that the
    // next attempt asks for a renewed one; any other refusal waits with the same token.
    [[nodiscard]] static bool refusesToken(const QString &code);

    // "http…" becomes "ws…" (so https gives wss), trailing "/" dropped, "/websocket" appended.
    [[nodiscard]] static QUrl wsUrl(const QString &baseUrl);
    // 2^attempt seconds, held between 2 and 60.
    [[nodiscard]] static std::chrono::milliseconds defaultRetryDelay(int attempt);
    // A QWebSocket parented to nobody, deleted later when the last owner lets go.
    [[nodiscard]] static QFuture<std::shared_ptr<QWebSocket>>
    defaultConnectChannel(const QUrl &url);

Q_SIGNALS:
    void refusalChanged();

private:
    void open();
    void onMessage(const QString &text);
    void send(const Json &message);
    void subscribeAll();
    void reconnect();
    void scheduleRetry();
    void dropSocket();
    // The connection holds: the delays start again and no refusal stands.
    void settle();
    void setRefusal(std::optional<QString> code);

    QUrl m_url;
    QString m_subscriptionId;
    QStringList m_collections;
    TokenSource m_tokenProvider;
    ConnectChannel m_connectChannel;
    RetryDelay m_retryDelay;
    EventCallback m_onEvent;

    std::shared_ptr<QWebSocket> m_channel;
    QList<QMetaObject::Connection> m_listener;
    QTimer m_retryTimer;
    // Each open() gets a number; answers of an older one are dropped.
    quint64 m_openSeq = 0;
    // The token the current socket signed in with, and the last one the server refused.
    QString m_sentToken;
    QString m_refusedToken;
    std::optional<QString> m_refusal;
    int m_attempt = 0;
    bool m_disposed = false;
};
