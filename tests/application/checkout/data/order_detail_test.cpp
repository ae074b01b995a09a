/*
 * Checks how the detail of one order is put together from the local tables, from scripted cloud
 * rows, or by choosing between the two. The fixture hands readOrderDetail a reader over a seeded
 * database, a cloud reader that may be absent, a recorder holding the id mappings and an online
 * flag. The tests tell the source by the order number and by the reads the fake cloud recorded.
 * The closing test covers the provider that supplies the cloud reader and needs no database.
 */
#include "application/checkout/order_detail_provider.h"

#include "foundation/utils/json.h"
#include "data/local/daos/customer_dao.h"
#include "data/local/daos/order_dao.h"
#include "data/local/daos/setting_dao.h"
#include "application/checkout/data/checkout_cloud_repository.h"
#include "application/checkout/data/cloud_list_reader.h"
#include "application/checkout/data/order_detail_reader.h"
#include "application/core/cloud/cloud_read_providers.h"
#include "application/core/providers/provider_container.h"
#include "support/fake_cloud_read_api.h"
#include "support/fake_sync_recorder.h"
#include "support/test_database.h"

#include <gtest/gtest.h>

namespace {

// Answers each collection with its scripted rows and records every read.
class FakeCloudListReader final : public CloudListReader
{
public:
    struct Read
    {
        QString collection;
        Json filter;
    };

    // Ignores the field list and the limit, and does not apply the filter: the scripted rows come
    // back whole, and a collection without a script gives an empty array. A test that cares about
    // the filter has to look at reads.
    Json list(const QString &collection, const QString &, const Json &filter,
              std::optional<int>) override
    {
        reads.append({collection, filter});
        return rows.value(collection, Json::array());
    }

    QHash<QString, Json> rows;
    QList<Read> reads;
};

class OrderDetailTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The rows differ on purpose. Item i1 has a name other than its product's, i2 has the same
        // name and i3 has none; the "cash" method is deleted but labelled, while "blank" is live
        // with an empty label.
        db.connection().executeScript(QStringLiteral(
            "INSERT INTO setting_general (name, value) VALUES ('receipt_header', 'Jl. Melati 1'),"
            " ('receipt_footer', 'Terima kasih');"
            "INSERT INTO customers (id, name) VALUES ('c1', 'Budi');"
            "INSERT INTO products (id, name) VALUES ('p1', 'Es Teh'), ('p2', 'Nasi Goreng');"
            "INSERT INTO items (id, product, name, price) VALUES ('i1', 'p1', 'Jumbo', 5000),"
            " ('i2', 'p2', 'Nasi Goreng', 25000), ('i3', 'p2', '', 25000);"
            "INSERT INTO setting_payment_methods (name, label, type, is_deleted) VALUES"
            " ('cash', 'Tunai', 'cash', 1), ('blank', '', 'cash', 0);"));
    }

    // The extra text is a piece of SQL that starts with a comma and holds exactly two values, for
    // the two loyalty columns added when it is not empty. An example is ", 'acc-1', 'pending'".
    // Passing all three arguments to arg() at once keeps a percent sign in one of them from being
    // replaced by the next.
    void addOrder(const QString &id, const QString &extra = {})
    {
        db.connection().executeScript(
            QStringLiteral("INSERT INTO orders (id, number, subtotal, total, customer, "
                           "payment_method, status%1) VALUES ('%2', 'SO-%2', 35000, 35000, 'c1', "
                           "'cash', 'Completed'%3);")
                .arg(extra.isEmpty() ? QString()
                                     : QStringLiteral(", loyalty_account, loyalty_state"),
                     id, extra));
    }

    // The first two lines add up to the order's 35000 (10000 + 25000). The third is marked deleted
    // and must not show up in a detail.
    void addLines(const QString &orderId)
    {
        db.connection().executeScript(
            QStringLiteral(
                "INSERT INTO order_items (id, orders, product, item, qty, price, subtotal, note,"
                " is_deleted) VALUES ('%1-a', '%1', 'p1', 'i1', 2, 5000, 10000, NULL, 0),"
                " ('%1-b', '%1', 'p2', 'i2', 1, 25000, 25000, 'pedas', 0),"
                " ('%1-c', '%1', 'p2', 'i3', 1, 25000, 25000, NULL, 1);")
                .arg(orderId));
    }

    // Without cloudDirect the cloud reader is null, so only local data can answer.
    OrderDetail read(const QString &id, bool cloudDirect, bool online = true)
    {
        return readOrderDetail(id, {reader, cloudDirect ? &cloud : nullptr, &recorder, online});
    }

    // Members are constructed in the order they are declared, so the database must stay ahead of
    // the DAOs, and the DAOs ahead of the reader that takes them.
    TestDatabase db;
    OrderDao orders{db};
    CustomerDao customers{db};
    SettingDao settings{db};
    OrderDetailReader reader{orders, customers, settings};
    FakeCloudListReader cloud;
    FakeSyncRecorder recorder;
};

