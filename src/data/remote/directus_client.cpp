/*
 * Sends requests to the cloud server over an HttpTransport and turns refusals into HttpException.
 * The JSON calls go through sendJson to send, which repeats exchange while the server answers 429
 * or busy; exchange sets the bearer and, after a 401, asks refreshAfter401 for new tokens before
 * one resend. checked then decides between answer and exception, and decoded parses the body.
 * Calling threads share m_flight under m_refreshMutex, so that one of them runs tryRefresh while
 * the others wait for its outcome.
 */
#include "data/remote/directus_client.h"

#include "foundation/utils/app_exception.h"
#include "foundation/utils/clock.h"
#include "foundation/utils/http_error_code.h"
#include "foundation/utils/json.h"
#include "data/remote/auth_tokens.h"
#include "data/remote/token_store.h"

#include <QUrl>

#include <algorithm>
#include <condition_variable>
#include <thread>

namespace {

const QByteArray kAuthorization = "Authorization";

bool isSuccess(int status)
{
    return status >= 200 && status < 300;
}

// An answer a network device gives in the server's place: a portal's redirect or its demand
// for proxy credentials. The cloud server itself never redirects.
bool isIntercepted(int status, DirectusClient::Accept accept)
{
    // A 407 is an interception under either Accept. A 3xx is one only under Success, since
    // BelowError callers want a 304 back.
    if (status == 407)
        return true;
    return accept == DirectusClient::Accept::Success && status >= 300 && status < 400;
}

HttpResponse checked(const HttpRequest &request, HttpResponse response,
                     DirectusClient::Accept accept = DirectusClient::Accept::Success)
{
    // A 304, for example, is returned under BelowError but thrown as a network failure under
    // Success; a 409 is thrown under both, without the network cause.
    const bool answered = accept == DirectusClient::Accept::Success
                              ? isSuccess(response.status)
                              : response.status >= 100 && response.status < 400;
    if (answered && !isIntercepted(response.status, accept))
        return response;
    HttpException error(response.status,
                        QStringLiteral("Server menolak %1 %2 (HTTP %3).")
                            .arg(QString::fromLatin1(request.method), request.path)
                            .arg(response.status),
                        QString::fromUtf8(response.body));
    if (isIntercepted(response.status, accept))
        error.setNetworkCause();
    throw error;
}

Json decoded(const HttpRequest &request, const HttpResponse &response)
{
    // An empty body, as with a 204, becomes JSON null instead of a parse failure.
    if (response.body.trimmed().isEmpty())
        return Json();
    // The last argument turns parser exceptions off, so bad text comes back as a discarded value
    // and is reported below as an HttpException.
    Json json = Json::parse(response.body.cbegin(), response.body.cend(), nullptr, false);
    if (json.is_discarded()) {
        // The server answers JSON only; a page in its place comes from the network (a portal).
        HttpException error(HttpFailureKind::BadResponse,
                            QStringLiteral("Jawaban server untuk %1 %2 bukan JSON.")
                                .arg(QString::fromLatin1(request.method), request.path));
        error.setNetworkCause();
        throw error;
    }
    return json;
}

HttpRequest requestFor(const QByteArray &method, const QString &path, const QueryParams &query)
{
    HttpRequest request;
    request.method = method;
    request.path = path;
    request.query = query;
    return request;
}

} // namespace

// One refresh in progress; requests that meet a 401 meanwhile wait for its outcome.
struct DirectusClient::RefreshFlight
{
    // This mutex guards the two flags and is separate from m_refreshMutex. Waiters hold the flight
    // by shared_ptr, so it outlives the reset of m_flight.
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    bool refreshed = false;
};

