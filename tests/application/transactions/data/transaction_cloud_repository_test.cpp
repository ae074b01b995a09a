/*
 * Checks which requests the repository sends to the cloud for order lists, summaries, held orders
 * and a customer's orders, and how it turns the returned JSON into list items. The fake is told
 * beforehand which rows belong to which request, described by collection, fields, filter and sort,
 * so an expected row arrives only if the repository asks in that form. Payment labels come from a
 * second read of the payment methods, which held orders do without.
 */
#include "application/transactions/data/transaction_cloud_repository.h"

#include "foundation/utils/json.h"
#include "support/fake_cloud_read_api.h"

#include <gtest/gtest.h>

namespace {

const QString kFields =
    QStringLiteral("id,number,total,status,order_type,created_at,payment_method,customer.name");
// Stands first in every order filter expected here. JSON arrays compare by position, so the order
// of the conditions inside "_and" is part of what is checked.
const Json kLive = {{"is_deleted", {{"_neq", true}}}};

// 10 March 2025 in Jakarta.
const TxFilter kDay{.from = 1741539600, .to = 1741625999, .periodLabel = "Hari ini"};

FakeCloudReadApi::Read labelsRead()
{
    return {"SettingPaymentMethods", "name,label", Json(), {}, -1, 0};
}

} // namespace

TEST(TransactionCloudRepositoryTest, TheFilterListsItsConditionsInOrder)
{
    // Jakarta is seven hours ahead of UTC, so the local day from 00:00:00 to 23:59:59 runs from
    // 17:00:00 on the 9th to 16:59:59 on the 10th.
    const Json range = {
        {"created_at", {{"_between", {"2025-03-09T17:00:00.000Z", "2025-03-10T16:59:59.000Z"}}}}};
    EXPECT_EQ(TransactionCloudRepository::filterOf(kDay),
              (Json{{"_and", {kLive, {{"status", {{"_in", {"Completed"}}}}}, range}}}));

    // With every choice set, the optional conditions follow the time range in a fixed order:
    // payment method, order type, search. The search is a single "_or" over the order number and
    // the customer's name.
    const TxFilter full = kDay.copyWith({.status = TxStatusFilter::All,
                                         .paymentMethod = QStringLiteral("qris"),
                                         .orderType = OrderType::Delivery,
                                         .search = QStringLiteral("ani")});
    EXPECT_EQ(TransactionCloudRepository::filterOf(full),
              (Json{{"_and",
                     {kLive,
                      {{"status", {{"_in", {"Completed", "Saved", "Void"}}}}},
                      range,
                      {{"payment_method", {{"_eq", "qris"}}}},
                      {{"order_type", {{"_eq", "Delivery"}}}},
                      {{"_or",
                        {{{"number", {{"_icontains", "ani"}}}},
                         {{"customer", {{"name", {{"_icontains", "ani"}}}}}}}}}}}}));
}

TEST(TransactionCloudRepositoryTest, PagesAndSummariesReadTheirFieldsAndMapDefaults)
{
    FakeCloudReadApi cloud;
    const TxFilter filter = kDay.copyWith({.sort = TxSort::Highest});
    // The rows cover the forms a value can arrive in: a numeric id, a total as decimal text, a
    // null total, a customer given as a plain id instead of an object, and fields left out
    // altogether.
    cloud.onList(
        {"Orders", kFields, TransactionCloudRepository::filterOf(filter), "-total", 50, 50},
        {Json{{"id", 7},
              {"number", "SO-250310001"},
              {"total", "45000.00"},
              {"status", "Completed"},
              {"order_type", "DineIn"},
              {"created_at", "2025-03-10T03:00:00.000Z"},
              {"payment_method", "cash"},
              {"customer", {{"name", "Ani"}}}},
         Json{{"id", "o2"}, {"total", nullptr}, {"payment_method", "qris"}, {"customer", "c-9"}},
         Json{{"id", "o3"}, {"payment_method", "transfer"}}});
    // An empty label falls back to the method's name, as does a method with no row here, such as
    // "transfer". The row without a name matches no order.
    cloud.onList(labelsRead(),
                 {Json{{"name", "cash"}, {"label", "Tunai"}}, Json{{"name", "qris"}, {"label", ""}},
                  Json{{"label", "Tanpa nama"}}});

    const QList<TransactionListItem> page = TransactionCloudRepository(cloud).list(filter, 50);
    ASSERT_EQ(page.size(), 3);
    EXPECT_EQ(page[0], (TransactionListItem{"7", "SO-250310001", 45000, 1741575600, "Ani", "cash",
                                            "Tunai", "Completed", "DineIn"}));
    // The customer arrived as the bare id "c-9", so no name can be read from it, and the missing
    // number becomes a dash.
    EXPECT_EQ(page[1],
              (TransactionListItem{
                  .id = "o2", .number = "-", .paymentMethod = "qris", .paymentLabel = "qris"}));
    EXPECT_EQ(page[2].paymentLabel, QStringLiteral("transfer"));

    // The summary reads only the totals, every row.
    cloud.onList({"Orders", "total", TransactionCloudRepository::filterOf(kDay), {}, -1, 0},
                 {Json{{"total", 1000}}, Json{{"total", "2500.4"}}, Json{{"total", nullptr}}});
    // The amounts become 1000, 2500 and 0, together 3500. The row with the null total still counts
    // as an order, hence 3.
    EXPECT_EQ(TransactionCloudRepository(cloud).summary(kDay), (TxSummary{3, 3500}));
}

TEST(TransactionCloudRepositoryTest, HeldAndCustomerOrdersReadTheirOwnFilters)
{
    FakeCloudReadApi cloud;
    const Json saved = {{"status", {{"_eq", "Saved"}}}};
    cloud.onList({"Orders", kFields, Json{{"_and", {kLive, saved}}}, "-created_at", 200, 0},
                 {Json{{"id", "h1"}, {"payment_method", "cash"}}});
    // The branch condition is added only for a branch that is not empty: both an absent branch and
    // an empty string send the first request.
    cloud.onList({"Orders", kFields, Json{{"_and", {kLive, saved, {{"branch", {{"_eq", "b1"}}}}}}},
                  "-created_at", 200, 0},
                 {});
    TransactionCloudRepository repository(cloud);
    // Held orders show the method name as their label.
    EXPECT_EQ(repository.savedOrders(std::nullopt).first().paymentLabel, QStringLiteral("cash"));
    EXPECT_EQ(repository.savedOrders(QString()).size(), 1);
    EXPECT_TRUE(repository.savedOrders(QStringLiteral("b1")).isEmpty());

    const Json completed = {{"status", {{"_eq", "Completed"}}}};
    const Json ani = {{"customer", {{"_eq", "ani"}}}};
    cloud.onList({"Orders", kFields, Json{{"_and", {kLive, completed, ani}}}, "-created_at"},
                 {Json{{"id", "o1"}, {"payment_method", "cash"}}});
    cloud.onList({"Orders", kFields,
                  Json{{"_and", {kLive, completed, ani, {{"branch", {{"_eq", "b1"}}}}}}},
                  "-created_at"},
                 {});
    // A customer's orders do look up the labels, so "cash" comes back as "Tunai" here, while the
    // held order above kept "cash".
    cloud.onList(labelsRead(), {Json{{"name", "cash"}, {"label", "Tunai"}}});
    EXPECT_EQ(repository.byCustomer("ani").first().paymentLabel, QStringLiteral("Tunai"));
    EXPECT_TRUE(repository.byCustomer("ani", QStringLiteral("b1")).isEmpty());
}
