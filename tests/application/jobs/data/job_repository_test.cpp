/*
 * Tests the job repository on a real local database, with the cloud side replaced by the fixture's
 * fake server. A change is resolved to a local order, written to the order together with a log
 * row, and in pro mode then told to the cloud and followed by a full upload. The local write is
 * what counts: photos that cannot be saved and a dead network leave it standing. An order that
 * cannot be found on the device is refused before anything is written or sent.
 */
#include "application/jobs/data/job_repository.h"

#include "application/jobs/data/job_cloud_fixture.h"
#include "foundation/utils/app_exception.h"
#include "foundation/utils/json.h"
#include "data/local/daos/order_seed.h"
#include "data/local/daos/setting_dao.h"
#include "application/attachments/data/attachment_repository.h"
#include "application/settings/data/settings_repository.h"
#include "support/fake_sync_recorder.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// GoogleTest builds a new fixture for each test, so each one starts with its own objects and the
// single order o1.
class JobRepositoryTest : public ::testing::Test, protected JobCloudFixture
{
protected:
    // The promised time 99 is there to be overwritten: marking the order without a time has to
    // clear it.
    JobRepositoryTest() { seedOrder(db.connection(), {.id = "o1", .promisedAt = 99}); }

    // cloud: the repository of pro, telling the fixture's server.
    JobRepository repository(bool pro = false, JobActor actor = {})
    {
        // Recorder and service are passed together or not at all. With null for both, the
        // repository works on local data only.
        return JobRepository(jobs, photos, std::move(actor), pro ? recorder : nullptr,
                             pro ? service : nullptr);
    }

    // Changes within one second have no fixed order among the logs: find one by its stage.
    JobStatusLog logTo(const QString &stage)
    {
        for (const JobStatusLog &log : jobs->logsForOrder("o1")) {
            if (log.statusTo == stage)
                return log;
        }
        // With no match an empty log is returned, so a missing row shows up as a failed comparison
        // in the test.
        return {};
    }

    // Reads the column with plain SQL, past the repository under test, and turns SQL NULL into
    // nullopt.
    std::optional<qint64> promisedAt(const char *order)
    {
        const SqlValue value =
            db.connection().scalar("SELECT promised_at FROM orders WHERE id = ?", {order});
        return value.isNull() ? std::nullopt : std::optional<qint64>(value.toInt());
    }

    // Creates a small file in the temporary documents folder and returns its path, as if the user
    // had picked it. The contents are not a real image, so tests can only count on the file being
    // there.
    QString picked(const char *name)
    {
        const QString path = QDir(documents.path()).filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write("jpeg");
        return path;
    }

    // These initialisers use attachments, storage and db from the base class, which is built
    // before the members of this class.
    std::shared_ptr<AttachmentRepository> photos = std::make_shared<AttachmentRepository>(
        attachments, storage,
        std::make_shared<SettingsRepository>(std::make_shared<SettingDao>(db), nullptr));
    std::shared_ptr<FakeSyncRecorder> recorder = std::make_shared<FakeSyncRecorder>();
};

} // namespace

TEST_F(JobRepositoryTest, SeedingWritesTheDefaultStagesOnlyWhenNoneIsLive)
{
    JobRepository jobsRepo = repository();
    // Without stages there is no first stage to put the order in, so marking reports false and
    // writes neither order nor log.
    EXPECT_FALSE(jobsRepo.markAsJob("o1", std::nullopt));
    EXPECT_EQ(jobs->jobStatusOf("o1"), std::nullopt);
    EXPECT_TRUE(jobs->everyLog().isEmpty());

    jobsRepo.seedDefaultStatuses();
    const QList<JobStatus> stages = jobsRepo.statuses();
    QStringList ids;
    for (const JobStatus &stage : stages)
        ids << stage.id;
    EXPECT_EQ(ids, (QStringList{"diterima", "diproses", "siap-diambil", "selesai", "dibatalkan"}));
    EXPECT_EQ(stages[2],
              (JobStatus{"siap-diambil", "Siap Diambil", 2, "FFF59E0B", false, true, false}));
    EXPECT_EQ(stages[4],
              (JobStatus{"dibatalkan", "Dibatalkan", 4, "FFDC2626", true, false, false}));

    // Every stage deleted: the defaults come back, the user's own deleted one stays deleted.
    jobsRepo.upsertStatus({"mine", "Dicuci", 9, std::nullopt, false, false, false});
    // Renames and recolours a default stage. Seeding must later bring back the default values, not
    // only undelete the edited row.
    jobsRepo.upsertStatus({"diterima", "Masuk", 0, "FF000000", true, true, false});
    for (const JobStatus &stage : jobsRepo.statuses())
        ASSERT_TRUE(jobsRepo.deleteStatus(stage.id));
    jobsRepo.seedDefaultStatuses();
    // Five and not six: "mine" was deleted by the user and is not one of the defaults, so seeding
    // leaves it deleted.
    EXPECT_EQ(jobsRepo.statuses().size(), 5);
    EXPECT_EQ(jobsRepo.statuses().first(),
              (JobStatus{"diterima", "Diterima", 0, "FF6B7280", false, false, false}));

    // The position in the list becomes the sort value, so "selesai" goes from 3 to 0 and
    // "diterima" from 0 to 2.
    jobsRepo.reorderStatuses({"selesai", "dibatalkan", "diterima", "diproses", "siap-diambil"});
    EXPECT_EQ(jobsRepo.statuses().first(),
              (JobStatus{"selesai", "Selesai", 0, "FF16A34A", true, false, false}));
    EXPECT_EQ(jobsRepo.statuses().at(2).id, "diterima");
    EXPECT_EQ(jobsRepo.statuses().at(2).sort, 2);
}

