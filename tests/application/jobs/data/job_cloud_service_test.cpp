/*
 * Tests the upload of local job data to the cloud against a fake transport. migrateLocal sends the
 * stages in slices, then the orders that carry a stage, and also uploads and registers
 * attachments; the tests read back what was sent through flowCalls and transport.requestsTo.
 * Conflicts and bad attachments do not stop a run but end up together in one exception, while a
 * refused flow call ends it at once. The static helpers and the reuse of a cached file checksum
 * are covered as well.
 */
#include "application/jobs/data/job_cloud_service.h"

#include "foundation/utils/json.h"
#include "foundation/utils/app_exception.h"
#include "data/local/daos/order_seed.h"
#include "application/jobs/data/job_cloud_fixture.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFileInfo>
#include <QSet>

#include <gtest/gtest.h>

namespace {

// The user text of the AppException that run throws, or an empty string when it throws none. An
// exception of another type is not caught here and fails the test.
QString failureOf(const std::function<void()> &run)
{
    try {
        run();
    } catch (const AppException &error) {
        return error.userText();
    }
    return {};
}

class JobCloudServiceTest : public ::testing::Test, protected JobCloudFixture
{
};

} // namespace

TEST_F(JobCloudServiceTest, RowsGoInSlicesOfTwoHundredEachWithItsOwnRequestId)
{
    // 401 rows make two full slices of 200 and a remainder of one. The ids are padded to three
    // digits ("s007"), so their text order is also their number order.
    for (int i = 0; i < 401; ++i) {
        jobs->upsertStatus(JobStatusesCompanion::insert(
            {.id = QString("s%1").arg(i, 3, 10, QChar('0')), .name = "Tahap"}));
    }
    seedOrder(db.connection(), {.id = "o1", .jobStatus = "s000", .promisedAt = 1709251200});
    // An order without a stage is not a job and must be missing from the jobs sent below.
    seedOrder(db.connection(), {.id = "o2", .jobStatus = nullptr});

    service->migrateLocal();

    const QList<Json> calls = flowCalls("job-cloud-migrate");
    // Three calls for the stages and one for the single job, in that order. This is an ASSERT
    // because calls[3] is read further down.
    ASSERT_EQ(calls.size(), 4);
    QList<size_t> sizes;
    QSet<std::string> requestIds;
    for (const Json &call : calls.mid(0, 3)) {
        sizes << call["input"]["statuses"].size();
        requestIds.insert(call["input"]["request_id"].get<std::string>());
    }
    EXPECT_EQ(sizes, (QList<size_t>{200, 200, 1}));
    EXPECT_EQ(requestIds.size(), 3u);
    EXPECT_EQ(calls[3]["input"]["jobs"],
              Json::parse(R"([{"order_local_id":"o1","status_local_id":"s000",
                              "promised_at":"2024-03-01T00:00:00.000Z"}])"));
}

TEST_F(JobCloudServiceTest, EachAttachmentIsCheckedUploadedOnceAndRegistered)
{
    // The limit itself is accepted and one byte more is refused. "known" already has a cloud file
    // id, so it is registered without an upload.
    addAttachment("max", "max.JPG", JobCloudService::maxFileBytes);
    addAttachment("big", "big.jpg", JobCloudService::maxFileBytes + 1);
    addAttachment("empty", "empty.png", 0);
    addAttachment("gif", "x.gif", 10);
    addAttachment("known", "known.pdf", 3, QString("cloud-9"));

    const QString failure = failureOf([this] { service->migrateLocal(); });

    EXPECT_EQ(failure, "3 lampiran gagal (big: ukuran lampiran harus 1 byte sampai 10 MB; "
                       "empty: ukuran lampiran harus 1 byte sampai 10 MB; "
                       "gif: Tipe lampiran tidak didukung: x.gif). Data lokal tetap tersimpan.");
    const QList<HttpRequest> uploads = transport.requestsTo("/files");
    ASSERT_EQ(uploads.size(), 1);
    EXPECT_TRUE(uploads[0].body.contains("name=\"title\"\r\n\r\nLampiran Brindo max\r\n"));
    EXPECT_TRUE(uploads[0].body.contains("Content-Type: image/jpeg"));
    // The id the server gave is stored on the local row, which is what keeps the second run from
    // uploading the file again.
    EXPECT_EQ(attachments->getById("max")->cloudFileId, QString("file-1"));

    const QList<Json> saves = flowCalls("attachment-save");
    ASSERT_EQ(saves.size(), 2);
    // Rows go by creation time, then id.
    EXPECT_EQ(saves[0]["input"]["file"], "cloud-9");
    EXPECT_EQ(saves[0]["input"]["kind"], "file");
    const Json &max = saves[1]["input"];
    EXPECT_EQ(max["file"], "file-1");
    EXPECT_EQ(max["mime_type"], "image/jpeg");
    EXPECT_EQ(max["kind"], "photo");
    EXPECT_EQ(max["size"], JobCloudService::maxFileBytes);
    EXPECT_EQ(max["created_at"], "2024-03-01T00:00:00.000Z");
    EXPECT_EQ(max["checksum"],
              QCryptographicHash::hash(QByteArray(JobCloudService::maxFileBytes, 'x'),
                                       QCryptographicHash::Sha256)
                  .toHex()
                  .toStdString());

    // A second run uploads nothing again but registers every good photo again.
    (void)failureOf([this] { service->migrateLocal(); });
    // The three bad attachments fail again here, so the exception is expected and dropped. Two
    // more registrations bring the total to 2 + 2 = 4.
    EXPECT_EQ(transport.requestsTo("/files").size(), 1);
    EXPECT_EQ(flowCalls("attachment-save").size(), 4);
}

