#pragma once

#include <QString>

#include <nlohmann/json_fwd.hpp>

// Conversions of the values of a cloud record as the mirrors store them.
namespace CloudValue {

// True for true, the number 1, the text "1" and the text "true"; false for anything else.
[[nodiscard]] bool boolOf(const nlohmann::ordered_json &value);
// Seconds since the epoch of an ISO-8601 date-time, fraction dropped; a text with "Z" or an
// offset is read in that zone, one without a zone as local time. Empty or unreadable gives 0.
[[nodiscard]] qint64 isoToUnix(const QString &text);
// As above for a JSON value; anything but a text gives 0.
[[nodiscard]] qint64 isoToUnix(const nlohmann::ordered_json &value);
// The instant in UTC as YYYY-MM-DDTHH:MM:SS.000Z.
[[nodiscard]] QString unixToIso(qint64 seconds);

} // namespace CloudValue
