/*
 * Checks the sources that read job statuses, status logs and order attachments through a flow
 * endpoint that is asked page by page. The fixture plays the flow and the file download, and notes
 * the offset of each page request so that tests can check how far the paging went. Some tests stop
 * at fetchRaw, others go on to the stored rows with expectStored or pull. For attachments the
 * files are fetched and saved first and the rows written after, so a failed file leaves the table
 * untouched.
 */
#include "data/sync/remote/job_flow_sources.h"

#include "foundation/utils/app_exception.h"
#include "foundation/utils/json.h"
#include "data/sync/remote/mapping_cases.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

const QString FlowPath = QStringLiteral("/flows/trigger/jobs-flow");

class JobFlowSourcesTest : public ::testing::Test, protected SyncTestbed
{
protected:
    // The flow answers every page with this data; offsets asked for are kept.
    void answer(const Json &data, const Json &ok = true)
    {
        // One handler serves both kinds of request, told apart by the path. The captured fixture
        // lets it note offsets and look up files while a source is reading.
        transport.setHandler([this, data, ok](const HttpRequest &request) {
            // The prefix "/assets/" is 8 characters long, so the rest is the file id. An id
            // missing from the files gives empty bytes, which is how the empty download below
            // comes about.
            if (request.path.startsWith(QLatin1String("/assets/")))
                return rawResponse(200, files.value(request.path.mid(8)));
            const Json body = requestJson(request);
            offsets << body["input"]["offset"].get<int>();
            // The expected offset is the one just noted, so this compares the action, the kind and
            // the absence of other fields. The offsets themselves are checked by the tests.
            EXPECT_EQ(body,
                      Json({{"action", "read"},
                            {"input", {{"kind", "jobs-cloud"}, {"offset", offsets.last()}}}}));
            return jsonResponse(200, {{"ok", ok}, {"data", data}});
        });
    }

    // Gives the text shown to the user, or an empty text when the read succeeds. Exceptions of
    // another type pass through and fail the test.
    QString failureOf(RemoteCollectionSource &source)
    {
        try {
            (void)source.fetchRaw("t1", std::nullopt);
        } catch (const AppException &error) {
            return error.userText();
        }
        return {};
    }

    QList<int> offsets;
    // Maps a cloud file id to the bytes its download returns.
    QHash<QString, QByteArray> files;
    JobStatusesRemoteDataSource statuses{client, "jobs-flow"};
    JobStatusLogsRemoteDataSource logs{client, "jobs-flow"};
    OrderAttachmentsRemoteDataSource photos{client, "jobs-flow", attachments};
};

