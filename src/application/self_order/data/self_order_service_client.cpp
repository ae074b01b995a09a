/*
 * Sends one authorised JSON POST per call and hands back a checked reply or throws AppException
 * with text for the user. The token is tested before any network work, then the HTTP status, the
 * shape of the body and its "ok" flag, in that order, so each test can rely on the ones before it.
 * The helpers read bodies without throwing, since an error answer need not be JSON.
 */
#include "application/self_order/data/self_order_service_client.h"

#include "foundation/utils/app_exception.h"
#include "foundation/utils/json.h"
#include "data/remote/curl_transport.h"
#include "data/remote/json_text.h"

#include <utility>

namespace {

std::optional<Json> parsed(const QByteArray &body)
{
    // The last argument turns parse exceptions off; malformed text comes back as a discarded value
    // instead.
    Json json = Json::parse(body.constData(), body.constData() + body.size(), nullptr, false);
    if (json.is_discarded())
        return std::nullopt;
    return json;
}

// {"data": {...}} and {...} are the same answer.
Json unwrapped(Json json)
{
    if (json.is_object()) {
        // A "data" that is not an object leaves the outer object as the answer:
        // {"ok":true,"data":[]} still passes the "ok" test in post.
        const auto data = json.find("data");
        if (data != json.end() && data->is_object())
            return *data;
    }
    return json;
}

std::optional<QString> errorMessage(const QByteArray &body)
{
    // Only the shape {"error":{"message":"..."}} gives a text; for other bodies post falls back to
    // texts.unreachable.
    const std::optional<Json> json = parsed(body);
    if (!json || !json->is_object())
        return std::nullopt;
    const auto error = json->find("error");
    if (error == json->end() || !error->is_object())
        return std::nullopt;
    return jsonTextOf(*error, "message");
}

} // namespace

const QString SelfOrderServiceClient::sessionEndedText =
    QStringLiteral("Sesi pengguna sudah berakhir.");

SelfOrderServiceClient::SelfOrderServiceClient(QString baseUrl,
                                               std::function<std::optional<QString>()> accessToken,
                                               Limits limits)
    : m_baseUrl(std::move(baseUrl))
    , m_accessToken(std::move(accessToken))
    , m_limits(limits)
{}

Json SelfOrderServiceClient::post(const QString &path, const Json &body,
                                  const SelfOrderServiceTexts &texts) const
{
    // An unset token function counts as no session, the same as an absent or empty token.
    const std::optional<QString> token = m_accessToken ? m_accessToken() : std::nullopt;
    if (!token || token->isEmpty())
        throw AppException(sessionEndedText);

    HttpTimeouts timeouts;
    timeouts.connect = m_limits.connect;
    timeouts.send = m_limits.send;
    timeouts.receive = m_limits.receive;
    CurlTransport transport(m_baseUrl, timeouts);
    HttpRequest request;
    request.method = "POST";
    request.path = path;
    request.setHeader("Content-Type", "application/json");
    request.setHeader("Authorization", "Bearer " + token->toUtf8());
    request.body = QByteArray::fromStdString(body.dump());

    HttpResponse response;
    try {
        response = transport.perform(request);
    } catch (const HttpException &) {
        throw AppException(texts.unreachable);
    }
    if (response.status < 200 || response.status >= 300)
        throw AppException(errorMessage(response.body).value_or(texts.unreachable));

    const std::optional<Json> json = parsed(response.body);
    const Json reply = json ? unwrapped(*json) : Json();
    if (!reply.is_object())
        throw AppException(texts.invalidReply);
    const auto ok = reply.find("ok");
    // Only the JSON boolean passes: 1 or "true" is refused.
    if (ok == reply.end() || *ok != Json(true))
        throw AppException(jsonTextOf(reply, "message").value_or(texts.refused));
    return reply;
}
