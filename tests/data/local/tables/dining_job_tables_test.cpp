/*
 * Checks the rules the database itself enforces on dining tables and job statuses, plus the field
 * check that job status logs get before an insert. Writes that may be refused go through
 * accepted(), which turns a constraint error into false so a test can state the expected outcome
 * in one line.
 */
#include "data/local/tables/dining_job_tables.h"

#include "support/test_database.h"

#include <gtest/gtest.h>

namespace {

// Runs the write and tells whether it went through. A DatabaseException of another kind, such as
// one from bad SQL, also gives false but fails the test, so a typo cannot pass for a refusal.
bool accepted(const std::function<void()> &write)
{
    try {
        write();
        return true;
    } catch (const DatabaseException &error) {
        EXPECT_TRUE(error.isConstraintViolation()) << error.message().toStdString();
        return false;
    }
}

} // namespace

TEST(DiningJobTablesTest, TableNamesAreUniquePerBranchAmongLiveTables)
{
    auto db = TestDatabase::openConnection();
    const DiningTablesTable tables;
    const auto table = [](const char *id, const char *branch, const char *name) {
        return DiningTablesCompanion::insert({.id = id, .branch = branch, .name = name});
    };
    tables.insert(*db, table("d1", "b1", "Meja 1"));
    // The name clashes with "Meja 1" in branch b1 although the case differs.
    EXPECT_FALSE(accepted([&] { tables.insert(*db, table("d2", "b1", "MEJA 1")); }));
    // The id d2 is free to use again because the refused insert left no row behind.
    EXPECT_TRUE(accepted([&] { tables.insert(*db, table("d2", "b2", "meja 1")); }));
    // Flagging d1 as deleted frees its name in b1, though the row itself remains; d3 can then take
    // it.
    tables.update(*db, DiningTablesCompanion{.isDeleted = true}, QStringLiteral("id = ?"), {"d1"});
    EXPECT_TRUE(accepted([&] { tables.insert(*db, table("d3", "b1", "Meja 1")); }));
    EXPECT_EQ(tables.select(*db, QStringLiteral("id = ?"), {"d3"}).value(0).sort, 0);
}

TEST(DiningJobTablesTest, StageFlagsAreZeroOrOneAndLogsNeedTheirFields)
{
    auto db = TestDatabase::openConnection();
    // Only id and name are given, so the flags and the colour read below come from the column
    // defaults.
    JobStatusesTable().insert(*db,
                              JobStatusesCompanion::insert({.id = "diterima", .name = "Diterima"}));
    const JobStatus stage = JobStatusesTable().select(*db).value(0);
    EXPECT_FALSE(stage.isFinal);
    EXPECT_FALSE(stage.notify);
    EXPECT_FALSE(stage.color.has_value());
    // The stage inserted above matters here: an UPDATE that matches no row would not trip a CHECK,
    // and the write would count as accepted.
    for (const char *column : {"is_final", "notify", "is_deleted"}) {
        SCOPED_TRACE(column);
        EXPECT_FALSE(accepted(
            [&] { db->execute(QStringLiteral("UPDATE job_statuses SET %1 = 2").arg(column)); }));
    }

    // The second argument asks for the insert rules, under which absent required fields are
    // problems. They are named as in the companion (statusTo), and id is not listed because it is
    // present.
    EXPECT_EQ(JobStatusLogsTable().validateIntegrity(JobStatusLogsCompanion{.id = "l"}, true),
              (IntegrityProblems{{"orders", "This value was required, but isn't present"},
                                 {"statusTo", "This value was required, but isn't present"},
                                 {"at", "This value was required, but isn't present"},
                                 {"byUserName", "This value was required, but isn't present"}}));
}
