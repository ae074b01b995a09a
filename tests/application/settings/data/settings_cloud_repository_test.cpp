/*
 * Checks how cloud rows become settings and payment methods, and how many reads that takes. Each
 * test first registers the answer for an exact read, made of collection, fields, filter and limit,
 * and then calls the repository on the fake. The list of recorded reads shows whether keys were
 * fetched singly, together or not at all.
 */
#include "application/settings/data/settings_cloud_repository.h"

#include "foundation/utils/json.h"
#include "support/fake_cloud_read_api.h"

#include <gtest/gtest.h>

namespace {

using Read = FakeCloudReadApi::Read;

// The read expected for a single key: an equality filter on the name and a limit of one row.
Read settingRead(const char *key)
{
    return {QStringLiteral("SettingGeneral"), QStringLiteral("name,value"),
            Json{{"name", {{"_eq", key}}}}, QString(), 1};
}

} // namespace

TEST(SettingsCloudRepositoryTest, OneKeyIsOneLimitedRead)
{
    FakeCloudReadApi cloud;
    cloud.onList(settingRead("receipt_header"), {});
    cloud.onList(settingRead("receipt_footer"), {{{"name", "receipt_footer"}, {"value", nullptr}}});
    cloud.onList(settingRead("restaurant_tax_percentage"),
                 {{{"name", "restaurant_tax_percentage"}, {"value", 11}}});
    const SettingsCloudRepository remote(cloud);
    // No row and a row with a null value give the same result, no value. The number 11 comes back
    // as the text 11.
    EXPECT_EQ(remote.get(QStringLiteral("receipt_header")), std::nullopt);
    EXPECT_EQ(remote.get(QStringLiteral("receipt_footer")), std::nullopt);
    EXPECT_EQ(remote.get(QStringLiteral("restaurant_tax_percentage")), QStringLiteral("11"));
    EXPECT_EQ(cloud.lists().size(), 3);
}

TEST(SettingsCloudRepositoryTest, ManyKeysAreOneReadAndMissingOnesAreNull)
{
    FakeCloudReadApi cloud;
    const SettingsCloudRepository remote(cloud);
    // Asking for no keys returns at once, without a read.
    EXPECT_TRUE(remote.getMany({}).isEmpty());
    EXPECT_TRUE(cloud.lists().isEmpty());

    // The keys a, b, a are sent as a and b with a limit of 2, so duplicates are dropped before the
    // read.
    cloud.onList({QStringLiteral("SettingGeneral"), QStringLiteral("name,value"),
                  Json{{"name", {{"_in", {"a", "b"}}}}}, QString(), 2},
                 {{{"name", "b"}, {"value", "1"}},
                  {{"name", "other"}, {"value", "x"}},
                  {{"value", "no name"}},
                  {{"name", "b"}, {"value", "2"}}});
    const QHash<QString, std::optional<QString>> values =
        remote.getMany({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("a")});
    // Each requested key has an entry, even a, for which no row came. The row named other and the
    // one without a name are ignored, and of the two rows for b the later wins.
    EXPECT_EQ(values, (QHash<QString, std::optional<QString>>{{"a", std::nullopt}, {"b", "2"}}));
    EXPECT_EQ(cloud.lists().size(), 1);
}

TEST(SettingsCloudRepositoryTest, PaymentMethodsTakeTheReceivingAccountsId)
{
    FakeCloudReadApi cloud;
    cloud.onList(
        {QStringLiteral("SettingPaymentMethods"),
         QStringLiteral("name,label,type,status,receipt_account.id"),
         Json{{"is_deleted", {{"_neq", true}}}}, QStringLiteral("label")},
        {
            {{"name", "qris"},
             {"label", "QRIS"},
             {"type", "cashless"},
             {"status", "Active"},
             {"receipt_account", {{"id", "acc-cloud-1"}}}},
            {{"name", "cash"}, {"label", "Tunai"}, {"type", "cash"}, {"receipt_account", "acc-2"}},
            {{"name", "odd"}, {"status", nullptr}},
        });
    const QList<SettingPaymentMethod> methods = SettingsCloudRepository(cloud).paymentMethods();
    ASSERT_EQ(methods.size(), 3);
    // The account may arrive as an object with an id or as a plain id; both end up as the id.
    EXPECT_EQ(methods[0].receiptAccount, QStringLiteral("acc-cloud-1"));
    EXPECT_EQ(methods[0].status, QStringLiteral("Active"));
    EXPECT_EQ(methods[1].receiptAccount, QStringLiteral("acc-2"));
    EXPECT_EQ(methods[1].status, std::nullopt);
    // A row with little more than a name is kept, with an empty label and no account.
    EXPECT_EQ(methods[2].label, QString());
    EXPECT_EQ(methods[2].receiptAccount, std::nullopt);
    EXPECT_FALSE(methods[2].isDeleted);
}
