/*
 * Checks which branches a signed-in user may work in and which one is active, first as pure
 * functions and then through the providers with a fake server. Signing in sets the session, which
 * leads to reads of the branches and, for roles other than the owner, of the assignments. The
 * bootstrap then keeps, replaces or clears the stored choice. The fake server answers from fixture
 * fields that a test can change before or between reads. Since these reads are asynchronous, tests
 * wait for the bootstrap to settle before they look at the result.
 */
#include "application/branches/active_branch_setup.h"
#include "application/core/app_mode/app_mode_providers.h"
#include "application/branches/branch_providers.h"
#include "application/staff/staff_providers.h"
#include "application/core/app/app_providers.h"
#include "application/core/session/session_providers.h"
#include "foundation/storage/memory_preferences.h"
#include "foundation/utils/app_exception.h"
#include "foundation/utils/json.h"
#include "support/fake_http_transport.h"
#include "support/fake_secure_storage.h"
#include "support/wait.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

// The stored value that stands for no single branch; only an owner may keep it.
const QString allBranches = QStringLiteral("__all_branches__");

Branch branch(const char *id, const char *name)
{
    return {QString::fromLatin1(id), QString::fromLatin1(name), std::nullopt};
}

// A cloud server with three branches (by name), a staff list and per-user assignments.
class BranchProvidersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The handler looks at access and branchesFail when a request arrives, so a test can
        // change them after SetUp and the next read sees it.
        transport->setHandler([this](const HttpRequest &request) {
            if (request.path == QStringLiteral("/items/Branches")) {
                if (branchesFail)
                    return rawResponse(503, "{}");
                return jsonResponse(200, Json::parse(R"({"data":[
                    {"id":"b1","name":"Alpha"},{"id":"b2","name":"Beta"},
                    {"id":"b3","name":"Cabang"}]})"));
            }
            if (request.path == QStringLiteral("/items/branch_access"))
                return jsonResponse(200, {{"data", access}});
            if (request.path == QStringLiteral("/flows/trigger/staff-list"))
                return jsonResponse(200, Json::parse(R"({"staff":[{"id":"u2","email":"k@t"}]})"));
            // A request to any other path gets a 404, so an unexpected call does not pass for an
            // empty answer.
            return rawResponse(404, "{}");
        });
        container.overrideWithValue<std::shared_ptr<Preferences>>(sharedPrefsProvider, prefs);
        // The session is set by hand; the real controller would try to restore one.
        container.overrideWith<std::shared_ptr<AuthSessionNotifier>>(
            authControllerProvider,
            [](ProviderRef &) { return std::make_shared<AuthSessionNotifier>(); });
        container.overrideWithValue<std::shared_ptr<SecureStorage>>(
            secureStorageProvider, std::make_shared<FakeSecureStorage>(sessionTokens()));
        container.overrideWithValue<std::shared_ptr<HttpTransport>>(httpTransportProvider,
                                                                    transport);
        // The role ids given to signIn are matched against these: "ro" is the owner, "ra" an admin
        // and "rk" a cashier.
        CloudSettings settings;
        settings.ownerRoleId = QStringLiteral("ro");
        settings.adminRoleId = QStringLiteral("ra");
        settings.kasirRoleId = QStringLiteral("rk");
        settings.staffListFlowId = QStringLiteral("staff-list");
        container.overrideWithValue(cloudSettingsProvider, settings);
        // The subscription is answered as Pro without a request; this is what moves the app out of
        // lite mode once a user is signed in.
        container.overrideWithValue<SubscriptionFetcher>(
            subscriptionFetcherProvider, [](const QString &) {
                return std::optional<SubscriptionInfo>(
                    SubscriptionInfo{QStringLiteral("Toko"), QStringLiteral("Pro"), false});
            });
    }

    void signIn(const char *id, const char *roleId, const char *stored)
    {
        // The choice is stored under the user's own key before the session is set, so it is
        // already there when the active branch is first read for that user. A null leaves the
        // preferences untouched.
        if (stored)
            prefs->setString(activeBranchStorageKey(QString::fromLatin1(id)),
                             QString::fromLatin1(stored));
        DirectusUser user;
        user.id = QString::fromLatin1(id);
        user.role = QString::fromLatin1(roleId);
        user.subscription = QStringLiteral("t1");
        container.read(authControllerProvider)->set({user, true});
        // As the navigation shell does.
        container.listen<std::shared_ptr<ActiveBranchBootstrap>>(
            activeBranchBootstrapProvider, nullptr, [](const auto &) {}, true);
    }

    // Waits until the bootstrap has settled (done or failed).
    [[nodiscard]] bool settled()
    {
        return waitUntil(
            [this] { return !container.read(activeBranchBootstrapProvider)->state().isLoading(); });
    }
    // While the list is loading or has failed, this gives one "?" branch. A test that expects an
    // empty list therefore cannot pass on a list that was never read.
    [[nodiscard]] QList<Branch> accessible()
    {
        return container.read(accessibleBranchesProvider)
            ->state()
            .valueOrNone()
            .value_or(QList<Branch>{branch("?", "?")});
    }
    // Read without waiting; before the bootstrap settles this is still the stored choice.
    [[nodiscard]] std::optional<QString> active()
    {
        return container.read(activeBranchProvider)->state();
    }

    std::shared_ptr<MemoryPreferences> prefs = std::make_shared<MemoryPreferences>();
    std::shared_ptr<FakeHttpTransport> transport = std::make_shared<FakeHttpTransport>();
    // Rows of the assignment answer, placed under "data"; by default there are none.
    Json access = Json::array();
    bool branchesFail = false;
    ProviderContainer container;
};

} // namespace

