/*
 * Fetches the live tables of one branch from the cloud and converts each record into the same
 * struct the device uses. The request names the fields that the conversion reads, so a new field
 * must be added in both places. Ids stay as the cloud gives them; no local id is looked up here.
 */
#include "application/dining_tables/data/dining_table_cloud_repository.h"

#include "foundation/utils/json.h"
#include "data/cloud_read/cloud_filters.h"
#include "data/cloud_read/cloud_read_api.h"
#include "data/local/cloud_collections.h"
#include "data/remote/json_text.h"
#include "data/sync/remote/cloud_row.h"

#include <cmath>

namespace {

// A number truncated, any other value read as a whole number; none when it does not read.
std::optional<qint64> wholeNumber(const Json &row, const char *key)
{
    const Json &value = CloudRow::field(row, key);
    // Integers are taken before the general number test, since a detour through double would lose
    // digits above 2^53.
    if (value.is_number_integer())
        return value.get<qint64>();
    // Truncation goes towards zero: 4.9 gives 4 and -1.5 gives -1.
    if (value.is_number())
        return qint64(std::trunc(value.get<double>()));
    const std::optional<QString> text = jsonTextOf(value);
    if (!text)
        return std::nullopt;
    bool ok = false;
    // Text such as " 12 " gives 12, while "4.5", an empty text or a number too large for 64 bits
    // clears ok and gives none.
    const qint64 number = text->trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(number) : std::nullopt;
}

} // namespace

DiningTableCloudRepository::DiningTableCloudRepository(CloudReadApi &api)
    : m_api(api)
{}

DiningTable DiningTableCloudRepository::fromCloud(const Json &row)
{
    DiningTable table;
    table.id = CloudRow::textOrEmpty(row, "id");
    table.branch = CloudRow::refId(CloudRow::field(row, "branch")).value_or(QString());
    table.name = CloudRow::textOrEmpty(row, "name");
    table.area = CloudRow::text(row, "area");
    table.capacity = wholeNumber(row, "capacity");
    // An unreadable sort falls back to 0 because the field cannot be absent, whereas capacity may
    // stay none.
    table.sort = wholeNumber(row, "sort").value_or(0);
    const Json &deleted = CloudRow::field(row, "is_deleted");
    // Both true and 1 count as deleted; null or a text does not.
    table.isDeleted = deleted == Json(true) || deleted == Json(1);
    return table;
}

QList<DiningTable> DiningTableCloudRepository::forBranch(const QString &branch) const
{
    const Json filter = {
        {"_and", Json::array({Json{{"branch", {{"_eq", branch}}}}, CloudFilters::live()})}};
    QList<DiningTable> tables;
    for (const Json &row :
         m_api.list(QString(Collection::DiningTables),
                    QStringLiteral("id,branch,name,area,capacity,sort,is_deleted"), filter,
                    QStringLiteral("area,sort,name"), -1))
        tables << fromCloud(row);
    return tables;
}
