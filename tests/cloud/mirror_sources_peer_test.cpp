// The mirror sources against the real local server: the tenant's rows by watermark, and the job
// data through the jobs flow. The tenant "mirror" is these tests' own. Skipped unless
// ./scripts/test started the server.

#include "foundation/utils/id_gen.h"
#include "foundation/utils/json.h"
#include "data/local/attachment_storage.h"
#include "data/local/daos/job_dao.h"
#include "data/local/daos/order_attachment_dao.h"
#include "data/local/daos/order_seed.h"
#include "data/remote/cloud_settings.h"
#include "data/sync/branch_price_store.h"
#include "data/sync/remote/catalogue_sources.h"
#include "data/sync/remote/job_flow_sources.h"
#include "data/sync/remote/operational_sources.h"
#include "data/sync/sync_store.h"
#include "application/jobs/data/job_cloud_service.h"
#include "support/cloud_peer.h"
#include "support/test_database.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace {

// Plays a cloud against local databases in both directions: rows are created over HTTP or uploaded
// from a device, then remote sources pull them into m_mainDb and plain SQL checks what landed.
// SetUp signs in and fills the tenant and flow ids the tests pass on. m_store holds the pairs of
// local and cloud ids that pulls use to turn cloud references into local ones, so parents are
// pulled, or mapped by hand, before the rows that name them. Server rows may remain from other
// tests, so checks look for fresh ids or names rather than totals, while the local databases
// belong to one test.
class MirrorSourcesPeerTest : public CloudPeerTest
{
protected:
    void SetUp() override
    {
        CloudPeerTest::SetUp();
        // A skip in the base SetUp only returns from that function, so it has to be checked here
        // before anything signs in or reads the accounts.
        if (IsSkipped())
            return;
        m_device = signedIn("mirror", "owner");
        m_tenant = tenant("mirror")["subscription"].get<QString>();
        m_flow = m_accounts["flows"]["jobs"].get<QString>();
    }

    // Posts one record and returns the cloud id the server gave it, which differs from any
    // "local_id" in the payload. The record is written as m_device unless another signed-in device
    // is passed, which is how a row of another tenant is made.
    [[nodiscard]] QString created(const char *collection, const Json &payload,
                                  PeerDevice *as = nullptr) const
    {
        PeerDevice &device = as ? *as : *m_device;
        return device.client.post(QStringLiteral("/items/") + collection, payload)["data"]["id"]
            .get<QString>();
    }

    // Uploads the bytes as one JPEG file part and returns the cloud file id. The body is built by
    // hand, so the bytes go in unescaped and must not contain the boundary line.
    [[nodiscard]] QString uploaded(const QByteArray &bytes) const
    {
        HttpRequest request;
        request.method = "POST";
        request.path = QStringLiteral("/files");
        request.setHeader("Content-Type", "multipart/form-data; boundary=b0undary");
        // Each delimiter is "--" plus the boundary named in the header, and the last one ends in
        // "--" as well. The empty line (\r\n\r\n) separates the part's headers from its content,
        // and the \r\n before the closing delimiter is not part of the file.
        request.body = "--b0undary\r\nContent-Disposition: form-data; name=\"file\"; "
                       "filename=\"foto.jpg\"\r\nContent-Type: image/jpeg\r\n\r\n"
                       + bytes + "\r\n--b0undary--\r\n";
        const HttpResponse response = m_device->client.send(request);
        return Json::parse(response.body.toStdString())["data"]["id"].get<QString>();
    }

    // UTC with milliseconds, such as "2025-03-04T05:06:07.000Z". Whole seconds would be too coarse
    // for a watermark set 50 ms away from the writes around it.
    static QString isoNow() { return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs); }

    QStringList rows(const char *sql) { return rowTexts(m_mainDb.connection(), sql); }

    std::unique_ptr<PeerDevice> m_device;
    // The tenant's subscription id, which the sources take as the tenant to read.
    QString m_tenant;
    // The id of the jobs flow, used as the last part of its trigger path.
    QString m_flow;
    TestDatabase m_mainDb;
    // Declared before m_store, which is built from it: members are initialised in the order of
    // declaration.
    SyncDatabase m_syncDb{std::make_unique<DatabaseConnection>(QStringLiteral(":memory:"))};
    SyncStore m_store{m_syncDb};
};

