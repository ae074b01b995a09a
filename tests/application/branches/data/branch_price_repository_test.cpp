/*
 * Tests the prices a branch sets for its items: a local row is written first and the change is
 * handed to a recorder for the cloud, while a look-up asks the cloud first when online. The
 * repositories are made anew as needed, because the state sits in the shared store, the sync
 * database and the recorder. Clearing a price marks its row and does not remove it, so setting it
 * again uses the same id. Other tests cover the loss of the sync file, the rule for a cloud
 * without a price, a cashier's look-up and the providers.
 */
#include "application/branches/data/branch_price_repository.h"

#include "application/core/app_mode/app_mode_providers.h"
#include "application/core/cloud/cloud_read_providers.h"
#include "application/core/connectivity/connectivity_providers.h"
#include "application/core/database/sync_database_providers.h"
#include "application/core/sync/sync_service_providers.h"
#include "foundation/utils/app_exception.h"
#include "foundation/utils/clock.h"
#include "foundation/utils/json.h"
#include "data/sync/branch_price_store.h"
#include "data/sync/sync_database.h"
#include "application/branches/branch_price_providers.h"
#include "support/fake_cloud_read_api.h"
#include "data/sync/pending_sync_writes.h"
#include "data/sync/sync_store.h"
#include "support/fake_sync_recorder.h"
#include "support/test_database.h"

#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace {

const QString kBranch = QStringLiteral("b1");
const QString kCollection = QStringLiteral("BranchItemPrice");

// The cloud look-up of the live price of an item (its cloud id) at branch b1.
FakeCloudReadApi::Read priceLookup(const QString &item)
{
    // Tests register the fake's answers under this value, so the fields and filter here have to
    // follow the look-up the repository sends. The limit is one row, as only one live price per
    // item and branch is wanted.
    return {kCollection,
            QStringLiteral("id,local_id,branch,item,price,cost,is_deleted,date_updated"),
            Json{{"_and",
                  {{{"branch", {{"_eq", "b1"}}}},
                   {{"item", {{"_eq", item}}}},
                   {{"is_deleted", {{"_neq", true}}}}}}},
            QString(), 1};
}

// Holds one in-memory sync database with its price store and a recorder that collects the writes.
// Repositories made by one test share these and so see one another's rows.
class BranchPriceRepositoryTest : public ::testing::Test
{
protected:
    // By default there is no cloud reader and the device is offline, so only the local row can
    // answer.
    BranchPriceRepository repository(std::shared_ptr<CloudReadApi> reader = nullptr,
                                     bool online = false)
    {
        return {prices, recorder, std::move(reader), online, kBranch};
    }

    [[nodiscard]] QList<BranchItemPrice> rows() const
    {
        // Reads the table directly, so cleared rows show up too; the repository's own reads hide
        // them.
        QList<BranchItemPrice> all;
        for (const ResultRow &row : db->connection().select(
                 QStringLiteral("SELECT * FROM branch_item_prices ORDER BY rowid")))
            all.append(BranchItemPrice::fromRow(row));
        return all;
    }

    std::shared_ptr<SyncDatabase> db =
        std::make_shared<SyncDatabase>(std::make_unique<DatabaseConnection>(":memory:"));
    // Work still running on a worker keeps the database alive, as the app's store does.
    std::shared_ptr<BranchPriceStore> prices{new BranchPriceStore(*db),
                                             [db = db](BranchPriceStore *store) { delete store; }};
    std::shared_ptr<FakeSyncRecorder> recorder = std::make_shared<FakeSyncRecorder>(kBranch);
};

