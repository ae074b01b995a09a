/*
 * Turns single fields of a cloud row into text, numbers, flags, times and ids. The readers that
 * take a key all go through field(), so a missing key, a null and a row that is no object look
 * alike to them. The two that take a value, integerOfText and refId, judge its text form instead.
 */
#include "data/sync/remote/cloud_row.h"

#include "foundation/utils/json.h"
#include "data/remote/json_text.h"
#include "data/sync/sync_mappers.h"

#include <QRegularExpression>

namespace CloudRow {

const Json &field(const Json &row, const char *key)
{
    // Shared by all misses, as a reference is returned. A found value lives inside row, so row
    // must outlive the use of it.
    static const Json null;
    if (!row.is_object())
        return null;
    const auto found = row.find(key);
    return found == row.end() ? null : *found;
}

bool isAbsent(const Json &row, const char *key)
{
    return field(row, key).is_null();
}

std::optional<QString> text(const Json &row, const char *key)
{
    return jsonTextOf(field(row, key));
}

QString textOrEmpty(const Json &row, const char *key)
{
    return text(row, key).value_or(QString());
}

std::optional<qint64> intOrNull(const Json &row, const char *key)
{
    if (isAbsent(row, key))
        return std::nullopt;
    return SyncMappers::moneyToInt(field(row, key));
}

qint64 moneyToInt(const Json &row, const char *key)
{
    return SyncMappers::moneyToInt(field(row, key));
}

bool boolOf(const Json &row, const char *key)
{
    return SyncMappers::boolOf(field(row, key));
}

bool boolOrDefault(const Json &row, const char *key, bool fallback)
{
    return SyncMappers::boolOrDefault(field(row, key), fallback);
}

qint64 isoToUnix(const Json &row, const char *key)
{
    return SyncMappers::isoToUnix(text(row, key));
}

std::optional<qint64> unixOrNull(const Json &row, const char *key)
{
    if (isAbsent(row, key))
        return std::nullopt;
    return isoToUnix(row, key);
}

std::optional<qint64> integerOfText(const Json &value)
{
    static const QRegularExpression integer(QStringLiteral("^[+-]?[0-9]+$"));
    const std::optional<QString> written = jsonTextOf(value);
    if (!written || !integer.match(*written).hasMatch())
        return std::nullopt;
    // The pattern lets a digit run of any length through; the parse still fails beyond 64 bits, so
    // "9223372036854775808" gives none.
    bool ok = false;
    const qint64 parsed = written->toLongLong(&ok);
    return ok ? std::optional<qint64>(parsed) : std::nullopt;
}

std::optional<QString> refId(const Json &value)
{
    // An expanded {"id": 7} and a plain 7 both give "7".
    const std::optional<QString> id =
        value.is_object() ? jsonTextOf(value, "id") : jsonTextOf(value);
    return id && !id->isEmpty() ? id : std::nullopt;
}

} // namespace CloudRow