// Three rows stand around one watermark: one created before it, one created before but patched
// after, one created after. The patched row shows that the time of the last change decides, not
// that of creation.
TEST_F(MirrorSourcesPeerTest, AReadSinceTheWatermarkReturnsOnlyRowsChangedAfterIt)
{
    CustomersRemoteDataSource customers{m_device->client};
    const QString old = IdGen::v4();
    const QString changed = IdGen::v4();
    const QString fresh = IdGen::v4();
    (void)created("Customers", {{"name", "Lama"}, {"local_id", old}});
    const QString changedId = created("Customers", {{"name", "Diubah"}, {"local_id", changed}});
    // The pauses on both sides keep the watermark at least 50 ms away from the writes before and
    // after it, so no row shares its millisecond.
    QThread::msleep(50);
    const QString since = isoNow();
    QThread::msleep(50);
    m_device->client.patch("/items/Customers/" + changedId, {{"phone", "0812"}});
    (void)created("Customers", {{"name", "Baru"}, {"local_id", fresh}});

    QStringList read;
    // Rows without a "local_id" key count as an empty string, which matches none of the three ids.
    for (const Json &row : customers.fetchRaw(m_tenant, since))
        read << row.value("local_id", Json("")).get<QString>();
    EXPECT_FALSE(read.contains(old));
    EXPECT_TRUE(read.contains(changed));
    EXPECT_TRUE(read.contains(fresh));

    // The whole read holds all three, and they land under their local ids.
    customers.pull(m_mainDb, m_store, m_tenant, std::nullopt);
    // Each text is the row's columns joined by a space, here "id name". The check is by contains,
    // since the tenant may hold customers from elsewhere.
    const QStringList names = rows("SELECT id, name FROM customers ORDER BY name");
    EXPECT_TRUE(names.contains(fresh + " Baru"));
    EXPECT_TRUE(names.contains(changed + " Diubah"));
    EXPECT_TRUE(names.contains(old + " Lama"));
}

