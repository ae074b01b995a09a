/*
 * Checks the providers behind the restaurant settings, receipt header, payment methods, business
 * name and logo. The fixture builds a container over a fresh database, with a scripted transport
 * for the tenant's record and a fake for the cloud reads. Tests change connectivity, role and
 * cloud by setting small notifiers that the container's overrides watch, then wait for the
 * dependent provider to settle. The database shows what was kept on the device, and the recorder
 * what was handed over to sync.
 */
#include "application/settings/settings_providers.h"

#include "application/core/app/app_providers.h"
#include "application/core/app_mode/app_mode_providers.h"
#include "application/core/cloud/cloud_read_providers.h"
#include "application/core/connectivity/connectivity_providers.h"
#include "application/core/database/database_providers.h"
#include "application/core/providers/revision_providers.h"
#include "application/core/session/session_providers.h"
#include "application/core/sync/sync_service_providers.h"
#include "foundation/storage/memory_preferences.h"
#include "foundation/storage/memory_secure_storage.h"
#include "foundation/utils/app_exception.h"
#include "foundation/utils/json.h"
#include "foundation/utils/run_async.h"
#include "data/local/app_database.h"
#include "data/local/daos/setting_dao.h"
#include "data/remote/directus_account_api.h"
#include "data/remote/directus_client.h"
#include "data/remote/token_store.h"
#include "data/remote/write_queue.h"
#include "data/sync/sync_signals.h"
#include "application/settings/data/settings_repository.h"
#include "support/fake_cloud_read_api.h"
#include "support/fake_http_transport.h"
#include "support/fake_sync_recorder.h"
#include "support/test_database.h"
#include "support/wait.h"
#include "support/fake_secure_storage.h"

#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace {

// The fixture's override watches this value, so setOnline rebuilds what depends on it without an
// invalidate. The notifier is made inside the provider's function, so fixtures do not share it.
const NotifierProvider<ValueNotifier<bool>>
    onlineSwitchProvider(QStringLiteral("settingsTestOnline"),
                         [](ProviderRef &) { return std::make_shared<ValueNotifier<bool>>(true); });

const NotifierProvider<ValueNotifier<StaffRole>>
    roleSwitchProvider(QStringLiteral("settingsTestRole"), [](ProviderRef &) {
        return std::make_shared<ValueNotifier<StaffRole>>(StaffRole::Owner);
    });

const NotifierProvider<ValueNotifier<std::shared_ptr<CloudReadApi>>>
    cloudSwitchProvider(QStringLiteral("settingsTestCloud"), [](ProviderRef &) {
        return std::make_shared<ValueNotifier<std::shared_ptr<CloudReadApi>>>();
    });

const char *const kAccountPath = "/items/Subscriptions/t1";

template<typename T>
T settled(const QFuture<T> &future)
{
    EXPECT_TRUE(waitUntil([&] { return future.isFinished(); }));
    // Rethrows an exception held by the future, so a test that expects nullopt also shows that the
    // failure did not escape to the caller.
    return future.result();
}

// A signed-in tenant user's container over a fresh database; the tenant record answers from the
// scripted transport, the cloud reads from `cloudRows`.
struct SettingsFixture
{
    // pro decides whether the container gets the recorder. Without it the provider gives null, and
    // the recorder member is there just to be found empty.
    explicit SettingsFixture(bool pro = true)
    {
        container.overrideWithValue<std::shared_ptr<Preferences>>(
            sharedPrefsProvider, std::make_shared<MemoryPreferences>());
        container.overrideWithValue(appDatabaseProvider, db);
        container.overrideWithValue(settingDaoProvider, dao);
        container.overrideWithValue<std::shared_ptr<SyncRecorder>>(
            syncRecorderProvider, pro ? recorder : std::shared_ptr<SyncRecorder>());
        container.overrideWith<bool>(isOnlineProvider, [](ProviderRef &ref) {
            return ref.watch(onlineSwitchProvider)->state();
        });
        container.overrideWith<StaffRole>(effectiveRoleProvider, [](ProviderRef &ref) {
            return ref.watch(roleSwitchProvider)->state();
        });
        DirectusUser user;
        user.id = QStringLiteral("u1");
        user.subscription = QStringLiteral("t1");
        container.overrideWithValue(authControllerProvider, std::make_shared<AuthSessionNotifier>(
                                                                AuthSessionState{user, true}));
        container.overrideWithValue(directusAccountApiProvider,
                                    std::make_shared<DirectusAccountApi>(client));
        // Short enough for a test to wait out: an account request still open after 300 ms is given
        // up.
        container.overrideWithValue(businessNameFetchLimitProvider, std::chrono::milliseconds(300));
        container.overrideWith<std::shared_ptr<CloudReadApi>>(
            cloudReadApiProvider,
            [](ProviderRef &ref) { return ref.watch(cloudSwitchProvider)->state(); });
    }

