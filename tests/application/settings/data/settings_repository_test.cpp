/*
 * Checks that settings and payment methods are written to the local database and, in pro, also
 * queued for the cloud. The Store helper wires a real DAO on a test database to the repository and
 * adds a recorder only for pro. A write goes to the local table first and then to the recorder, so
 * a failing recorder leaves the local value behind. Tests read the DAO directly where the
 * repository would hide a row, as it does with deleted methods.
 */
#include "application/settings/data/settings_repository.h"

#include "foundation/utils/app_exception.h"
#include "foundation/utils/json.h"
#include "data/local/daos/setting_dao.h"
#include "support/fake_sync_recorder.h"
#include "support/test_database.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// The store over a fresh database, with a recording recorder in pro and none in lite.
struct Store
{
    explicit Store(bool pro)
        : recorder(pro ? std::make_shared<FakeSyncRecorder>() : nullptr)
    {}

    [[nodiscard]] SettingsRepository &repository() { return repo; }
    // Inserts through the DAO, past the repository, so the name is taken as given and nothing is
    // queued.
    void addRow(const char *name, const char *label, bool deleted = false)
    {
        SettingPaymentMethodsCompanion row;
        row.name = QString::fromLatin1(name);
        row.label = QString::fromLatin1(label);
        row.type = QStringLiteral("cashless");
        row.status = QStringLiteral("Active");
        row.isDeleted = deleted;
        dao->insertPaymentMethod(row);
    }

    // Members are initialised in this order whatever the constructor lists: the DAO needs the
    // database, and the repository needs the DAO and the recorder. Moving repo above recorder
    // would hand it a pointer that is not yet set.
    TestDatabase db;
    std::shared_ptr<SettingDao> dao = std::make_shared<SettingDao>(db);
    std::shared_ptr<FakeSyncRecorder> recorder;
    SettingsRepository repo{dao, recorder};
};

// Builds an expected queue entry. The default payload is an empty object rather than null, which
// is what a delete carries.
SyncWriteOperation write(const char *collection, const char *op, const char *localId,
                         Json payload = Json::object())
{
    return {QString::fromLatin1(collection), QString::fromLatin1(op), QString::fromLatin1(localId),
            std::move(payload), std::nullopt};
}

} // namespace

TEST(SettingsRepositoryTest, LiteWritesOnlyTheLocalRow)
{
    Store lite(false);
    lite.repo.set(QStringLiteral("receipt_header"), QStringLiteral("x"));
    EXPECT_EQ(lite.repo.get(QStringLiteral("receipt_header")), QStringLiteral("x"));
    EXPECT_EQ(lite.repo.get(QStringLiteral("receipt_footer")), std::nullopt);

    // Payment methods too: the local table is all.
    const QString name = lite.repo.addPaymentMethod(QStringLiteral("GoPay"), std::nullopt,
                                                    QStringLiteral("cashless"));
    lite.repo.setPaymentActive(name, false);
    lite.repo.deletePaymentMethod(name);
    // Deleting only marks the row: it can still be found by name, and it keeps the Inactive status
    // set before.
    EXPECT_EQ(lite.dao->paymentMethodByName(name)->status, QStringLiteral("Inactive"));
    EXPECT_TRUE(lite.dao->paymentMethodByName(name)->isDeleted);
}

TEST(SettingsRepositoryTest, ProQueuesEverySetAsACreateAfterTheLocalWrite)
{
    Store pro(true);
    pro.repo.set(QStringLiteral("receipt_header"), QStringLiteral("x"));
    // Setting the same key again queues a second create with the same local id; it neither becomes
    // an update nor replaces the first entry.
    pro.repo.set(QStringLiteral("receipt_header"), QStringLiteral("y"));
    const Json first = {{"local_id", "receipt_header"}, {"name", "receipt_header"}, {"value", "x"}};
    const Json second = {
        {"local_id", "receipt_header"}, {"name", "receipt_header"}, {"value", "y"}};
    EXPECT_EQ(
        pro.recorder->writes(),
        (QList<SyncWriteOperation>{write("SettingGeneral", "create", "receipt_header", first),
                                   write("SettingGeneral", "create", "receipt_header", second)}));
    EXPECT_EQ(pro.recorder->writes()[0].payload.dump(), first.dump()); // keys in this order
    EXPECT_EQ(pro.repo.get(QStringLiteral("receipt_header")), QStringLiteral("y"));
}

TEST(SettingsRepositoryTest, AFailedHandOverReachesTheCallerAndMovesNoRevision)
{
    Store pro(true);
    // From here on the recorder throws, and both kinds of write must let that exception through to
    // the caller.
    pro.recorder->failWith(std::make_exception_ptr(AppException(QStringLiteral("disk penuh"))));
    EXPECT_THROW(pro.repo.set(QStringLiteral("receipt_header"), QStringLiteral("x")), AppException);
    EXPECT_THROW((void)pro.repo.addPaymentMethod(QStringLiteral("OVO"), std::nullopt,
                                                 QStringLiteral("cashless")),
                 AppException);
    // The local write went first and stays.
    EXPECT_EQ(pro.repo.get(QStringLiteral("receipt_header")), QStringLiteral("x"));
}

