/*
 * Checks how settings and payment methods are stored and read back through SettingDao. Each test
 * opens its own database and fills it through the DAO, so the write methods are exercised along
 * with the reads. The recurring question is what counts as missing: no row, a stored null, a field
 * left out of an update, or a row marked deleted are told apart.
 */
#include "data/local/daos/setting_dao.h"

#include "data/local/database_connection.h"
#include "support/test_database.h"

#include <gtest/gtest.h>

namespace {

// Fills in an Active method of type "cashless". Without an account the receiptAccount field is
// left untouched, which is not the same as setting it to null.
SettingPaymentMethodsCompanion method(const char *name, const char *label,
                                      const char *account = nullptr)
{
    SettingPaymentMethodsCompanion row =
        SettingPaymentMethodsCompanion::insert({.name = name, .label = label, .type = "cashless"});
    row.status = QStringLiteral("Active");
    if (account)
        row.receiptAccount = QString::fromLatin1(account);
    return row;
}

// Counts the rows of setting_general, to tell a row that was overwritten from a second one added
// beside it.
qint64 rowCount(TestDatabase &db)
{
    return db.connection().scalar(QStringLiteral("SELECT COUNT(*) FROM setting_general")).toInt();
}

} // namespace

TEST(SettingDaoTest, ValuesReadNoneWhenMissingOrNullAndTheLastWriteWins)
{
    TestDatabase db;
    SettingDao dao(db);
    EXPECT_EQ(dao.getValue(QStringLiteral("receipt_header")), std::nullopt);

    dao.setValue(QStringLiteral("receipt_header"), QStringLiteral("Halo"));
    dao.setValue(QStringLiteral("receipt_header"), QStringLiteral("Selamat datang"));
    EXPECT_EQ(dao.getValue(QStringLiteral("receipt_header")), QStringLiteral("Selamat datang"));
    EXPECT_EQ(rowCount(db), 1);

    // Setting null keeps the row and reads as none.
    dao.setValue(QStringLiteral("receipt_header"), std::nullopt);
    // Reading cannot tell a stored null from a missing key, so the row count below is what shows
    // that the row survived.
    EXPECT_EQ(dao.getValue(QStringLiteral("receipt_header")), std::nullopt);
    EXPECT_EQ(rowCount(db), 1);
}

TEST(SettingDaoTest, ListsSkipDeletedMethodsAndTheTillSkipsInactiveOnes)
{
    TestDatabase db;
    SettingDao dao(db);
    dao.insertPaymentMethod(method("transfer", "Transfer"));
    dao.insertPaymentMethod(method("cash", "Tunai"));
    dao.insertPaymentMethod(method("qris", "QRIS"));
    dao.insertPaymentMethod(method("old", "Giro"));
    // The name is the key of a method, so a second "cash" is refused even though its label
    // differs.
    EXPECT_THROW(dao.insertPaymentMethod(method("cash", "Kas")), DatabaseException);

    EXPECT_EQ(dao.updatePaymentMethod(QStringLiteral("qris"), {.status = "Inactive"}), 1);
    // Deleting is an update of a flag: the row stays in the table and can still be fetched by name
    // below, with isDeleted set.
    EXPECT_EQ(dao.updatePaymentMethod(QStringLiteral("old"), {.isDeleted = true}), 1);

    // The order follows the labels, QRIS, Transfer, Tunai, and neither the names nor the order of
    // insertion.
    EXPECT_EQ(fieldOf(dao.allPaymentMethods(), &SettingPaymentMethod::name),
              (QStringList{"qris", "transfer", "cash"}));
    EXPECT_EQ(fieldOf(dao.activePaymentMethods(), &SettingPaymentMethod::name),
              (QStringList{"transfer", "cash"}));
    const std::optional<SettingPaymentMethod> deleted =
        dao.paymentMethodByName(QStringLiteral("old"));
    ASSERT_TRUE(deleted.has_value());
    EXPECT_TRUE(deleted->isDeleted);
    EXPECT_EQ(dao.paymentMethodByName(QStringLiteral("none")), std::nullopt);
}

// An update has three states for a field: absent leaves the column alone, a value replaces it and
// null clears it.
TEST(SettingDaoTest, UpdateWritesGivenValuesNullIncludedAndLeavesAbsentOnes)
{
    TestDatabase db;
    SettingDao dao(db);
    dao.insertPaymentMethod(method("qris", "QRIS", "bank-1"));

    EXPECT_EQ(dao.updatePaymentMethod(QStringLiteral("qris"), {.label = "QRIS Statis"}), 1);
    SettingPaymentMethod row = *dao.paymentMethodByName(QStringLiteral("qris"));
    EXPECT_EQ(row.label, QStringLiteral("QRIS Statis"));
    EXPECT_EQ(row.receiptAccount, QStringLiteral("bank-1"));
    EXPECT_EQ(row.status, QStringLiteral("Active"));

    // Null is a value to write here, so the account is cleared, while the label and type that were
    // not given keep their contents.
    EXPECT_EQ(dao.updatePaymentMethod(QStringLiteral("qris"), {.receiptAccount = std::nullopt}), 1);
    row = *dao.paymentMethodByName(QStringLiteral("qris"));
    EXPECT_EQ(row.receiptAccount, std::nullopt);
    EXPECT_EQ(row.label, QStringLiteral("QRIS Statis"));
    EXPECT_EQ(row.type, QStringLiteral("cashless"));

    // An unknown key, or nothing to write, changes nothing.
    EXPECT_EQ(dao.updatePaymentMethod(QStringLiteral("none"), {.status = "Inactive"}), 0);
    EXPECT_EQ(dao.updatePaymentMethod(QStringLiteral("qris"), {}), 0);
    // Compares the whole row, so neither of the two calls above may have altered a single field.
    EXPECT_EQ(dao.paymentMethodByName(QStringLiteral("qris")), row);
    EXPECT_EQ(dao.paymentMethodByName(QStringLiteral("none")), std::nullopt);
    // A label is required: a null one is refused rather than written.
    EXPECT_THROW(dao.updatePaymentMethod(QStringLiteral("qris"), {.label = std::nullopt}),
                 InvalidDataException);
}

TEST(SettingDaoTest, OnlyLiveMethodsCountAsUsingAnAccount)
{
    TestDatabase db;
    SettingDao dao(db);
    EXPECT_EQ(dao.paymentMethodsUsingAccount(QStringLiteral("bank-1")), 0);
    dao.insertPaymentMethod(method("qris", "QRIS", "bank-1"));
    dao.insertPaymentMethod(method("debit", "Kartu Debit", "bank-1"));
    dao.insertPaymentMethod(method("cash", "Tunai", "cash-1"));
    dao.insertPaymentMethod(method("old", "Giro", "bank-1"));
    dao.updatePaymentMethod(QStringLiteral("old"), {.isDeleted = true});
    dao.updatePaymentMethod(QStringLiteral("debit"), {.status = "Inactive"});
    // Counts qris and debit. An inactive method still holds on to its account, whereas the deleted
    // "old" and the cash method on another account do not count.
    EXPECT_EQ(dao.paymentMethodsUsingAccount(QStringLiteral("bank-1")), 2);
}