TEST_F(OrderDetailTest, LocalOrderGathersLinesCustomerLabelAndTexts)
{
    addOrder(QStringLiteral("o1"));
    addLines(QStringLiteral("o1"));

    const OrderDetail detail = read(QStringLiteral("o1"), false);
    ASSERT_TRUE(detail.order.has_value());
    EXPECT_EQ(detail.order->number, QStringLiteral("SO-o1"));
    EXPECT_EQ(detail.customerName, QStringLiteral("Budi"));
    EXPECT_EQ(detail.paymentMethodLabel, QStringLiteral("Tunai")); // a deleted method still names
    EXPECT_EQ(detail.receiptHeader, QStringLiteral("Jl. Melati 1"));
    EXPECT_EQ(detail.receiptFooter, QStringLiteral("Terima kasih"));
    // Sorted here because the test does not rely on the order in which lines are read. The
    // quantities 2 and 1 differ, so the result is unambiguous.
    QList<ReceiptLine> lines = detail.lines;
    std::sort(lines.begin(), lines.end(),
              [](const auto &a, const auto &b) { return a.qty > b.qty; });
    // The deleted line is gone. "Jumbo" is shown beside its product, while the second line has no
    // item name because it equals the product name.
    EXPECT_EQ(lines, (QList<ReceiptLine>{{QStringLiteral("Es Teh"), QStringLiteral("Jumbo"), 2,
                                          5000, 10000, std::nullopt},
                                         {QStringLiteral("Nasi Goreng"), std::nullopt, 1, 25000,
                                          25000, QStringLiteral("pedas")}}));
}

TEST_F(OrderDetailTest, PaymentLabelFallsBackToTheMethodKey)
{
    const struct
    {
        const char *name;
        const char *method;
        // A method without a settings row is shown by its key. A row with an empty label keeps
        // that label, so the second case expects an optional holding an empty string and not an
        // unset one.
        std::optional<QString> label;
    } cases[] = {{"no settings row", "ovo", QStringLiteral("ovo")},
                 {"empty local label", "blank", QString()}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases reuse the order id "o", so the order of the previous case has to go first.
        db.connection().execute(QStringLiteral("DELETE FROM orders"), {});
        db.connection().execute(QStringLiteral("INSERT INTO orders (id, number, subtotal, total, "
                                               "payment_method) VALUES ('o', 'SO-o', 0, 0, ?)"),
                                {QString::fromLatin1(c.method)});
        EXPECT_EQ(read(QStringLiteral("o"), false).paymentMethodLabel, c.label);
    }
}

TEST_F(OrderDetailTest, UnknownOrderWithoutCloudKeepsTheReceiptTexts)
{
    const OrderDetail detail = read(QStringLiteral("missing"), false);
    EXPECT_FALSE(detail.order.has_value());
    EXPECT_TRUE(detail.lines.isEmpty());
    EXPECT_EQ(detail.customerName, std::nullopt);
    EXPECT_EQ(detail.paymentMethodLabel, std::nullopt);
    // The texts come from the general settings and not from the order, so they are filled even
    // when no order is found.
    EXPECT_EQ(detail.receiptHeader, QStringLiteral("Jl. Melati 1"));
    EXPECT_EQ(detail.receiptFooter, QStringLiteral("Terima kasih"));
}

