/*
 * Keeps a WebSocket to the server open and reports changes in the given collections through a
 * callback. open fetches a token, opens a socket and sends the token; onMessage answers the
 * server's auth result by subscribing, and passes later events on. A failure at any of these steps
 * leads to scheduleRetry, whose timer calls open again after a growing delay. m_openSeq and
 * m_disposed let late asynchronous results recognise that they are no longer wanted. settle resets
 * the delays once the server confirms a subscription.
 */
#include "data/remote/directus_realtime.h"

#include "foundation/utils/json.h"
#include "foundation/utils/run_async.h"

#include <QPromise>
#include <QWebSocket>

#include <algorithm>
#include <exception>
#include <stdexcept>

using namespace std::chrono_literals;

namespace {

// With the default delays the sixth attempt already reaches the 60 s ceiling, so counting further
// would not lengthen the wait.
constexpr int MaxAttempt = 6;

// The code of an error message ({"error": {"code": ...}}), or empty.
QString errorCodeOf(const Json &message)
{
    const auto error = message.find("error");
    if (error == message.end() || !error->is_object())
        return {};
    const auto code = error->find("code");
    return code != error->end() && code->is_string() ? code->get<QString>() : QString();
}
// Qt 6.4 names the signal like the getter.
const auto SocketError = qOverload<QAbstractSocket::SocketError>(&QWebSocket::error);

} // namespace

DirectusRealtime::DirectusRealtime(QString baseUrl, QString subscriptionId, QStringList collections,
                                   TokenSource tokenProvider, ConnectChannel connectChannel,
                                   RetryDelay retryDelay, QObject *parent)
    : QObject(parent)
    , m_url(wsUrl(baseUrl))
    , m_subscriptionId(std::move(subscriptionId))
    , m_collections(std::move(collections))
    , m_tokenProvider(std::move(tokenProvider))
    , m_connectChannel(connectChannel ? std::move(connectChannel) : &defaultConnectChannel)
    , m_retryDelay(retryDelay ? std::move(retryDelay) : &defaultRetryDelay)
{
    // Single shot, because each failed attempt starts the timer anew with its own delay.
    m_retryTimer.setSingleShot(true);
    QObject::connect(&m_retryTimer, &QTimer::timeout, this, [this] { open(); });
}

DirectusRealtime::~DirectusRealtime()
{
    dispose();
}

void DirectusRealtime::connect(EventCallback onEvent)
{
    m_onEvent = std::move(onEvent);
    open();
}

void DirectusRealtime::dispose()
{
    // Set before the rest, so that a token or socket still on its way is discarded when it
    // arrives. Nothing clears the flag: after dispose, open returns at once.
    m_disposed = true;
    m_retryTimer.stop();
    dropSocket();
}

QUrl DirectusRealtime::wsUrl(const QString &baseUrl)
{
    QString address = baseUrl;
    // Replacing the first four letters covers both schemes: "http" becomes "ws" and "https"
    // becomes "wss". Trailing slashes go next, so the path is not joined with a double slash.
    if (address.startsWith(QLatin1StringView("http")))
        address.replace(0, 4, QStringLiteral("ws"));
    while (address.endsWith(QLatin1Char('/')))
        address.chop(1);
    return QUrl(address + QStringLiteral("/websocket"));
}

std::chrono::milliseconds DirectusRealtime::defaultRetryDelay(int attempt)
{
    // Past 2^6 the value only matters for being held at 60; keep the shift small.
    const long long seconds = 1LL << std::clamp(attempt, 0, 10);
    // Attempts 1 to 6 wait 2, 4, 8, 16, 32 and 60 s; the sixth would be 64 without the upper
    // bound.
    return std::chrono::seconds(std::clamp(seconds, 2LL, 60LL));
}

