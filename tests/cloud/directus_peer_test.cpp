// The cloud client against the real local server (scripts/cloud-peer start test). Skipped unless
// BRINDO_TEST_CLOUD_URL and BRINDO_TEST_CLOUD_CREDENTIALS are set, as ./scripts/test sets them.

#include "foundation/utils/clock.h"
#include "foundation/utils/id_gen.h"
#include "foundation/utils/json.h"
#include "data/remote/branch_access_api.h"
#include "data/remote/branches_api.h"
#include "data/remote/cloud_settings.h"
#include "support/cloud_peer.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

// Drives sign-in, token refresh, tenant isolation and branch access with real requests. Each test
// makes its own device, which holds a token store, a client and an auth api, and signs it in as a
// seeded user before anything else. Refusals are compared as numbers through statusOf, 401 for a
// dead session and 403 for a forbidden row or action. The rows and branches posted here are not
// removed afterwards, so a test finds its own by a fresh id or by the id the server returned, and
// checks shared lists with contains rather than for equality.
class DirectusPeerTest : public CloudPeerTest
{
};

TEST_F(DirectusPeerTest, SignInStoresTheTokensWithTheServersLifetime)
{
    // The stored expiry is worked out from the current time, so the clock has to stand still for
    // an exact match: 1700000000 s is 1700000000000 ms, and 900000 ms more gives 1700000900000.
    const ScopedFixedClock clock(1700000000);
    const auto owner = device();

    owner->signIn(user("demo", "owner"));

    EXPECT_FALSE(owner->tokens.accessToken().value_or(QString()).isEmpty());
    EXPECT_FALSE(owner->tokens.refreshToken().value_or(QString()).isEmpty());
    // The server's default session lives 15 minutes (expires = 900000 ms).
    EXPECT_EQ(owner->storage.read(QStringLiteral("bd_token_expiry")),
              QStringLiteral("1700000900000"));
}

TEST_F(DirectusPeerTest, MeGivesTheSeededOwnerWithRoleAndTenant)
{
    const auto owner = device();
    owner->signIn(user("demo", "owner"));

    const DirectusUser me = owner->auth.me();

    EXPECT_EQ(me.id, user("demo", "owner")["id"].get<QString>());
    EXPECT_EQ(me.email, user("demo", "owner")["email"].get<QString>());
    EXPECT_EQ(me.subscription, tenant("demo")["subscription"].get<QString>());
    // The role id built into the client has to be the one the server was seeded with, otherwise an
    // owner would not be recognised as one.
    EXPECT_EQ(me.role, CloudSettings::fromBuild().ownerRoleId);
}

TEST_F(DirectusPeerTest, EachUserReadsAndWritesOnlyTheirOwnTenant)
{
    const auto a = device();
    const auto b = device();
    a->signIn(user("demo", "kasir"));
    b->signIn(user("other", "owner"));
    // A fresh id per run, so the filter below can match this row alone, whatever earlier runs left
    // in the collection.
    const QString localId = IdGen::v4();

    // Created without naming the tenant: the server stamps the creator's.
    const Json created = a->client.post(QStringLiteral("/items/Customers"),
                                        {{"name", "Pelanggan A"}, {"local_id", localId}});
    const QString id = created["data"]["id"].get<QString>();
    EXPECT_EQ(created["data"]["subscription"], tenant("demo")["subscription"]);

    const QString row =
        DirectusClient::path({QStringLiteral("items"), QStringLiteral("Customers"), id});
    const Json byLocalId = {{"local_id", {{"_eq", localId}}}};
    const Json seenByB =
        b->client.get(QStringLiteral("/items/Customers"), {DirectusClient::filterParam(byLocalId)});
    // A filtered list hides the foreign row and succeeds with an empty array, while addressing the
    // same row by its id is refused with 403. Callers have to expect both forms.
    EXPECT_EQ(seenByB["data"], Json::array());
    EXPECT_EQ(statusOf([&] { b->client.get(row); }), 403);
    EXPECT_EQ(statusOf([&] { b->client.patch(row, {{"name", "diubah B"}}); }), 403);
    // The tenant is guarded on writes from both sides: B may not create a row inside A's tenant,
    // and A may not move its own row into B's.
    EXPECT_EQ(statusOf([&] {
                  b->client.post(
                      QStringLiteral("/items/Customers"),
                      {{"name", "titipan"}, {"subscription", tenant("demo")["subscription"]}});
              }),
              403);
    EXPECT_EQ(statusOf([&] {
                  a->client.patch(row, {{"subscription", tenant("other")["subscription"]}});
              }),
              403);

    // Reading as A after the refusals shows that neither patch left a trace: the name is not B's
    // and the tenant is still the creator's.
    const Json seenByA =
        a->client.get(row, {{QStringLiteral("fields"), QStringLiteral("name,subscription")}});
    EXPECT_EQ(seenByA["data"],
              Json({{"name", "Pelanggan A"}, {"subscription", tenant("demo")["subscription"]}}));
}