TEST_F(OrderDetailTest, CloudDirectReadsTheLocalOrderWhenItHasLines)
{
    addOrder(QStringLiteral("o1"));
    addLines(QStringLiteral("o1"));
    // Ties the local id to a cloud id, which lets the second read below start from the cloud id.
    recorder.putMapping(QStringLiteral("Orders"), QStringLiteral("o1"), QStringLiteral("cloud-1"));

    // Two of the three stored lines are left once the deleted one is dropped.
    EXPECT_EQ(read(QStringLiteral("o1"), true).lines.size(), 2);
    // A cloud id reads the local order it is mapped to.
    const OrderDetail byCloudId = read(QStringLiteral("cloud-1"), true);
    ASSERT_TRUE(byCloudId.order.has_value());
    EXPECT_EQ(byCloudId.order->id, QStringLiteral("o1"));
    // With lines at hand locally, neither read may touch the cloud, even though a cloud reader is
    // present and the flag says online.
    EXPECT_TRUE(cloud.reads.isEmpty());
}

TEST_F(OrderDetailTest, BareLoyaltyRecordIsReadFromTheCloudOnlyWhenSettledAndOnline)
{
    recorder.putMapping(QStringLiteral("Orders"), QStringLiteral("o1"), QStringLiteral("cloud-1"));
    cloud.rows[QStringLiteral("Orders")] =
        Json::array({{{"id", "cloud-1"}, {"number", "SO-CLOUD"}, {"total", 35000}}});
    // No lines are added in this test, which is what makes the local record bare. The cloud may
    // replace it only when the state is neither pending nor void_pending and the device is online;
    // otherwise the local record is shown as it is.
    const struct
    {
        const char *name;
        // Written with its own quotes so that the unquoted NULL can stand beside the text states.
        const char *state; // SQL literal
        bool online;
        bool fromCloud;
    } cases[] = {{"pending", "'pending'", true, false},
                 {"void pending", "'void_pending'", true, false},
                 {"rejected online", "'rejected'", true, true},
                 {"no state online", "NULL", true, true},
                 {"rejected offline", "'rejected'", false, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        db.connection().execute(QStringLiteral("DELETE FROM orders"), {});
        addOrder(QStringLiteral("o1"), QStringLiteral(", 'acc-1', %1").arg(QLatin1String(c.state)));
        // The fake lives through all the cases, so reads of an earlier one would otherwise count
        // against this one.
        cloud.reads.clear();
        const OrderDetail detail = read(QStringLiteral("o1"), true, c.online);
        ASSERT_TRUE(detail.order.has_value());
        EXPECT_EQ(detail.order->number,
                  c.fromCloud ? QStringLiteral("SO-CLOUD") : QStringLiteral("SO-o1"));
        if (c.fromCloud) {
            ASSERT_FALSE(cloud.reads.isEmpty());
            // The cloud is asked for the mapped id "cloud-1", not for the local "o1".
            EXPECT_EQ(cloud.reads.first().filter, Json({{"id", {{"_eq", "cloud-1"}}}}));
        } else {
            EXPECT_TRUE(cloud.reads.isEmpty());
        }
    }
}

TEST_F(OrderDetailTest, OrderMissingLocallyIsReadFromTheCloud)
{
    // The values come in mixed shapes, as text, fractions, null and an unreadable date, to pin how
    // each is converted.
    cloud.rows[QStringLiteral("Orders")] = Json::array({{{"id", "cloud-9"},
                                                         {"number", "SO-9"},
                                                         {"customer", "cust-1"},
                                                         {"subtotal", "15000.00"},
                                                         {"total", 15000.5},
                                                         {"payment_method", "qris"},
                                                         {"payment_amount", nullptr},
                                                         {"created_at", "not a date"},
                                                         {"is_deleted", "1"},
                                                         {"loyalty_account", "acc-1"},
                                                         {"loyalty_earned", 3.9},
                                                         {"loyalty_redeemed", -2.5},
                                                         {"tax_percentage", 10}}});
    cloud.rows[QStringLiteral("OrderItems")] = Json::array({{{"qty", 2.5},
                                                             {"price", "5000"},
                                                             {"subtotal", 12500},
                                                             {"note", nullptr},
                                                             {"product", {{"name", "Es Teh"}}},
                                                             {"item", {{"name", "Es Teh"}}}},
                                                            {{"qty", 1},
                                                             {"price", 3000},
                                                             {"subtotal", 3000},
                                                             {"product", nullptr},
                                                             {"item", {{"name", "Gelas"}}}}});
    cloud.rows[QStringLiteral("Customers")] = Json::array({{{"name", "Sari"}}});
    cloud.rows[QStringLiteral("SettingPaymentMethods")] =
        Json::array({{{"name", "qris"}, {"label", ""}}});
    // The fake returns this row whatever name is asked for, so the header takes its value although
    // the row is called "x".
    cloud.rows[QStringLiteral("SettingGeneral")] =
        Json::array({{{"name", "x"}, {"value", "Teks"}}});

    // The online flag is false here and the cloud is still read. That flag holds back the
    // replacement of a bare local record, not the lookup of an order that has no local row.
    const OrderDetail detail = read(QStringLiteral("cloud-9"), true, false);
    ASSERT_TRUE(detail.order.has_value());
    const OrderRow &order = *detail.order;
    EXPECT_EQ(order.id, QStringLiteral("cloud-9"));
    EXPECT_EQ(order.subtotal, 15000);
    // Amounts are rounded, so 15000.5 becomes 15001, and the text "15000.00" above is read as a
    // number.
    EXPECT_EQ(order.total, 15001);
    EXPECT_EQ(order.paymentAmount, std::nullopt);
    // An unreadable date gives 0, while an absent one gives no value, as the last check of this
    // test shows.
    EXPECT_EQ(order.createdAt, 0);
    EXPECT_TRUE(order.isDeleted);
    // Points are cut toward zero and not rounded: 3.9 gives 3 and -2.5 gives -2.
    EXPECT_EQ(order.loyaltyEarned, 3);
    EXPECT_EQ(order.loyaltyRedeemed, -2);
    EXPECT_EQ(order.taxPercentage, 10);
    // The scripted row has no discount field, and the absence is kept as an unset value instead of
    // a zero.
    EXPECT_EQ(order.discountAmount, std::nullopt);
    // The quantity 2.5 is rounded to 3. An item named like its product adds no second name, and a
    // null product leaves the product name empty while the item name "Gelas" is kept.
    EXPECT_EQ(
        detail.lines,
        (QList<ReceiptLine>{{QStringLiteral("Es Teh"), std::nullopt, 3, 5000, 12500, std::nullopt},
                            {QString(), QStringLiteral("Gelas"), 1, 3000, 3000, std::nullopt}}));
    EXPECT_EQ(detail.customerName, QStringLiteral("Sari"));
    // An empty label from the cloud falls back to the method key, unlike an empty label in the
    // local settings, which is kept.
    EXPECT_EQ(detail.paymentMethodLabel, QStringLiteral("qris"));
    EXPECT_EQ(detail.receiptHeader, QStringLiteral("Teks"));

    const Json without = {{"id", "c"}};
    EXPECT_EQ(CheckoutCloudRepository::orderFromCloud(without).createdAt, std::nullopt);
}

} // namespace