DirectusClient::DirectusClient(HttpTransport &transport, TokenStore &tokens, RateLimitRetry retry)
    : m_transport(transport)
    , m_tokens(tokens)
    , m_retry(std::move(retry))
{
    // Empty functions are replaced here, so the retry code can call sleep and now without checking
    // them. A caller may pass its own to control time.
    if (!m_retry.sleep)
        m_retry.sleep = [](std::chrono::milliseconds pause) { std::this_thread::sleep_for(pause); };
    if (!m_retry.now)
        m_retry.now = [] { return std::chrono::steady_clock::now(); };
}

DirectusClient::~DirectusClient() = default;

bool DirectusClient::isAuthPath(const QString &path)
{
    return path.contains(QLatin1String("/auth/login"))
           || path.contains(QLatin1String("/auth/refresh"))
           || path.contains(QLatin1String("/auth/password/"));
}

bool DirectusClient::isSignOutPath(const QString &path)
{
    return path.contains(QLatin1String("/auth/logout"));
}

QString DirectusClient::path(std::initializer_list<QString> segments)
{
    QString joined;
    // A slash inside a segment is encoded too: {"items", "Orders", "a/b"} becomes
    // "/items/Orders/a%2Fb".
    for (const QString &segment : segments)
        joined += QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(segment));
    return joined;
}

std::pair<QString, QString> DirectusClient::filterParam(const Json &filter)
{
    return {QStringLiteral("filter"), QString::fromStdString(filter.dump())};
}

void DirectusClient::setBearer(HttpRequest &request) const
{
    // The token is read from the store at each send, so a resend picks up a refreshed one. With no
    // token the old header is removed, and exchange takes the missing header as the sign of being
    // signed out.
    const QString token = m_tokens.accessToken().value_or(QString());
    if (token.isEmpty())
        request.removeHeader(kAuthorization);
    else
        request.setHeader(kAuthorization, "Bearer " + token.toUtf8());
}

HttpResponse DirectusClient::send(HttpRequest request, Accept accept,
                                  std::optional<std::chrono::milliseconds> patience)
{
    if (request.header("Content-Type").isEmpty())
        request.setHeader("Content-Type", "application/json");
    // Patience is measured from before the first exchange, so the time the server takes to answer
    // counts against it.
    const std::chrono::steady_clock::time_point firstSent = m_retry.now();
    HttpResponse response = exchange(request);
    // `sent` counts exchanges; the resend exchange makes after a 401 is not counted as another
    // try.
    for (int sent = 1; response.status == 429 || isBusyAnswer(response.status, response.body);
         ++sent) {
        const std::optional<std::chrono::milliseconds> pause =
            rateLimitPause(request, response, sent, patience, firstSent);
        // The last 429 or busy answer then goes to checked, which throws it to the caller with its
        // own status.
        if (!pause)
            break;
        m_retry.sleep(*pause);
        response = exchange(request);
    }
    return checked(request, std::move(response), accept);
}

HttpResponse DirectusClient::exchange(HttpRequest &request)
{
    // The sign-in family goes without a bearer, and its 401 is returned as it is: it is the
    // verdict on the credentials sent, which a token refresh would not change.
    if (isAuthPath(request.path)) {
        request.removeHeader(kAuthorization);
        return m_transport.perform(request);
    }
    setBearer(request);
    // Signed out: nothing that needs the session leaves the device. The sign-out itself names
    // its session in its body.
    if (request.header(kAuthorization).isEmpty() && !isSignOutPath(request.path))
        throw HttpException(401, QStringLiteral("Tidak ada sesi masuk: %1 %2 tidak dikirim.")
                                     .arg(QString::fromLatin1(request.method), request.path));
    // Drops the seven characters of "Bearer ". The token is taken from the request and not from
    // the store, because another thread may have replaced the stored one by the time the 401
    // arrives.
    const QString sentToken = QString::fromUtf8(request.header(kAuthorization).mid(7));
    HttpResponse response = m_transport.perform(request);
    // There is one resend at most; a second 401 is returned like any other answer.
    if (response.status == 401 && refreshAfter401(sentToken)) {
        setBearer(request);
        response = m_transport.perform(request);
    }
    return response;
}

