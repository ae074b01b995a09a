#pragma once

#include <QByteArray>
#include <QLatin1StringView>
#include <QString>

#include <optional>

class HttpException;

// "errors"[0]."extensions"."code" of the server's error reply, or none when any step of that
// path is missing or of another type.
[[nodiscard]] std::optional<QString> httpErrorCode(const HttpException &error);
[[nodiscard]] std::optional<QString> httpErrorCode(const QByteArray &body);

// The server's answer to a write that met its order being written by another request (409): it
// wrote nothing and takes the same request again a moment later. Not a judgement of the request.
inline constexpr QLatin1StringView kSaleBeingWritten{"SALE_BEING_WRITTEN"};
[[nodiscard]] bool isBusyAnswer(int status, const QByteArray &body);
[[nodiscard]] bool isBusyAnswer(const HttpException &error);