    void setOnline(bool online) { container.read(onlineSwitchProvider)->set(online); }
    void setRole(StaffRole role) { container.read(roleSwitchProvider)->set(role); }
    // The cloud answers the seven restaurant keys' read with rows, or fails with error.
    std::shared_ptr<FakeCloudReadApi> useCloud(QList<Json> rows, std::exception_ptr error = nullptr)
    {
        // A new fake for each call, so its list of reads starts empty. Setting it in the switch
        // makes the providers that use the cloud read again.
        auto cloud = std::make_shared<FakeCloudReadApi>();
        cloud->onList({QStringLiteral("SettingGeneral"), QStringLiteral("name,value"),
                       Json{{"name", {{"_in", RestaurantSettings::keys()}}}}, QString(), 7},
                      std::move(rows), std::move(error));
        container.read(cloudSwitchProvider)->set(cloud);
        return cloud;
    }
    [[nodiscard]] int dataRevision() { return container.read(dataRevisionProvider)->state(); }

    // Keeps an auto-dispose provider alive and waits for its first answer.
    template<typename T>
    std::shared_ptr<FutureNotifier<T>> watched(const NotifierProvider<FutureNotifier<T>> &provider)
    {
        container.listen<std::shared_ptr<FutureNotifier<T>>>(provider, &context,
                                                             [](const auto &) {});
        // Asks the container again on each poll, because a rebuild may put a new notifier in place
        // of the one seen before.
        EXPECT_TRUE(waitUntil([&] { return !container.read(provider)->state().isLoading(); }));
        return container.read(provider);
    }
    template<typename T>
    T valueOf(const NotifierProvider<FutureNotifier<T>> &provider)
    {
        const auto notifier = watched(provider);
        EXPECT_FALSE(notifier->state().hasError()) << notifier->state().errorText().toStdString();
        return notifier->state().value();
    }

    // The container's database: the settings reads follow its commits.
    std::shared_ptr<AppDatabase> db = std::make_shared<AppDatabase>(TestDatabase::openConnection());
    std::shared_ptr<SettingDao> dao = std::make_shared<SettingDao>(*db);
    std::shared_ptr<FakeSyncRecorder> recorder = std::make_shared<FakeSyncRecorder>();
    // Storage and queue come before tokens, and transport and tokens before client, since the
    // later ones are built from them. The container is last and so is destroyed first, while the
    // things its overrides use still exist.
    FakeSecureStorage storage{sessionTokens()};
    WriteQueue queue;
    TokenStore tokens{storage, queue};
    // The same answer for any request. The name has blanks around it while the tests expect Toko
    // Maju, which shows that it is trimmed before it is returned and stored.
    FakeHttpTransport transport{[](const HttpRequest &) {
        return jsonResponse(200, {{"data", {{"business_name", "  Toko Maju "}}}});
    }};
    DirectusClient client{transport, tokens};
    QObject context;
    ProviderContainer container;
};

} // namespace

TEST(SettingsProvidersTest, ASetMovesTheDataRevisionOnce)
{
    // The revision is read once before the write, so that its provider already exists when the
    // signal comes.
    SettingsFixture lite(false);
    (void)lite.dataRevision();
    lite.container.read(settingsRepositoryProvider)
        ->set(QStringLiteral("receipt_header"), QStringLiteral("x"));
    EXPECT_TRUE(waitUntil([&] { return lite.dataRevision() == 1; }));
    // The wait above would also pass on the way to 2; staying at 1 is what shows a single signal
    // for one set.
    EXPECT_TRUE(staysFalse([&] { return lite.dataRevision() != 1; }));
    EXPECT_TRUE(lite.recorder->writes().isEmpty());
}

