/*
 * Takes single values out of loosely typed cloud records, leaving the conversion to the shared
 * sync helpers and adding the fallback for values that do not fit.
 */
#include "application/self_order/data/self_order_values.h"

#include "foundation/utils/json.h"
#include "data/remote/json_text.h"
#include "data/sync/remote/cloud_row.h"
#include "data/sync/sync_mappers.h"

#include <QStringList>

namespace SelfOrderValues {

std::optional<QString> id(const Json &value)
{
    return CloudRow::refId(value);
}

std::optional<QString> nestedName(const Json &row, const char *key)
{
    const Json &value = CloudRow::field(row, key);
    if (!value.is_object())
        return std::nullopt;
    return jsonTextOf(value, "name");
}

qint64 money(const Json &value)
{
    return SyncMappers::moneyToInt(value);
}

double quantity(const Json &value)
{
    return SyncMappers::doubleOrNull(value).value_or(0);
}

QString lineName(const Json &row)
{
    const std::optional<QString> product = nestedName(row, "product");
    const std::optional<QString> item = nestedName(row, "item");
    QStringList parts;
    // Trimming only decides whether a name is blank; the text itself is appended untrimmed.
    if (product && !product->trimmed().isEmpty())
        parts << *product;
    // "Kopi" and "Kopi" give "Kopi", while "Kopi" and "Besar" give "Kopi · Besar". An absent
    // product differs from any present item, so the item then stands alone.
    if (item && !item->trimmed().isEmpty() && item != product)
        parts << *item;
    return parts.isEmpty() ? QStringLiteral("Item") : parts.join(QStringLiteral(" · "));
}

std::optional<QDateTime> isoTime(const Json &value)
{
    if (!value.is_string())
        return std::nullopt;
    // Milliseconds are optional in this format, and text without an offset is taken as local time.
    const QDateTime parsed = QDateTime::fromString(value.get<QString>(), Qt::ISODateWithMs);
    return parsed.isValid() ? std::optional<QDateTime>(parsed) : std::nullopt;
}

} // namespace SelfOrderValues
