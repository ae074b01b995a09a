/*
 * Tests JobDao, which treats orders with a job status as jobs moving through configurable stages.
 * The fixture defines one open and one final stage; orders come from the seed helpers and log rows
 * from a local builder. Reads cover the job list, customer contact and stage upkeep. Writes centre
 * on applyStatusChange, which updates the order and adds a log row as one unit, and on clearJob,
 * which resets the order but leaves the log.
 */
#include "data/local/daos/job_dao.h"

#include "order_seed.h"
#include "support/test_database.h"

#include <gtest/gtest.h>

namespace {

// Any fixed instant would do, as the tests use it just as a base for whole-day offsets and never
// read the clock.
constexpr qint64 kToday = 1709251200;
constexpr qint64 kDaySeconds = 86400;

// Sort and the final flag are assigned on every call, so upserting an existing stage through this
// helper resets both unless they are passed again.
JobStatusesCompanion status(const char *id, const char *name, qint64 sort, bool isFinal = false)
{
    JobStatusesCompanion row = JobStatusesCompanion::insert({.id = id, .name = name});
    row.sort = sort;
    row.isFinal = isFinal;
    return row;
}

JobStatusLogsCompanion logRow(const char *id, const char *order, const char *to, qint64 at,
                              const char *from = nullptr)
{
    JobStatusLogsCompanion row = JobStatusLogsCompanion::insert(
        {.id = id, .orders = order, .statusTo = to, .at = at, .byUserName = "Pengguna"});
    row.statusFrom = seedText(from);
    return row;
}

class JobDaoTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // "diproses" is an open stage and "selesai" a final one. Both count towards the totals in
        // the stage upkeep test.
        dao.upsertStatus(status("diproses", "Diproses", 1));
        dao.upsertStatus(status("selesai", "Selesai", 3, true));
    }

    DatabaseConnection &conn() { return db.connection(); }

    TestDatabase db;
    JobDao dao{db};
};

} // namespace

