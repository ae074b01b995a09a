/*
 * Covers the functions that shape the operations hub: grouping jobs into a short preview by
 * status, writing the line of a job, and building the module entries with their counts, subtitles
 * and routes. Plain values go in and plain values come out, so no container or fixture is
 * involved.
 */
#include "application/operations/operations_hub_model.h"

#include <gtest/gtest.h>

namespace {

// The number doubles as the id, so it should be unique within a list. The designated initialisers
// have to follow the order in which JobRow declares its fields.
JobRow job(const char *number, const char *status, std::optional<QString> customer = {})
{
    return JobRow{.id = QString::fromLatin1(number),
                  .number = QString::fromLatin1(number),
                  .jobStatus = QString::fromLatin1(status),
                  .customerName = std::move(customer)};
}

// The id is what a job's jobStatus refers to, and the name becomes the column title.
JobStatus status(const char *id, const char *name)
{
    JobStatus out;
    out.id = QString::fromLatin1(id);
    out.name = QString::fromLatin1(name);
    return out;
}

} // namespace

TEST(JobsPreviewTest, SixJobsInFourStatusesShowThreeColumnsInFirstJobOrder)
{
    // "antre" holds three jobs; "siap" first shows up last and is left out; "cuci" is unknown.
    const QList<JobRow> jobs = {job("J1", "proses"), job("J2", "antre"), job("J3", "antre"),
                                job("J4", "cuci"),   job("J5", "antre"), job("J6", "siap")};
    // The order here plays no part: antre is listed first, yet proses leads because J1 has it. J2
    // then brings antre and J4 cuci, which fills the three columns before J6 brings siap.
    const QList<JobStatus> statuses = {status("antre", "Antre"), status("proses", "Proses"),
                                       status("siap", "Siap")};
    const QList<JobsPreviewColumn> columns = jobsPreviewColumns(jobs, statuses);
    // An ASSERT, because at() needs these indexes to exist.
    ASSERT_EQ(columns.size(), 3);
    EXPECT_EQ(columns.at(0).title, QStringLiteral("Proses"));
    EXPECT_EQ(columns.at(1).title, QStringLiteral("Antre"));
    // The count covers J2, J3 and J5, while the column shows the first two of them.
    EXPECT_EQ(columns.at(1).count, 3);
    ASSERT_EQ(columns.at(1).jobs.size(), 2);
    EXPECT_EQ(columns.at(1).jobs.at(0).number, QStringLiteral("J2"));
    EXPECT_EQ(columns.at(1).jobs.at(1).number, QStringLiteral("J3"));
    // No status has this id, so the id itself serves as the title and the job is not dropped.
    EXPECT_EQ(columns.at(2).title, QStringLiteral("cuci"));
    // A status without jobs makes no column.
    EXPECT_TRUE(jobsPreviewColumns({}, statuses).isEmpty());
}

TEST(JobsPreviewTest, AJobLineNamesTheCustomerOrSaysUmum)
{
    EXPECT_EQ(jobsPreviewLine(job("J1", "a", QStringLiteral("Sari"))), QStringLiteral("J1 · Sari"));
    EXPECT_EQ(jobsPreviewLine(job("J2", "a")), QStringLiteral("J2 · Umum"));
    // A name made of spaces counts as missing.
    EXPECT_EQ(jobsPreviewLine(job("J3", "a", QStringLiteral("  "))), QStringLiteral("J3 · Umum"));
}

TEST(OperationModulesTest, OptionalModulesShowOnlyWhileOnAndPendingOrdersAlways)
{
    const OperationsCounters counts{
        .incomingSelfOrders = 0, .occupiedTables = 2, .activeJobs = 4, .pendingOrders = 200};
    // Keeps the order of the modules, so one comparison checks both which are present and how they
    // are arranged.
    const auto titles = [](const QList<OperationModule> &modules) {
        QStringList out;
        for (const OperationModule &module : modules)
            out << module.title;
        return out;
    };
    const QList<OperationModule> off = operationModules({}, counts, 3);
    ASSERT_EQ(titles(off), QStringList({"Order Pending"}));
    // The count passes through whole, here at the highest value the held-order source gives.
    EXPECT_EQ(off.first().count, 200);
    EXPECT_EQ(off.first().kind, OperationModuleKind::PendingOrders);

    const QList<OperationModule> all =
        operationModules({.selfOrder = true, .tables = true, .jobs = true}, counts, 3);
    ASSERT_EQ(titles(all), QStringList({"Pesanan Masuk", "Meja", "Pekerjaan", "Order Pending"}));
    // No incoming orders: no badge; tables never carry one.
    EXPECT_EQ(all.at(0).count, 0);
    // The 3 is the last argument of operationModules and the 2 is occupiedTables.
    EXPECT_EQ(all.at(1).subtitle, QStringLiteral("3 kosong · 2 terisi"));
    EXPECT_EQ(all.at(1).count, 0);
    EXPECT_EQ(all.at(2).count, 4);
    EXPECT_EQ(all.at(2).route, QStringLiteral("/jobsPage"));
}