QFuture<std::shared_ptr<QWebSocket>> DirectusRealtime::defaultConnectChannel(const QUrl &url)
{
    auto promise = std::make_shared<QPromise<std::shared_ptr<QWebSocket>>>();
    QFuture<std::shared_ptr<QWebSocket>> future = promise->future();
    promise->start();

    // deleteLater: the last owner may let go inside one of the socket's own signals.
    auto pending = std::make_shared<std::shared_ptr<QWebSocket>>(
        new QWebSocket, [](QWebSocket *socket) { socket->deleteLater(); });
    QWebSocket *socket = pending->get();
    // The handlers hold the socket only until it opens or fails; their context then goes away.
    auto *handlers = new QObject(socket);
    QObject::connect(socket, &QWebSocket::connected, handlers, [promise, pending, handlers] {
        if (!*pending)
            return;
        promise->addResult(std::move(*pending));
        pending->reset();
        promise->finish();
        // Deferred, because this lambda is itself a connection of `handlers` and is still running.
        handlers->deleteLater();
    });
    const auto fail = [promise, pending, handlers] {
        if (!*pending)
            return;
        // The text is read before the slot is emptied, since the socket can no longer be reached
        // through it afterwards.
        const QString reason = (*pending)->errorString();
        pending->reset();
        promise->setException(std::make_exception_ptr(std::runtime_error(reason.toStdString())));
        promise->finish();
        handlers->deleteLater();
    };
    // A failed connection may raise both signals; the check in `fail` lets the first one count.
    QObject::connect(socket, SocketError, handlers, fail);
    QObject::connect(socket, &QWebSocket::disconnected, handlers, fail);
    socket->open(url);
    return future;
}

void DirectusRealtime::open()
{
    if (m_disposed)
        return;
    m_retryTimer.stop();
    // Each open takes a new number, so callbacks of an earlier open see a different m_openSeq and
    // stop.
    const quint64 seq = ++m_openSeq;
    const auto current = [this, seq] { return !m_disposed && seq == m_openSeq; };

    QFuture<std::optional<QString>> token;
    try {
        // The provider is told which token the server turned down, so it can renew that one. It
        // may fail by throwing here or through its future; both end in a retry.
        token = m_tokenProvider(m_refusedToken);
    } catch (...) {
        scheduleRetry();
        return;
    }
    whenFinished(token, this, [this, current](QFuture<std::optional<QString>> done) {
        if (!current())
            return;
        std::optional<QString> value;
        try {
            value = done.result();
        } catch (...) {
            value.reset();
        }
        if (!value || value->isEmpty()) {
            scheduleRetry();
            return;
        }
        QFuture<std::shared_ptr<QWebSocket>> opening;
        try {
            opening = m_connectChannel(m_url);
        } catch (...) {
            scheduleRetry();
            return;
        }
        const QString accessToken = *value;
        whenFinished(opening, this, [this, current, accessToken](auto opened) {
            std::shared_ptr<QWebSocket> socket;
            try {
                // result() rethrows the failure stored by the channel, which is treated below like
                // a missing socket.
                socket = opened.result();
            } catch (...) {
                socket.reset();
            }
            if (!current()) {
                // Disposed (or superseded) while opening: the new socket is not wanted.
                if (socket)
                    socket->close();
                return;
            }
            if (!socket) {
                scheduleRetry();
                return;
            }
            m_channel = std::move(socket);
            QWebSocket *raw = m_channel.get();
            // The handlers are connected before the token is sent, so the answer to it cannot be
            // missed. The connections are kept for dropSocket to cut.
            m_listener = {
                QObject::connect(raw, &QWebSocket::textMessageReceived, this,
                                 [this](const QString &text) { onMessage(text); }),
                QObject::connect(raw, SocketError, this, [this] { reconnect(); }),
                QObject::connect(raw, &QWebSocket::disconnected, this, [this] { reconnect(); }),
            };
            // Remembered because the server's refusal is matched to this token in onMessage.
            m_sentToken = accessToken;
            Json auth;
            auth["type"] = "auth";
            auth["access_token"] = accessToken;
            send(auth);
        });
    });
}

