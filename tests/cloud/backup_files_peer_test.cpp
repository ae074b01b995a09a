// The backup file store against the real local server (scripts/cloud-peer start test). Skipped
// unless BRINDO_TEST_CLOUD_URL and BRINDO_TEST_CLOUD_CREDENTIALS are set.

#include "foundation/utils/id_gen.h"
#include "foundation/utils/json.h"
#include "data/remote/files_api.h"
#include "support/cloud_peer.h"

#include <gtest/gtest.h>

namespace {

class BackupFilesPeerTest : public CloudPeerTest
{
};

QStringList namesOf(const QList<Json> &records)
{
    QStringList names;
    for (const Json &record : records)
        names << record["filename_download"].get<QString>();
    return names;
}

} // namespace

TEST_F(BackupFilesPeerTest, AnotherTenantCannotListDownloadOrDeleteTheTenantsBackups)
{
    const auto ownerA = signedIn("demo", "owner");
    const auto ownerB = signedIn("other", "owner");
    DirectusFilesApi filesA(ownerA->client);
    DirectusFilesApi filesB(ownerB->client);
    const QString tenantA = tenant("demo")["subscription"].get<QString>();
    const QString run = IdGen::v4().left(8);
    const QString legacyName = QStringLiteral("Toko Lama %1").arg(run);
    const QString prefixed = DirectusFilesApi::backupPrefix(tenantA) + run + ".zip";
    const QString legacy = legacyName + "-" + run + ".zip";
    const QString prefixedId = filesA.uploadBytes("PK backup A", prefixed);
    const QString legacyId = filesA.uploadBytes("PK lama A", legacy);

    // The owner finds both, under the tenant prefix and the legacy business name.
    EXPECT_TRUE(namesOf(filesA.listBackups(tenantA, {legacyName})).contains(prefixed));
    EXPECT_TRUE(namesOf(filesA.listBackups(tenantA, {legacyName})).contains(legacy));

    // Tenant B asks with A's prefix and A's business name: the server shows nothing of A's.
    EXPECT_TRUE(filesB.listBackups(tenantA, {legacyName}).isEmpty());
    for (const QString &id : {prefixedId, legacyId}) {
        EXPECT_EQ(statusOf([&] { (void)filesB.downloadBytes(id); }), 403);
        EXPECT_EQ(statusOf([&] { filesB.deleteFile(id); }), 403);
        EXPECT_NE(filesA.downloadBytes(id), QByteArray());
    }
    // A cashier of A does not prune the owner's backups either.
    const auto kasir = signedIn("demo", "kasir");
    DirectusFilesApi kasirA(kasir->client);
    EXPECT_EQ(statusOf([&] { kasirA.deleteFile(prefixedId); }), 403);

    filesA.deleteFile(prefixedId);
    filesA.deleteFile(legacyId);
    EXPECT_FALSE(namesOf(filesA.listBackups(tenantA, {legacyName})).contains(prefixed));
}
