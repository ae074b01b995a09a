/*
 * Wraps the account endpoints of the cloud server: each method builds a JSON body or a query,
 * sends it through DirectusClient and, where an answer is wanted, unpacks its "data" member into a
 * model. Sign-out and the password reset request go through postUnread, which leaves the body
 * unparsed.
 */
#include "data/remote/directus_auth_api.h"

#include "foundation/utils/app_exception.h"
#include "foundation/utils/json.h"
#include "data/remote/directus_client.h"

namespace {

// The result refers into `answer`, so the caller has to keep that object alive while it reads the
// data.
const Json &dataOf(const Json &answer)
{
    if (!answer.is_object() || !answer.contains("data"))
        throw AppException(QStringLiteral("Jawaban server tidak memuat data."));
    return answer.at("data");
}

// For calls whose answer is not read: any 2xx body is accepted.
void postUnread(DirectusClient &client, const QString &path, const Json &body)
{
    HttpRequest request;
    request.method = "POST";
    request.path = path;
    request.body = QByteArray::fromStdString(body.dump());
    (void)client.send(request);
}

} // namespace

DirectusAuthApi::DirectusAuthApi(DirectusClient &client)
    : m_client(client)
{}

AuthTokens DirectusAuthApi::login(const QString &email, const QString &password)
{
    // A 429 or busy answer is retried within SignInPatience, counted from the first send, instead
    // of a fixed number of tries.
    const Json answer = m_client.postPatiently(QStringLiteral("/auth/login"),
                                               Json{{"email", email}, {"password", password}},
                                               SignInPatience);
    return AuthTokens::fromDirectus(dataOf(answer));
}

DirectusUser DirectusAuthApi::me(std::chrono::milliseconds limit)
{
    const Json answer =
        m_client.get(QStringLiteral("/users/me"),
                     {{QStringLiteral("fields"),
                       QStringLiteral("id,email,first_name,last_name,subscription,role")}},
                     limit);
    return DirectusUser::fromJson(dataOf(answer));
}

void DirectusAuthApi::logout(const QString &refreshToken)
{
    // The client lets this path go out even when no access token is stored, because the refresh
    // token in the body names the session.
    postUnread(m_client, QStringLiteral("/auth/logout"), Json{{"refresh_token", refreshToken}});
}

void DirectusAuthApi::requestPasswordReset(const QString &email)
{
    postUnread(m_client, QStringLiteral("/auth/password/request"),
               Json{{"email", email.trimmed()}});
}
