#pragma once

#include "foundation/models/directus_user.h"
#include "data/remote/auth_tokens.h"

#include <QString>

#include <chrono>

class DirectusClient;

// The sign-in endpoints of the cloud server. HTTP failures come through unchanged
// (HttpException); an answer of the wrong shape throws AppException.
class DirectusAuthApi final
{
public:
    // How long a sign-in the server answers "busy, send it again" (429) is sent again: as long
    // as someone waits at the screen for it.
    static constexpr std::chrono::seconds SignInPatience{30};

    explicit DirectusAuthApi(DirectusClient &client);

    // The e-mail and password exactly as given.
    [[nodiscard]] AuthTokens login(const QString &email, const QString &password);
    // A non-zero limit bounds each exchange (HttpException receiveTimeout after it).
    [[nodiscard]] DirectusUser me(std::chrono::milliseconds limit = {});
    void logout(const QString &refreshToken);
    void requestPasswordReset(const QString &email);

private:
    DirectusClient &m_client;
};
