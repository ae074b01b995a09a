/*
 * Compares the declared unique rules with the server's exported list in both directions. Each
 * server rule must have a local one with the same fields and folding, and each local rule must
 * belong to a collection the server has a rule for, apart from those on "unique_key" alone.
 */
#include "data/local/cloud_unique_rules.h"

#include "foundation/utils/json.h"
#include "data/local/server_export.h"

#include <QSet>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

QStringList fieldsOf(const CloudUniqueRule &rule)
{
    QStringList fields;
    for (const char *field : rule.fields)
        fields << QString::fromLatin1(field);
    return fields;
}

} // namespace

TEST(CloudUniqueRulesTest, MatchTheServersRulesFieldByField)
{
    const Json server =
        serverExport(QStringLiteral("cloud/lib/unique-rules.mjs"), QStringLiteral("uniqueRules"));
    ASSERT_TRUE(server.is_array());
    QSet<QString> serverCollections;
    for (const Json &rule : server) {
        const QString collection = rule.at("collection").get<QString>();
        serverCollections.insert(collection);
        SCOPED_TRACE(collection.toStdString());
        // The lookup is by collection name, so two server rules for one collection would both be
        // compared with the same local rule.
        const CloudUniqueRule *here = CloudUniqueRules::find(collection);
        ASSERT_NE(here, nullptr) << "a server rule the till does not keep";
        QStringList fields;
        for (const Json &field : rule.at("fields"))
            fields << field.get<QString>();
        // Order counts: the same fields in another sequence fail.
        EXPECT_EQ(fieldsOf(*here), fields);
        // No folded field is null here and an absent key there; both become an empty string and
        // match.
        EXPECT_EQ(QString::fromLatin1(here->folded ? here->folded : ""),
                  rule.value("folded", Json("")).get<QString>());
        // The server's indexes hold live rows only.
        EXPECT_TRUE(here->liveOnly);
    }
    // A dining table's name is kept by the key the guard makes of it ("unique_key"), not by a
    // rule of the server's list.
    for (const CloudUniqueRule &rule : CloudUniqueRules::all()) {
        const QString collection = QString(rule.collection);
        // Only a rule with exactly this one field is exempt.
        if (fieldsOf(rule) == QStringList{QStringLiteral("unique_key")})
            continue;
        EXPECT_TRUE(serverCollections.contains(collection))
            << "a rule the server does not keep: " << collection.toStdString();
    }
}
