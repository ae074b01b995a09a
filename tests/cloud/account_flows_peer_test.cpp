// The staff flows and the demo accounts of the real local server (scripts/cloud-peer start
// test), through the app's own APIs. Skipped unless BRINDO_TEST_CLOUD_URL and
// BRINDO_TEST_CLOUD_CREDENTIALS are set, as ./scripts/test sets them.

#include "application/core/app_mode/app_mode.h"
#include "foundation/utils/json.h"
#include "foundation/storage/memory_secure_storage.h"
#include "data/remote/token_store.h"
#include "data/remote/write_queue.h"
#include "foundation/utils/app_exception.h"
#include "foundation/utils/id_gen.h"
#include "data/remote/cloud_settings.h"
#include "data/remote/curl_transport.h"
#include "data/remote/directus_account_api.h"
#include "data/remote/directus_auth_api.h"
#include "data/remote/directus_client.h"
#include "data/remote/branch_access_api.h"
#include "data/remote/branches_api.h"
#include "data/remote/staff_api.h"
#include "application/branches/active_branch_setup.h"

#include <QFile>

#include <gtest/gtest.h>

#include <memory>

namespace {

// One signed-in device with the app's staff and account APIs.
struct Device
{
    // Only transport and staff need constructor arguments; the other members use the initializers
    // beside them. Members are built in order of declaration whatever the order here, so client
    // must stay above the APIs made from it.
    Device(const QString &url, const CloudSettings &settings)
        : transport(url)
        , staff(client, settings.staffListFlowId, settings.staffInviteFlowId,
                RoleIds{settings.ownerRoleId, settings.adminRoleId, settings.kasirRoleId})
    {}

    void signIn(const QString &email, const QString &password)
    {
        // The login only returns the tokens. Saving them in the token store is what lets later
        // calls through client run as this user, so signIn() comes before any call that needs an
        // account.
        const AuthTokens signedIn = auth.login(email, password);
        tokens.save(signedIn.accessToken, signedIn.expiresAtMs, signedIn.refreshToken);
    }

    // Tokens live in memory and belong to one Device, so a test can keep several accounts signed
    // in side by side.
    MemorySecureStorage storage;
    WriteQueue queue;
    TokenStore tokens{storage, queue};
    CurlTransport transport;
    DirectusClient client{transport, tokens};
    DirectusAuthApi auth{client};
    DirectusAccountApi account{client};
    StaffApi staff;
    BranchesApi branches{client};
    BranchAccessApi access{client};
};

class AccountFlowsPeerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString credentials = qEnvironmentVariable("BRINDO_TEST_CLOUD_CREDENTIALS");
        m_url = qEnvironmentVariable("BRINDO_TEST_CLOUD_URL");
        // Skipping in SetUp() keeps the test body from running. Only unset or empty variables
        // skip; a credentials path that can't be opened is a failure, because the server was meant
        // to be there.
        if (m_url.isEmpty() || credentials.isEmpty())
            GTEST_SKIP() << "the local cloud server is not running (see scripts/cloud-peer)";
        QFile file(credentials);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << credentials.toStdString();
        m_accounts = Json::parse(file.readAll().toStdString());
    }

    // The result refers into m_accounts and is valid as long as the fixture. The name has to be
    // one that the credentials file contains.
    [[nodiscard]] const Json &tenant(const char *name) const { return m_accounts["tenants"][name]; }

    [[nodiscard]] std::unique_ptr<Device> signedIn(const Json &account) const
    {
        auto device = std::make_unique<Device>(m_url, m_settings);
        // Signs in against the server on each call, so two calls for the same account give two
        // separate sessions.
        device->signIn(account.at("email").get<QString>(), account.at("password").get<QString>());
        return device;
    }
    [[nodiscard]] std::unique_ptr<Device> signedIn(const char *tenantName, const char *role) const
    {
        return signedIn(tenant(tenantName)["users"][role]);
    }

    // The invite flow called directly, with a body the app itself would never send.
    static int inviteStatus(Device &device, const Json &body)
    {
        // Goes past StaffApi and posts the body as it is. An HTTP error gives its status, a call
        // that doesn't throw counts as 200, and other exceptions end the test.
        try {
            device.client.post(
                DirectusClient::path({QStringLiteral("flows"), QStringLiteral("trigger"),
                                      CloudSettings::fromBuild().staffInviteFlowId}),
                body);
        } catch (const HttpException &error) {
            return error.status();
        }
        return 200;
    }

    static QString newEmail()
    {
        // A fresh id in each address keeps an invite from clashing with users left on the server
        // by earlier tests or runs.
        return QStringLiteral("staf-%1@demo.brindo.example.com").arg(IdGen::v4());
    }

    const CloudSettings m_settings = CloudSettings::fromBuild();
    QString m_url;
    Json m_accounts;
};

