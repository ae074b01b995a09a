/*
 * Tests when the cloud read API exists and which tenant, branch and role restriction it carries.
 * The fixture replaces the session, the cloud-direct flag, the branch and the role with inputs set
 * by hand, and a fake transport records the requests. Reading the provider again after a change
 * shows whether the API was kept, rebuilt or withdrawn. A caller may still hold an API whose
 * session has ended, so that case is tested too.
 */
#include "application/core/cloud/cloud_read_providers.h"

#include "application/core/app_mode/app_mode_providers.h"
#include "application/core/app/app_providers.h"
#include "application/core/sync/mirror_hook_providers.h"
#include "application/core/session/session_providers.h"
#include "foundation/storage/memory_preferences.h"
#include "foundation/storage/memory_secure_storage.h"
#include "foundation/utils/app_exception.h"
#include "foundation/utils/json.h"
#include "data/cloud_read/cloud_read_api.h"
#include "support/fake_http_transport.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A missing tenant and an empty one are different inputs; the first test uses both.
DirectusUser userOf(const char *id, const std::optional<QString> &tenant)
{
    DirectusUser user;
    user.id = QString::fromLatin1(id);
    user.subscription = tenant;
    return user;
}

// Inputs the tests change after the first read.
const NotifierProvider<ValueNotifier<bool>>
    testDirectProvider(QStringLiteral("testDirectProvider"),
                       [](ProviderRef &) { return std::make_shared<ValueNotifier<bool>>(true); });
const NotifierProvider<ValueNotifier<std::optional<QString>>>
    testBranchProvider(QStringLiteral("testBranchProvider"), [](ProviderRef &) {
        return std::make_shared<ValueNotifier<std::optional<QString>>>(QStringLiteral("B1"));
    });
// Starts as Kasir, a restricted role, so a test has to set Owner to see the restriction lifted.
const NotifierProvider<ValueNotifier<StaffRole>>
    testRoleProvider(QStringLiteral("testRoleProvider"), [](ProviderRef &) {
        return std::make_shared<ValueNotifier<StaffRole>>(StaffRole::Kasir);
    });

// The defaults describe a session that has an API: user u1 of tenant t1, cloud direct on, branch
// B1 and role Kasir. A test then changes an input and reads the API again.
struct Fixture
{
    explicit Fixture(std::optional<DirectusUser> user = userOf("u1", QStringLiteral("t1")))
    {
        container.overrideWithValue<std::shared_ptr<Preferences>>(
            sharedPrefsProvider, std::make_shared<MemoryPreferences>());
        // A read needs this token to reach the transport; without it the API throws and sends
        // nothing.
        storage->write(QStringLiteral("bd_access_token"), QStringLiteral("a1"));
        container.overrideWithValue<std::shared_ptr<SecureStorage>>(secureStorageProvider, storage);
        container.overrideWithValue<std::shared_ptr<HttpTransport>>(httpTransportProvider,
                                                                    transport);
        container.overrideWith<std::shared_ptr<AuthSessionNotifier>>(
            authControllerProvider, [user](ProviderRef &) {
                return std::make_shared<AuthSessionNotifier>(AuthSessionState{user, true});
            });
        // Watching the notifier, and not just reading it, makes a later set() recompute this value
        // and the providers built on it.
        container.overrideWith<bool>(cloudDirectProvider, [](ProviderRef &ref) {
            return ref.watch(testDirectProvider)->state();
        });
        container.overrideWith<std::optional<QString>>(
            operationalBranchProvider,
            [](ProviderRef &ref) { return ref.watch(testBranchProvider)->state(); });
        container.overrideWith<StaffRole>(effectiveRoleProvider, [](ProviderRef &ref) {
            return ref.watch(testRoleProvider)->state();
        });
        // The callback captures the fixture by pointer, so the fixture has to outlive any read
        // that can still report to it.
        container.overrideWithValue<CloudReadApi::MirrorCallback>(
            mirrorAfterReadProvider, [this](const QString &collection) { mirrored << collection; });
        transport->setHandler([](const HttpRequest &) {
            return jsonResponse(200, {{"data", Json::array()}});
        });
    }

    [[nodiscard]] std::shared_ptr<CloudReadApi> api()
    {
        return container.read(cloudReadApiProvider);
    }

    std::shared_ptr<MemorySecureStorage> storage = std::make_shared<MemorySecureStorage>();
    std::shared_ptr<FakeHttpTransport> transport = std::make_shared<FakeHttpTransport>();
    QStringList mirrored;
    // Declared after the objects its overrides use, so it is destroyed before them.
    ProviderContainer container;
};

} // namespace