// Builds a chain in the cloud, status and order, then a log naming both, then a photo naming order
// and log, and expects the same chain locally with each cloud id replaced by the local one.
TEST_F(MirrorSourcesPeerTest, JobDataComesThroughTheJobsFlowWithItsPhotos)
{
    const QString branch = tenant("mirror")["branch"].get<QString>();
    const QString statusLocal = IdGen::v4();
    const QString status =
        created("JobStatuses", {{"name", "Dikerjakan"}, {"sort", 2}, {"local_id", statusLocal}});
    const QString orderLocal = IdGen::v4();
    // Eight characters of the fresh id keep the number different from run to run.
    const QString order = created("Orders", {{"number", "JOB-" + orderLocal.left(8)},
                                             {"status", "Completed"},
                                             {"branch", branch},
                                             {"local_id", orderLocal}});
    const QString logLocal = IdGen::v4();
    const QString log = created("JobStatusLogs", {{"orders", order},
                                                  {"status_to", status},
                                                  {"at", "2025-03-04T05:06:07.000Z"},
                                                  {"local_id", logLocal}});
    const QString file = uploaded("jpeg bytes");
    const QString photoLocal = IdGen::v4();
    (void)created("OrderAttachments", {{"orders", order},
                                       {"job_status_log", log},
                                       {"file", file},
                                       {"mime_type", "image/jpeg"},
                                       {"caption", "Sebelum"},
                                       {"local_id", photoLocal}});
    // Another tenant's job data never reaches this device.
    const std::unique_ptr<PeerDevice> stranger = signedIn("other", "owner");
    // Carries no local id, so its cloud id is what the check after the pull looks up.
    const QString foreign = created("JobStatuses", {{"name", "Asing"}}, stranger.get());

    // Orders are not pulled here, so the pair is entered by hand; the log and the photo name the
    // order by its cloud id and are expected under orderLocal.
    m_store.putMapping("Orders", orderLocal, order);
    QTemporaryDir documents;
    JobStatusesRemoteDataSource statuses{m_device->client, m_flow};
    JobStatusLogsRemoteDataSource logs{m_device->client, m_flow};
    OrderAttachmentsRemoteDataSource photos{m_device->client, m_flow,
                                            AttachmentStorage(documents.path())};
    // Parents come first: a log refers to a status and a photo to a log, and both references have
    // to resolve to local ids.
    for (RemoteCollectionSource *source :
         QList<RemoteCollectionSource *>{&statuses, &logs, &photos})
        source->pull(m_mainDb, m_store, m_tenant, std::nullopt);

    EXPECT_EQ(m_store.localIdFor("JobStatuses", status), statusLocal);
    EXPECT_EQ(rowTexts(m_mainDb.connection(), "SELECT name, sort FROM job_statuses WHERE id = ?",
                       {statusLocal}),
              QStringList({"Dikerjakan 2"}));
    EXPECT_EQ(m_store.localIdFor("JobStatuses", foreign), std::nullopt);
    // The time is stored as Unix seconds: 2025-03-04T05:06:07Z is 1741046400 for midnight plus
    // 18367 for 05:06:07, which makes 1741064767.
    EXPECT_EQ(rowTexts(m_mainDb.connection(),
                       "SELECT orders, status_to, at FROM job_status_logs WHERE id = ?",
                       {logLocal}),
              QStringList({orderLocal + " " + statusLocal + " 1741064767"}));
    // The path is relative to the storage folder and built from the cloud file id, so the test can
    // predict it from the id the upload returned.
    const QString stored = "attachments/cloud-" + file + ".jpg";
    EXPECT_EQ(rowTexts(m_mainDb.connection(),
                       "SELECT orders, job_status_log, path, caption FROM order_attachments "
                       "WHERE id = ?",
                       {photoLocal}),
              QStringList({orderLocal + " " + logLocal + " " + stored + " Sebelum"}));
    QFile bytes(QDir(documents.path()).filePath(stored));
    ASSERT_TRUE(bytes.open(QIODevice::ReadOnly));
    EXPECT_EQ(bytes.readAll(), "jpeg bytes");
}

