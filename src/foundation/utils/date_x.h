#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// Instants are unix seconds; calendar fields are those of the local time zone.
namespace DateX {

[[nodiscard]] qint64 nowUnix();
[[nodiscard]] qint64 toUnix(const QDateTime &local);
[[nodiscard]] QDateTime fromUnix(qint64 seconds);
[[nodiscard]] qint64 startOfDay(const QDateTime &local);
[[nodiscard]] qint64 endOfDay(const QDateTime &local);
[[nodiscard]] qint64 todayStart();
[[nodiscard]] qint64 todayEnd();
// "yyMMdd" of the given local date-time, or of now.
[[nodiscard]] QString receiptDate(const std::optional<QDateTime> &local = std::nullopt);
[[nodiscard]] QString pad3(qint64 value);
[[nodiscard]] QString date(qint64 seconds);
[[nodiscard]] QString dateTime(qint64 seconds);

} // namespace DateX