TEST(ActiveBranchSetupTest, AccessibleBranchesFollowTheRoleInTheGivenOrder)
{
    const QList<Branch> all = {branch("b1", "Alpha"), branch("b2", "Beta"), branch("b3", "C")};
    // The set has no order and names a branch that no longer exists. The result follows the full
    // list, so the admin gets b1 and then b3, and "gone" drops out.
    const QSet<QString> assigned = {QStringLiteral("b3"), QStringLiteral("b1"),
                                    QStringLiteral("gone")};
    // The owner's assignments are not looked at: an empty set still gives the whole list. For a
    // cashier the same empty set gives nothing.
    EXPECT_EQ(filterAccessibleBranches(StaffRole::Owner, all, {}), all);
    EXPECT_EQ(filterAccessibleBranches(StaffRole::Admin, all, assigned),
              (QList<Branch>{all[0], all[2]}));
    EXPECT_TRUE(filterAccessibleBranches(StaffRole::Kasir, all, {}).isEmpty());
}

TEST(ActiveBranchSetupTest, PreferredActiveBranch)
{
    const QStringList ids = {QStringLiteral("b1"), QStringLiteral("b2")};
    // The special value survives only for an owner, even with no branches at all. Otherwise a
    // current id stays if it is in the list, and else the first id is taken: "gone" is not in b1,
    // b2, so it becomes b1. An empty list gives no branch.
    const struct
    {
        const char *name;
        std::optional<QString> current;
        QStringList ids;
        bool owner;
        std::optional<QString> expected;
    } cases[] = {
        {"owner keeps all branches", allBranches, ids, true, allBranches},
        {"owner keeps all branches without any", allBranches, {}, true, allBranches},
        {"admin leaves all branches", allBranches, ids, false, QStringLiteral("b1")},
        {"accessible stays", QStringLiteral("b2"), ids, false, QStringLiteral("b2")},
        {"stale is replaced", QStringLiteral("gone"), ids, true, QStringLiteral("b1")},
        {"none gets the first", std::nullopt, ids, false, QStringLiteral("b1")},
        {"empty gets the first", QString(), ids, false, QStringLiteral("b1")},
        {"nothing accessible", QStringLiteral("b2"), {}, false, std::nullopt},
    };
    for (const auto &c : cases) {
        // Names the failing row in the test output.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(preferredActiveBranch(c.current, c.ids, c.owner), c.expected);
    }
}