std::optional<std::chrono::milliseconds>
DirectusClient::rateLimitPause(const HttpRequest &request, const HttpResponse &response, int sent,
                               std::optional<std::chrono::milliseconds> patience,
                               std::chrono::steady_clock::time_point firstSent) const
{
    // With the default of 4 tries, the answer to the fourth send gets no further pause. When
    // patience is given, this count does not apply.
    if (!patience && sent >= m_retry.tries)
        return std::nullopt;
    // By default the waits grow as 250, 500 and 750 ms. A Retry-After of 2 raises the pause to
    // 2000 ms, and one of 10 is cut to longestWait, 5000 ms.
    std::chrono::milliseconds pause = m_retry.wait * sent;
    // Whole seconds; the other form (a date) is left to the growing wait.
    bool isNumber = false;
    const qint64 asked = response.header("Retry-After").trimmed().toLongLong(&isNumber);
    if (isNumber && asked > 0)
        pause = std::max(pause, std::chrono::milliseconds(asked * 1000));
    pause = std::min(pause, m_retry.longestWait);
    // A pause that would end at or after the deadline is refused, since no time would be left for
    // the send. The deadline is a point on the real steady clock, so it is compared with that
    // clock and not with m_retry.now.
    if (request.deadline && std::chrono::steady_clock::now() + pause >= *request.deadline)
        return std::nullopt;
    // With a patience of 30 s and 27 s gone, a pause of 5 s would end at 32 s, so the request is
    // given up now without sleeping.
    if (patience && m_retry.now() + pause > firstSent + *patience)
        return std::nullopt;
    return pause;
}

std::optional<QString> DirectusClient::freshAccessToken(const QString &refused)
{
    // A token this close to its end could lapse before the server has read it.
    constexpr qint64 marginMs = 30'000;
    const QString token = m_tokens.accessToken().value_or(QString());
    if (token.isEmpty())
        return std::nullopt;
    const std::optional<qint64> expires = m_tokens.expiresAtMs();
    // A token with 20 s left counts as lapsing. One stored without an expiry time does not, and is
    // renewed only when it is the refused one.
    const bool lapsing = expires && *expires - marginMs <= Clock::nowMs();
    if (token != refused && !lapsing)
        return token;
    // Passing the token just read makes refreshAfter401 start or join a refresh, unless another
    // thread has stored a different token in between; then that one is read below.
    if (!refreshAfter401(token))
        return std::nullopt;
    const QString renewed = m_tokens.accessToken().value_or(QString());
    if (renewed.isEmpty())
        return std::nullopt;
    return renewed;
}

// The first thread to arrive leads and runs the refresh; threads that arrive while m_flight is set
// follow and take over its result. True means the store holds a token worth resending with.
bool DirectusClient::refreshAfter401(const QString &sentToken)
{
    std::shared_ptr<RefreshFlight> flight;
    bool leads = false;
    {
        // The lock covers the choice between leading and following, not the network call, so
        // followers can get in and find the flight.
        const std::lock_guard lock(m_refreshMutex);
        if (m_flight) {
            flight = m_flight;
        } else {
            // A refresh that ended after this request was sent already replaced its token.
            const QString current = m_tokens.accessToken().value_or(QString());
            if (!current.isEmpty() && current != sentToken)
                return true;
            flight = m_flight = std::make_shared<RefreshFlight>();
            leads = true;
        }
    }
    if (!leads) {
        std::unique_lock lock(flight->mutex);
        // The predicate covers a leader that finishes before this thread starts to wait: the flag
        // is then already set and the missed notification does no harm.
        flight->done.wait(lock, [&flight] { return flight->finished; });
        return flight->refreshed;
    }
    const bool refreshed = tryRefresh();
    {
        // tryRefresh has saved the new tokens before the flight is taken down. A thread that comes
        // after this point finds no flight, sees that the stored token differs from the one it
        // sent, and does not spend the new refresh token on a second refresh.
        const std::lock_guard lock(m_refreshMutex);
        m_flight.reset();
    }
    {
        const std::lock_guard lock(flight->mutex);
        flight->finished = true;
        flight->refreshed = refreshed;
    }
    flight->done.notify_all();
    return refreshed;
}

