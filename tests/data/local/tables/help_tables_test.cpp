/*
 * Checks the rule that turns a JSON sort value into a whole number, and that replacing the help
 * content inside a transaction is all or nothing. The second test also pins the key, the default
 * sort and the printed form of the help tables.
 */
#include "data/local/tables/help_rules.h"
#include "data/local/tables/help_tables.h"

#include "support/test_database.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

// The fraction is cut towards zero, so -2.7 gives -2 where rounding down would give -3. Anything
// unusable becomes 0: a JSON null, the text "3", which is not parsed, and 1e30, which lies far
// beyond the qint64 limit of about 9.2e18.
TEST(HelpTablesTest, SortIsTruncatedToAWholeNumber)
{
    using Json = nlohmann::ordered_json;
    const struct
    {
        const char *name;
        Json value;
        qint64 expected;
    } cases[] = {
        {"fraction", 2.7, 2},    {"whole", 5, 5},  {"negative", -2.7, -2},
        {"missing", nullptr, 0}, {"text", "3", 0}, {"huge", 1e30, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(helpSortValue(c.value), c.expected);
    }
}

TEST(HelpTablesTest, ReplacementWithADuplicateSlugKeepsThePreviousContent)
{
    auto db = TestDatabase::openConnection();
    const HelpCategoriesTable categories;
    categories.insert(*db, HelpCategoriesCompanion::insert({.slug = "mulai", .title = "Mulai"}));
    // The delete and the first "kasir" succeed; the second one breaks the primary key. The
    // exception has to leave the lambda for the transaction to undo both earlier steps.
    EXPECT_THROW(db->transaction([&] {
        db->execute(QStringLiteral("DELETE FROM help_categories"));
        categories.insert(*db, HelpCategoriesCompanion::insert({.slug = "kasir", .title = "A"}));
        categories.insert(*db, HelpCategoriesCompanion::insert({.slug = "kasir", .title = "B"}));
    }),
                 DatabaseException);
    const QList<HelpCategory> rows = categories.select(*db);
    // ASSERT stops the test here on a wrong count, since the lines below read row 0.
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.at(0).slug, QStringLiteral("mulai"));
    EXPECT_EQ(rows.at(0).sort, 0);
    EXPECT_EQ(categories.primaryKey().at(0).name(), QStringLiteral("slug"));
    EXPECT_EQ(HelpArticlesCompanion{.slug = "a"}.toString(),
              QStringLiteral("HelpArticlesCompanion(slug: Value(a), category: Value.absent(), "
                             "title: Value.absent(), summary: Value.absent(), body: "
                             "Value.absent(), keywords: Value.absent(), sort: Value.absent(), "
                             "rowid: Value.absent())"));
}
