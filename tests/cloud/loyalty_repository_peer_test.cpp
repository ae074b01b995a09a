// The loyalty client against the real local server: the programme, an enrolment and the caches,
// and a tenant that cannot read another's account. Skipped unless ./scripts/test started it.

#include "foundation/utils/id_gen.h"
#include "foundation/utils/json.h"
#include "data/local/app_database.h"
#include "application/loyalty/data/loyalty_repository.h"
#include "support/cloud_peer.h"
#include "support/test_database.h"

#include <gtest/gtest.h>

namespace {

// Holds the one local database that both tenants' repositories are given in the test.
class LoyaltyRepositoryPeerTest : public CloudPeerTest
{
protected:
    // A client of the device's that the repository does not own.
    static std::shared_ptr<DirectusClient> clientOf(PeerDevice &device)
    {
        // The empty owner makes the pointer non-owning, so the PeerDevice must stay alive as long
        // as the repository built on it.
        return std::shared_ptr<DirectusClient>(std::shared_ptr<void>(), &device.client);
    }

    // Sharing it is deliberate for the last part of the test: if cached rows were not kept apart
    // by tenant, the second repository would find the first one's account here.
    std::shared_ptr<AppDatabase> db = std::make_shared<AppDatabase>(TestDatabase::openConnection());
};

} // namespace

TEST_F(LoyaltyRepositoryPeerTest, ConfiguresEnrolsAndCachesForItsTenantOnly)
{
    const std::unique_ptr<PeerDevice> owner = signedIn("demo", "owner");
    LoyaltyRepository repo(clientOf(*owner), db, tenant("demo")["subscription"].get<QString>());

    // The server may already hold a programme from an earlier run, so the version is read and not
    // assumed. With no programme, 0 is sent as the expected version.
    const std::optional<Json> before = repo.program();
    const qint64 version = before ? (*before)["version"].get<qint64>() : 0;
    const Json configured =
        repo.request(QStringLiteral("configure"), Json{{"request_id", IdGen::v4()},
                                                       {"expected_version", version},
                                                       {"enabled", true},
                                                       {"earn_every", 10000},
                                                       {"redeem_value", 100},
                                                       {"minimum_redeem", 10},
                                                       {"maximum_percent", 50}});
    // A successful configure raises the version by exactly one: from 0 to 1 on a new server, from
    // 4 to 5 on one configured four times.
    EXPECT_EQ(configured["version"], version + 1);
    const std::optional<Json> program = repo.program();
    ASSERT_TRUE(program);
    EXPECT_EQ((*program)["version"], version + 1);
    // Must follow the call above, which leaves the programme that this read is compared with.
    EXPECT_EQ(repo.program(false), program);

    // "08" and eight characters of a fresh id give a number of its own to each run, so the member
    // search below can expect exactly one hit.
    const QString phone = QStringLiteral("08%1").arg(IdGen::v4().left(8));
    const Json customer = owner->client.post(QStringLiteral("/items/Customers"),
                                             Json{{"name", "Anggota Uji"}, {"phone", phone}});
    const QString customerId = customer["data"]["id"].get<QString>();
    // Before enrolment the customer exists but has no loyalty account, which reads as an empty
    // optional and not as an error.
    EXPECT_FALSE(repo.customer(customerId, true));
    const LoyaltyAccount account = repo.enroll(customerId, tenant("demo")["branch"].get<QString>());
    EXPECT_EQ(account.customer, customerId);
    EXPECT_EQ(account.status, QStringLiteral("active"));
    EXPECT_EQ(account.balance, 0);
    // Both ways of reading the customer's account must agree after the enrolment.
    EXPECT_EQ(repo.customer(customerId, false), repo.customer(customerId, true));
    // Enrolling books no points, so the ledger is empty just as the balance is 0.
    EXPECT_TRUE(repo.ledger(account.id).isEmpty());
    const Json members = repo.readData(QStringLiteral("members"),
                                       Json{{"search", phone}, {"limit", 50}, {"offset", 0}});
    ASSERT_EQ(members.size(), 1u);
    EXPECT_EQ(members[0]["customer"].get<QString>(), customerId);

    const std::unique_ptr<PeerDevice> stranger = signedIn("other", "owner");
    LoyaltyRepository other(clientOf(*stranger), db,
                            tenant("other")["subscription"].get<QString>());
    // The stranger asks with a real account id, so the 403 comes from the tenant boundary and not
    // from an unknown id.
    EXPECT_EQ(statusOf([&] { (void)other.refreshAccount(account.id); }), 403);
    // The refused refresh must leave nothing behind, although the account is known to the other
    // repository on this same database.
    EXPECT_FALSE(other.cachedAccount(account.id));
    EXPECT_FALSE(other.customer(customerId, true));
    // Holds whether the stranger's tenant has a programme of its own or none, since an empty
    // optional also differs from a filled one.
    EXPECT_NE(other.program(false), program);
}
