/*
 * Runs conflicts() of SelfOrderRepository on hand-built orders and compares the messages it
 * reports with scripted item, price and stock rows. Catalogue scripts the fake read API and
 * returns the messages as one ordered list, so both wording and sequence are checked. The
 * remaining tests build their own fake, for an order without lines and for a read that throws.
 */
#include "application/self_order/data/self_order_repository.h"

#include "foundation/utils/json.h"
#include "support/fake_cloud_read_api.h"

#include <gtest/gtest.h>

namespace {

// The fifth field is qty times price cut to a whole number: 2.5 at 15000 gives 37500.
SelfOrderLine line(const QString &item, const QString &name, double qty, qint64 price)
{
    return {item, name, qty, price, qint64(qty * price), std::nullopt};
}

struct Catalogue
{
    // Answers the three reads for the order's item ids from the rows given.
    Catalogue(const QStringList &ids, QList<Json> items, QList<Json> prices, QList<Json> stock)
    {
        // Repeated ids are kept in the order passed, so an order with two kopi lines must list
        // kopi twice in the filter.
        Json in = Json::array();
        for (const QString &id : ids)
            in.push_back(id);
        const Json live = Json{{"is_deleted", {{"_neq", true}}}};
        const Json inBranch = Json{{"_and", Json::array({Json{{"branch", {{"_eq", "b1"}}}},
                                                         Json{{"item", {{"_in", in}}}}, live})}};
        api->onList({"Items", "id,name,price,stock_enabled",
                     Json{{"_and", Json::array({Json{{"id", {{"_in", in}}}}, live})}}},
                    std::move(items));
        api->onList({"BranchItemPrice", "item,price", inBranch}, std::move(prices));
        // Only this read asks for a sort order, because the first stock row of an item is the one
        // that counts.
        api->onList(
            {"Stocks", "item,stock,created_at,date_created", inBranch, "-created_at,-date_created"},
            std::move(stock));
    }

    QStringList conflictsOf(const QList<SelfOrderLine> &lines) const
    {
        SelfOrderInboxItem order;
        order.lines = lines;
        QStringList messages;
        for (const SelfOrderConflict &conflict : repository.conflicts(order, "b1"))
            messages << conflict.message;
        return messages;
    }

    // Must stay declared before the repository, whose initializer copies this pointer; the
    // constructor body then scripts the same object the repository reads from.
    std::shared_ptr<FakeCloudReadApi> api = std::make_shared<FakeCloudReadApi>();
    SelfOrderRepository repository{api, SelfOrderServiceClient(QString(), {}, {}), [] {}};
};

TEST(SelfOrderConflictsTest, PricesStockAndMissingItemsAgainstTheCatalogueOfNow)
{
    // Teh has stock_enabled false, so 99 pieces pass without a stock row. Roti gives its price and
    // flag as strings, which count like 8000 and true, and its stock of 3 just covers the 3
    // ordered. Gula has no item row and counts as gone. Susu is tracked but has no stock row, so
    // its stock is 0. The stock row without an item is ignored.
    Catalogue catalogue(
        {"kopi", "teh", "roti", "gula", "kopi", "susu"},
        {Json::parse(R"({"id":"kopi","price":9000,"stock_enabled":true})"),
         Json::parse(R"({"id":"teh","price":5000,"stock_enabled":false})"),
         Json::parse(R"({"id":"roti","price":"8000","stock_enabled":"1"})"),
         Json::parse(R"({"id":"susu","price":4000,"stock_enabled":1})")},
        // The last row of an item wins.
        {Json::parse(R"({"item":"kopi","price":16000})"),
         Json::parse(R"({"item":{"id":"kopi"},"price":17000})")},
        // Newest first: the first row of an item counts.
        {Json::parse(R"({"item":"kopi","stock":2})"), Json::parse(R"({"item":"kopi","stock":50})"),
         Json::parse(R"({"item":"roti","stock":3})"), Json::parse(R"({"stock":1})")});
    // Each line is judged alone: both kopi lines are held against the full stock of 2, not against
    // their sum of 5.5. The branch price 17000 beats the item price 9000, so only the line at
    // 15000 reports a change. Quantities print without decimals when whole, otherwise with two.
    EXPECT_EQ(
        catalogue.conflictsOf({line("kopi", "Kopi", 2.5, 15000), line("teh", "Teh", 99, 5000),
                               line("roti", "Roti", 3, 8000), line("gula", "Gula", 1, 1),
                               line("kopi", "Kopi", 3, 17000), line("susu", "Susu", 1, 4000)}),
        (QStringList{"Harga Kopi berubah dari Rp15000 menjadi Rp17000.",
                     "Stok Kopi tersisa 2, pesanan meminta 2.50.", "Gula sudah tidak tersedia.",
                     "Stok Kopi tersisa 2, pesanan meminta 3.",
                     "Stok Susu tersisa 0, pesanan meminta 1."}));
}

TEST(SelfOrderConflictsTest, AnOrderWithoutLinesReadsNothing)
{
    auto api = std::make_shared<FakeCloudReadApi>();
    SelfOrderRepository repository(api, SelfOrderServiceClient(QString(), {}, {}), [] {});
    EXPECT_EQ(repository.conflicts({}, "b1"), QList<SelfOrderConflict>{SelfOrderConflict{
                                                  QStringLiteral("Order tidak memiliki item.")}});
    EXPECT_TRUE(api->lists().isEmpty());
}

TEST(SelfOrderConflictsTest, AFailedReadFailsTheWholeCheck)
{
    SelfOrderInboxItem order;
    order.lines = {line("kopi", "Kopi", 1, 1)};
    auto failing = std::make_shared<FakeCloudReadApi>();
    failing->onAnyList([](const FakeCloudReadApi::Read &read) -> QList<Json> {
        // The other reads return no rows, so a swallowed error would show up as an ordinary
        // conflict about a missing item instead of an exception.
        if (read.collection == "Stocks")
            throw HttpException(500, QStringLiteral("x"));
        return {};
    });
    SelfOrderRepository repository(failing, SelfOrderServiceClient(QString(), {}, {}), [] {});
    EXPECT_THROW((void)repository.conflicts(order, "b1"), HttpException);
}

} // namespace