TEST_F(BranchProvidersTest, OutsideProEveryListIsEmptyAndNothingIsAsked)
{
    // Nobody is signed in, so the app is in lite mode. The values are read without waiting:
    // outside pro the lists must be ready at once, not loading.
    EXPECT_EQ(container.read(appModeProvider), AppMode::Lite);
    EXPECT_EQ(container.read(branchesProvider)->state().value(), QList<Branch>());
    EXPECT_EQ(container.read(accessibleBranchesProvider)->state().value(), QList<Branch>());
    EXPECT_TRUE(container.read(staffProvider)->state().value().isEmpty());
    EXPECT_FALSE(container.read(activeBranchBootstrapProvider)->state().isLoading());
    EXPECT_TRUE(transport->requests().isEmpty());
}

TEST_F(BranchProvidersTest, ACashierWithoutAssignmentsHasNoBranchAndLosesTheStoredOne)
{
    // An assignment row without a branch counts as no assignment.
    access = Json::parse(R"([{"branch":null}])");
    signIn("u2", "rk", "b1");
    // The stored branch is active right after signing in; only the finished bootstrap takes it
    // away.
    ASSERT_EQ(active(), QStringLiteral("b1"));

    ASSERT_TRUE(settled());

    EXPECT_EQ(accessible(), QList<Branch>());
    EXPECT_EQ(active(), std::nullopt);
    // The key itself is removed, so the lost branch does not return at the next start.
    EXPECT_FALSE(prefs->contains(activeBranchStorageKey(QStringLiteral("u2"))));
}

TEST_F(BranchProvidersTest, AStaleChoiceIsReplacedByTheFirstAssignedBranchLeft)
{
    // The assignments name b3 before b2, but the result follows the server's branch list, so Beta
    // comes first and is the one picked. An admin cannot keep the value for all branches.
    access = Json::parse(R"([{"branch":"b3"},{"branch":"b2"},{"branch":null}])");
    signIn("u3", "ra", "__all_branches__");

    ASSERT_TRUE(settled());

    EXPECT_EQ(accessible(), (QList<Branch>{branch("b2", "Beta"), branch("b3", "Cabang")}));
    EXPECT_EQ(active(), QStringLiteral("b2"));
    EXPECT_EQ(prefs->getString(activeBranchStorageKey(QStringLiteral("u3"))), QStringLiteral("b2"));
    // The list and the bootstrap share one read of the assignments.
    EXPECT_EQ(transport->requestsTo(QStringLiteral("/items/branch_access")).size(), 1);

    // The owner takes "Beta" away; the next read moves the user on.
    access = Json::parse(R"([{"branch":"b3"}])");
    // Only the list is made to read again; the active branch has to follow without a new sign-in.
    container.invalidate(accessibleBranchesProvider);
    EXPECT_TRUE(waitUntil([this] { return active() == QStringLiteral("b3"); }));
}

TEST_F(BranchProvidersTest, TheOwnerSeesEveryBranchAndKeepsAllBranches)
{
    signIn("u1", "ro", "__all_branches__");
    // The placeholder list has one entry, so a size of three can only come from the real answer.
    ASSERT_TRUE(waitUntil([this] { return accessible().size() == 3; }));
    ASSERT_TRUE(settled());

    EXPECT_EQ(container.read(appModeProvider), AppMode::Pro);
    EXPECT_EQ(active(), allBranches);
    // The owner's list does not depend on assignments, so they are not even requested.
    EXPECT_TRUE(transport->requestsTo(QStringLiteral("/items/branch_access")).isEmpty());
    ASSERT_TRUE(waitUntil([this] { return container.read(staffProvider)->state().hasValue(); }));
    EXPECT_EQ(container.read(staffProvider)->state().value().size(), 1);
}

TEST_F(BranchProvidersTest, AFailedBranchReadLeavesTheStoredChoiceAlone)
{
    branchesFail = true;
    signIn("u2", "rk", "b1");

    ASSERT_TRUE(settled());

    // The error passes from the branch list through the accessible list to the bootstrap, which
    // ends as failed instead of loading for ever.
    EXPECT_TRUE(container.read(branchesProvider)->state().hasError());
    EXPECT_TRUE(container.read(accessibleBranchesProvider)->state().hasError());
    EXPECT_EQ(container.read(activeBranchBootstrapProvider)->state().errorText(),
              QStringLiteral("HTTP 503"));
    // A failed read says nothing about access. Treating it as an empty list would take the
    // cashier's branch away whenever the server is down.
    EXPECT_EQ(active(), QStringLiteral("b1"));
}