TEST_F(DirectusPeerTest, BranchScopedReadsFollowRelations)
{
    const auto owner = device();
    owner->signIn(user("demo", "owner"));
    const Json branch = tenant("demo")["branch"];
    const QString orderId =
        owner->client
            .post(QStringLiteral("/items/Orders"),
                  {{"number", "SO-1"}, {"status", "Saved"}, {"branch", branch}})["data"]["id"]
            .get<QString>();
    owner->client.post(QStringLiteral("/items/OrderItems"), {{"orders", orderId}, {"qty", 2}});

    // An order line has no branch in this filter; the condition reaches it through the line's
    // order. The last clause narrows the result to the order made above, so the exact comparison
    // holds even when the branch has other lines.
    const Json filter = {{"_and",
                          {{{"subscription", {{"_eq", tenant("demo")["subscription"]}}}},
                           {{"orders", {{"branch", {{"_eq", branch}}}}}},
                           {{"orders", {{"_eq", orderId}}}}}}};
    const Json lines = owner->client.get(
        QStringLiteral("/items/OrderItems"),
        {DirectusClient::filterParam(filter), {QStringLiteral("fields"), QStringLiteral("qty")}});

    EXPECT_EQ(lines["data"], Json::parse(R"([{"qty":2}])"));
}

TEST_F(DirectusPeerTest, AnUnknownAccessTokenIsRefreshedOnceForConcurrentRequests)
{
    const auto owner = device();
    owner->signIn(user("demo", "owner"));
    const QString refresh = owner->tokens.refreshToken().value();
    // Only the access token is spoiled. The refresh token stays the valid one from the sign-in, so
    // the client can recover without a new login.
    owner->tokens.save(QStringLiteral("token-tak-dikenal"), 0, refresh,
                       user("demo", "owner")["id"].get<QString>());

    // Sized before the threads start and never resized, so the reference each worker holds stays
    // valid and no two workers write the same element.
    std::vector<int> failures(4, 0);
    std::vector<std::thread> workers;
    for (int &failed : failures) {
        workers.emplace_back(
            [&owner, &failed] { failed = statusOf([&owner] { (void)owner->auth.me(); }); });
    }
    // Both the results and the token store are read below, so all workers must have finished
    // first.
    for (std::thread &worker : workers)
        worker.join();

    // A used refresh token is refused, as the last check shows, so four workers each presenting
    // the old one could not all have succeeded. They had to share the outcome of a refresh.
    EXPECT_EQ(failures, std::vector<int>(4, 0));
    EXPECT_NE(owner->tokens.refreshToken(), refresh);
    EXPECT_EQ(owner->tokens.uid(), user("demo", "owner")["id"].get<QString>());
    // The server rotated the refresh token: the old one is refused now.
    EXPECT_EQ(statusOf([&] {
                  owner->client.post(QStringLiteral("/auth/refresh"),
                                     {{"refresh_token", refresh}, {"mode", "json"}});
              }),
              401);
}

