/*
 * Digs the error code out of a JSON reply, checking the type at each level before going deeper, so
 * a malformed body gives no code rather than an exception.
 */
#include "foundation/utils/http_error_code.h"

#include "foundation/utils/app_exception.h"
#include "foundation/utils/json.h"

std::optional<QString> httpErrorCode(const QByteArray &body)
{
    // The final false turns parse exceptions off: invalid text, an empty body included, yields a
    // discarded value, which is not an object.
    const Json reply = Json::parse(body.cbegin(), body.cend(), nullptr, false);
    if (!reply.is_object())
        return std::nullopt;
    const auto errors = reply.find("errors");
    if (errors == reply.end() || !errors->is_array() || errors->empty()
        || !(*errors)[0].is_object())
        return std::nullopt;
    const auto extensions = (*errors)[0].find("extensions");
    if (extensions == (*errors)[0].end() || !extensions->is_object())
        return std::nullopt;
    const auto code = extensions->find("code");
    if (code == extensions->end() || !code->is_string())
        return std::nullopt;
    return code->get<QString>();
}

std::optional<QString> httpErrorCode(const HttpException &error)
{
    return httpErrorCode(error.body().toUtf8());
}

bool isBusyAnswer(int status, const QByteArray &body)
{
    // A 409 with another code, or with none, does not count: an empty optional never equals the
    // constant.
    return status == 409 && httpErrorCode(body) == kSaleBeingWritten;
}

bool isBusyAnswer(const HttpException &error)
{
    return error.hasStatus() && isBusyAnswer(error.status(), error.body().toUtf8());
}
