/*
 * Checks how the active payment methods are read, and how a list of them is ordered and given a
 * default. The fixture fills a database with five methods and overrides connectivity and cloud, so
 * one read() covers the local rows, the cloud's list and the fallback from the cloud to the local
 * rows. The ordering test needs no database and works on lists built by hand.
 */
#include "application/settings/payment_methods.h"

#include "application/core/cloud/cloud_read_providers.h"
#include "application/core/connectivity/connectivity_providers.h"
#include "application/core/database/database_providers.h"
#include "foundation/utils/app_exception.h"
#include "foundation/utils/json.h"
#include "data/local/daos/setting_dao.h"
#include "support/fake_cloud_read_api.h"
#include "support/test_database.h"
#include "support/wait.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

SettingPaymentMethod method(const char *name, const char *label = "",
                            std::optional<QString> account = std::nullopt)
{
    SettingPaymentMethod m{};
    m.name = QString::fromLatin1(name);
    m.label = QString::fromLatin1(label);
    m.status = QStringLiteral("Active");
    m.receiptAccount = std::move(account);
    return m;
}

QStringList names(const QList<SettingPaymentMethod> &methods)
{
    QStringList out;
    for (const SettingPaymentMethod &m : methods)
        out << m.name;
    return out;
}

// Asks the server for the same choice the local read makes: active, not deleted, in label order.
// The fake's answer is scripted for this read, so a change to the provider's fields, filter or
// sort has to be made here too.
const FakeCloudReadApi::Read activeRead{
    QStringLiteral("SettingPaymentMethods"),
    QStringLiteral("name,label,type,status,receipt_account,is_deleted"),
    Json{{"_and", Json::array({Json{{"is_deleted", {{"_neq", true}}}},
                               Json{{"status", {{"_eq", "Active"}}}}})}},
    QStringLiteral("label")};

// A tenant's methods: QRIS and Tunai active, Transfer without a status, Debit inactive, Kartu
// deleted.
class ActivePaymentMethodsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        db.connection().execute(QStringLiteral(
            "INSERT INTO setting_payment_methods (name, label, type, status, receipt_account,"
            " is_deleted) VALUES ('qris', 'QRIS', 'cashless', 'Active', NULL, 0),"
            " ('cash', 'Tunai', 'cash', 'Active', 'acc-kas', 0),"
            " ('transfer', 'Transfer', 'cashless', NULL, 'acc-bca', 0),"
            " ('debit', 'Debit', 'cashless', 'Inactive', NULL, 0),"
            " ('kartu', 'Kartu', 'cashless', 'Active', NULL, 1)"));
        container.overrideWithValue(settingDaoProvider, std::make_shared<SettingDao>(db));
        // These overrides look at the fixture's fields when the provider is built and watch
        // nothing, so a field changed later needs an invalidate to take effect. While cloud is
        // null, the rows come from the database.
        container.overrideWith<bool>(isOnlineProvider, [this](ProviderRef &) { return online; });
        container.overrideWith<std::shared_ptr<CloudReadApi>>(
            cloudReadApiProvider, [this](ProviderRef &) { return cloud; });
    }

    QList<SettingPaymentMethod> read()
    {
        // The listener does nothing itself; it keeps the provider in use while the answer is on
        // its way.
        container.listen<std::shared_ptr<FutureNotifier<QList<SettingPaymentMethod>>>>(
            activePaymentMethodsProvider, &context, [](const auto &) {});
        const auto notifier = container.read(activePaymentMethodsProvider);
        EXPECT_TRUE(waitUntil([&] { return !notifier->state().isLoading(); }));
        EXPECT_FALSE(notifier->state().hasError());
        // After an error there is no value to take. The failure is already recorded above, so an
        // empty list lets the test go on to its own comparison.
        return notifier->state().hasValue() ? notifier->state().value()
                                            : QList<SettingPaymentMethod>();
    }

    TestDatabase db;
    std::shared_ptr<FakeCloudReadApi> cloud;
    bool online = true;
    QObject context;
    // Declared last and so destroyed first: its overrides capture this, and its listeners are tied
    // to context.
    ProviderContainer container;
};

TEST_F(ActivePaymentMethodsTest, LocallyOnlyActiveMethodsNotDeletedByLabel)
{
    const QList<SettingPaymentMethod> methods = read();
    // Transfer drops out for its missing status, debit as inactive and kartu as deleted. The other
    // two stand by label, QRIS before Tunai; by name, cash would come first.
    EXPECT_EQ(names(methods), (QStringList{QStringLiteral("qris"), QStringLiteral("cash")}));
    EXPECT_EQ(methods.first().receiptAccount, std::nullopt);
    EXPECT_EQ(methods.last().receiptAccount, QStringLiteral("acc-kas"));
}

TEST_F(ActivePaymentMethodsTest, OnlineTheCloudListIsGivenAndAnUnreachableServerFallsBack)
{
    cloud = std::make_shared<FakeCloudReadApi>();
    cloud->onList(activeRead, {Json{{"name", "ovo"},
                                    {"label", "OVO"},
                                    {"type", "cashless"},
                                    {"status", "Active"},
                                    {"receipt_account", "cloud-acc"},
                                    {"is_deleted", false}}});
    const QList<SettingPaymentMethod> fromCloud = read();
    // The cloud's list replaces the local one and is not merged with it, so qris and cash are
    // gone.
    ASSERT_EQ(names(fromCloud), QStringList{QStringLiteral("ovo")});
    EXPECT_EQ(fromCloud.first().receiptAccount, QStringLiteral("cloud-acc"));

    auto down = std::make_shared<FakeCloudReadApi>();
    down->onList(activeRead, {},
                 std::make_exception_ptr(
                     HttpException(HttpFailureKind::ConnectionError, QStringLiteral("offline"))));
    cloud = down;
    container.invalidate(cloudReadApiProvider);
    // read() also checks that the state has no error, so the failed connection has to be absorbed
    // and answered with the local rows.
    EXPECT_EQ(names(read()), (QStringList{QStringLiteral("qris"), QStringLiteral("cash")}));
}

TEST(PaymentMethodsTest, FixedKeysComeFirstAndTheDefaultIsCashElseTheFirstDelivered)
{
    const QList<SettingPaymentMethod> delivered{method("transfer"), method("A"), method("cash"),
                                                method("qris"), method("B")};
    // cash, qris and transfer take fixed places whatever order they arrive in; A and B, which have
    // none, follow them.
    EXPECT_EQ(names(PaymentMethods::sorted(delivered)),
              (QStringList{QStringLiteral("cash"), QStringLiteral("qris"),
                           QStringLiteral("transfer"), QStringLiteral("A"), QStringLiteral("B")}));
    EXPECT_EQ(PaymentMethods::defaultMethod(delivered), QStringLiteral("cash"));
    // Without cash the first one as delivered, not as shown (qris would be shown first).
    EXPECT_EQ(PaymentMethods::defaultMethod({method("B"), method("qris")}), QStringLiteral("B"));
    EXPECT_EQ(PaymentMethods::defaultMethod({}), std::nullopt);
}

} // namespace