TEST_F(DirectusPeerTest, ARefusedRefreshEndsTheSessionAtTheTokenLevel)
{
    const auto owner = device();
    owner->signIn(user("demo", "owner"));
    // This call ends the session on the server but leaves the local store filled: the next
    // statement still reads the refresh token from it.
    owner->auth.logout(owner->tokens.refreshToken().value());
    // The unknown access token forces me() into a refresh, and the refresh token it then presents
    // is the one just logged out.
    owner->tokens.save(QStringLiteral("token-tak-dikenal"), 0, owner->tokens.refreshToken().value(),
                       QStringLiteral("u"));

    EXPECT_EQ(statusOf([&] { (void)owner->auth.me(); }), 401);
    // The failed refresh empties the store, user id included, so the device no longer counts as
    // signed in.
    EXPECT_EQ(owner->tokens.accessToken(), std::nullopt);
    EXPECT_EQ(owner->tokens.uid(), std::nullopt);
}

TEST_F(DirectusPeerTest, BranchesAndAssignmentsOfTheSeededTenant)
{
    const auto owner = device();
    owner->signIn(user("demo", "owner"));
    BranchesApi branches(owner->client);
    BranchAccessApi access(owner->client);
    const QString seeded = tenant("demo")["branch"].get<QString>();

    // Other tests may add branches; the seeded one is there and no other tenant's is.
    const QList<Branch> listed = branches.list(tenant("demo")["subscription"].get<QString>());
    EXPECT_TRUE(listed.contains(Branch{seeded, QStringLiteral("Cabang Utama"), std::nullopt}));
    for (const Branch &branch : listed)
        EXPECT_NE(branch.id, tenant("other")["branch"].get<QString>());

    const QString kasir = user("demo", "kasir")["id"].get<QString>();
    EXPECT_EQ(access.branchIdsFor(kasir), QSet<QString>{seeded});
    const QList<BranchAssignment> rows = access.assignmentsFor(kasir);
    // Stops the test here if the list is empty, because first() needs at least one element.
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first().branch, seeded);
    // The owner has no assignment rows, so an empty set here does not mean that the owner is shut
    // out of the branches.
    EXPECT_TRUE(access.branchIdsFor(user("demo", "owner")["id"].get<QString>()).isEmpty());
}

TEST_F(DirectusPeerTest, TheOwnerCreatesAssignsAndUnassignsABranch)
{
    const auto owner = device();
    owner->signIn(user("demo", "owner"));
    const auto admin = device();
    admin->signIn(user("demo", "admin"));
    BranchesApi branches(owner->client);
    BranchAccessApi access(owner->client);
    // Reads with the admin's own sign-in, so the checks show what the assigned user sees and not
    // just what the owner wrote.
    BranchAccessApi ownAccess(admin->client);
    // The branch outlives the test, so a fresh id keeps its name apart from those of earlier runs.
    const QString name = QStringLiteral("Cabang Uji ") + IdGen::v4();

    const Branch created = branches.create(name);
    EXPECT_EQ(created.name, name);
    EXPECT_TRUE(branches.list(tenant("demo")["subscription"].get<QString>()).contains(created));

    const QString adminId = user("demo", "admin")["id"].get<QString>();
    access.assign(created.id, adminId);
    EXPECT_TRUE(ownAccess.branchIdsFor(adminId).contains(created.id));
    // unassign takes the id of the assignment row, not of the branch or user, so the row is looked
    // up first. The branch check leaves the admin's other assignments alone.
    for (const BranchAssignment &row : access.assignmentsFor(adminId)) {
        if (row.branch == created.id)
            access.unassign(row.id);
    }
    EXPECT_FALSE(ownAccess.branchIdsFor(adminId).contains(created.id));
    // Only the owner adds branches and hands them out.
    EXPECT_EQ(statusOf([&] { (void)BranchesApi(admin->client).create(name); }), 403);
    EXPECT_EQ(statusOf([&] { BranchAccessApi(admin->client).assign(created.id, adminId); }), 403);
}

} // namespace
