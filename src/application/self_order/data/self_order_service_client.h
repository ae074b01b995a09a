#pragma once

#include "foundation/utils/json_fwd.h"

#include <QString>

#include <chrono>
#include <functional>
#include <optional>

// The texts a caller of the self-order web service shows for each way a call can fail.
struct SelfOrderServiceTexts
{
    QString invalidReply; // the answer is not a JSON object
    QString refused;      // "ok" is not true and the answer gives no message
    QString unreachable;  // no answer, or an error status without a message
};

// One POST to the self-order web service with the signed-in user's access token, as stored: the
// token is read at each call and never refreshed here. Gives the answer (unwrapped from "data")
// when it holds "ok" true; throws AppException with the text for the user otherwise. Blocking.
class SelfOrderServiceClient final
{
public:
    struct Limits
    {
        std::chrono::milliseconds connect{20000};
        std::chrono::milliseconds send{20000};
        std::chrono::milliseconds receive{20000};
    };

    static const QString sessionEndedText;

    SelfOrderServiceClient(QString baseUrl, std::function<std::optional<QString>()> accessToken,
                           Limits limits);

    [[nodiscard]] Json post(const QString &path, const Json &body,
                            const SelfOrderServiceTexts &texts) const;

private:
    QString m_baseUrl;
    std::function<std::optional<QString>()> m_accessToken;
    Limits m_limits;
};