TEST(CloudReadProvidersTest, NoApiUnlessTheTenantsDataLivesInTheCloud)
{
    const struct
    {
        const char *name;
        std::optional<DirectusUser> user;
        // Stays true in the last three rows, so there the missing API is due to the user alone.
        bool cloudDirect;
    } cases[] = {
        {"data on the device", userOf("u1", QStringLiteral("t1")), false},
        {"signed out", std::nullopt, true},
        {"no tenant", userOf("u1", std::nullopt), true},
        {"empty tenant", userOf("u1", QString()), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f(c.user);
        f.container.read(testDirectProvider)->set(c.cloudDirect);
        EXPECT_EQ(f.api(), nullptr);
    }
}

TEST(CloudReadProvidersTest, TheApiTakesTenantBranchRoleAndMirrorOfTheSession)
{
    Fixture f;
    const std::shared_ptr<CloudReadApi> cashier = f.api();
    ASSERT_TRUE(cashier);
    EXPECT_EQ(cashier->scope().tenantId, QStringLiteral("t1"));
    EXPECT_EQ(cashier->scope().branchId, QStringLiteral("B1"));
    EXPECT_TRUE(cashier->scope().restricted);
    (void)cashier->list("Items", "id");
    ASSERT_EQ(f.transport->requests().size(), 1);
    EXPECT_EQ(f.transport->requests()[0].path, QStringLiteral("/items/Items"));
    // The mirror hook is told the name of the collection, once for the one read.
    EXPECT_EQ(f.mirrored, QStringList({"Items"}));

    // Admin is restricted like Kasir; of the roles tried here only Owner is not.
    f.container.read(testRoleProvider)->set(StaffRole::Admin);
    EXPECT_TRUE(f.api()->scope().restricted);
    f.container.read(testRoleProvider)->set(StaffRole::Owner);
    EXPECT_FALSE(f.api()->scope().restricted);
}

TEST(CloudReadProvidersTest, ANewApiWhenAnInputChangesTheSameOneOtherwise)
{
    Fixture f;
    // Holding the first API keeps its address in use, so a different pointer later on proves that
    // a new object was made.
    const std::shared_ptr<CloudReadApi> first = f.api();
    EXPECT_EQ(f.api(), first);

    // The user record changing in a way that leaves the tenant alone keeps the API.
    DirectusUser renamed = userOf("u1", QStringLiteral("t1"));
    renamed.firstName = QStringLiteral("Budi");
    // The session state is a new value but the tenant in it is still t1. Rebuilding for such a
    // change would replace the API under everything that uses it, for no difference in scope.
    f.container.read(authControllerProvider)->set({renamed, true});
    EXPECT_EQ(f.api(), first);

    f.container.read(testBranchProvider)->set(QStringLiteral("B2"));
    const std::shared_ptr<CloudReadApi> second = f.api();
    ASSERT_NE(second, first);
    EXPECT_EQ(second->scope().branchId, QStringLiteral("B2"));

    // The same user id with another tenant: the scope has to follow the tenant and not the id.
    f.container.read(authControllerProvider)->set({userOf("u1", QStringLiteral("t2")), true});
    EXPECT_EQ(f.api()->scope().tenantId, QStringLiteral("t2"));
}

// From the start of a sign-out nothing leaves the device: the scope ends as the sign-out begins
// (the screens still open read no more), and a read that still holds the old scope (a worker on
// its way) is not sent once the token is gone. A sign-out that fails gives the scope back.
TEST(CloudReadProvidersTest, FromTheStartOfASignOutNoReadLeavesTheDevice)
{
    Fixture f;
    const std::shared_ptr<CloudReadApi> held = f.api();
    ASSERT_TRUE(held);
    const DirectusUser user = userOf("u1", QStringLiteral("t1"));
    const std::shared_ptr<AuthSessionNotifier> session = f.container.read(authControllerProvider);

    // The user is still set here; the loading flag alone is what ends the scope.
    session->set({.user = user, .restored = true, .loading = true});
    EXPECT_EQ(f.api(), nullptr);
    f.storage->removeAll(); // the sign-out ends the session on the device
    // The held API still carries tenant t1, so it is the missing token that stops the read. The
    // exception is raised before the transport is reached, as the empty request list below
    // confirms.
    EXPECT_THROW((void)held->list(QStringLiteral("Orders"), QStringLiteral("id")), HttpException);
    session->set({.user = std::nullopt, .restored = true});
    EXPECT_EQ(f.api(), nullptr);
    EXPECT_TRUE(f.transport->requests().isEmpty());

    // The second sign-out starts from a complete session again, so the token removed above has to
    // be put back.
    f.storage->write(QStringLiteral("bd_access_token"), QStringLiteral("a1"));
    session->set({.user = user, .restored = true, .loading = true});
    // Loading is left out and so is false again. With the user kept, the scope returns even though
    // an error is set.
    session->set({.user = user,
                  .restored = true,
                  .error = std::make_exception_ptr(AppException(QStringLiteral("gagal")))});
    ASSERT_TRUE(f.api());
    EXPECT_EQ(f.api()->scope().tenantId, QStringLiteral("t1"));
}
