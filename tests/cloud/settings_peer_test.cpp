// The settings store's writes against the real local server. Skipped unless ./scripts/test
// started the server.

#include "foundation/utils/id_gen.h"
#include "foundation/utils/json.h"
#include "data/local/attachment_storage.h"
#include "data/local/daos/setting_dao.h"
#include "data/sync/branch_price_store.h"
#include "data/sync/sync_recorder.h"
#include "data/sync/sync_service.h"
#include "data/sync/sync_store.h"
#include "application/settings/data/settings_repository.h"
#include "support/cloud_peer.h"
#include "support/test_database.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// A pro owner who writes straight to the cloud while online.
class SettingsPeerTest : public CloudPeerTest
{
protected:
    void SetUp() override
    {
        CloudPeerTest::SetUp();
        // A skip raised in the base SetUp only returns from that function, so this override must
        // check for it and stop before it asks for a session.
        if (IsSkipped())
            return;
        m_device = signedIn("demo", "owner");
        m_branch = tenant("demo")["branch"].get<QString>();
        // The empty attachment path and the default source options are enough here, as these tests
        // only write settings, payment methods and an account.
        m_service = std::make_unique<SyncService>(
            m_store, m_device->client, m_mainDb,
            syncSourceList(m_device->client, m_prices, AttachmentStorage(QString()), {}),
            SyncService::Account{tenant("demo")["subscription"].get<QString>(),
                                 user("demo", "owner")["id"].get<QString>()});
        // The recorder gets a raw pointer to the service and does not own it, so the service has
        // to outlive it. The last argument is the online flag: with true, a write is sent at once
        // instead of being left in the outbox.
        m_recorder = std::make_shared<SyncRecorder>(m_store, m_branch, SyncRecorder::Signals{},
                                                    m_service.get(), true, true);
        m_settings = std::make_unique<SettingsRepository>(std::make_shared<SettingDao>(m_mainDb),
                                                          m_recorder);
    }

    [[nodiscard]] Json rows(const char *collection, const Json &filter, const char *fields) const
    {
        return m_device->client.get(
            QStringLiteral("/items/") + collection,
            {DirectusClient::filterParam(filter),
             {QStringLiteral("fields"), QString::fromLatin1(fields)}})["data"];
    }

    // Declaration order matters: members are destroyed in reverse, so the repository and recorder
    // go before the service, and the service before the store, databases and session it was built
    // on.
    std::unique_ptr<PeerDevice> m_device;
    QString m_branch;
    TestDatabase m_mainDb;
    SyncDatabase m_syncDb{std::make_unique<DatabaseConnection>(QStringLiteral(":memory:"))};
    SyncStore m_store{m_syncDb};
    BranchPriceStore m_prices{m_syncDb};
    std::unique_ptr<SyncService> m_service;
    std::shared_ptr<SyncRecorder> m_recorder;
    std::unique_ptr<SettingsRepository> m_settings;
};

} // namespace

TEST_F(SettingsPeerTest, ASettingWrittenTwiceIsOneCloudRecordWithTheLastValue)
{
    // The server keeps rows between tests, so a random suffix keeps the key from matching a record
    // of another run.
    const QString key = QStringLiteral("peer_note_") + IdGen::v4().left(8);
    m_settings->set(key, QStringLiteral("pertama"));
    m_settings->set(key, QStringLiteral("kedua"));
    // The filter is on name and not on local_id, so a second record made by the second write would
    // be counted even if it had another local id.
    const Json found = rows("SettingGeneral", {{"name", {{"_eq", key}}}}, "name,value,local_id");
    ASSERT_EQ(found.size(), 1u) << found.dump();
    EXPECT_EQ(found[0]["value"], "kedua");
    EXPECT_EQ(found[0]["local_id"], key.toStdString());
    // Zero pending shows that both writes went out directly and neither fell back to the outbox.
    EXPECT_EQ(m_store.pendingCount(), 0);
}

TEST_F(SettingsPeerTest, AMethodReachesTheCloudWithItsAccountsCloudId)
{
    const QString account = IdGen::v4();
    // The account has to be in the cloud first: only then does the store know the cloud id that
    // the payment method's link is translated to.
    ASSERT_TRUE(
        m_service->writeDirect(m_branch, "Accounts", account, "create",
                               {{"local_id", account}, {"name", "Bank Peer"}, {"type", "bank"}}));
    const std::optional<QString> accountCloudId = m_store.cloudIdFor("Accounts", account);
    ASSERT_TRUE(accountCloudId);

    const QString label = QStringLiteral("Dompet ") + IdGen::v4().left(8);
    // The method gets the account's local id. The returned name is also the record's local_id in
    // the cloud, which is why the queries below filter on it.
    const QString name = m_settings->addPaymentMethod(label, account, QStringLiteral("cashless"));
    const Json found = rows("SettingPaymentMethods", {{"local_id", {{"_eq", name}}}},
                            "name,label,status,receipt_account,is_deleted");
    ASSERT_EQ(found.size(), 1u) << found.dump();
    EXPECT_EQ(found[0]["receipt_account"], accountCloudId->toStdString());
    EXPECT_EQ(found[0]["label"], label.toStdString());
    EXPECT_EQ(found[0]["status"], "Active");
    EXPECT_EQ(found[0]["is_deleted"], false);

    // A delete keeps the record, marked deleted.
    m_settings->deletePaymentMethod(name);
    EXPECT_EQ(rows("SettingPaymentMethods", {{"local_id", {{"_eq", name}}}},
                   "is_deleted")[0]["is_deleted"],
              true);
}
