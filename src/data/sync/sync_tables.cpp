/*
 * Turns result rows of the sync database into plain structs, and those structs into JSON. Each
 * fromRow looks its columns up by name, so the column order of a query does not matter, but each
 * column it names has to be in the result. Nullable columns become optionals, and toJson writes an
 * empty one as an explicit null, so the keys of an object are the same for every row. The two
 * directions do not mirror each other: columns are snake_case, JSON keys camelCase.
 */
#include "data/sync/sync_tables.h"

#include "foundation/utils/json.h"
#include "data/local/daos/dao_reads.h"
#include "data/local/result_row.h"

namespace {

using DaoReads::optionalInt;
using DaoReads::optionalText;

SqlValue at(const ResultRow &row, const char *column)
{
    return row.value(QString::fromLatin1(column));
}

// Tests for NULL before converting, so that a missing cost stays distinct from a stored 0.0, which
// comes back as a filled optional.
std::optional<double> optionalReal(const SqlValue &value)
{
    if (value.isNull())
        return std::nullopt;
    return value.toDouble();
}

template<typename T>
Json jsonOf(const std::optional<T> &value)
{
    // The test asks whether the optional is filled, not what it holds: a price of 0 is written as
    // 0, and only an empty optional becomes null.
    return value ? Json(*value) : Json(nullptr);
}

} // namespace

SyncOutboxData SyncOutboxData::fromRow(const ResultRow &row)
{
    SyncOutboxData data;
    data.id = at(row, "id").toText();
    data.collection = at(row, "collection").toText();
    data.op = at(row, "op").toText();
    data.localPk = at(row, "local_pk").toText();
    data.payload = at(row, "payload").toText();
    data.branch = optionalText(at(row, "branch"));
    data.createdAt = at(row, "created_at").toInt();
    data.attempts = at(row, "attempts").toInt();
    data.nextAttemptAt = at(row, "next_attempt_at").toInt();
    data.lastError = optionalText(at(row, "last_error"));
    data.status = at(row, "status").toText();
    data.checkoutId = optionalText(at(row, "checkout_id"));
    return data;
}

Json SyncOutboxData::toJson() const
{
    // The payload is passed on as the stored text; it is not parsed here.
    return Json{{"id", id},
                {"collection", collection},
                {"op", op},
                {"localPk", localPk},
                {"payload", payload},
                {"branch", jsonOf(branch)},
                {"createdAt", createdAt},
                {"attempts", attempts},
                {"nextAttemptAt", nextAttemptAt},
                {"lastError", jsonOf(lastError)},
                {"status", status},
                {"checkoutId", jsonOf(checkoutId)}};
}

SyncStateData SyncStateData::fromRow(const ResultRow &row)
{
    return {at(row, "collection").toText(), optionalText(at(row, "last_pulled_at"))};
}

Json SyncStateData::toJson() const
{
    return Json{{"collection", collection}, {"lastPulledAt", jsonOf(lastPulledAt)}};
}

IdMapData IdMapData::fromRow(const ResultRow &row)
{
    // The values are matched to the fields by position. All three are QString, so swapping localId
    // and cloudId would still compile and would reverse each pair.
    return {at(row, "collection").toText(), at(row, "local_id").toText(),
            at(row, "cloud_id").toText()};
}

Json IdMapData::toJson() const
{
    return Json{{"collection", collection}, {"localId", localId}, {"cloudId", cloudId}};
}

MigrationStateData MigrationStateData::fromRow(const ResultRow &row)
{
    return {at(row, "key").toText(), optionalText(at(row, "value"))};
}

Json MigrationStateData::toJson() const
{
    return Json{{"key", key}, {"value", jsonOf(value)}};
}

BranchItemPrice BranchItemPrice::fromRow(const ResultRow &row)
{
    BranchItemPrice data;
    data.id = at(row, "id").toText();
    data.branch = at(row, "branch").toText();
    data.item = at(row, "item").toText();
    data.price = optionalInt(at(row, "price"));
    data.cost = optionalReal(at(row, "cost"));
    data.isDeleted = at(row, "is_deleted").toBool();
    data.updatedAt = at(row, "updated_at").toInt();
    return data;
}

Json BranchItemPrice::toJson() const
{
    return Json{{"id", id},
                {"branch", branch},
                {"item", item},
                {"price", jsonOf(price)},
                {"cost", jsonOf(cost)},
                {"isDeleted", isDeleted},
                {"updatedAt", updatedAt}};
}