TEST(OrderCloudReaderTest, ReadsThroughTheSharedCloudReadApiOnlyWhenThereIsOne)
{
    ProviderContainer container;
    // With no cloud API the provider gives a null reader, so code that uses it has to check for
    // null.
    container.overrideWithValue<std::shared_ptr<CloudReadApi>>(cloudReadApiProvider, nullptr);
    EXPECT_EQ(container.read(orderCloudReaderProvider), nullptr);

    // A second container is needed because the first has already resolved the reader without an
    // API.
    ProviderContainer cloudContainer;
    auto api = std::make_shared<FakeCloudReadApi>();
    const Json filter = {{"id", {{"_eq", "o-1"}}}};
    // Scripts one answer for this collection, field list, filter and limit. The list call below
    // repeats the same values, so they must pass through the reader unchanged.
    api->onList({QStringLiteral("Orders"), QStringLiteral("id,order_number"), filter, {}, 1},
                {Json{{"id", "o-1"}, {"order_number", "SO-250115001"}}});
    cloudContainer.overrideWithValue<std::shared_ptr<CloudReadApi>>(cloudReadApiProvider, api);
    const std::shared_ptr<CloudListReader> reader = cloudContainer.read(orderCloudReaderProvider);
    ASSERT_NE(reader, nullptr);
    const Json rows =
        reader->list(QStringLiteral("Orders"), QStringLiteral("id,order_number"), filter, 1);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["order_number"], "SO-250115001");
}
