/*
 * Covers how tables and the board are read, first from a scripted cloud API and then through the
 * providers. Tables and open orders are joined by table id into board entries, and the providers
 * fall back to local rows when the cloud read fails. The two read constants hold the exact
 * requests the fake is told to answer, so filters and sort orders are part of what is tested.
 */
#include "application/dining_tables/dining_table_providers.h"

#include "application/core/app_mode/app_mode_providers.h"
#include "application/core/cloud/cloud_read_providers.h"
#include "application/core/connectivity/connectivity_providers.h"
#include "application/core/database/database_providers.h"
#include "application/core/providers/revision_providers.h"
#include "application/core/sync/sync_service_providers.h"
#include "foundation/utils/json.h"
#include "data/local/daos/dining_table_dao.h"
#include "application/dining_tables/data/dining_table_board_repository.h"
#include "application/dining_tables/data/dining_table_cloud_repository.h"
#include "application/operations/operations_counter_sources.h"
#include "support/catalogue_fixture.h"
#include "support/fake_cloud_read_api.h"
#include "support/provider_answer.h"

#include <gtest/gtest.h>

namespace {

const FakeCloudReadApi::Read kTables{
    "DiningTables", "id,branch,name,area,capacity,sort,is_deleted",
    Json::parse(R"({"_and":[{"branch":{"_eq":"b1"}},{"is_deleted":{"_neq":true}}]})"),
    "area,sort,name"};
// Sorted oldest first, which is what lets the board keep the first order it meets for a table.
// Orders without a table are filtered out because they could not be matched to an entry.
const FakeCloudReadApi::Read kOpenOrders{
    "Orders", "id,number,total,created_at,dining_table,customer.name",
    Json::parse(R"({"_and":[{"branch":{"_eq":"b1"}},{"status":{"_eq":"Saved"}},)"
                R"({"dining_table":{"_nnull":true}},{"is_deleted":{"_neq":true}}]})"),
    "created_at"};

// The two records differ in shape: the branch is an object in one and a bare id in the other,
// numbers arrive as text or with a fraction, and the second has no area, sort or is_deleted.
QList<Json> cloudTables()
{
    return {Json::parse(R"({"id":"t1","branch":{"id":"b1"},"name":"Meja 1","area":null,)"
                        R"("capacity":"4","sort":2.9,"is_deleted":false})"),
            Json::parse(R"({"id":"t2","branch":"b1","name":"Meja 2","capacity":"x"})")};
}

TEST(DiningTableCloudTest, RecordsReadAsTablesAndTheBoardKeepsTheOldestOpenOrder)
{
    FakeCloudReadApi api;
    api.onList(kTables, cloudTables());
    // Both orders sit on t1, one through an object and one through a bare id, so both forms must
    // be understood before the older one can win over the newer.
    api.onList(kOpenOrders,
               {Json::parse(R"({"id":"o-old","number":"SO-1","total":"12000.5",)"
                            R"("created_at":"2026-01-01T10:00:00Z","dining_table":{"id":"t1"}})"),
                Json::parse(R"({"id":"o-new","number":"SO-2","total":5,)"
                            R"("created_at":"2026-01-01T11:00:00Z","dining_table":"t1"})")});
    const QList<DiningTableBoardEntry> board = DiningTableBoardRepository::cloud(api, "b1");
    ASSERT_EQ(board.size(), 2);
    EXPECT_EQ(board[0].table.branch, "b1");
    // Text that holds a number is read as that number, while "x" on the second table gives no
    // capacity instead of zero. The sort 2.9 is cut to 2, not rounded.
    EXPECT_EQ(board[0].table.capacity, std::optional<qint64>(4));
    EXPECT_EQ(board[0].table.sort, 2);
    EXPECT_EQ(board[0].table.area, std::nullopt);
    EXPECT_EQ(board[0].orderId, std::optional<QString>("o-old"));
    // Money is rounded, unlike sort: 12000.5 becomes 12001.
    EXPECT_EQ(board[0].orderTotal, std::optional<qint64>(12001));
    // The ISO time is read as UTC and kept as seconds since the Unix epoch.
    EXPECT_EQ(board[0].orderCreatedAt, std::optional<qint64>(1767261600));
    EXPECT_TRUE(board[0].occupied());
    EXPECT_EQ(board[1].table.capacity, std::nullopt);
    EXPECT_EQ(board[1].table.sort, 0);
    EXPECT_FALSE(board[1].occupied());
    EXPECT_EQ(board[1].orderNumber, std::nullopt);
}

struct Board : CatalogueFixture
{
    explicit Board(std::optional<QString> branch)
    {
        // With the app online, local rows can appear because a cloud read failed, not because none
        // was tried.
        container.overrideWithValue(isOnlineProvider, true);
        // The explicit type argument converts the fake's pointer to the interface pointer that the
        // provider holds.
        container.overrideWithValue<std::shared_ptr<SyncRecorder>>(syncRecorderProvider, recorder);
        container.overrideWithValue(diningTableDaoProvider, std::make_shared<DiningTableDao>(db));
        container.overrideWithValue<std::shared_ptr<CloudReadApi>>(cloudReadApiProvider, cloud);
        container.overrideWithValue(operationalBranchProvider, std::move(branch));
    }