TEST_F(BranchPriceRepositoryTest, SettingTwiceCreatesThenUpdatesTheSameRecord)
{
    // The item may be named by its cloud id; the record holds the local one.
    recorder->store.putMappings(QStringLiteral("Items"), {IdPair{"cloud-kopi", "kopi"}});
    // Inside this test the name hides the fixture's store; the repository holds that store.
    BranchPriceRepository prices = repository();
    prices.setPrice(QStringLiteral("cloud-kopi"), 15000, 9000.5);
    // The second call uses the local id and must find the row made under the cloud id. If the ids
    // were not translated, the item would end up with two prices.
    prices.setPrice(QStringLiteral("kopi"), 16000, std::nullopt);

    const QList<BranchItemPrice> stored = rows();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].item, QStringLiteral("kopi"));
    EXPECT_EQ(stored[0].price, 16000);
    EXPECT_EQ(stored[0].cost, std::nullopt);
    EXPECT_FALSE(stored[0].isDeleted);

    const QString id = stored[0].id;
    const QList<SyncWriteOperation> writes = recorder->writes();
    ASSERT_EQ(writes.size(), 2);
    // A create carries the whole record, including its local id, as the cloud does not know it
    // yet.
    EXPECT_EQ(writes[0], (SyncWriteOperation{kCollection, "create", id,
                                             Json{{"local_id", id},
                                                  {"branch", "b1"},
                                                  {"item", "kopi"},
                                                  {"price", 15000},
                                                  {"cost", 9000.5},
                                                  {"is_deleted", false}},
                                             std::nullopt}));
    // An update names only the price fields. The dropped cost is sent as an explicit null; left
    // out, the cloud would keep 9000.5.
    EXPECT_EQ(writes[1],
              (SyncWriteOperation{kCollection, "update", id,
                                  Json{{"price", 16000}, {"cost", nullptr}}, std::nullopt}));
}

TEST_F(BranchPriceRepositoryTest, ClearingKeepsTheRowAndSettingAgainRevivesIt)
{
    BranchPriceRepository prices = repository();
    // Nothing to clear: nothing written, nothing sent.
    prices.clear(QStringLiteral("kopi"));
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_TRUE(recorder->writes().isEmpty());

    prices.setPrice(QStringLiteral("kopi"), 15000, 9000);
    const QString id = rows().first().id;
    prices.clear(QStringLiteral("kopi"));
    ASSERT_EQ(rows().size(), 1);
    EXPECT_TRUE(rows()[0].isDeleted);
    // The row keeps its last price of 15000 and only the mark changes. Reads skip it, so the item
    // counts as having no branch price.
    EXPECT_EQ(rows()[0].price, 15000);
    EXPECT_EQ(prices.cachedAll(), QList<BranchItemPrice>());
    EXPECT_EQ(prices.priceFor(QStringLiteral("kopi")), std::nullopt);
    // The body is empty: the kind of operation and the id are enough.
    EXPECT_EQ(recorder->writes().last(),
              (SyncWriteOperation{kCollection, "delete", id, Json::object(), std::nullopt}));
    // A second clear finds no live row.
    prices.clear(QStringLiteral("kopi"));
    // Still the create and the first delete; the repeated clear sends nothing.
    EXPECT_EQ(recorder->writes().size(), 2);

    // The cleared row comes back under its id, live again here and in the cloud.
    prices.setPrice(QStringLiteral("kopi"), 17000, std::nullopt);
    const QList<BranchItemPrice> stored = rows();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].id, id);
    EXPECT_FALSE(stored[0].isDeleted);
    EXPECT_EQ(stored[0].price, 17000);
    // Unlike a plain update, this one also sends is_deleted as false; without it the cloud would
    // go on treating the price as cleared.
    EXPECT_EQ(recorder->writes().last(),
              (SyncWriteOperation{kCollection, "update", id,
                                  Json{{"price", 17000}, {"cost", nullptr}, {"is_deleted", false}},
                                  std::nullopt}));
    EXPECT_EQ(prices.priceFor(QStringLiteral("kopi"))->price, 17000);
}

TEST_F(BranchPriceRepositoryTest, WithoutARecorderOnlyTheLocalRowIsWritten)
{
    // The member has to be named through this, because inside its own initialiser the plain name
    // already means the new repository.
    BranchPriceRepository prices(this->prices, nullptr, nullptr, false, kBranch);
    prices.setPrice(QStringLiteral("teh"), std::nullopt, 900);
    // A row without a price is still a found row, since it may set only the cost. Callers must
    // check the price apart from the row.
    const std::optional<BranchItemPrice> found = prices.priceFor(QStringLiteral("teh"));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->price, std::nullopt); // the item's own price applies
    EXPECT_EQ(found->cost, 900.0);
    prices.clear(QStringLiteral("teh"));
    EXPECT_TRUE(rows()[0].isDeleted);
    EXPECT_TRUE(recorder->writes().isEmpty());
}

