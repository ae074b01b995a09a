/*
 * Checks the two constant table lists of LocalWipe against the collections that CloudCollections
 * declares, without opening a database. Each test first turns a list into names, then uses a set
 * to find missing or repeated tables, and looks at positions to check the order in which tables
 * are emptied. A collection whose table is absent from a list fails here, apart from the
 * exceptions each test names.
 */
#include "data/local/local_wipe_tables.h"

#include "data/local/cloud_collections.h"

#include <QSet>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

template<std::size_t N>
QStringList namesOf(const std::array<TableName, N> &tables)
{
    QStringList names;
    for (const TableName table : tables)
        names << QString::fromLatin1(table.sql());
    return names;
}

bool isSettings(const QString &table)
{
    return table.startsWith(QLatin1String("setting_"));
}

} // namespace

TEST(LocalWipeTablesTest, AResyncEmptiesEveryMirroredTableButSuppliersRowsBeforeTheirParents)
{
    const QStringList order = namesOf(LocalWipe::resyncTables);
    QSet<QString> expected = {"loyalty_checkouts", "loyalty_transactions", "loyalty_accounts",
                              "loyalty_programs"};
    for (const CloudCollection &collection : CloudCollections::all()) {
        if (collection.tableName && qstrcmp(collection.tableName, "suppliers") != 0)
            expected.insert(QString::fromLatin1(collection.tableName));
    }
    EXPECT_EQ(QSet<QString>(order.begin(), order.end()), expected);
    // The set comparison can't see a table listed twice; equal sizes can.
    EXPECT_EQ(order.size(), expected.size());

    // The settings go last; every other row goes before the rows it points at.
    EXPECT_TRUE(isSettings(order[order.size() - 1]) && isSettings(order[order.size() - 2]));
    for (const CloudCollection &collection : CloudCollections::all()) {
        const QString child = QString::fromLatin1(collection.tableName);
        // Collections outside the resync list, such as suppliers, have no position to compare.
        if (!order.contains(child) || isSettings(child))
            continue;
        for (const CloudField &field : collection.fields) {
            const CloudCollection *parent =
                field.related ? CloudCollections::find(QLatin1StringView(field.related)) : nullptr;
            // A row may point at its own table, which has no before or after. A parent outside the
            // list would give index -1 and fail the comparison for no reason.
            if (!parent || parent == &collection || !order.contains(parent->tableName))
                continue;
            EXPECT_LT(order.indexOf(child), order.indexOf(parent->tableName))
                << child.toStdString() << "." << field.name;
        }
    }
}

TEST(LocalWipeTablesTest, TheWipeListNamesEachTableOnceTheJobStagesLast)
{
    const QStringList order = namesOf(LocalWipe::businessTables);
    // A repeated name collapses in the set and makes it smaller than the list.
    EXPECT_EQ(QSet<QString>(order.begin(), order.end()).size(), order.size());
    // Only the full wipe takes the job stages; the demo's wipe stops before them.
    EXPECT_EQ(order.last(), QString::fromLatin1(Tables::JobStatuses.sql()));
    // Every table a mirrored collection keeps, but the job logs and photos, which each wipe
    // empties after the list.
    for (const CloudCollection &collection : CloudCollections::all()) {
        const QString table = QString::fromLatin1(collection.tableName);
        if (!collection.tableName || table == QLatin1String("job_status_logs")
            || table == QLatin1String("order_attachments"))
            continue;
        EXPECT_TRUE(order.contains(table)) << table.toStdString();
    }
}
