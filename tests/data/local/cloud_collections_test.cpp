/*
 * Checks the declared cloud collections against the server's exported definitions, against the
 * local tables, and against each other. For the server, both sides are flattened into maps from
 * field name to a shape string, which are then compared in both directions. The remaining tests
 * walk CloudCollections::all() and check what its order, links and flags promise: parents come
 * first, branch paths end at the branches, and migration dependencies can be met.
 */
#include "data/local/cloud_collections.h"

#include "foundation/utils/json.h"
#include "data/local/server_export.h"

#include <QMap>
#include <QSet>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

// The spellings must equal the type names in the server's export, since shapes are compared as
// text. With no default case, a compiler can warn about an enumerator left out; "?" then shows up
// as a mismatch.
const char *typeName(CloudType type)
{
    switch (type) {
    case CloudType::String:
        return "string";
    case CloudType::Text:
        return "text";
    case CloudType::Integer:
        return "integer";
    case CloudType::BigInteger:
        return "bigInteger";
    case CloudType::Float:
        return "float";
    case CloudType::Boolean:
        return "boolean";
    case CloudType::Timestamp:
        return "timestamp";
    case CloudType::Uuid:
        return "uuid";
    }
    return "?";
}

// The server's business collections as its definition file exports them.
Json serverCollections()
{
    return serverExport(QStringLiteral("cloud/schema/collections.mjs"),
                        QStringLiteral("businessCollections"));
}

// "type" or "type -> Related" per field name.
using FieldShapes = QMap<QString, QString>;

// For example, "uuid" with "items" gives "uuid -> items", and "uuid" with an empty string stays
// "uuid".
QString shapeOf(const QString &type, const QString &related)
{
    return related.isEmpty() ? type : type + QStringLiteral(" -> ") + related;
}

// The server lists the common fields within each collection, so they are merged with the
// collection's own fields before comparing. On a shared name the common field wins, because it is
// inserted last.
FieldShapes declaredShapes(const CloudCollection &collection)
{
    FieldShapes shapes;
    const auto add = [&](const CloudField &field) {
        // A null link becomes an empty string, just as serverShapes treats an absent "related", so
        // plain fields compare equal.
        shapes.insert(QString::fromLatin1(field.name),
                      shapeOf(QString::fromLatin1(typeName(field.type)),
                              field.related ? QString::fromLatin1(field.related) : QString()));
    };
    for (const CloudField &field : collection.fields)
        add(field);
    for (const CloudField &field : CloudCollections::commonFields(collection))
        add(field);
    return shapes;
}

FieldShapes serverShapes(const Json &collection)
{
    FieldShapes shapes;
    for (const Json &field : collection.at("fields")) {
        shapes.insert(field.at("field").get<QString>(),
                      shapeOf(field.at("type").get<QString>(),
                              field.value("related", Json("")).get<QString>()));
    }
    return shapes;
}

} // namespace

TEST(CloudCollectionsTest, MatchServerCollectionsFieldByField)
{
    const Json server = serverCollections();
    QSet<QString> serverNames;
    for (const Json &collection : server) {
        const QString name = collection.at("collection").get<QString>();
        serverNames.insert(name);
        SCOPED_TRACE(name.toStdString());
        const CloudCollection *declared = CloudCollections::find(name);
        // This has to stop the test, because the declaration is dereferenced next.
        ASSERT_NE(declared, nullptr) << "a server collection without a declaration";
        const FieldShapes here = declaredShapes(*declared);
        const FieldShapes there = serverShapes(collection);
        for (auto it = there.cbegin(); it != there.cend(); ++it) {
            EXPECT_TRUE(here.contains(it.key()))
                << "server field not declared: " << it.key().toStdString();
            // A missing field is already reported above; comparing its empty shape would only
            // report it twice.
            if (here.contains(it.key())) {
                EXPECT_EQ(here.value(it.key()), it.value()) << it.key().toStdString();
            }
        }
        // The way back checks presence only, as the shapes of shared fields were compared in the
        // first loop.
        for (auto it = here.cbegin(); it != here.cend(); ++it)
            EXPECT_TRUE(there.contains(it.key()))
                << "declared field not on the server: " << it.key().toStdString();
    }
    for (const CloudCollection &declared : CloudCollections::all())
        EXPECT_TRUE(serverNames.contains(QString::fromLatin1(declared.name))) << declared.name;
}