QStringList emailsOf(const QList<StaffMember> &staff)
{
    QStringList emails;
    for (const StaffMember &member : staff)
        emails.append(member.email);
    return emails;
}

} // namespace

TEST_F(AccountFlowsPeerTest, OwnersAndAdminsListTheTenantsStaffACashierIsRefused)
{
    const auto owner = signedIn("demo", "owner");
    const QList<StaffMember> staff = owner->staff.list();

    const QStringList emails = emailsOf(staff);
    // The temporary device lives until the end of this statement, long enough for the list to be
    // fetched and turned into addresses.
    const QStringList adminSees = emailsOf(signedIn("demo", "admin")->staff.list());
    // Looks for the three known accounts instead of comparing whole lists, since other tests add
    // staff to the same tenant.
    for (const char *role : {"owner", "admin", "kasir"}) {
        const QString email = tenant("demo")["users"][role]["email"].get<QString>();
        EXPECT_TRUE(emails.contains(email)) << role;
        EXPECT_TRUE(adminSees.contains(email)) << role;
    }
    EXPECT_FALSE(emails.contains(tenant("other")["users"]["owner"]["email"].get<QString>()));
    const auto kasir = std::find_if(staff.begin(), staff.end(), [&](const StaffMember &m) {
        return m.id == tenant("demo")["users"]["kasir"]["id"].get<QString>();
    });
    // Stops here if the cashier isn't listed, because the next lines dereference the iterator.
    ASSERT_NE(kasir, staff.end());
    // The role is compared as the configured role id, not as a role name.
    EXPECT_EQ(kasir->role, m_settings.kasirRoleId);
    EXPECT_EQ(kasir->name, QStringLiteral("Kasir Toko Demo Brindo"));

    try {
        const QList<StaffMember> staffSeen = signedIn("demo", "kasir")->staff.list();
        // Without this line, a server that did hand over the list would let the test pass
        // unnoticed.
        ADD_FAILURE() << "a cashier got a staff list of " << staffSeen.size();
    } catch (const HttpException &error) {
        EXPECT_EQ(error.status(), 403);
    }
}

TEST_F(AccountFlowsPeerTest, AnInviteMakesAUserOfTheCallersTenantWithTheChosenRole)
{
    const auto owner = signedIn("demo", "owner");
    const QString email = newEmail();
    const QString password = QStringLiteral("sandi-%1").arg(IdGen::v4());

    const QString id =
        owner->staff.invite(email, QStringLiteral("Rina"), password, StaffRole::Admin);

    // Signing in on a second device proves that the invited user exists with the chosen password,
    // and me() then reports what the server stored rather than what the invite sent.
    Device invited(m_url, m_settings);
    invited.signIn(email, password);
    const DirectusUser me = invited.auth.me();
    EXPECT_EQ(me.id, id);
    EXPECT_EQ(me.subscription, tenant("demo")["subscription"].get<QString>());
    EXPECT_EQ(me.role, m_settings.adminRoleId);
    EXPECT_TRUE(emailsOf(owner->staff.list()).contains(email));
}

TEST_F(AccountFlowsPeerTest, AnInviteNeverMakesAnOwnerNorAUserOfAnotherTenant)
{
    const auto owner = signedIn("demo", "owner");
    const QString password = QStringLiteral("sandi-%1").arg(IdGen::v4());
    // A valid body that the cases below copy and change in one respect, so a refusal can be traced
    // to that change.
    const Json invite = {{"name", "Budi"},
                         {"email", newEmail()},
                         {"password", password},
                         {"role", m_settings.kasirRoleId}};

    Json asOwner = invite;
    asOwner["role"] = m_settings.ownerRoleId;
    EXPECT_EQ(inviteStatus(*owner, asOwner), 400);
    // The body is the valid one here, so the 403 comes from who is calling: an admin may list
    // staff but not invite.
    EXPECT_EQ(inviteStatus(*signedIn("demo", "admin"), invite), 403);
    EXPECT_EQ(inviteStatus(*signedIn("demo", "kasir"), invite), 403);
    // An address already used in another tenant is refused as well, so the invite can't take over
    // that user.
    Json taken = invite;
    taken["email"] = tenant("other")["users"]["owner"]["email"];
    EXPECT_EQ(inviteStatus(*owner, taken), 400);

    // Whatever else the body says, the new user is a cashier of the caller's tenant.
    Json elsewhere = invite;
    elsewhere["subscription"] = tenant("other")["subscription"];
    elsewhere["admin_access"] = true;
    // The address is still the one from the refused calls above. Success here also shows that
    // those calls left no user behind, as a taken address gives 400.
    EXPECT_EQ(inviteStatus(*owner, elsewhere), 200);
    Device invited(m_url, m_settings);
    invited.signIn(invite["email"].get<QString>(), password);
    const DirectusUser me = invited.auth.me();
    // Signs in as the new user and reads the tenant and role back: the other tenant's subscription
    // in the body had no effect.
    EXPECT_EQ(me.subscription, tenant("demo")["subscription"].get<QString>());
    EXPECT_EQ(me.role, m_settings.kasirRoleId);
}

