#pragma once

#include "foundation/utils/app_exception.h"
#include "support/fake_http_transport.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <functional>
#include <mutex>

// A scripted loyalty server for FakeHttpTransport: it logs every action as "<action> <request
// id>", keeps what each settling action applied, answers "status" from that, and can be told
// to refuse an action, to be unreachable for "status", or to apply the next action and then
// lose its reply.
class FakeLoyaltyServer
{
public:
    static constexpr const char *Prefix = "/brindo-checkout/loyalty/";

    // The result of a settling action; by default an earned point and no mappings.
    std::function<Json(const QString &action, const Json &body)> resultOf = [](const QString &,
                                                                               const Json &) {
        return Json{{"loyalty", {{"state", "settled"}, {"earned", 1}, {"redeemed", 0}}}};
    };
    // The rows "receipt" answers for a request id; by default none.
    std::function<Json(const QString &requestId)> receiptOf = [](const QString &) {
        return Json::object();
    };
    // Rows "checkout-context" answers.
    Json context = Json::object();

    // Answers the next settling action with this error code (HTTP 409), applying nothing.
    std::optional<QString> refuseWith;
    // "status" fails as a lost connection.
    bool statusDown = false;
    // A refusal takes "status" down with it (statusDown becomes true).
    bool statusDownAfterRefusal = false;
    // The next settling action is applied, then its reply is lost (a time-out).
    bool dropNextReply = false;

    [[nodiscard]] FakeHttpTransport::Handler handler()
    {
        return [this](const HttpRequest &request) { return handle(request); };
    }

    [[nodiscard]] QStringList log() const
    {
        const std::lock_guard lock(m_mutex);
        return m_log;
    }
    [[nodiscard]] int applied(const QString &requestId) const
    {
        const std::lock_guard lock(m_mutex);
        return m_applied.value(requestId);
    }
    void settle(const QString &requestId, const Json &result)
    {
        const std::lock_guard lock(m_mutex);
        m_settled.insert(requestId, result);
    }

    static HttpResponse errorReply(int status, const QString &code)
    {
        return jsonResponse(status,
                            Json{{"errors", Json::array({{{"message", "refused"},
                                                          {"extensions", {{"code", code}}}}})}});
    }

private:
    HttpResponse handle(const HttpRequest &request)
    {
        if (!request.path.startsWith(QLatin1String(Prefix)))
            return jsonResponse(404, Json::object());
        const QString action = request.path.mid(int(qstrlen(Prefix)));
        const Json body = requestJson(request);
        const QString id = body.contains("request_id")
                               ? body.at("request_id").get<QString>()
                               : body.value("branch", Json()).dump().c_str();
        std::unique_lock lock(m_mutex);
        m_log << action + QLatin1Char(' ') + id;
        if (action == QLatin1String("status")) {
            if (statusDown)
                throw HttpException(HttpFailureKind::ConnectionError, QStringLiteral("offline"));
            if (m_settled.contains(id))
                return data({{"state", "confirmed"}, {"result", m_settled.value(id)}});
            return data({{"state", "unknown"}});
        }
        if (action == QLatin1String("receipt")) {
            lock.unlock();
            return data(receiptOf(id));
        }
        if (action == QLatin1String("checkout-context"))
            return data(context);
        if (refuseWith) {
            const QString code = *std::exchange(refuseWith, std::nullopt);
            statusDown = statusDownAfterRefusal;
            return errorReply(409, code);
        }
        lock.unlock();
        const Json result = resultOf(action, body);
        lock.lock();
        m_settled.insert(id, result);
        ++m_applied[id];
        if (std::exchange(dropNextReply, false))
            throw HttpException(HttpFailureKind::ReceiveTimeout, QStringLiteral("time-out"));
        return data(result);
    }

    static HttpResponse data(const Json &value) { return jsonResponse(200, Json{{"data", value}}); }

    mutable std::mutex m_mutex;
    QStringList m_log;
    QHash<QString, Json> m_settled;
    QHash<QString, int> m_applied;
};