TEST(SettingsProvidersTest, RestaurantSettingsComeFromTheCloudOnlyWhileOnline)
{
    SettingsFixture pro;
    // 12 locally and 20 in the cloud, so the value alone tells where an answer came from.
    pro.dao->setValue(QStringLiteral("restaurant_tax_percentage"), QStringLiteral("12"));
    const std::shared_ptr<FakeCloudReadApi> cloud =
        pro.useCloud({{{"name", "restaurant_tax_percentage"}, {"value", "20"}}});
    pro.setOnline(false);
    EXPECT_EQ(pro.valueOf(restaurantSettingsProvider).taxPercentage, 12);
    EXPECT_TRUE(cloud->lists().isEmpty());

    pro.setOnline(true);
    // Polled because the earlier 12 may still be given until the new cloud answer is in.
    EXPECT_TRUE(
        waitUntil([&] { return pro.valueOf(restaurantSettingsProvider).taxPercentage == 20; }));
    EXPECT_EQ(cloud->lists().size(), 1); // the seven keys in one read

    // A server that fails hands over to the local rows.
    pro.useCloud({}, std::make_exception_ptr(HttpException(500, QStringLiteral("Server error"))));
    // The server's 500 is absorbed: valueOf checks that the provider carries no error, and the
    // result is the local 12 again.
    EXPECT_TRUE(
        waitUntil([&] { return pro.valueOf(restaurantSettingsProvider).taxPercentage == 12; }));
}

TEST(SettingsProvidersTest, ReadsFollowTheirTableAndTheCloudCollection)
{
    SettingsFixture lite(false);
    // Taking the value also leaves a listener behind, so the list is already watched, and empty,
    // when a row is inserted further down.
    EXPECT_TRUE(lite.valueOf(paymentMethodsAllProvider).isEmpty());
    (void)lite.watched(receiptHeaderProvider);

    // A write through the store: the header follows its table, with nobody asking.
    const std::shared_ptr<SettingsRepository> settings =
        lite.container.read(settingsRepositoryProvider);
    runAsync([settings] {
        settings->set(QStringLiteral("receipt_header"), QStringLiteral("Selamat datang"));
    }).waitForFinished();
    EXPECT_TRUE(waitUntil([&] {
        // A rebuild passes through loading, so the value is taken only when the state has one.
        const auto state = lite.container.read(receiptHeaderProvider)->state();
        return !state.isLoading() && state.hasValue()
               && state.value() == QStringLiteral("Selamat datang");
    }));

    // A commit made elsewhere (the mirror, a restore) is followed as well.
    SettingPaymentMethodsCompanion row;
    row.name = QStringLiteral("ovo");
    row.label = QStringLiteral("OVO");
    row.type = QStringLiteral("cashless");
    // Goes straight to the dao, past the repository, so the list has to grow from 0 to 1 entries
    // on the strength of the commit.
    runAsync([&] { lite.dao->insertPaymentMethod(row); }).waitForFinished();
    EXPECT_TRUE(waitUntil([&] {
        const auto state = lite.container.read(paymentMethodsAllProvider)->state();
        return !state.isLoading() && state.hasValue() && state.value().size() == 1;
    }));
}

TEST(SettingsProvidersTest, TheBusinessNameIsFetchedOnceAndStored)
{
    SettingsFixture pro;
    // Nothing is stored yet, so the name is fetched, stored and, the role being Owner, handed to
    // the recorder once.
    EXPECT_EQ(settled(ensureBusinessName(pro.container)), QStringLiteral("Toko Maju"));
    EXPECT_EQ(pro.dao->getValue(QStringLiteral("business_name")), QStringLiteral("Toko Maju"));
    EXPECT_EQ(pro.recorder->writes().size(), 1);
    EXPECT_EQ(pro.recorder->writes()[0].payload["value"], "Toko Maju");

    // Stored now: no second request.
    EXPECT_EQ(settled(businessNameOrDefault(pro.container)), QStringLiteral("Toko Maju"));
    EXPECT_EQ(pro.transport.requestsTo(QString::fromLatin1(kAccountPath)).size(), 1);
}