void DirectusRealtime::onMessage(const QString &text)
{
    if (m_disposed)
        return;
    // Text that does not parse gives a discarded value instead of an exception, and such messages
    // are ignored.
    const Json message = Json::parse(text.toStdString(), nullptr, false);
    if (message.is_discarded() || !message.is_object())
        return;
    const auto type = message.find("type");
    if (type == message.end() || !type->is_string())
        return;
    const std::string kind = type->get<std::string>();
    if (kind == "auth") {
        const auto status = message.find("status");
        if (status != message.end() && status->is_string() && status->get<std::string>() == "ok") {
            m_refusedToken.clear();
            subscribeAll();
            // Without collections no subscription confirmation will come, so the accepted sign-in
            // itself has to end the run of delays.
            if (m_collections.isEmpty())
                settle();
        } else {
            const QString code = errorCodeOf(message);
            // Only a refused token is renewed; any other refusal (the account's sockets all in
            // use, say) waits out the growing delays, since a new token changes nothing there.
            if (refusesToken(code))
                m_refusedToken = m_sentToken;
            // The code is kept even when it is empty: an empty string means refused without a
            // reason given, while nullopt means no refusal.
            setRefusal(code);
            reconnect();
        }
    } else if (kind == "ping") {
        send(Json{{"type", "pong"}});
    } else if (kind == "subscription") {
        const auto event = message.find("event");
        if (event != message.end() && event->is_string() && event->get<std::string>() == "init") {
            // Held only once the server confirms what it will tell of: a sign-in it answers
            // "ok" and then refuses does not start the delays again.
            settle();
            return;
        }
        if (!m_onEvent)
            return;
        std::optional<QString> uid;
        const auto found = message.find("uid");
        // subscribeAll sets the uid to the collection name, so the callback learns which
        // collection changed. A uid that is not a string is passed as its JSON text, 5 as "5", and
        // a missing or null one as nullopt.
        if (found != message.end() && !found->is_null())
            uid =
                found->is_string() ? found->get<QString>() : QString::fromStdString(found->dump());
        m_onEvent(uid);
    }
}

void DirectusRealtime::send(const Json &message)
{
    if (!m_channel)
        return;
    try {
        m_channel->sendTextMessage(QString::fromStdString(message.dump()));
    } catch (...) {
        // A message that cannot be sent is dropped; a broken socket reports itself.
    }
}

void DirectusRealtime::subscribeAll()
{
    for (const QString &collection : std::as_const(m_collections)) {
        Json subscribe;
        subscribe["type"] = "subscribe";
        subscribe["collection"] = collection;
        subscribe["uid"] = collection;
        subscribe["query"]["filter"]["subscription"]["_eq"] = m_subscriptionId;
        // Events are used as a signal and their data is not read here, so the query asks for
        // little: the id alone and one row.
        subscribe["query"]["fields"] = Json::array({"id"});
        subscribe["query"]["limit"] = 1;
        send(subscribe);
    }
}

bool DirectusRealtime::refusesToken(const QString &code)
{
    // The server's own answers to a token: lapsed, not its signature, unknown, or a sign-in it
    // could not make of it.
    static const QStringList codes{QStringLiteral("TOKEN_EXPIRED"), QStringLiteral("INVALID_TOKEN"),
                                   QStringLiteral("INVALID_CREDENTIALS"),
                                   QStringLiteral("AUTH_FAILED")};
    return codes.contains(code);
}

void DirectusRealtime::settle()
{
    // The next failure then starts again from attempt 1, the shortest delay.
    m_attempt = 0;
    setRefusal(std::nullopt);
}

void DirectusRealtime::setRefusal(std::optional<QString> code)
{
    // Repeated refusals with the same code emit no signal, so listeners hear of real changes only.
    if (m_refusal == code)
        return;
    m_refusal = std::move(code);
    Q_EMIT refusalChanged();
}

void DirectusRealtime::reconnect()
{
    dropSocket();
    scheduleRetry();
}

void DirectusRealtime::dropSocket()
{
    // The handlers are cut before the socket is closed. Otherwise the disconnected signal caused
    // by close would call reconnect again and count a second failed attempt, or start a retry for
    // a socket dropped on purpose.
    for (const QMetaObject::Connection &connection : std::as_const(m_listener))
        QObject::disconnect(connection);
    m_listener.clear();
    if (m_channel) {
        m_channel->close();
        m_channel.reset();
    }
}

void DirectusRealtime::scheduleRetry()
{
    if (m_disposed)
        return;
    m_retryTimer.stop();
    // Raised before the delay is computed, so the first failure asks for attempt 1, and the count
    // stays at 6 from the sixth on. Restarting the timer replaces a pending retry, so one at most
    // is scheduled.
    m_attempt = std::clamp(m_attempt + 1, 1, MaxAttempt);
    m_retryTimer.start(m_retryDelay(m_attempt));
}