TEST_F(JobRepositoryTest, MarkChangeAndUnmarkWriteTheOrderAndItsLog)
{
    JobRepository jobsRepo = repository();
    jobsRepo.seedDefaultStatuses();

    ASSERT_TRUE(jobsRepo.markAsJob("o1", std::nullopt));
    EXPECT_EQ(jobs->jobStatusOf("o1"), QString("diterima"));
    // No promised time given means none stored, so the 99 from the fixture is gone.
    EXPECT_EQ(promisedAt("o1"), std::nullopt);
    ASSERT_TRUE(jobsRepo.markAsJob("o1", 500));
    EXPECT_EQ(promisedAt("o1"), 500);
    // Both marks log a move to "diterima", so this may be either of them; the checks below have to
    // hold for both.
    const JobStatusLog mark = logTo("diterima");
    EXPECT_EQ(mark.statusFrom, std::nullopt);
    EXPECT_EQ(mark.byUser, std::nullopt);
    EXPECT_EQ(mark.byUserName, "Pengguna");

    EXPECT_EQ(
        jobsRepo.changeStatus("o1", QString("diterima"), "diproses", "   ", {}).photosNotSaved, 0);
    // A change of stage leaves the promised time alone.
    EXPECT_EQ(promisedAt("o1"), 500);
    EXPECT_EQ(jobs->jobStatusOf("o1"), QString("diproses"));
    // Two marks and one change. The blank note of the change is stored as no note.
    ASSERT_EQ(jobsRepo.logs("o1").size(), 3);
    EXPECT_EQ(logTo("diproses").statusFrom, QString("diterima"));
    EXPECT_EQ(logTo("diproses").note, std::nullopt);

    // A stage that an order still holds cannot be deleted.
    EXPECT_FALSE(jobsRepo.deleteStatus("diproses"));
    jobsRepo.unmarkJob("o1");
    EXPECT_EQ(jobs->jobStatusOf("o1"), std::nullopt);
    EXPECT_EQ(promisedAt("o1"), std::nullopt);
    // Unmarking clears the stage and the promised time but keeps the history and adds no row to
    // it.
    EXPECT_EQ(jobsRepo.logs("o1").size(), 3);

    // A void order still holds its stage.
    seedOrder(db.connection(), {.id = "void", .status = "Void", .jobStatus = "siap-diambil"});
    EXPECT_FALSE(jobsRepo.deleteStatus("siap-diambil"));
    // The order left this stage when it was unmarked. Log rows that name the stage do not block
    // the deletion.
    EXPECT_TRUE(jobsRepo.deleteStatus("diproses"));
}

TEST_F(JobRepositoryTest, PhotosThatCannotBeSavedAreCountedAndTheChangeStands)
{
    JobRepository jobsRepo = repository();
    jobsRepo.seedDefaultStatuses();
    ASSERT_TRUE(jobsRepo.markAsJob("o1", std::nullopt));

    const int notSaved =
        jobsRepo
            .changeStatus(
                "o1", QString("diterima"), "diproses", " Sudah dicuci ",
                {picked("a.jpg"), QDir(documents.path()).filePath("missing.jpg"), picked("c.png")})
            .photosNotSaved;

    // Of the three paths only missing.jpg has no file behind it, so two photos are attached to the
    // log row and one is counted.
    EXPECT_EQ(notSaved, 1);
    const JobStatusLog change = logTo("diproses");
    EXPECT_EQ(change.note, QString("Sudah dicuci"));
    EXPECT_EQ(photos->pathsForJobStatusLog(change.id).size(), 2);
    EXPECT_EQ(jobs->jobStatusOf("o1"), QString("diproses"));
}