    // The optional keeps a missing answer apart from an empty list, so comparing with an empty
    // list also proves that an answer came.
    template<typename T>
    [[nodiscard]] std::optional<T> answer(const NotifierProvider<FutureNotifier<T>> &provider)
    {
        return awaitAnswer(container, provider);
    }

    std::shared_ptr<FakeCloudReadApi> cloud = std::make_shared<FakeCloudReadApi>();
    // Declared last, so it is destroyed before the cloud and the fixture's database that its
    // values use.
    ProviderContainer container;
};

TEST(DiningTableProvidersTest, WithoutABranchBothListsAreEmptyWithoutARead)
{
    // An unset branch and an empty one have to behave alike.
    for (const std::optional<QString> &branch :
         {std::optional<QString>(), std::optional<QString>("")}) {
        Board board(branch);
        EXPECT_EQ(board.answer(diningTablesProvider), QList<DiningTable>());
        EXPECT_EQ(board.answer(diningTableBoardProvider), QList<DiningTableBoardEntry>());
        // An empty list could also come from a read that found no rows; the log shows that no
        // request was made.
        EXPECT_TRUE(board.cloud->lists().isEmpty());
    }
}

TEST(DiningTableProvidersTest, TheBoardFallsBackToTheDeviceAndCountsOccupiedTables)
{
    Board board("b1");
    // t3 belongs to another branch and would raise the size to 3 if the local read ignored the
    // branch.
    board.sql("INSERT INTO dining_tables (id, branch, name, area, sort) VALUES"
              " ('t1', 'b1', 'Meja 1', NULL, 0), ('t2', 'b1', 'Meja 2', 'Teras', 0),"
              " ('t3', 'b2', 'Meja 3', NULL, 0)");
    board.sql("INSERT INTO orders (id, number, status, subtotal, total, created_at, dining_table)"
              " VALUES ('o1', 'SO-1', 'Saved', 0, 7000, 1700000000, 't2')");
    // The tables read fails with a connection error, which must lead to the local rows and not to
    // an error or an empty board.
    board.cloud->onList(
        kTables, {},
        std::make_exception_ptr(HttpException(HttpFailureKind::ConnectionError, QString())));
    const std::optional<QList<DiningTableBoardEntry>> entries =
        board.answer(diningTableBoardProvider);
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 2);
    EXPECT_EQ((*entries)[0].table.id, "t1");
    EXPECT_FALSE((*entries)[0].occupied());
    EXPECT_EQ((*entries)[1].orderTotal, std::optional<qint64>(7000));
    // t2 has the Saved order and t1 has none, so one table counts as occupied.
    EXPECT_EQ(board.answer(occupiedTableCountSourceProvider), 1);
}

TEST(DiningTableProvidersTest, TablesComeFromTheCloudWhenItCanBeRead)
{
    Board board("b1");
    // No table is stored locally here, so the two rows can have come from the cloud alone.
    board.cloud->onList(kTables, cloudTables());
    const std::optional<QList<DiningTable>> tables = board.answer(diningTablesProvider);
    ASSERT_TRUE(tables);
    EXPECT_EQ(tables->size(), 2);
    EXPECT_EQ(tables->first().id, "t1");
}

} // namespace