// A new local column needs either a kept field in the collection's own list or an entry in
// deviceOwn, or this test fails. Common fields are not counted as filling a column.
TEST(CloudCollectionsTest, EveryLocalColumnIsMirroredOrTheDevicesOwn)
{
    // Columns no cloud field fills: the key, and what belongs to this device.
    const QSet<QString> deviceOwn = {QStringLiteral("items.cart_qty"),
                                     QStringLiteral("order_attachments.path")};
    for (const CloudCollection &collection : CloudCollections::all()) {
        SCOPED_TRACE(collection.name);
        // Without a local table there are no columns to account for.
        if (!collection.tableName)
            continue;
        const TableInfo *table = collection.table();
        ASSERT_NE(table, nullptr);
        QSet<QString> filled;
        for (const CloudField &field : collection.fields) {
            if (!field.isKept())
                continue;
            EXPECT_GE(table->columnIndex(QString::fromLatin1(field.column)), 0) << field.column;
            // Two fields may not fill the same column, or one value would take the other's place.
            EXPECT_FALSE(filled.contains(QString::fromLatin1(field.column))) << field.column;
            filled.insert(QString::fromLatin1(field.column));
        }
        for (int i = 0; i < int(table->columns.size()); ++i) {
            const QString column = QString::fromLatin1(table->columns[i].name);
            if (i == table->keyIndex()
                || deviceOwn.contains(QString::fromLatin1(table->name) + QLatin1Char('.') + column))
                continue;
            EXPECT_TRUE(filled.contains(column))
                << "local column not mirrored: " << table->name << "." << column.toStdString();
        }
    }
}

namespace {

// The collection a field of this collection links to, the common "branch" and "subscription"
// included; nullptr for a plain field.
const char *linkOf(const CloudCollection &collection, const char *fieldName)
{
    // The collection's own field decides even when it links nowhere; the common fields are
    // searched only if it has none of that name.
    if (const CloudField *field = collection.findField(QLatin1StringView(fieldName)))
        return field->related;
    for (const CloudField &field : CloudCollections::commonFields(collection)) {
        if (qstrcmp(field.name, fieldName) == 0)
            return field.related;
    }
    return nullptr;
}

// The position in all() is the mirror order; -1 means the name is not declared there.
qsizetype mirrorIndexOf(QAnyStringView name)
{
    const std::span<const CloudCollection> all = CloudCollections::all();
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (name == QLatin1StringView(all[i].name))
            return qsizetype(i);
    }
    return -1;
}

} // namespace

// A parent at index 2 and its child at 5 pass; the reverse fails. Two collections linking to each
// other could never pass. Only a collection's own fields are checked, not the common ones.
TEST(CloudCollectionsTest, MirrorOrderPutsEveryCollectionBelowTheCollectionsItLinksTo)
{
    for (const CloudCollection &collection : CloudCollections::all()) {
        SCOPED_TRACE(collection.name);
        for (const CloudField &field : collection.fields) {
            // A collection cannot come before itself, so links to itself are left out.
            if (!field.related || qstrcmp(field.related, collection.name) == 0)
                continue;
            const qsizetype parent = mirrorIndexOf(QLatin1StringView(field.related));
            // A target outside the list has no position to compare.
            if (parent >= 0) {
                EXPECT_LT(parent, mirrorIndexOf(QLatin1StringView(collection.name))) << field.name;
            }
        }
    }
}

TEST(CloudCollectionsTest, ABranchPathFollowsLinksToTheRowsBranch)
{
    // Counts the collections that have a path, so the test cannot pass by finding none to walk.
    int confined = 0;
    for (const CloudCollection &collection : CloudCollections::all()) {
        SCOPED_TRACE(collection.name);
        const QStringList path = collection.branchPath();
        if (!collection.branchVia) {
            EXPECT_TRUE(path.isEmpty());
            continue;
        }
        ++confined;
        ASSERT_FALSE(path.isEmpty());
        const CloudCollection *at = &collection;
        // Each step must be a link in the collection reached so far. With two steps, the first
        // leads to a parent that has a branch path itself, and the second must lead to the
        // branches.
        for (qsizetype step = 0; step < path.size(); ++step) {
            ASSERT_NE(at, nullptr) << path.join('.').toStdString();
            // The temporary Latin-1 bytes live until the call returns, and the result points into
            // the field declaration, not into them.
            const char *related = linkOf(*at, path[step].toLatin1().constData());
            ASSERT_NE(related, nullptr) << "not a link: " << path[step].toStdString();
            if (step + 1 == path.size()) {
                EXPECT_EQ(Collection::Branches, QLatin1StringView(related));
            } else {
                // Through a parent whose own reads are confined.
                at = CloudCollections::find(QLatin1StringView(related));
                ASSERT_NE(at, nullptr) << related;
                EXPECT_NE(at->branchVia, nullptr) << related;
            }
        }
    }
    EXPECT_GT(confined, 0);
}

TEST(CloudCollectionsTest, TheMigrationMovesKeptFieldsOfLocalTables)
{
    for (const CloudCollection &collection : CloudCollections::all()) {
        if (!collection.isMigrated())
            continue;
        SCOPED_TRACE(collection.name);
        ASSERT_NE(collection.table(), nullptr);
        for (const CloudField &field : collection.fields) {
            // The flag only has meaning on a kept field, since others are not sent in any case.
            if (field.flags & Unmigrated) {
                EXPECT_TRUE(field.isKept()) << field.name << ": left out, but never sent anyway";
            }
            if (!field.migratedAfter)
                continue;
            const CloudField *previous =
                collection.findField(QLatin1StringView(field.migratedAfter));
            ASSERT_NE(previous, nullptr) << field.migratedAfter;
            // Waiting for a field that is itself left out would be a dependency that is never met.
            EXPECT_TRUE(previous->isMigrated()) << field.migratedAfter;
        }
    }
}
