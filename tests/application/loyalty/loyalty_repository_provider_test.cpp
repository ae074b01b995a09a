/*
 * Checks when the loyalty repository is rebuilt, kept or absent, and how a local customer id
 * becomes a cloud id. A fixture replaces the session, the client and both databases in a provider
 * container with test objects. The tests then change the session or invalidate a dependency, read
 * the provider again and compare pointers.
 */
#include "application/loyalty/loyalty_repository_provider.h"

#include "application/core/app/app_providers.h"
#include "application/core/database/database_providers.h"
#include "application/core/session/session_providers.h"
#include "application/core/database/sync_database_providers.h"
#include "data/local/app_database.h"
#include "data/remote/directus_client.h"
#include "data/remote/token_store.h"
#include "data/remote/write_queue.h"
#include "data/sync/sync_database.h"
#include "data/sync/sync_store.h"
#include "application/loyalty/data/loyalty_repository.h"
#include "support/fake_http_transport.h"
#include "support/fake_secure_storage.h"
#include "support/test_database.h"
#include "support/wait.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

// The tenant is stored as given, so a null string and nullopt remain two different inputs; both
// must lead to no repository.
DirectusUser user(const char *id, std::optional<QString> tenant)
{
    DirectusUser u;
    u.id = QString::fromLatin1(id);
    u.subscription = std::move(tenant);
    return u;
}

struct Fixture
{
    // The overrides capture this or copy a member, so a Fixture has to stay where it was built.
    // The session starts without a user, and the repository is null until set() supplies one with
    // a tenant.
    Fixture()
    {
        container.overrideWith<std::shared_ptr<AuthSessionNotifier>>(
            authControllerProvider,
            [](ProviderRef &) { return std::make_shared<AuthSessionNotifier>(); });
        // A factory rather than a fixed value: after an invalidation it runs again and makes a new
        // client, which the first test needs to see a change.
        container.overrideWith<std::shared_ptr<DirectusClient>>(
            directusClientProvider,
            [this](ProviderRef &) { return std::make_shared<DirectusClient>(transport, tokens); });
        container.overrideWith<std::shared_ptr<AppDatabase>>(
            appDatabaseProvider, [](ProviderRef &) {
                return std::make_shared<AppDatabase>(TestDatabase::openConnection());
            });
        // Hands out one shared instance, so a mapping written through syncDb is the one the
        // providers read.
        container.overrideWith<std::shared_ptr<SyncDatabase>>(
            syncDatabaseProvider, [db = syncDb](ProviderRef &) { return db; });
    }

    void set(AuthSessionState state)
    {
        container.read(authControllerProvider)->set(std::move(state));
    }
    std::shared_ptr<LoyaltyRepository> repository()
    {
        return container.read(loyaltyRepositoryProvider);
    }

    // Order matters here. tokens is built from storage and queue, and the container comes last so
    // that it is destroyed first, ahead of the objects its providers use.
    FakeSecureStorage storage{sessionTokens()};
    WriteQueue queue;
    TokenStore tokens{storage, queue};
    FakeHttpTransport transport;
    std::shared_ptr<SyncDatabase> syncDb = std::make_shared<SyncDatabase>(
        std::make_unique<DatabaseConnection>(QStringLiteral(":memory:")));
    ProviderContainer container;
};

} // namespace

TEST(LoyaltyRepositoryProviderTest, ANewUserTenantClientOrDatabaseGivesANewRepository)
{
    Fixture f;
    EXPECT_FALSE(f.repository());
    f.set({user("u0", QString()), true});
    EXPECT_FALSE(f.repository());
    f.set({user("u0", std::nullopt), true});
    EXPECT_FALSE(f.repository());

    f.set({user("u1", QStringLiteral("t1")), true});
    const std::shared_ptr<LoyaltyRepository> first = f.repository();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->tenant(), QStringLiteral("t1"));
    // Only the session's other flags changed: the same user keeps the same repository.
    f.set({user("u1", QStringLiteral("t1")), true, true});
    EXPECT_EQ(f.repository(), first);

    // The tenant stays t1, so the user id alone must force a new repository; the next session
    // keeps u2 and changes just the tenant.
    f.set({user("u2", QStringLiteral("t1")), true});
    const std::shared_ptr<LoyaltyRepository> second = f.repository();
    EXPECT_NE(second, first);
    f.set({user("u2", QStringLiteral("t2")), true});
    EXPECT_EQ(f.repository()->tenant(), QStringLiteral("t2"));

    // Holding the old pointer keeps that repository alive, so a new one cannot land on the same
    // address and compare equal by chance.
    std::shared_ptr<LoyaltyRepository> before = f.repository();
    f.container.invalidate(directusClientProvider);
    EXPECT_NE(f.repository(), before);
    before = f.repository();
    f.container.invalidate(appDatabaseProvider);
    EXPECT_NE(f.repository(), before);

    f.set({std::nullopt, true});
    EXPECT_FALSE(f.repository());
}

TEST(LoyaltyRepositoryProviderTest, CustomerIdIsTheMappedCloudIdOrTheIdItself)
{
    Fixture f;
    SyncStore(*f.syncDb).putMapping(QStringLiteral("Customers"), QStringLiteral("local-1"),
                                    QStringLiteral("cloud-1"));
    // The lookup is asynchronous, so the notifier is held until it has a value. If none arrives
    // the result is nullopt, which equals neither expected id and fails the check.
    const auto idOf = [&f](const char *local) -> std::optional<QString> {
        const auto notifier =
            f.container.read(loyaltyCustomerIdProvider(QString::fromLatin1(local)));
        if (!waitUntil([&] { return notifier->state().hasValue(); }))
            return std::nullopt;
        return notifier->state().value();
    };
    EXPECT_EQ(idOf("local-1"), QStringLiteral("cloud-1"));
    // This id has no mapping, so it comes back unchanged.
    EXPECT_EQ(idOf("made-in-cloud"), QStringLiteral("made-in-cloud"));
}