TEST_F(JobFlowSourcesTest, PagesAreReadUntilTheOffsetReachesTheTotal)
{
    // Pages step by 50. With a total of 120 the offsets are 0, 50 and 100, and the next, 150, is
    // past the end. A total of 50 is reached after one page. When the total cannot be read as a
    // whole number, the read ends after the first page instead of going on without a bound.
    const struct
    {
        const char *name;
        Json total;
        QList<int> offsets;
    } cases[] = {
        {"120", 120, {0, 50, 100}},
        {"120 as text", "120", {0, 50, 100}},
        {"50", 50, {0}},
        {"absent", nullptr, {0}},
        {"not a number", "abc", {0}},
        {"a number with a fraction part", 12.0, {0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        offsets.clear();
        answer({{"total", c.total}, {"logs", {{{"id", "l1"}}}}, {"statuses", {{{"id", "s1"}}}}});
        // The handler repeats the same single log on each page, so the row count equals the number
        // of pages, and rows with the same id are not folded together.
        EXPECT_EQ(logs.fetchRaw("t1", std::nullopt).size(), c.offsets.size());
        EXPECT_EQ(offsets, c.offsets);
        EXPECT_EQ(transport.requests().last().path, FlowPath);

        // The statuses come whole with every page: one request.
        offsets.clear();
        // The total of the same reply belongs to the paged rows. Following it here would collect
        // the same status several times.
        EXPECT_EQ(statuses.fetchRaw("t1", std::nullopt).size(), 1);
        EXPECT_EQ(offsets, QList<int>({0}));
    }
}

TEST_F(JobFlowSourcesTest, SinceKeepsRowsWithATimeAfterItAsText)
{
    // One time after the limit is enough: the first row was updated before it but created after
    // it. An equal time is left out. The numeric date_updated lies in 2026, yet it is not text and
    // so does not count.
    answer({{"total", 1},
            {"logs",
             {{{"id", "created later"},
               {"date_updated", "2025-01-01T09:00:00.000Z"},
               {"date_created", "2025-01-03T00:00:00.000Z"}},
              {{"id", "at later"}, {"at", "2025-01-02T00:00:00.001Z"}},
              {{"id", "equal"}, {"created_at", "2025-01-02T00:00:00.000Z"}},
              {{"id", "no text times"}, {"date_updated", 1767225600}, {"at", nullptr}},
              {{"id", "none"}}}}});
    QStringList kept;
    for (const Json &row : logs.fetchRaw("t1", QStringLiteral("2025-01-02T00:00:00.000Z")))
        kept << row["id"].get<QString>();
    EXPECT_EQ(kept, QStringList({"created later", "at later"}));
    // Without a limit, rows that have no usable time are kept as well.
    EXPECT_EQ(logs.fetchRaw("t1", std::nullopt).size(), 5);
}

TEST_F(JobFlowSourcesTest, AFlowThatIsNotOkFailsTheRead)
{
    // The reply has status 200 in all three cases, so the failure must be read from the body. The
    // flag has to be a real true, which is why the text "true" is refused. A message from the flow
    // takes the place of the general text.
    const struct
    {
        const char *name;
        Json reply;
        QString text;
    } cases[] = {
        {"ok false without error", {{"ok", false}}, "Data pekerjaan cloud belum dapat dibaca."},
        {"ok as text", {{"ok", "true"}}, "Data pekerjaan cloud belum dapat dibaca."},
        {"error message",
         {{"ok", false}, {"error", {{"message", "Akses ditolak"}}}},
         "Akses ditolak"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        transport.setHandler([&](const HttpRequest &) { return jsonResponse(200, c.reply); });
        EXPECT_EQ(failureOf(logs), c.text);
    }
    // No flow configured: nothing is asked.
    const qsizetype asked = transport.requests().size();
    JobStatusLogsRemoteDataSource unconfigured{client, QString()};
    EXPECT_EQ(failureOf(unconfigured), "Data pekerjaan cloud belum dapat dibaca.");
    EXPECT_EQ(transport.requests().size(), asked);
}

TEST_F(JobFlowSourcesTest, StatusesAndLogs)
{
    // The sort is taken from a whole number or its text. A number with a fraction part gives 0,
    // even 2.0, and so does a text that is no number.
    expectStored(statuses, *this, "job_statuses",
                 {{"sort 2", {{"sort", 2}}, "sort", "2"},
                  {"sort as text", {{"sort", "2"}}, "sort", "2"},
                  {"sort 2.5", {{"sort", 2.5}}, "sort", "0"},
                  {"sort 2.0", {{"sort", 2.0}}, "sort", "0"},
                  {"sort x", {{"sort", "x"}}, "sort", "0"},
                  {"absent sort", {}, "sort", "0"},
                  {"final", {{"is_final", true}}, "is_final", "1"}});
    // Missing values get fillers that can be shown: a general user name, time 0, and empty text
    // for a status without a local pair.
    expectStored(logs, *this, "job_status_logs",
                 {{"absent user name", {}, "by_user_name", "Pengguna"},
                  {"absent time", {}, "at", "0"},
                  {"status not on this device", {{"status_to", "js-x"}}, "status_to", ""}});
}

TEST_F(JobFlowSourcesTest, AnAttachmentIsDownloadedBeforeItsRowIsWritten)
{
    files.insert("file-1", "jpeg bytes");
    files.insert("file-2", "other bytes");
    // The file ending comes from the mime type: image/jpeg gives .jpg, and a row without one gives
    // .bin. Rows that name no kind or time are stored as "photo" with time 0.
    answer(
        {{"total", 2},
         {"attachments",
          {{{"id", "a1"}, {"local_id", "foto-1"}, {"file", "file-1"}, {"mime_type", "image/jpeg"}},
           {{"id", "a2"}, {"local_id", "foto-2"}, {"file", "file-2"}}}}});
    photos.pull(mainDb, store, "t1", std::nullopt);

    EXPECT_EQ(rowTexts(mainDb.connection(),
                       "SELECT id, kind, path, cloud_file_id, created_at FROM order_attachments "
                       "ORDER BY id"),
              QStringList({"foto-1 photo attachments/cloud-file-1.jpg file-1 0",
                           "foto-2 photo attachments/cloud-file-2.bin file-2 0"}));
    EXPECT_EQ(transport.requestsTo("/assets/file-1").size(), 1);
    // The stored path is relative to the documents folder, so it is joined with that folder to
    // find the file.
    QFile stored(QDir(documents.path()).filePath("attachments/cloud-file-1.jpg"));
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_EQ(stored.readAll(), "jpeg bytes");
}

TEST_F(JobFlowSourcesTest, AnAttachmentThatCannotBeStoredWritesNothingOfItsBatch)
{
    files.insert("file-1", "jpeg bytes");
    // In each case a good row comes first and the failing one second. This shows that the first is
    // not written before the second has its file.
    const struct
    {
        const char *name;
        Json file;
        QString text;
    } cases[] = {
        {"empty download", "file-empty", "File lampiran cloud kosong."},
        {"no file", nullptr, "Metadata lampiran cloud tidak memiliki file."},
        {"a file id that leaves the folder", "../../etc/x",
         "Id file lampiran cloud tidak valid: ../../etc/x"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        answer({{"total", 2},
                {"attachments",
                 {{{"id", "a1"}, {"local_id", "foto-1"}, {"file", "file-1"}},
                  {{"id", "a2"}, {"local_id", "foto-2"}, {"file", c.file}}}}});
        try {
            photos.pull(mainDb, store, "t1", std::nullopt);
            ADD_FAILURE() << "the batch was written";
        } catch (const AppException &error) {
            EXPECT_EQ(error.userText(), c.text);
        }
        EXPECT_TRUE(rowTexts(mainDb.connection(), "SELECT id FROM order_attachments").isEmpty());
        // Id pairs must be held back together with the rows, or the next pull would take the
        // attachments for known ones.
        EXPECT_TRUE(store.allMappings("OrderAttachments").isEmpty());
    }
    // Files stored before the failing row stay; nothing was asked for or written elsewhere.
    for (const HttpRequest &request : transport.requests())
        EXPECT_FALSE(request.path.contains(QLatin1String("etc")));
    // A file id becomes part of a local path and of the request path. "../../etc/x" has to be
    // refused before either is built, so nothing but the attachments folder may appear here.
    EXPECT_EQ(QDir(documents.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList({"attachments"}));
    EXPECT_EQ(QDir(documents.path()).entryList({"*"}, QDir::Files), QStringList());
    // The first row has no mime type in this test, hence .bin. The three cases store it under the
    // same name, so one file remains.
    EXPECT_EQ(QDir(documents.path() + "/attachments").entryList(QDir::Files),
              QStringList({"cloud-file-1.bin"}));
}

} // namespace
