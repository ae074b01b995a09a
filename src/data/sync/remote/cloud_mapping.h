#pragma once

#include "foundation/utils/json_fwd.h"
#include "data/local/table_base.h"
#include "data/sync/sync_source_list.h"

#include <QList>
#include <QString>

struct CloudCollection;
class DatabaseConnection;

// Rows between a cloud collection and its local table, both ways, as the collection's
// declaration says (data/local/cloud_collections.cpp).
namespace CloudMapping {

// The links to rows of other mirrored collections, in declaration order: the fields whose ids
// are translated between cloud and local ids.
[[nodiscard]] QList<ForeignKeyRef> fkRefsOf(const CloudCollection &collection);

// Every kept column but the key, in column order, from one pulled row (its links translated
// already).
[[nodiscard]] ColumnValues mirrorColumns(const CloudCollection &collection, const Json &row);
// Writes one pulled row under key: inserts it, or replaces every kept column of the row with that
// key. Columns the declaration does not keep are left as they are.
void upsertMirrored(DatabaseConnection &db, const CloudCollection &collection, const QString &key,
                    const ColumnValues &columns);

// The payload of a written row: "local_id" (the key), then every kept field whose column is
// given, in declaration order; a column left out that has a default is sent as that default.
// Times go as UTC ISO text, flags as true or false. Without cost access (withCosts false) the
// cost fields are left out; the branch is left to the recorder.
[[nodiscard]] Json payloadOf(const CloudCollection &collection, const ColumnValues &columns,
                             bool withCosts);

} // namespace CloudMapping
