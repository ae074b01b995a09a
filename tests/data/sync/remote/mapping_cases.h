#pragma once

#include "data/sync/remote/remote_collection_source.h"
#include "support/sync_testbed.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

// One pulled row and what one of its local columns must hold afterwards ("NULL" for NULL).
struct MappingCase
{
    const char *name;
    Json row;
    const char *column;
    const char *stored;
};

// Pulls one row per case through the source in one batch (cloud id "r<i>", local id "l<i>",
// over base(i) when given) and checks the column of each stored row.
inline void expectStored(RemoteCollectionSource &source, SyncTestbed &bed, const char *table,
                         const std::vector<MappingCase> &cases,
                         const std::function<Json(int)> &base = {})
{
    CloudRows rows;
    for (int i = 0; i < int(cases.size()); ++i) {
        Json row = base ? base(i) : Json::object();
        if (cases[i].row.is_object())
            row.update(cases[i].row);
        row["id"] = "r" + std::to_string(i);
        row["local_id"] = "l" + std::to_string(i);
        rows.append(row);
    }
    source.applyRows(bed.mainDb, bed.store, rows);
    for (int i = 0; i < int(cases.size()); ++i) {
        SCOPED_TRACE(cases[i].name);
        const QStringList stored =
            rowTexts(bed.mainDb.connection(),
                     QStringLiteral("SELECT %1 FROM %2 WHERE id = ?")
                         .arg(QLatin1StringView(cases[i].column), QLatin1StringView(table)),
                     {QStringLiteral("l%1").arg(i)});
        ASSERT_EQ(stored.size(), 1);
        EXPECT_EQ(stored[0], QString::fromUtf8(cases[i].stored));
    }
}