TEST_F(AccountFlowsPeerTest, EachDemoAccountSignsInToATenantOfItsPackage)
{
    // The names are both the keys in the credentials file and the package expected of each
    // account.
    for (const char *package : {"lite", "pro"}) {
        SCOPED_TRACE(package);
        const Json &account = m_accounts["demo"][package];
        ASSERT_TRUE(account.is_object());
        const auto demo = signedIn(account);
        const DirectusUser me = demo->auth.me();
        EXPECT_EQ(me.role, m_settings.ownerRoleId);
        // The subscription is dereferenced in the next call, so a missing one has to stop the test
        // here.
        ASSERT_TRUE(me.subscription.has_value());

        const std::optional<SubscriptionInfo> record =
            demo->account.subscriptionInfo(*me.subscription);

        ASSERT_TRUE(record.has_value());
        // Wrapped in QByteArray because comparing two C strings with == would compare pointers,
        // not text.
        const bool pro = QByteArray(package) == "pro";
        EXPECT_EQ(record->isPro(), pro);
        // The Pro demo's data lives in the cloud, so it works on the server straight away.
        EXPECT_EQ(record->hasCloudMigration, pro);
    }
}

TEST_F(AccountFlowsPeerTest, AnInvitedCashiersBranchesFollowTheOwnersAssignments)
{
    const auto owner = signedIn("demo", "owner");
    const QString tenantId = tenant("demo")["subscription"].get<QString>();
    const QString branch = tenant("demo")["branch"].get<QString>();
    const QString email = newEmail();
    const QString password = QStringLiteral("sandi-%1").arg(IdGen::v4());
    const QString id =
        owner->staff.invite(email, QStringLiteral("Dewi"), password, StaffRole::Kasir);
    Device cashier(m_url, m_settings);
    cashier.signIn(email, password);
    // What the cashier's branch list and selector are made of.
    const auto accessible = [&] {
        // Asks the server again on each call, so the result reflects the assignments at that
        // moment. The branches come through the cashier's own session, as does the list of
        // assigned ids.
        QStringList ids;
        for (const Branch &b :
             filterAccessibleBranches(StaffRole::Kasir, cashier.branches.list(tenantId),
                                      cashier.access.branchIdsFor(id)))
            ids.append(b.id);
        return ids;
    };
    // An invite alone gives a cashier no branch.
    EXPECT_TRUE(accessible().isEmpty());

    owner->access.assign(branch, id);
    EXPECT_EQ(accessible(), QStringList{branch});
    const QList<BranchAssignment> assigned = owner->access.assignmentsFor(id);
    // A wrong size stops the test before the first entry is used below.
    ASSERT_EQ(assigned.size(), 1);
    EXPECT_EQ(assigned[0].branch, branch);

    // Neither the cashier nor another tenant's owner may change the assignments.
    const auto refused = [](const std::function<void()> &call) {
        // Gives the HTTP status of a refused call, or 0 when the call went through. The checks
        // only ask for a value other than 0, so they don't depend on which error status the server
        // picks.
        try {
            call();
        } catch (const HttpException &error) {
            return error.status();
        }
        return 0;
    };
    const auto stranger = signedIn("other", "owner");
    EXPECT_NE(refused([&] { cashier.access.unassign(assigned[0].id); }), 0);
    EXPECT_NE(refused([&] { stranger->access.unassign(assigned[0].id); }), 0);
    // The stranger offers a branch of their own tenant, so it is the foreign user that must cause
    // the refusal.
    EXPECT_NE(
        refused([&] { stranger->access.assign(tenant("other")["branch"].get<QString>(), id); }), 0);
    // The other tenant's owner can't even see that this user has an assignment.
    EXPECT_TRUE(stranger->access.assignmentsFor(id).isEmpty());
    // The branch is still there, so the refused removals really changed nothing on the server.
    EXPECT_EQ(accessible(), QStringList{branch});
    // Counted through the owner's session before and after, so an assignment stored in spite of
    // the error would show up.
    const int before = int(owner->access.assignmentsFor(id).size());
    EXPECT_NE(refused([&] { cashier.access.assign(branch, id); }), 0);
    EXPECT_EQ(owner->access.assignmentsFor(id).size(), before);

    // The id fetched earlier still names the assignment, since the attempts in between were
    // refused. Removing it takes the cashier back to no branches, and the empty list shows that no
    // second assignment was left.
    owner->access.unassign(assigned[0].id);
    EXPECT_TRUE(accessible().isEmpty());
    EXPECT_TRUE(owner->access.assignmentsFor(id).isEmpty());
}