TEST_F(BranchPriceRepositoryTest, APriceChangeStillReachesTheOutboxAfterTheSyncFileIsLost)
{
    // An offline pro till: the write is kept in the main database until the cloud has it.
    const ScopedFixedClock clock(1'750'000'000);
    // The order matters: the pending writes take the main database and the store, and the recorder
    // keeps a plain pointer to the pending writes. Declared last, the recorder gives up its hold
    // first.
    TestDatabase main;
    SyncStore store(*db);
    PendingSyncWrites pending(main, store);
    auto till = std::make_shared<SyncRecorder>(store, kBranch, SyncRecorder::Signals{}, nullptr,
                                               true, false, &pending);
    // Uses the real recorder in place of the fake one, so the change really goes to the outbox and
    // to the copy in the main database.
    BranchPriceRepository(prices, till, nullptr, false, kBranch)
        .setPrice(QStringLiteral("kopi"), 15000, std::nullopt);
    const QList<SyncOutboxData> queued = store.pending(std::numeric_limits<qint64>::max());
    ASSERT_EQ(queued.size(), 1);

    // The sync file, which held the price and its entry, made anew.
    db->connection().executeScript(
        QStringLiteral("DELETE FROM sync_outbox; DELETE FROM branch_item_prices;"));
    // One entry is put back from the main database. The comparison covers the whole entry, so it
    // must return just as it was queued and not as a new write. The price row itself is not
    // checked.
    EXPECT_EQ(pending.repair(), 1);
    EXPECT_EQ(store.pending(std::numeric_limits<qint64>::max()), queued);
}

TEST_F(BranchPriceRepositoryTest, PriceForReadsTheCloudFirst)
{
    recorder->store.putMappings(QStringLiteral("Items"),
                                {IdPair{"c-kopi", "kopi"}, IdPair{"c-teh", "teh"}});
    auto cloud = std::make_shared<FakeCloudReadApi>();
    // The cloud is asked by cloud id although the caller says "kopi". An empty answer means that
    // it holds no live price for the item.
    cloud->onList(priceLookup("c-kopi"), {});
    // No local_id: the cloud id stands for it; the price is rounded, an odd date is 0.
    cloud->onList(priceLookup("c-teh"), {Json{{"id", 41},
                                              {"branch", "b1"},
                                              {"item", "c-teh"},
                                              {"price", "1500.5"},
                                              {"cost", "700.25"},
                                              {"is_deleted", false},
                                              {"date_updated", "kemarin"}}});
    cloud->onList(priceLookup("c-gula"), {Json{{"id", 42},
                                               {"local_id", "bp-gula"},
                                               {"price", nullptr},
                                               {"date_updated", "2026-12-01T00:00:00Z"}}});

    // Puts a local row of 15000 beside the cloud's empty answer, so the two sources disagree.
    repository().setPrice(QStringLiteral("kopi"), 15000, std::nullopt);
    BranchPriceRepository online = repository(cloud, true);
    // This recorder keeps no write on its way: the cloud's "none" stands.
    EXPECT_EQ(online.priceFor(QStringLiteral("kopi")), std::nullopt);
    // The empty cloud answer decides this look-up only; the local row is still there.
    EXPECT_EQ(online.cachedAll().size(), 1);

    // The numeric id 41 becomes text, the item goes back to its local id, and the price given as
    // text, 1500.5, is rounded up to 1501. The cost keeps its fraction.
    EXPECT_EQ(online.priceFor(QStringLiteral("teh")), (BranchItemPrice{.id = "41",
                                                                       .branch = "b1",
                                                                       .item = "teh",
                                                                       .price = 1501,
                                                                       .cost = 700.25,
                                                                       .isDeleted = false,
                                                                       .updatedAt = 0}));
    // This item has no mapping, so its id is sent as it stands. The local id wins over 42, the
    // branch not given is filled in from the repository, and a null price stays unset instead of
    // turning into 0.
    const std::optional<BranchItemPrice> gula = online.priceFor(QStringLiteral("c-gula"));
    ASSERT_TRUE(gula);
    EXPECT_EQ(gula->id, QStringLiteral("bp-gula"));
    EXPECT_EQ(gula->branch, QStringLiteral("b1"));
    EXPECT_EQ(gula->price, std::nullopt);
    // Midnight UTC on 1 December 2026, in seconds, not milliseconds.
    EXPECT_EQ(gula->updatedAt, 1796083200);

    // Offline, or with the server unreachable, the local row answers.
    EXPECT_EQ(repository(cloud, false).priceFor(QStringLiteral("kopi"))->price, 15000);
    // An HTTP 503 counts as the server being unreachable, so the sale can go on with the device's
    // own price.
    auto down = std::make_shared<FakeCloudReadApi>();
    down->onAnyList([](const FakeCloudReadApi::Read &) -> QList<Json> {
        throw HttpException(503, QStringLiteral("Server tidak tersedia"));
    });
    EXPECT_EQ(repository(down, true).priceFor(QStringLiteral("kopi"))->price, 15000);
    // Any other failure is the caller's.
    auto broken = std::make_shared<FakeCloudReadApi>();
    // An error that does not mean the server is unreachable must not be hidden behind a local
    // price that may be out of date.
    broken->onAnyList([](const FakeCloudReadApi::Read &) -> QList<Json> {
        throw std::runtime_error("unreadable");
    });
    EXPECT_THROW((void)repository(broken, true).priceFor(QStringLiteral("kopi")),
                 std::runtime_error);
}

// Online, where the cloud holds no price of the item, the device's row is charged only while a
// write of it is still on its way there; a price cleared or removed in the cloud is not.
TEST_F(BranchPriceRepositoryTest, TheDevicesRowStandsInForTheCloudsNoneOnlyWhileItsWriteIsOnItsWay)
{
    const ScopedFixedClock clock(1'750'000'000);
    // Declared in the order in which they use one another, with the recorder last.
    TestDatabase main;
    SyncStore store(*db);
    PendingSyncWrites pending(main, store);
    store.putMappings(QStringLiteral("Items"), {IdPair{"c-kopi", "kopi"}});
    // An offline till: its writes wait in the outbox, kept beside their change.
    auto till = std::make_shared<SyncRecorder>(store, kBranch, SyncRecorder::Signals{}, nullptr,
                                               true, false, &pending);
    // The cases run in order and build on one another: the second confirms the write queued by the
    // first, and the third changes the row that both left behind. Moving or removing one changes
    // what the later ones start from.
    const struct
    {
        const char *name;
        std::function<void()> arrange;
        QList<Json> cloud;
        // No value means that the branch's price is not charged.
        std::optional<qint64> charged;
    } cases[] = {
        {"set here, queued only",
         [&] {
             BranchPriceRepository(prices, till, nullptr, false, kBranch)
                 .setPrice(QStringLiteral("kopi"), 15000, std::nullopt);
         },
         {},
         15000},
        {"sent, then cleared or removed in the cloud (still live here until a mirror)",
         [&] {
             // The push found its entry done: nothing of it is on its way any more.
             QStringList sent;
             // Collects the ids of the queued entries and reports them as confirmed. The local row
             // stays live at 15000, yet the cloud's empty answer now counts.
             for (const SyncOutboxData &entry : store.pending(std::numeric_limits<qint64>::max()))
                 sent << entry.id;
             pending.confirmed(sent);
         },
         {},
         std::nullopt},
        {"changed here again, queued",
         [&] {
             BranchPriceRepository(prices, till, nullptr, false, kBranch)
                 .setPrice(QStringLiteral("kopi"), 16000, std::nullopt);
         },
         {},
         16000},
        {"live in both", [] {}, {Json{{"id", "c-bp"}, {"price", 17000}}}, 17000},
    };
    // The last case still has the 16000 from the third on the device. The cloud's 17000 is charged
    // all the same: a live cloud price wins, and the local row only fills in for an empty answer.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        auto cloud = std::make_shared<FakeCloudReadApi>();
        cloud->onList(priceLookup("c-kopi"), c.cloud);
        const std::optional<BranchItemPrice> found =
            BranchPriceRepository(prices, till, cloud, true, kBranch)
                .priceFor(QStringLiteral("kopi"));
        // A look-up that finds nothing and a row without a price both become an empty value here,
        // so this line cannot tell them apart.
        EXPECT_EQ(found ? found->price : std::nullopt, c.charged);
        // Offline the device's row answers whatever its state in the cloud.
        EXPECT_TRUE(BranchPriceRepository(prices, till, cloud, false, kBranch)
                        .priceFor(QStringLiteral("kopi")));
    }
}

// A cashier reads no cost: her look-up names none, and she sells at the branch's price the cloud
// holds, also on a device that has not mirrored it yet.
TEST_F(BranchPriceRepositoryTest, ACashiersLookUpAsksForNoCostAndGetsTheBranchPrice)
{
    recorder->store.putMappings(QStringLiteral("Items"), {IdPair{"c-kopi", "kopi"}});
    auto cloud = std::make_shared<FakeCloudReadApi>();
    // The look-up is written out because it differs from priceLookup in one point: the cost is not
    // among its fields.
    cloud->onList({kCollection,
                   QStringLiteral("id,local_id,branch,item,price,is_deleted,date_updated"),
                   Json{{"_and",
                         {{{"branch", {{"_eq", "b1"}}}},
                          {{"item", {{"_eq", "c-kopi"}}}},
                          {{"is_deleted", {{"_neq", true}}}}}}},
                   QString(), 1},
                  {Json{{"id", "c-bp"}, {"local_id", "bp-kopi"}, {"price", 17000}}});
    // The last argument says whether the cost may be read. The device has no row for this item, so
    // the price can only come from the cloud.
    BranchPriceRepository cashier(prices, recorder, cloud, true, kBranch, false);
    const std::optional<BranchItemPrice> found = cashier.priceFor(QStringLiteral("kopi"));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->price, 17000);
    EXPECT_EQ(found->cost, std::nullopt);
    // Stops the test here if no look-up was made, since the next line reads the first entry.
    ASSERT_EQ(cloud->lists().size(), 1);
    // The fields are split at the commas, so the check is for the exact name and not for a piece
    // of text within another field.
    EXPECT_FALSE(cloud->lists()[0].fields.split(QLatin1Char(',')).contains(QStringLiteral("cost")));
}

