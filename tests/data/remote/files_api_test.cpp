/*
 * Checks the backup filter, the requests and the error handling of DirectusFilesApi without a
 * network. The fixture joins the api to a DirectusClient whose transport belongs to a fake file
 * store, so a test can compare the recorded requests with the names the store then holds. The last
 * test replaces the transport's handler with a fixed reply, which takes the store out of the path
 * and leaves just the reading of the answer under test.
 */
#include "data/remote/files_api.h"

#include "foundation/utils/app_exception.h"
#include "foundation/utils/json.h"
#include "data/remote/directus_client.h"
#include "data/remote/token_store.h"
#include "data/remote/write_queue.h"
#include "support/fake_file_store.h"
#include "support/fake_secure_storage.h"

#include <gtest/gtest.h>

namespace {

// Each member is built from ones declared above it, so the declaration order is also the required
// construction order.
class FilesApiTest : public ::testing::Test
{
protected:
    FakeSecureStorage storage{sessionTokens()};
    WriteQueue queue;
    TokenStore tokens{storage, queue};
    FakeFileStore store;
    DirectusClient client{store.transport, tokens};
    DirectusFilesApi files{client};
};

// Gives the value of the first parameter with that name. The marker text keeps an absent parameter
// apart from one sent with an empty value.
QString query(const HttpRequest &request, const char *name)
{
    for (const auto &[key, value] : request.query) {
        if (key == QLatin1String(name))
            return value;
    }
    return QStringLiteral("<missing>");
}

Json startsWith(const char *prefix)
{
    return {{"filename_download", {{"_starts_with", prefix}}}};
}

} // namespace

// Names are trimmed before they are compared, so "Kopi Kita" and "  Kopi Kita" give one condition,
// and blank names give none. With a single condition left, the filter is that condition itself,
// without an "_or" around it.
TEST_F(FilesApiTest, FilterAddsEachDistinctTrimmedLegacyNameAndUsesOrOnlyForMoreThanOne)
{
    const struct
    {
        const char *name;
        QStringList legacy;
        Json filter;
    } cases[] = {
        {"none", {}, startsWith("brindo-backup-t-1-")},
        {"only blanks", {"", "   "}, startsWith("brindo-backup-t-1-")},
        {"one",
         {" Kopi Kita "},
         {{"_or", {startsWith("brindo-backup-t-1-"), startsWith("Kopi Kita-")}}}},
        {"two differing by blanks",
         {"Kopi Kita", "  Kopi Kita", "Warung"},
         {{"_or",
           {startsWith("brindo-backup-t-1-"), startsWith("Kopi Kita-"), startsWith("Warung-")}}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DirectusFilesApi::backupFilter("t-1", c.legacy), c.filter);
    }
}

TEST_F(FilesApiTest, UploadListDownloadAndDeleteSpeakTheFileStore)
{
    store.add("brindo-backup-t-2-240610-1.zip");
    // The length is passed explicitly, and the nine bytes hold control characters, a line break
    // and two dashes, much like a multipart delimiter. The download below must return them
    // unchanged.
    const QString id =
        files.uploadBytes(QByteArray("PK\x03\x04\r\n--x", 9), "brindo-backup-t-1-240610-5.zip");
    // Added after the upload, so it is the newer of the two matches and must come first under the
    // "-uploaded_on" sort.
    store.add("Kopi Kita-lama.zip");

    const HttpRequest upload = store.transport.requests().first();
    EXPECT_TRUE(upload.header("Content-Type").startsWith("multipart/form-data; boundary="));
    EXPECT_TRUE(upload.body.contains(
        "name=\"file\"; filename=\"brindo-backup-t-1-240610-5.zip\"\r\nContent-Type: "
        "application/zip"));

    // Three files are stored and the limit is also 3, so the limit cannot be what drops the t-2
    // backup; the filter has to do it.
    const QList<Json> listed = files.listBackups("t-1", {"Kopi Kita"}, 3);
    const HttpRequest list = store.transport.requests().last();
    EXPECT_EQ(query(list, "sort"), "-uploaded_on");
    EXPECT_EQ(query(list, "limit"), "3");
    EXPECT_EQ(query(list, "fields"), "id,title,filename_download,uploaded_on,filesize");
    ASSERT_EQ(listed.size(), 2);
    EXPECT_EQ(listed[0]["filename_download"], "Kopi Kita-lama.zip");
    EXPECT_EQ(listed[1]["id"], id.toStdString());

    EXPECT_EQ(files.downloadBytes(id), QByteArray("PK\x03\x04\r\n--x", 9));
    EXPECT_EQ(store.transport.requests().last().path, "/assets/" + id);
    files.deleteFile(id);
    EXPECT_EQ(store.transport.requests().last().path, "/files/" + id);
    EXPECT_EQ(store.names(), QStringList({"brindo-backup-t-2-240610-1.zip", "Kopi Kita-lama.zip"}));
    // The id was valid until the delete, so the exception shows that the file is really gone.
    EXPECT_THROW((void)files.downloadBytes(id), HttpException);
}

TEST_F(FilesApiTest, RepliesOfAnotherShapeAreErrors)
{
    // An upload reads "data" as one record, while a listing needs an array of records. That is why
    // the object reply breaks the listing yet gives the upload its id "f1".
    const struct
    {
        const char *name;
        Json reply;
        bool uploadFails;
    } cases[] = {
        {"no data", Json::object(), true},
        {"data an object", {{"data", {{"id", "f1"}}}}, false},
        {"record not an object", {{"data", {"f1"}}}, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The status stays 200, so a failure can come from the shape of the body alone.
        store.transport.setHandler([&](const HttpRequest &) { return jsonResponse(200, c.reply); });
        EXPECT_THROW((void)files.listBackups("t-1"), AppException);
        if (c.uploadFails)
            EXPECT_THROW((void)files.uploadBytes("x", "a.zip"), AppException);
        else
            EXPECT_EQ(files.uploadBytes("x", "a.zip"), "f1");
    }
}
