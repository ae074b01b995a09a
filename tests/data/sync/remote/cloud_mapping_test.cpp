/*
 * Checks the other direction, from local columns to the JSON sent to the cloud, for one production
 * run with and without its cost.
 */
#include "data/sync/remote/cloud_mapping.h"

#include "foundation/utils/json.h"
#include "data/local/cloud_collections.h"
#include "data/local/tables/production_tables.h"

#include <gtest/gtest.h>

TEST(CloudMappingTest, APayloadSendsTheWrittenColumnsUnderCloudNames)
{
    ProductionsCompanion run;
    run.id = QStringLiteral("r1");
    run.qty = 2;
    run.totalCost = 80;
    run.note = std::nullopt;
    run.createdAt = 1700000000;
    run.branch = QStringLiteral("b1");
    const CloudCollection &productions = CloudCollections::get(QStringLiteral("Productions"));

    const Json owner = CloudMapping::payloadOf(productions, run.toColumns(), true);
    // The whole object is compared, so an extra field fails too. The note was set to null and is
    // sent as null, and 1700000000 seconds becomes 2023-11-14T22:13:20Z.
    EXPECT_EQ(owner, Json({{"local_id", "r1"},
                           {"qty", 2},
                           {"total_cost", 80},
                           {"cost_auto_updated", false},
                           {"status", "Completed"},
                           {"note", nullptr},
                           {"created_at", "2023-11-14T22:13:20.000Z"},
                           {"is_deleted", false}}))
        << "defaults filled, times as UTC text, the branch left to the recorder";

    const Json cashier = CloudMapping::payloadOf(productions, run.toColumns(), false);
    EXPECT_FALSE(cashier.contains("total_cost"));
    // One field fewer than the owner's payload shows that nothing besides the cost was dropped.
    EXPECT_EQ(cashier.size(), owner.size() - 1);
}