// The providers: a repository only in pro with an operational branch; the grid's map skips
// cleared rows.
TEST_F(BranchPriceRepositoryTest, TheProvidersFollowModeAndBranch)
{
    ProviderContainer container;
    // The overrides below capture these two by reference. Changing one has no effect until its
    // provider is invalidated and runs its function again.
    AppMode mode = AppMode::Pro;
    std::optional<QString> branch = kBranch;
    container.overrideWith<AppMode>(appModeProvider, [&](ProviderRef &) { return mode; });
    container.overrideWith<std::optional<QString>>(operationalBranchProvider,
                                                   [&](ProviderRef &) { return branch; });
    container.overrideWithValue<std::shared_ptr<BranchPriceStore>>(branchPriceStoreProvider,
                                                                   prices);
    container.overrideWithValue<std::shared_ptr<SyncRecorder>>(syncRecorderProvider, recorder);
    // With no cloud reader and the device offline, the map can come only from the local rows.
    container.overrideWithValue<std::shared_ptr<CloudReadApi>>(cloudReadApiProvider, nullptr);
    container.overrideWithValue(isOnlineProvider, false);
    container.overrideWithValue(effectiveRoleProvider, StaffRole::Owner);

    // Leaves one live row and one cleared row, so the map must hold kopi and not teh.
    repository().setPrice(QStringLiteral("kopi"), 15000, std::nullopt);
    repository().setPrice(QStringLiteral("teh"), 5000, std::nullopt);
    repository().clear(QStringLiteral("teh"));
    // Waits until the map is loaded with a value. A load that fails or never ends is reported as a
    // failure after ten seconds and does not pass for an empty map.
    const auto map = [&] {
        QHash<QString, BranchItemPrice> value;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                const auto state = container.read(cachedBranchPricesProvider)->state();
                if (state.isLoading() || !state.hasValue())
                    return false;
                value = state.value();
                return true;
            },
            10000));
        return value;
    };
    container.listen<std::shared_ptr<FutureNotifier<QHash<QString, BranchItemPrice>>>>(
        cachedBranchPricesProvider, nullptr, [](const auto &) {});

    ASSERT_TRUE(container.read(branchPriceRepositoryProvider));
    EXPECT_EQ(container.read(branchPriceRepositoryProvider)->branch(), kBranch);
    // With a single key left, the unordered hash can be compared with a list.
    EXPECT_EQ(map().keys(), QStringList{QStringLiteral("kopi")});

    // Each of the three is enough to leave no repository: lite mode although a branch is set, pro
    // without a branch, and pro with an empty branch id, which counts as none.
    const struct
    {
        AppMode mode;
        std::optional<QString> branch;
    } without[] = {{AppMode::Lite, kBranch}, {AppMode::Pro, std::nullopt}, {AppMode::Pro, ""}};
    for (const auto &c : without) {
        mode = c.mode;
        branch = c.branch;
        // Both are invalidated on each round, as the mode and the branch may both differ from the
        // round before.
        container.invalidate(appModeProvider);
        container.invalidate(operationalBranchProvider);
        EXPECT_FALSE(container.read(branchPriceRepositoryProvider));
        // Without a repository the map still loads and is simply empty, so a reader needs no
        // special case for lite mode.
        EXPECT_TRUE(map().isEmpty());
    }
}

} // namespace