TEST_F(JobRepositoryTest, InProTheCloudHearsEveryChangeUnderTheLocalOrderId)
{
    // Lets the repository translate the cloud id used by the calls below into the local id o1.
    recorder->store.putMapping("Orders", "o1", "cloud-o1");
    JobRepository jobsRepo = repository(true, {QString("u1"), "Sari Dewi"});
    jobsRepo.seedDefaultStatuses();

    ASSERT_TRUE(jobsRepo.markAsJob("cloud-o1", std::nullopt));
    EXPECT_EQ(
        jobsRepo.changeStatus("cloud-o1", QString("diterima"), "diproses", "  ", {}).photosNotSaved,
        0);
    jobsRepo.unmarkJob("cloud-o1");

    const QList<Json> changes = flowCalls("job-change");
    ASSERT_EQ(changes.size(), 3);
    EXPECT_EQ(changes[0]["input"]["orderLocalId"], "o1");
    EXPECT_EQ(changes[0]["input"]["actorName"], "Sari Dewi");
    EXPECT_TRUE(changes[0]["input"]["note"].is_null());
    // The cloud gets the note as typed, while the local log stores a blank note as none.
    EXPECT_EQ(changes[1]["input"]["note"], "  ");
    EXPECT_EQ(changes[1]["input"]["expectedStatusLocalId"], "diterima");
    // Unmarking takes the expected stage from the stored order, since the caller passes none.
    EXPECT_EQ(changes[2]["input"]["expectedStatusLocalId"], "diproses");
    EXPECT_TRUE(changes[2]["input"]["statusLocalId"].is_null());
    // Each change is followed by a full upload.
    EXPECT_EQ(flowCalls("job-cloud-migrate").size(), 3 * 3 - 1);
    EXPECT_EQ(logTo("diproses").byUser, QString("u1"));

    // A failing network stops none of them.
    transport.setHandler([](const HttpRequest &) -> HttpResponse {
        throw HttpException(HttpFailureKind::ConnectionError, "Tidak ada koneksi");
    });
    EXPECT_TRUE(jobsRepo.markAsJob("cloud-o1", 7));
    EXPECT_EQ(
        jobsRepo.changeStatus("cloud-o1", QString("diterima"), "selesai", "", {}).photosNotSaved,
        0);
    EXPECT_EQ(jobs->jobStatusOf("o1"), QString("selesai"));
    jobsRepo.unmarkJob("o1");
    EXPECT_EQ(jobs->jobStatusOf("o1"), std::nullopt);
}

TEST_F(JobRepositoryTest, LiteSendsNothing)
{
    JobRepository jobsRepo = repository();
    jobsRepo.seedDefaultStatuses();
    ASSERT_TRUE(jobsRepo.markAsJob("o1", std::nullopt));
    jobsRepo.unmarkJob("o1");
    // Checks all requests and not only the flow calls, so an upload of any kind would show.
    EXPECT_TRUE(transport.requests().isEmpty());
}

TEST_F(JobRepositoryTest, AnOrderThatIsNotOnTheDeviceIsRefusedAndNothingIsWritten)
{
    // Read from a cloud list, never stored here and not in the id map.
    JobRepository jobsRepo = repository(true, {QString("u1"), "Sari Dewi"});
    jobsRepo.seedDefaultStatuses();
    const QString refusal = QStringLiteral(
        "Transaksi ini belum tersimpan di perangkat. Sinkronkan data, lalu coba lagi.");
    // Both writes go through the same checks; a time and a stage are passed so that only the
    // unknown order can be the reason for the refusal.
    const struct
    {
        const char *name;
        std::function<void()> write;
    } cases[] = {
        {"mark", [&] { (void)jobsRepo.markAsJob("cloud-only", 500); }},
        {"change",
         [&] {
             (void)jobsRepo.changeStatus("cloud-only", QString("diterima"), "diproses", "", {});
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.write();
            // ADD_FAILURE does not leave the loop, so the second case still runs and the checks
            // for leftovers are made either way.
            ADD_FAILURE() << "the write was reported as done";
        } catch (const AppException &error) {
            EXPECT_EQ(error.userText(), refusal);
        }
        EXPECT_TRUE(jobs->everyLog().isEmpty());
        EXPECT_TRUE(flowCalls().isEmpty());
    }
}
