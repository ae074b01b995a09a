/*
 * Checks how settings and payment methods are read from the cloud, both the request sent and the
 * rows turned into values. A fake cloud stands in for the list read: it hands back whatever rows
 * the test has set and records each call, so the tests can compare collection, fields, filter,
 * sort and limit as one value.
 */
#include "features/settings/data/settings_cloud_repository.h"

#include <gtest/gtest.h>

namespace {

struct ListCall
{
    QString collection;
    QString fields;
    Json filter;
    QString sort;
    int limit = 0;

    bool operator==(const ListCall &) const = default;
};

// A cloud that answers every read with the same rows and keeps the reads.
struct FakeCloud
{
    CloudListRead read()
    {
        // The function holds a pointer to this object, so the fake must outlive the repository.
        // Rows are looked up at each call, which lets a test change them between reads.
        return [this](const QString &collection, const QString &fields, const Json &filter,
                      const QString &sort, int limit) {
            calls.append({collection, fields, filter, sort, limit});
            return rows;
        };
    }

    QList<Json> rows;
    QList<ListCall> calls;
};

} // namespace

TEST(SettingsCloudRepositoryTest, OneKeyIsOneLimitedRead)
{
    FakeCloud cloud;
    const SettingsCloudRepository remote(cloud.read());
    EXPECT_EQ(remote.get(QStringLiteral("receipt_header")), std::nullopt);
    // A row whose value is null reads the same as no row at all.
    cloud.rows = {{{"name", "receipt_header"}, {"value", nullptr}}};
    EXPECT_EQ(remote.get(QStringLiteral("receipt_header")), std::nullopt);
    cloud.rows = {{{"name", "restaurant_tax_percentage"}, {"value", 11}}};
    // The cloud may send a number; it comes back as text, here 11 as "11".
    EXPECT_EQ(remote.get(QStringLiteral("restaurant_tax_percentage")), QStringLiteral("11"));
    EXPECT_EQ(
        cloud.calls[0],
        (ListCall{"SettingGeneral", "name,value", {{"name", {{"_eq", "receipt_header"}}}}, {}, 1}));
}

TEST(SettingsCloudRepositoryTest, ManyKeysAreOneReadAndMissingOnesAreNull)
{
    FakeCloud cloud;
    const SettingsCloudRepository remote(cloud.read());
    EXPECT_TRUE(remote.getMany({}).isEmpty());
    // With no keys to ask for, the cloud is not called.
    EXPECT_TRUE(cloud.calls.isEmpty());

    // Of the two rows for b the later one wins, giving 2. The row that was not asked for and the
    // one without a name are dropped, and a, which has no row, is still listed as null.
    cloud.rows = {{{"name", "b"}, {"value", "1"}},
                  {{"name", "other"}, {"value", "x"}},
                  {{"value", "no name"}},
                  {{"name", "b"}, {"value", "2"}}};
    const QHash<QString, std::optional<QString>> values =
        remote.getMany({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("a")});
    EXPECT_EQ(values, (QHash<QString, std::optional<QString>>{{"a", std::nullopt}, {"b", "2"}}));
    ASSERT_EQ(cloud.calls.size(), 1);
    // The repeated a is asked for once, so the limit is 2 and not 3.
    EXPECT_EQ(cloud.calls[0],
              (ListCall{"SettingGeneral", "name,value", {{"name", {{"_in", {"a", "b"}}}}}, {}, 2}));
}

TEST(SettingsCloudRepositoryTest, PaymentMethodsTakeTheReceivingAccountsId)
{
    FakeCloud cloud;
    // The receiving account may come as an object with an id or as the plain id, and both give the
    // id. The last row lacks most fields and must still be read.
    cloud.rows = {
        {{"name", "qris"},
         {"label", "QRIS"},
         {"type", "cashless"},
         {"status", "Active"},
         {"receipt_account", {{"id", "acc-cloud-1"}}}},
        {{"name", "cash"}, {"label", "Tunai"}, {"type", "cash"}, {"receipt_account", "acc-2"}},
        {{"name", "odd"}, {"status", nullptr}},
    };
    const QList<SettingPaymentMethod> methods =
        SettingsCloudRepository(cloud.read()).paymentMethods();
    ASSERT_EQ(methods.size(), 3);
    EXPECT_EQ(methods[0].receiptAccount, QStringLiteral("acc-cloud-1"));
    EXPECT_EQ(methods[0].status, QStringLiteral("Active"));
    EXPECT_EQ(methods[1].receiptAccount, QStringLiteral("acc-2"));
    EXPECT_EQ(methods[1].status, std::nullopt);
    EXPECT_EQ(methods[2].label, QString());
    EXPECT_EQ(methods[2].receiptAccount, std::nullopt);
    EXPECT_FALSE(methods[2].isDeleted);
    // Deleted methods are filtered out by the cloud, and the deleted mark is not among the fields
    // asked for.
    EXPECT_EQ(cloud.calls[0], (ListCall{"SettingPaymentMethods",
                                        "name,label,type,status,receipt_account.id",
                                        {{"is_deleted", {{"_neq", true}}}},
                                        "label",
                                        -1}));
}