// Makes the full round trip: a device uploads its job data twice, then a separate empty database
// mirrors it from the cloud and must end up with the same ids, references and photo bytes.
TEST_F(MirrorSourcesPeerTest, JobUploadsOnceAndTheJobsFlowGivesItBack)
{
    // The device: a stage change with one photo on an order the cloud already holds.
    const QString orderLocal = IdGen::v4();
    const QString order = created("Orders", {{"status", "Completed"},
                                             {"branch", tenant("mirror")["branch"].get<QString>()},
                                             {"local_id", orderLocal}});
    // The uploading side has its own database and folder. m_mainDb is not written until the pull
    // at the end, so what is found there came from the cloud.
    TestDatabase deviceDb;
    QTemporaryDir documents;
    auto jobs = std::make_shared<JobDao>(deviceDb);
    auto attachments = std::make_shared<OrderAttachmentDao>(deviceDb);
    auto storage = std::make_shared<AttachmentStorage>(documents.path());
    const QString received = IdGen::v4();
    const QString working = IdGen::v4();
    jobs->upsertStatus(JobStatusesCompanion::insert({.id = received, .name = "Diterima"}));
    jobs->upsertStatus(JobStatusesCompanion::insert({.id = working, .name = "Diproses"}));
    // The seed takes a raw pointer, so the bytes are held in a named array that outlives the call.
    const QByteArray orderKey = orderLocal.toUtf8();
    seedOrder(deviceDb.connection(), {.id = orderKey.constData()});
    const QString markLog = IdGen::v4();
    const QString changeLog = IdGen::v4();
    // Two steps in order: the first has no earlier status, so its empty "from" is stored as null;
    // the second goes from received to working.
    for (const auto &[log, from, to] :
         {std::tuple{markLog, QString(), received}, std::tuple{changeLog, received, working}}) {
        jobs->applyStatusChange(
            JobStatusLogsCompanion{
                .id = log,
                .orders = orderLocal,
                .statusFrom = Value<QString>(from.isEmpty() ? std::nullopt : std::optional(from)),
                .statusTo = to,
                .at = 1741064767,
                .byUser = Value<QString>(std::nullopt),
                .byUserName = "Budi",
                .note = Value<QString>(std::nullopt)},
            orderLocal, Value<qint64>(), to);
    }
    // QFile does not create missing folders, so without this the open below would fail.
    QDir(documents.path()).mkpath("attachments");
    // The length is given because the data holds a zero byte: read as a C string it would end
    // after 8 of its 16 bytes. The zero and the 0xff also show that the photo travels as binary,
    // not as text.
    const QByteArray photoBytes("\x89PNG\r\n\x1a\n\x00\xff photo", 16);
    QFile photoFile(storage->absolutePathOf("attachments/foto.png"));
    ASSERT_TRUE(photoFile.open(QIODevice::WriteOnly));
    photoFile.write(photoBytes);
    photoFile.close();
    const QString photoLocal = IdGen::v4();
    OrderAttachmentsCompanion photo = OrderAttachmentsCompanion::insert(
        {.id = photoLocal, .orders = orderLocal, .path = "attachments/foto.png"});
    // Ties the photo to the second log; the mirrored row is checked for this same link.
    photo.jobStatusLog = Value<QString>(changeLog);
    attachments->insertRow(photo);

    // The client belongs to m_device, so the shared pointer gets a deleter that does nothing; an
    // ordinary one would destroy a member of a living object. m_device must outlive the service.
    const std::shared_ptr<DirectusClient> client(&m_device->client, [](DirectusClient *) {});
    JobCloudService service(client, jobs, attachments, storage, m_flow);
    const QString flowPath = "/flows/trigger/" + m_flow;
    // This test's rows the flow gives back: other tests write job data into the same tenant
    // meanwhile, so the tenant's totals would move under it.
    const auto held = [&] {
        int logs = 0;
        int photos = 0;
        int statuses = 0;
        // Starting total at 1 forces the first request; after that the server's own total decides.
        // With a total of 120 the offsets are 0, 50 and 100.
        for (qint64 offset = 0, total = 1; offset < total; offset += 50) {
            const Json data = m_device->client.post(
                flowPath, {{"action", "read"},
                           {"input", {{"kind", "jobs-cloud"}, {"offset", offset}}}})["data"];
            total = data["total"].get<qint64>();
            for (const Json &row : data["logs"])
                logs += row["orders"] == order.toStdString() ? 1 : 0;
            for (const Json &row : data["attachments"])
                photos += row["orders"] == order.toStdString() ? 1 : 0;
            // Statuses are counted on the first page alone, so the expected 2 does not depend on
            // how many pages the logs and photos take.
            if (offset == 0) {
                for (const Json &row : data["statuses"]) {
                    const Json &local = row["local_id"];
                    statuses += local == received.toStdString() || local == working.toStdString();
                }
            }
        }
        return std::tuple(logs, photos, statuses);
    };
    service.migrateLocal();
    const auto first = held();
    EXPECT_EQ(first, std::tuple(2, 1, 2));
    service.migrateLocal();
    // The second run uploads no file again and, keyed by the local ids, adds no row.
    EXPECT_EQ(m_device->transport.requestsTo("/files").size(), 1);
    EXPECT_EQ(held(), first);

    // The upload went through the job service and left nothing in m_store, so the order's pair is
    // again entered before the pull.
    m_store.putMapping("Orders", orderLocal, order);
    QTemporaryDir mirrored;
    JobStatusesRemoteDataSource statuses{m_device->client, m_flow};
    JobStatusLogsRemoteDataSource logs{m_device->client, m_flow};
    OrderAttachmentsRemoteDataSource photos{m_device->client, m_flow,
                                            AttachmentStorage(mirrored.path())};
    for (RemoteCollectionSource *source :
         QList<RemoteCollectionSource *>{&statuses, &logs, &photos})
        source->pull(m_mainDb, m_store, m_tenant, std::nullopt);

    // Other runs may have left statuses with the same names, so the rows are narrowed to this
    // run's id, which must occur exactly once.
    EXPECT_EQ(rows("SELECT id, name FROM job_statuses WHERE name IN ('Diterima', 'Diproses') "
                   "ORDER BY name")
                  .filter(received)
                  .size(),
              1);
    EXPECT_EQ(rowTexts(m_mainDb.connection(),
                       "SELECT orders, status_from, status_to, by_user_name FROM job_status_logs "
                       "WHERE id = ?",
                       {changeLog}),
              QStringList({orderLocal + " " + received + " " + working + " Budi"}));
    EXPECT_EQ(rowTexts(m_mainDb.connection(), "SELECT COUNT(*) FROM job_status_logs WHERE id = ?",
                       {markLog}),
              QStringList({"1"}));
    const QStringList photoRow =
        rowTexts(m_mainDb.connection(),
                 "SELECT orders, job_status_log, path FROM order_attachments "
                 "WHERE id = ?",
                 {photoLocal});
    ASSERT_EQ(photoRow.size(), 1);
    // The cloud file id was chosen during the upload and is not known here, so only the start of
    // the path is compared.
    EXPECT_TRUE(photoRow[0].startsWith(orderLocal + " " + changeLog + " attachments/cloud-"));
    // Neither id contains a space, so everything from the third field on is the path, relative to
    // the mirror's folder.
    QFile back(QDir(mirrored.path()).filePath(photoRow[0].section(' ', 2)));
    ASSERT_TRUE(back.open(QIODevice::ReadOnly));
    EXPECT_EQ(back.readAll(), photoBytes);
}

