/*
 * Reads fields out of loosely typed JSON rows. at walks to a value and yields null when a step is
 * missing, and the other functions turn what it found into text, a whole number or a time.
 */
#include "application/reports/data/cloud_rows.h"

#include "foundation/utils/date_x.h"
#include "foundation/utils/json.h"
#include "data/sync/sync_mappers.h"

#include <optional>

namespace CloudRows {

const Json &at(const Json &row, std::initializer_list<const char *> path)
{
    // Static because a reference to it is returned and must outlive the call.
    static const Json null;
    const Json *value = &row;
    for (const char *key : path) {
        if (!value->is_object())
            return null;
        const auto found = value->find(key);
        if (found == value->end())
            return null;
        value = &*found;
    }
    return *value;
}

QString textOf(const Json &value)
{
    if (value.is_string())
        return value.get<QString>();
    if (value.is_number())
        return QString::fromStdString(value.dump());
    if (value.is_boolean())
        return value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    return {};
}

QString relationKey(const Json &row, const char *relation)
{
    const Json &value = at(row, {relation});
    // Both shapes give the same key: {"id": 7} and a bare 7 each read as "7".
    return value.is_object() ? textOf(at(value, {"id"})) : textOf(value);
}

qint64 number(const Json &row, const char *field)
{
    return SyncMappers::moneyToInt(at(row, {field}));
}

QDateTime createdAt(const Json &row)
{
    const Json &value = at(row, {"created_at"});
    const qint64 seconds = SyncMappers::isoToUnix(
        value.is_string() ? std::optional(value.get<QString>()) : std::nullopt);
    return DateX::fromUnix(seconds);
}

} // namespace CloudRows