TEST_F(JobCloudServiceTest, ConflictsAndFailuresMakeOneSummary)
{
    // One conflict is reported per call: one call for the stage and one for the order give the 2
    // in the summary.
    conflictsPerCall = 1;
    jobs->upsertStatus(JobStatusesCompanion::insert({.id = "s", .name = "Tahap"}));
    seedOrder(db.connection(), {.id = "o1", .jobStatus = "s"});
    for (const char *id : {"a", "b", "c", "d"})
        addAttachment(id, QString(id) + ".txt", 1);

    // All four failures are counted but only the first three are named, which keeps the message
    // short however many fail.
    EXPECT_EQ(failureOf([this] { service->migrateLocal(); }),
              "2 konflik cloud perlu ditinjau. 4 lampiran gagal (a: Tipe lampiran tidak didukung: "
              "a.txt; b: Tipe lampiran tidak didukung: b.txt; c: Tipe lampiran tidak didukung: "
              "c.txt). Data lokal tetap tersimpan.");
}

TEST_F(JobCloudServiceTest, ARefusedCallStopsTheRunWithTheFlowsText)
{
    jobs->upsertStatus(JobStatusesCompanion::insert({.id = "s", .name = "Tahap"}));
    seedOrder(db.connection(), {.id = "o1", .jobStatus = "s"});
    // A refusal without a message makes the service fall back to its own text.
    transport.setHandler([](const HttpRequest &) { return jsonResponse(200, {{"ok", false}}); });
    EXPECT_EQ(failureOf([this] { service->migrateLocal(); }), "Migrasi pekerjaan belum berhasil.");
    // Only the call with the stages went out; the order was not sent after the refusal.
    EXPECT_EQ(flowCalls().size(), 1);

    transport.setHandler([](const HttpRequest &) {
        return jsonResponse(200, {{"ok", false}, {"error", {{"message", "Tahap tidak dikenal"}}}});
    });
    EXPECT_EQ(failureOf([this] {
                  service->changeJob("Sari", std::nullopt, QString("log"), std::nullopt, "o1",
                                     QString("s"), false);
              }),
              "Tahap tidak dikenal");
    const Json input = flowCalls().last()["input"];
    EXPECT_EQ(input["orderLocalId"], "o1");
    // Values the caller leaves out are sent as null.
    EXPECT_TRUE(input["expectedStatusLocalId"].is_null());
    EXPECT_TRUE(input["promisedAt"].is_null());
    EXPECT_EQ(input["actorName"], "Sari");
    EXPECT_EQ(input["updatePromisedAt"], false);
}

TEST(JobCloudServiceHelpers, FileTypesAndTimeText)
{
    EXPECT_EQ(JobCloudService::fileType("/a/b.JPEG").mimeType, "image/jpeg");
    EXPECT_EQ(JobCloudService::fileType("b.webp"),
              (JobCloudService::FileType{"photo", "image/webp"}));
    EXPECT_EQ(JobCloudService::fileType("b.Pdf"),
              (JobCloudService::FileType{"file", "application/pdf"}));
    // A name without a dot has no extension to choose a type by, even when it equals the name of a
    // kind.
    EXPECT_THROW((void)JobCloudService::fileType("photo"), AppException);
    EXPECT_EQ(JobCloudService::iso(0), "1970-01-01T00:00:00.000Z");
    // 3661 seconds after the midnight used above, so hours, minutes and seconds each have to show
    // 01.
    EXPECT_EQ(JobCloudService::iso(1709254861), "2024-03-01T01:01:01.000Z");
    // Empty input gives no slice at all, not one empty slice.
    EXPECT_TRUE(JobCloudService::chunks({}).isEmpty());
}

TEST_F(JobCloudServiceTest, AnUnchangedFileIsNotReadAgainForItsChecksum)
{
    const QString path = storage->absolutePathOf(addAttachment("p", "p.jpg", 4));
    service->migrateLocal();
    const Json first = flowCalls("attachment-save").last()["input"]["checksum"];

    // Same size and time: the cached checksum is sent, so the file was not read.
    const QDateTime modified = QFileInfo(path).lastModified();
    QFile file(path);
    // ReadWrite does not truncate, so the four new bytes replace the old ones in place and the
    // size stays 4.
    file.open(QIODevice::ReadWrite);
    file.write("yyyy");
    // Bytes still in QFile's buffer would be written on close and move the modification time
    // again, so they must reach the file before the old time is put back.
    file.flush();
    file.setFileTime(modified, QFileDevice::FileModificationTime);
    file.close();
    service->migrateLocal();
    EXPECT_EQ(flowCalls("attachment-save").last()["input"]["checksum"], first);

    // A change of time is read again.
    file.open(QIODevice::ReadWrite);
    // The contents stay as they are; the new time alone makes the service hash the file again and
    // find "yyyy".
    file.setFileTime(modified.addSecs(5), QFileDevice::FileModificationTime);
    file.close();
    service->migrateLocal();
    EXPECT_NE(flowCalls("attachment-save").last()["input"]["checksum"], first);
}