TEST_F(JobDaoTest, JobListFiltersVoidsFinishedJobsAndBranches)
{
    // Creation times rise in steps of ten, so the expected lists can be read in seeding order.
    seedOrder(conn(), {.id = "saved",
                       .status = "Saved",
                       .createdAt = 10,
                       .branch = "b1",
                       .jobStatus = "diproses"});
    seedOrder(conn(),
              {.id = "completed", .createdAt = 20, .branch = "b2", .jobStatus = "diproses"});
    seedOrder(conn(),
              {.id = "no-status", .status = nullptr, .createdAt = 30, .jobStatus = "diproses"});
    seedOrder(conn(), {.id = "finished", .createdAt = 40, .branch = "b1", .jobStatus = "selesai"});
    // No stage has the id "vanished". The job must stay listed as unfinished, which needs an outer
    // join and a missing final flag read as false.
    seedOrder(conn(),
              {.id = "unknown-stage", .createdAt = 50, .branch = "b1", .jobStatus = "vanished"});
    seedOrder(conn(), {.id = "voided",
                       .status = "Void",
                       .createdAt = 60,
                       .branch = "b1",
                       .jobStatus = "diproses"});
    seedOrder(conn(),
              {.id = "deleted", .createdAt = 70, .jobStatus = "diproses", .isDeleted = true});
    seedOrder(conn(), {.id = "no-job", .createdAt = 80});

    // Void, deleted and job-less orders appear in none of the lists. The finished job joins when
    // asked for, at its place by time between 30 and 50. Filtering on b1 drops "completed", which
    // is in b2, and "no-status", which has no branch.
    const struct
    {
        const char *name;
        std::optional<QString> branch;
        bool showFinished;
        QStringList ids;
    } cases[] = {
        {"active, every branch", {}, false, {"saved", "completed", "no-status", "unknown-stage"}},
        {"empty branch is every branch",
         QString(),
         false,
         {"saved", "completed", "no-status", "unknown-stage"}},
        {"with finished",
         {},
         true,
         {"saved", "completed", "no-status", "finished", "unknown-stage"}},
        {"one branch leaves out orders without a branch",
         QStringLiteral("b1"),
         true,
         {"saved", "finished", "unknown-stage"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fieldOf(dao.jobs(c.branch, c.showFinished), &JobRow::id), c.ids);
    }

    // A soft-deleted stage still joins, so its final flag still applies.
    EXPECT_EQ(dao.softDeleteStatus(QStringLiteral("selesai")), 1);
    // If the join skipped deleted stages, this order would look like "unknown-stage" and return to
    // the active list.
    EXPECT_FALSE(fieldOf(dao.jobs({}, false), &JobRow::id).contains(QStringLiteral("finished")));
}

TEST_F(JobDaoTest, JobsSortOnOneTimelineOfPromiseOrCreation)
{
    seedCustomer(conn(), "ani", "Ani", "0812");
    // The sort key is the promised time when there is one, otherwise the creation time. This job
    // was created first, five days back, but sorts at day +1, between day -1 and day +2. Ordering
    // by creation alone would put it at the top.
    seedOrder(conn(), {.id = "promised-tomorrow",
                       .createdAt = kToday - 5 * kDaySeconds,
                       .total = 9,
                       .customer = "ani",
                       .jobStatus = "diproses",
                       .promisedAt = kToday + kDaySeconds});
    seedOrder(
        conn(),
        {.id = "created-yesterday", .createdAt = kToday - kDaySeconds, .jobStatus = "diproses"});
    seedOrder(conn(), {.id = "created-day-after",
                       .createdAt = kToday + 2 * kDaySeconds,
                       .jobStatus = "diproses"});
    const QList<JobRow> rows = dao.jobs({}, false);
    EXPECT_EQ(fieldOf(rows, &JobRow::id),
              (QStringList{"created-yesterday", "promised-tomorrow", "created-day-after"}));
    EXPECT_EQ(rows[1], (JobRow{.id = "promised-tomorrow",
                               .number = "SO-promised-tomorrow",
                               .jobStatus = "diproses",
                               .total = 9,
                               .customerName = "Ani",
                               .promisedAt = kToday + kDaySeconds}));
    EXPECT_EQ(rows[0].customerName, std::nullopt);

    EXPECT_EQ(dao.customerOf(QStringLiteral("promised-tomorrow")),
              (CustomerContact{QStringLiteral("Ani"), QStringLiteral("0812")}));
    // An order without a customer and an unknown order give the same empty contact, so a caller
    // cannot tell them apart from this result.
    EXPECT_EQ(dao.customerOf(QStringLiteral("created-yesterday")), CustomerContact{});
    EXPECT_EQ(dao.customerOf(QStringLiteral("missing")), CustomerContact{});
}

TEST_F(JobDaoTest, StatusChangeWritesPromiseOnlyWhenGiven)
{
    seedOrder(conn(), {.id = "o", .createdAt = 1});
    // Reads the column afresh on each call, because the test checks it after every change.
    const auto promised = [&] {
        return conn().scalar(QStringLiteral("SELECT promised_at FROM orders WHERE id = 'o'"));
    };

    // The promise argument has three states: a value is stored, absent leaves the column alone,
    // and nullopt writes NULL. Here 500 is stored, survives the absent change, and is cleared by
    // the last one.
    dao.applyStatusChange(logRow("l1", "o", "diproses", 100), QStringLiteral("o"), qint64(500),
                          QStringLiteral("diproses"));
    EXPECT_EQ(dao.jobStatusOf(QStringLiteral("o")), QStringLiteral("diproses"));
    EXPECT_EQ(promised(), SqlValue(500));

    dao.applyStatusChange(logRow("l2", "o", "selesai", 200, "diproses"), QStringLiteral("o"),
                          Value<qint64>::absent(), QStringLiteral("selesai"));
    EXPECT_EQ(dao.jobStatusOf(QStringLiteral("o")), QStringLiteral("selesai"));
    EXPECT_EQ(promised(), SqlValue(500));

    dao.applyStatusChange(logRow("l3", "o", "diproses", 300, "selesai"), QStringLiteral("o"),
                          std::nullopt, QStringLiteral("diproses"));
    EXPECT_TRUE(promised().isNull());
    EXPECT_EQ(dao.logsForOrder(QStringLiteral("o")).size(), 3);

    // An unknown order changes nothing, but its log row is still written.
    dao.applyStatusChange(logRow("l4", "missing", "diproses", 400), QStringLiteral("missing"),
                          Value<qint64>::absent(), QStringLiteral("diproses"));
    EXPECT_EQ(dao.logsForOrder(QStringLiteral("missing")).size(), 1);
    EXPECT_EQ(dao.jobStatusOf(QStringLiteral("missing")), std::nullopt);
}

TEST_F(JobDaoTest, StatusChangeWithARepeatedLogIdRollsTheOrderBack)
{
    // The starting promise of 50 differs from the 999 tried below, so a half-applied change would
    // show.
    seedOrder(conn(), {.id = "o", .createdAt = 1, .jobStatus = "diproses", .promisedAt = 50});
    dao.applyStatusChange(logRow("l1", "o", "diproses", 100), QStringLiteral("o"),
                          Value<qint64>::absent(), QStringLiteral("diproses"));
    // Log id "l1" is already used, so the log insert fails. Stage and promise must both read as
    // before, which holds because the order update and the log insert succeed or fail together.
    EXPECT_THROW(dao.applyStatusChange(logRow("l1", "o", "selesai", 200, "diproses"),
                                       QStringLiteral("o"), qint64(999), QStringLiteral("selesai")),
                 DatabaseException);
    EXPECT_EQ(dao.jobStatusOf(QStringLiteral("o")), QStringLiteral("diproses"));
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT promised_at FROM orders")), SqlValue(50));
}

TEST_F(JobDaoTest, ClearJobLeavesTheListButKeepsTheLog)
{
    seedOrder(conn(), {.id = "o", .createdAt = 1, .jobStatus = "diproses", .promisedAt = 50});
    // Two entries share time 100 and a third, written last, is older at 90. The expected order is
    // newest first, and on the tie "b", written first, comes ahead of "a".
    dao.applyStatusChange(logRow("b", "o", "diproses", 100), QStringLiteral("o"),
                          Value<qint64>::absent(), QStringLiteral("diproses"));
    dao.applyStatusChange(logRow("a", "o", "diproses", 100), QStringLiteral("o"),
                          Value<qint64>::absent(), QStringLiteral("diproses"));
    dao.applyStatusChange(logRow("c", "o", "diproses", 90), QStringLiteral("o"),
                          Value<qint64>::absent(), QStringLiteral("diproses"));

    EXPECT_EQ(dao.clearJob(QStringLiteral("o")), 1);
    EXPECT_EQ(dao.clearJob(QStringLiteral("missing")), 0);
    // Finished jobs are included here, so the order is gone because it has no stage any more, not
    // because a filter hid it.
    EXPECT_TRUE(dao.jobs({}, true).isEmpty());
    EXPECT_EQ(dao.jobStatusOf(QStringLiteral("o")), std::nullopt);
    // Clearing the job also clears the promise; a leftover date would come back if the order
    // became a job again without a new one.
    EXPECT_TRUE(conn().scalar(QStringLiteral("SELECT promised_at FROM orders")).isNull());
    QStringList logIds;
    for (const JobStatusLog &log : dao.logsForOrder(QStringLiteral("o")))
        logIds << log.id;
    EXPECT_EQ(logIds, (QStringList{"b", "a", "c"}));
}

TEST_F(JobDaoTest, StatusListUpkeep)
{
    dao.upsertStatus(status("diterima", "Diterima", 0));
    // Shares sort 1 with "Diproses" from the fixture, so the name breaks the tie and "Beta" comes
    // first although it was added later.
    dao.upsertStatus(status("b-stage", "Beta", 1));
    dao.upsertStatus(status("old", "Lama", 0));
    EXPECT_EQ(dao.softDeleteStatus(QStringLiteral("old")), 1);
    EXPECT_EQ(dao.softDeleteStatus(QStringLiteral("missing")), 0);

    QStringList names;
    for (const JobStatus &s : dao.allStatuses())
        names << s.name;
    EXPECT_EQ(names, (QStringList{"Diterima", "Beta", "Diproses", "Selesai"}));
    // Two stages from the fixture plus three added here, less the deleted "old", make 4; the count
    // and the list must agree on leaving it out.
    EXPECT_EQ(dao.statusCount(), 4);

    // An existing id is updated in place.
    dao.upsertStatus(status("b-stage", "Bersih", 5, true));
    // updateSort replaces the 5 just written, and 9 moves the stage behind "Selesai" at 3, which
    // is why last() finds it.
    EXPECT_EQ(dao.updateSort(QStringLiteral("b-stage"), 9), 1);
    EXPECT_EQ(dao.updateSort(QStringLiteral("missing"), 9), 0);
    const JobStatus edited = dao.allStatuses().last();
    EXPECT_EQ(edited.id, QStringLiteral("b-stage"));
    EXPECT_EQ(edited.name, QStringLiteral("Bersih"));
    EXPECT_EQ(edited.sort, 9);
    EXPECT_TRUE(edited.isFinal);
    // Still 4, so neither the repeated upsert nor the unknown id in updateSort added a row.
    EXPECT_EQ(dao.statusCount(), 4);
}

TEST_F(JobDaoTest, OrdersUsingStatusCountsEveryLiveOrder)
{
    // Unlike the job list, this count includes voided orders, since they still refer to the stage:
    // orders 1, 2 and 3 count, the deleted 4 does not, and 5 is at another stage.
    seedOrder(conn(), {.id = "1", .jobStatus = "selesai"});
    seedOrder(conn(), {.id = "2", .status = "Void", .jobStatus = "selesai"});
    seedOrder(conn(), {.id = "3", .status = "Saved", .jobStatus = "selesai"});
    seedOrder(conn(), {.id = "4", .jobStatus = "selesai", .isDeleted = true});
    seedOrder(conn(), {.id = "5", .jobStatus = "diproses"});
    EXPECT_EQ(dao.ordersUsingStatus(QStringLiteral("selesai")), 3);
    EXPECT_EQ(dao.ordersUsingStatus(QStringLiteral("unused")), 0);
}
