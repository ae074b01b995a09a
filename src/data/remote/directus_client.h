#pragma once

#include "foundation/utils/json_fwd.h"
#include "data/remote/http_transport.h"

#include <QString>

#include <chrono>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

class TokenStore;

// How a request answered 429, or answered busy (isBusyAnswer: its order was being written by
// another request, and nothing of it was written), is sent again: after the wait its Retry-After
// asks for, but at least `wait` times the number of sends so far and at most `longestWait`, up to
// `tries` sends in all, never past the request's deadline. A request someone waits for at the
// screen (a sign-in) is sent again so for as long as its patience instead of `tries` sends.
// `sleep` blocks the calling worker; `now` is the clock the patience is measured on.
struct RateLimitRetry
{
    int tries = 4;
    std::chrono::milliseconds wait{250};
    std::chrono::milliseconds longestWait{5000};
    std::function<void(std::chrono::milliseconds)> sleep;
    std::function<std::chrono::steady_clock::time_point()> now;
};

// The one client of the cloud server. Every request carries the stored access token as bearer,
// except the sign-in family ("/auth/login", "/auth/refresh", "/auth/password/"). While no token
// is stored (signed out) a request that needs one is not sent: it fails at once with the 401 the
// server would give; only the sign-in family and the sign-out ("/auth/logout") go. An HTTP 401
// refreshes the tokens once and sends the request again; requests that meet a 401 at the same
// time share that one refresh, since the server's refresh tokens are single-use. A resent
// request that gets 401 again goes to its caller.
//
// Calls block and may come from several worker threads. Failures throw HttpException: a status
// for answers outside 200-299, a failure kind when no answer arrived. A redirect, a 407 or a
// JSON call answered with something else than JSON is what a captive portal sends: it fails as
// a network failure (isConnectionFailure), not as the server's refusal.
//
// A server that limits the rate answers a burst with 429, as a dropped connection would fail
// it: the request waits and is sent again by itself, and only a limit that outlasts the tries
// reaches the caller (HTTP 429, a connection failure). A busy answer is sent again the same way;
// one that outlasts the tries reaches the caller as the server's 409.
class DirectusClient final
{
public:
    DirectusClient(HttpTransport &transport, TokenStore &tokens, RateLimitRetry retry = {});
    ~DirectusClient();
    DirectusClient(const DirectusClient &) = delete;
    DirectusClient &operator=(const DirectusClient &) = delete;

    // Which statuses count as an answer rather than an error.
    // 200-299; 100-399 but 407 (a 304 reaches the caller)
    enum class Accept { Success, BelowError };

    [[nodiscard]] HttpResponse send(HttpRequest request, Accept accept = Accept::Success,
                                    std::optional<std::chrono::milliseconds> patience = {});

    // JSON in and out; an empty answer reads as null, a 2xx answer that is not JSON throws
    // HttpException (badResponse).
    // A non-zero timeout bounds the whole exchange (HttpException receiveTimeout after it).
    Json get(const QString &path, const QueryParams &query = {},
             std::chrono::milliseconds timeout = {});
    Json post(const QString &path, const Json &body, const QueryParams &query = {});
    // A POST someone waits for at the screen: answered 429 or busy, it is sent again after each
    // wait for as long as `patience` from its first send.
    Json postPatiently(const QString &path, const Json &body, std::chrono::milliseconds patience);
    Json patch(const QString &path, const Json &body, const QueryParams &query = {});
    Json remove(const QString &path, const QueryParams &query = {});
    // DELETE with a JSON body: a batch delete of the ids in body.
    Json removeBatch(const QString &path, const Json &body);

    // The access token for a connection of its own to the server (the realtime socket): the
    // stored one, renewed first when it has expired or is about to, or when it is `refused` (the
    // one the server last turned down), sharing a refresh already under way. None when signed
    // out, or when a renewal it needed failed. Blocks: call it on a worker.
    [[nodiscard]] std::optional<QString> freshAccessToken(const QString &refused = {});

    [[nodiscard]] static bool isAuthPath(const QString &path);
    // "/auth/logout": sent with the session's refresh token in its body, bearer or not.
    [[nodiscard]] static bool isSignOutPath(const QString &path);
    // "/" followed by the segments, each percent-encoded as one path segment, so an id can never
    // reach another path: path({"items", "Orders", id}).
    [[nodiscard]] static QString path(std::initializer_list<QString> segments);
    // The "filter" parameter: a filter object as JSON text.
    [[nodiscard]] static std::pair<QString, QString> filterParam(const Json &filter);

private:
    struct RefreshFlight;

    [[nodiscard]] bool refreshAfter401(const QString &sentToken);
    [[nodiscard]] bool tryRefresh();
    void setBearer(HttpRequest &request) const;
    // One send with its bearer, and the resend after a refresh when the answer is 401.
    [[nodiscard]] HttpResponse exchange(HttpRequest &request);
    // How long to wait before the next send of a request answered 429; none when it is not to
    // be sent again. `patience`: how long from `firstSent` it may still be sent, instead of the
    // tries.
    [[nodiscard]] std::optional<std::chrono::milliseconds>
    rateLimitPause(const HttpRequest &request, const HttpResponse &response, int sent,
                   std::optional<std::chrono::milliseconds> patience,
                   std::chrono::steady_clock::time_point firstSent) const;
    Json sendJson(HttpRequest request, const Json *body,
                  std::optional<std::chrono::milliseconds> patience = {});

    HttpTransport &m_transport;
    TokenStore &m_tokens;
    RateLimitRetry m_retry;
    std::mutex m_refreshMutex;
    std::shared_ptr<RefreshFlight> m_flight;
};
