/*
 * Tests the pure rules behind the job screens: lateness, phone numbers, notice texts and links,
 * board columns, and the order of stages. The functions take plain values and return new ones, so
 * no database or fixture is needed; small builders make the stages, jobs and local times. Lateness
 * depends on the local day, so that test fixes the time zone before it computes a time.
 */
#include "application/jobs/job_screen_rules.h"

#include "foundation/utils/date_x.h"
#include "support/tz_guard.h"

#include <gtest/gtest.h>

using namespace JobScreenRules;

namespace {

// The name is the id in capitals, so a rule that mixes up id and name gives a visibly different
// result.
JobStatus stage(const char *id, bool isFinal = false, bool notify = false)
{
    JobStatus out;
    out.id = QString::fromLatin1(id);
    out.name = QString::fromLatin1(id).toUpper();
    out.isFinal = isFinal;
    out.notify = notify;
    return out;
}

JobRow job(const char *number, const char *status)
{
    return JobRow{.id = QString::fromLatin1(number),
                  .number = QString::fromLatin1(number),
                  .jobStatus = QString::fromLatin1(status)};
}

// A moment in March 2025 in the current local zone. A TzGuard must already be in place when this
// is called, or the result depends on the machine.
qint64 at(int day, int h, int m, int s)
{
    return DateX::toUnix(QDateTime(QDate(2025, 3, day), QTime(h, m, s)));
}

} // namespace

TEST(JobScreenRulesTest, AJobDueTodayIsLateOnlyOnceItsDayHasPassed)
{
    TzGuard zone("Asia/Jakarta");
    const qint64 promised = at(10, 0, 0, 0); // stored as the start of the picked day
    EXPECT_FALSE(isOverdue(promised, at(10, 8, 0, 0)));
    EXPECT_FALSE(isOverdue(promised, at(10, 23, 59, 59)));
    // The whole promised day still counts as in time: with day 10 promised, 23:59:59 is not late
    // and midnight of day 11 is.
    EXPECT_TRUE(isOverdue(promised, at(11, 0, 0, 0)));
    // Without a promised time a job is never late.
    EXPECT_FALSE(isOverdue(std::nullopt, at(30, 0, 0, 0)));
}

TEST(JobScreenRulesTest, WhatsAppNumberKeepsDigitsAndAddsTheCountryCode)
{
    // Non-digits go first, then the start decides. A leading 0 gives way to 62 (0812345678 becomes
    // 62812345678), a leading 8 gets 62 in front, and other numbers stay as they are. Input
    // without a digit gives no number.
    const struct
    {
        std::optional<QString> phone;
        std::optional<QString> number;
    } cases[] = {
        {QStringLiteral("0812-345 678"), QStringLiteral("62812345678")},
        {QStringLiteral("+62 812"), QStringLiteral("62812")},
        {QStringLiteral("8123"), QStringLiteral("628123")},
        {QStringLiteral("(021) 555"), QStringLiteral("6221555")},
        {QStringLiteral("7123"), QStringLiteral("7123")},
        {QStringLiteral("tidak ada"), std::nullopt},
        {QString(), std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(whatsAppNumber(c.phone), c.number)
            << c.phone.value_or(QStringLiteral("<none>")).toStdString();
}

TEST(JobScreenRulesTest, NoticeGreetsByNameAndEncodesTheTextAsAUriComponent)
{
    EXPECT_EQ(noticeMessage(QStringLiteral("Budi"), QStringLiteral("SO-250310001"),
                            QStringLiteral("Siap Diambil")),
              QStringLiteral("Halo Budi, pesanan SO-250310001 Anda sekarang berstatus: Siap "
                             "Diambil. Terima kasih."));
    EXPECT_EQ(noticeMessage(std::nullopt, QStringLiteral("SO-1"), QStringLiteral("Selesai")),
              QStringLiteral("Halo, pesanan SO-1 Anda sekarang berstatus: Selesai. Terima kasih."));
    // Spaces become %20 and not a plus sign, and a percent sign becomes %25. The characters ( )
    // and ! stay as they are, as in JavaScript's encodeURIComponent.
    EXPECT_EQ(noticeUrl(QStringLiteral("https://wa.example/"), QStringLiteral("62812"),
                        QStringLiteral("Halo Ani & co: (siap)! 100%")),
              QStringLiteral("https://wa.example/62812?text=Halo%20Ani%20%26%20co%3A%20(siap)!%20"
                             "100%25"));
}

TEST(JobScreenRulesTest, BoardHasAColumnPerStageAndDropsUnlistedStages)
{
    const QList<JobStatus> stages{stage("antre"), stage("proses"), stage("selesai", true)};
    const QList<JobRow> jobs{job("J1", "proses"), job("J2", "hilang"), job("J3", "proses"),
                             job("J4", "antre")};
    const QList<BoardColumn> columns = boardColumns(stages, jobs);
    ASSERT_EQ(columns.size(), 3);
    // Columns follow the order of the stages and jobs keep their list order inside a column. J2
    // names a stage that is not listed, so it appears in no column.
    EXPECT_EQ(columns.at(0).jobs, QList<JobRow>{jobs.at(3)});
    EXPECT_EQ(columns.at(1).jobs, (QList<JobRow>{jobs.at(0), jobs.at(2)}));
    EXPECT_TRUE(columns.at(2).jobs.isEmpty());
    // Without a stage to filter by, all jobs come back, including the one the board drops.
    EXPECT_EQ(jobsAt(jobs, std::nullopt).size(), 4);
}

TEST(JobScreenRulesTest, NextStageAndMovesFollowListOrder)
{
    const QList<JobStatus> stages{stage("a"), stage("b"), stage("c")};
    EXPECT_EQ(nextStageId(stages, QStringLiteral("a")), QStringLiteral("b"));
    EXPECT_EQ(nextStageId(stages, QStringLiteral("c")), std::nullopt);
    // An unknown stage has no successor. Adding one to a failed index search (-1) would wrongly
    // give the first stage.
    EXPECT_EQ(nextStageId(stages, QStringLiteral("x")), std::nullopt);
    EXPECT_EQ(movedStageIds(stages, 2, 1), (QStringList{"a", "c", "b"}));
    // The target is the index after the stage was taken out: without "a" the list is b, c, and
    // inserting at 2 puts it last.
    EXPECT_EQ(movedStageIds(stages, 0, 2), (QStringList{"b", "c", "a"}));
    // A target outside the list gives no new order, so there is nothing to store.
    EXPECT_EQ(movedStageIds(stages, 0, -1), std::nullopt);
    EXPECT_EQ(movedStageIds(stages, 2, 3), std::nullopt);
}

TEST(JobScreenRulesTest, StageNotesAndInUseMessage)
{
    EXPECT_EQ(stageNote(stage("a", true, true)),
              QStringLiteral("tahap akhir · tawarkan notifikasi WA"));
    EXPECT_EQ(stageNote(stage("a", false, true)), QStringLiteral("tawarkan notifikasi WA"));
    // The parts are joined by a dot only when both apply; with neither, the note is empty.
    EXPECT_EQ(stageNote(stage("a")), QString());
    EXPECT_EQ(stageInUseMessage(1, QStringLiteral("Diproses")),
              QStringLiteral("Masih ada 1 pekerjaan di tahap \"Diproses\". Pindahkan dulu "
                             "sebelum menghapusnya."));
}