// A cashier writes no setting of the tenant: her till keeps the name it fetched to itself.
TEST(SettingsProvidersTest, ACashiersTillKeepsTheFetchedNameToItself)
{
    SettingsFixture pro;
    // The recorder is connected in this fixture, so its empty list below is due to the role and
    // not to a missing recorder.
    pro.setRole(StaffRole::Kasir);
    EXPECT_EQ(settled(ensureBusinessName(pro.container)), QStringLiteral("Toko Maju"));
    EXPECT_EQ(pro.dao->getValue(QStringLiteral("business_name")), QStringLiteral("Toko Maju"));
    EXPECT_TRUE(pro.recorder->writes().isEmpty());
}

TEST(SettingsProvidersTest, AStoredEmptyNameStopsTheFetch)
{
    SettingsFixture lite(false);
    // A row with an empty name is not the same as no row: ensureBusinessName takes it as the
    // answer and sends no request, while businessNameOrDefault gives the default in its place.
    lite.dao->setValue(QStringLiteral("business_name"), QString());
    EXPECT_EQ(settled(ensureBusinessName(lite.container)), QString());
    EXPECT_EQ(settled(businessNameOrDefault(lite.container)), QStringLiteral("Brindo"));
    EXPECT_TRUE(lite.transport.requests().isEmpty());
}

TEST(SettingsProvidersTest, OfflineOrFailingTheNameStaysAbsent)
{
    SettingsFixture lite(false);
    lite.setOnline(false);
    EXPECT_EQ(settled(ensureBusinessName(lite.container)), std::nullopt);
    EXPECT_TRUE(lite.transport.requests().isEmpty());

    lite.setOnline(true);
    // Online again, the request is tried and fails. The result is nullopt as in the offline case,
    // and no row is stored that would stop a later fetch.
    lite.transport.setHandler([](const HttpRequest &) -> HttpResponse {
        throw HttpException(HttpFailureKind::ConnectionError, QStringLiteral("offline"));
    });
    EXPECT_EQ(settled(ensureBusinessName(lite.container)), std::nullopt);
    EXPECT_EQ(settled(businessNameOrDefault(lite.container)), QStringLiteral("Brindo"));
    EXPECT_EQ(lite.dao->getValue(QStringLiteral("business_name")), std::nullopt);
}

TEST(SettingsProvidersTest, ALateAccountAnswerIsGivenUpAtTheLimitAndNeverStored)
{
    SettingsFixture pro;
    // release keeps the server's answer back and answered tells that the handler got past the
    // wait. Both are atomic because the handler runs while the test goes on.
    std::atomic<bool> release = false;
    std::atomic<bool> answered = false;
    pro.transport.setHandler([&](const HttpRequest &) {
        while (!release)
            QThread::msleep(5);
        answered = true;
        return jsonResponse(200, {{"data", {{"business_name", "Terlambat"}}}});
    });
    const QFuture<std::optional<QString>> name = ensureBusinessName(pro.container);
    EXPECT_EQ(settled(name), std::nullopt);
    // The caller has its result while the handler is still waiting, so the 300 ms limit ended the
    // call and not the answer.
    EXPECT_FALSE(answered);

    release = true;
    // The check that nothing is stored means something only after the late answer is on its way,
    // so the test waits for it first.
    ASSERT_TRUE(waitUntil([&] { return answered.load(); }));
    EXPECT_TRUE(
        staysFalse([&] { return pro.dao->getValue(QStringLiteral("business_name")).has_value(); }));
    EXPECT_TRUE(pro.recorder->writes().isEmpty());
}

TEST(SettingsProvidersTest, AnEmptyLogoIsNoLogo)
{
    SettingsFixture lite(false);
    lite.dao->setValue(QStringLiteral("business_logo"), QString());
    // An empty row is turned into nullopt, so callers have a single way to see that there is no
    // logo; other text comes back as stored.
    EXPECT_EQ(settled(businessLogo(lite.container)), std::nullopt);
    lite.dao->setValue(QStringLiteral("business_logo"), QStringLiteral("iVBORw0K"));
    EXPECT_EQ(settled(businessLogo(lite.container)), QStringLiteral("iVBORw0K"));
}