bool DirectusClient::tryRefresh()
{
    try {
        // A sign-out or sign-in that begins while the refresh runs owns the store from then on.
        const quint64 epoch = m_tokens.epoch().current();
        // Read after the epoch, so a session change between the two reads makes the epoch outdated
        // and this refresh cannot overwrite the new session.
        const QString refreshToken = m_tokens.refreshToken().value_or(QString());
        if (refreshToken.isEmpty())
            return false;
        HttpRequest request;
        request.method = "POST";
        request.path = QStringLiteral("/auth/refresh");
        request.setHeader("Content-Type", "application/json");
        const Json body = {{"refresh_token", refreshToken}, {"mode", "json"}};
        request.body = QByteArray::fromStdString(body.dump());
        // Goes straight to the transport, without the waits of send: a 429 or a 500 here ends the
        // refresh as failed and leaves the tokens stored.
        const HttpResponse response = m_transport.perform(request);
        if (response.status == 400 || response.status == 401 || response.status == 403) {
            // The server refused the session: sign out at the token level.
            m_tokens.epoch().runIfCurrent(epoch, [this] { m_tokens.clear(); });
            return false;
        }
        if (!isSuccess(response.status))
            return false;
        const Json answer = decoded(request, response);
        if (!answer.is_object() || !answer.contains("data"))
            return false;
        const AuthTokens tokens = AuthTokens::fromDirectus(answer.at("data"));
        // The answer of runIfCurrent becomes the outcome of the refresh, for the leader and its
        // followers alike. The stored uid is written back because save takes it along with the
        // tokens.
        return m_tokens.epoch().runIfCurrent(epoch, [this, &tokens] {
            m_tokens.save(tokens.accessToken, tokens.expiresAtMs, tokens.refreshToken,
                          m_tokens.uid());
        });
    } catch (const std::exception &) {
        // No connection, a timeout, a damaged answer or a failed store: the tokens stay as they
        // were and the first 401 goes to the caller.
        return false;
    }
}

Json DirectusClient::sendJson(HttpRequest request, const Json *body,
                              std::optional<std::chrono::milliseconds> patience)
{
    // A null pointer means no body at all, which differs from a body holding JSON null.
    if (body)
        request.body = QByteArray::fromStdString(body->dump());
    const HttpResponse response = send(request, Accept::Success, patience);
    return decoded(request, response);
}

Json DirectusClient::get(const QString &path, const QueryParams &query,
                         std::chrono::milliseconds timeout)
{
    HttpRequest request = requestFor("GET", path, query);
    // The deadline is a fixed point in time carried by the request, so the pauses and resends
    // share one limit and do not restart it.
    if (timeout.count() > 0)
        request.deadline = std::chrono::steady_clock::now() + timeout;
    return sendJson(std::move(request), nullptr);
}

Json DirectusClient::post(const QString &path, const Json &body, const QueryParams &query)
{
    return sendJson(requestFor("POST", path, query), &body);
}

Json DirectusClient::postPatiently(const QString &path, const Json &body,
                                  std::chrono::milliseconds patience)
{
    // Passing a patience switches rateLimitPause from counting tries to measuring time.
    return sendJson(requestFor("POST", path, {}), &body, patience);
}

Json DirectusClient::patch(const QString &path, const Json &body, const QueryParams &query)
{
    return sendJson(requestFor("PATCH", path, query), &body);
}

Json DirectusClient::remove(const QString &path, const QueryParams &query)
{
    return sendJson(requestFor("DELETE", path, query), nullptr);
}

Json DirectusClient::removeBatch(const QString &path, const Json &body)
{
    return sendJson(requestFor("DELETE", path, {}), &body);
}