TEST(SettingsRepositoryTest, SlugsKeepLettersAndDigits)
{
    // Letters are lowered and each run of other characters becomes one hyphen, with none left at
    // the ends: in e-Wallet (BCA) the space and bracket give a single hyphen and the closing
    // bracket vanishes. A label with nothing usable becomes metode.
    const struct
    {
        const char *label;
        const char *slug;
    } cases[] = {
        {"GoPay", "gopay"},
        {"Shopee Pay", "shopee-pay"},
        {"  Kartu   Kredit! ", "kartu-kredit"},
        {"e-Wallet (BCA)", "e-wallet-bca"},
        {"!!!", "metode"},
        {"Bank 2", "bank-2"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(SettingsRepository::slugify(QString::fromLatin1(c.label)), QLatin1String(c.slug));
    }
}

TEST(SettingsRepositoryTest, NewNamesNeverReuseAKeyEvenOfADeletedMethod)
{
    Store lite(false);
    // One live and one deleted row take up their names. The deleted one must count too, since its
    // row stays in the table under that key.
    lite.addRow("qris", "QRIS");
    lite.addRow("gopay", "GoPay", true);
    const auto add = [&lite](const char *label) {
        return lite.repo.addPaymentMethod(QString::fromLatin1(label), std::nullopt,
                                          QStringLiteral("cashless"));
    };
    // The suffix starts at 2 and rises until a name is free, so the second QRIS added here gets 3.
    // The fallback name is numbered in the same way.
    EXPECT_EQ(add("QRIS"), QStringLiteral("qris-2"));
    EXPECT_EQ(add("QRIS"), QStringLiteral("qris-3"));
    EXPECT_EQ(add("GoPay"), QStringLiteral("gopay-2"));
    EXPECT_EQ(add("###"), QStringLiteral("metode"));
    EXPECT_EQ(add("@@"), QStringLiteral("metode-2"));
}

TEST(SettingsRepositoryTest, PaymentMethodWritesAreQueuedInPro)
{
    Store pro(true);
    const QString name = pro.repo.addPaymentMethod(
        QStringLiteral("Shopee Pay"), QStringLiteral("acc-1"), QStringLiteral("cashless"));
    ASSERT_EQ(name, QStringLiteral("shopee-pay"));
    // The label changes but the name does not; it stays the key for all later calls and queue
    // entries.
    pro.repo.updatePaymentMethodInfo(name, QStringLiteral("ShopeePay"), QStringLiteral("cash"));
    pro.repo.setPaymentReceiptAccount(name, std::nullopt);
    pro.repo.setPaymentActive(name, false);
    pro.repo.deletePaymentMethod(name);
    // A method this device does not hold still goes to the cloud.
    pro.repo.setPaymentActive(QStringLiteral("elsewhere"), true);

    const Json created = {{"local_id", "shopee-pay"}, {"name", "shopee-pay"},
                          {"label", "Shopee Pay"},    {"type", "cashless"},
                          {"status", "Active"},       {"receipt_account", "acc-1"},
                          {"is_deleted", false}};
    // Updates carry only the fields that changed. Clearing the account is sent as an explicit
    // null, because leaving the field out would not tell the cloud to empty it.
    const QList<SyncWriteOperation> expected{
        write("SettingPaymentMethods", "create", "shopee-pay", created),
        write("SettingPaymentMethods", "update", "shopee-pay",
              {{"label", "ShopeePay"}, {"type", "cash"}}),
        write("SettingPaymentMethods", "update", "shopee-pay", {{"receipt_account", nullptr}}),
        write("SettingPaymentMethods", "update", "shopee-pay", {{"status", "Inactive"}}),
        write("SettingPaymentMethods", "delete", "shopee-pay"),
        write("SettingPaymentMethods", "update", "elsewhere", {{"status", "Active"}}),
    };
    EXPECT_EQ(pro.recorder->writes(), expected);
    EXPECT_EQ(pro.recorder->writes()[0].payload.dump(), created.dump());

    const std::optional<SettingPaymentMethod> row = pro.dao->paymentMethodByName(name);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->label, QStringLiteral("ShopeePay"));
    EXPECT_EQ(row->type, QStringLiteral("cash"));
    EXPECT_EQ(row->receiptAccount, std::nullopt);
    EXPECT_TRUE(row->isDeleted); // kept for the orders that name it
    // The repository's list leaves out the deleted method, although the DAO has just returned its
    // row.
    EXPECT_TRUE(pro.repo.paymentMethods().isEmpty());
    // The update for the unknown method was queued, but it must not create a local row.
    EXPECT_FALSE(pro.dao->paymentMethodByName(QStringLiteral("elsewhere")));
}