// A shop of 50,000 customers, written straight into the server's database by the server tests'
// helper (through the server, minutes of requests; ./scripts/test makes it before the peer tests
// run): the mirror's one read of the collection answers every row within the client's limits of
// time and size, and each lands.
TEST_F(MirrorSourcesPeerTest, EveryCustomerOfAShopOfFiftyThousandIsMirrored)
{
    const int customers = 50000;
    const QString name = QStringLiteral("Pelanggan Toko Raksasa");
    // The helper script is found from the folder of the credentials file, two levels up and into
    // tests: credentials in /s/a/b lead to /s/tests/big-shop.mjs.
    const QDir run = QFileInfo(qEnvironmentVariable("BRINDO_TEST_CLOUD_CREDENTIALS")).dir();
    QProcess seed;
    seed.start(QStringLiteral("node"),
               {run.filePath(QStringLiteral("../../tests/big-shop.mjs")), QStringLiteral("bigShop"),
                QString::number(customers), name});
    // Five minutes, in place of Qt's default of 30 seconds. The result is also false when node
    // could not be started, so the exit code is read only after a finished run.
    ASSERT_TRUE(seed.waitForFinished(300000));
    ASSERT_EQ(seed.exitCode(), 0) << seed.readAllStandardError().toStdString();

    const std::unique_ptr<PeerDevice> owner = signedIn("bigShop", "owner");
    CustomersRemoteDataSource source{owner->client};
    source.pull(m_mainDb, m_store, tenant("bigShop")["subscription"].get<QString>(), std::nullopt);
    // The first count shows that no row is missing, the second that none share an id. Both places
    // of "%1" take the same number, giving "50000 50000".
    EXPECT_EQ(rowTexts(m_mainDb.connection(),
                       "SELECT COUNT(*), COUNT(DISTINCT id) FROM customers "
                       "WHERE name = ?",
                       {name}),
              QStringList({QStringLiteral("%1 %1").arg(customers)}));
}

} // namespace
