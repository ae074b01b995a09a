/*
 * Exercises AccountDao against a test database, creating accounts from a small companion builder
 * and reading them back as a list of names. Raw SQL on the same connection steps in where the DAO
 * cannot produce or show a state: a row with no deletion flag, and a row already hidden from the
 * list.
 */
#include "data/local/daos/account_dao.h"

#include "data/local/database_connection.h"
#include "support/test_database.h"

#include <gtest/gtest.h>

namespace {

QStringList names(const QList<Account> &accounts)
{
    QStringList out;
    for (const Account &account : accounts)
        out << account.name.value_or(QStringLiteral("?"));
    return out;
}

AccountsCompanion account(const char *id, const char *name)
{
    // Name and description start out equal, so an update that forgot the description would leave
    // the old name visible there.
    AccountsCompanion a = AccountsCompanion::insert({.id = QString::fromLatin1(id)});
    a.type = QStringLiteral("Asset");
    a.subtype = QStringLiteral("Cash");
    a.name = QString::fromLatin1(name);
    a.description = QString::fromLatin1(name);
    a.isDeleted = false;
    return a;
}

} // namespace

TEST(AccountDaoTest, ListsLiveAccountsByNameAndKeepsDeletedOnes)
{
    TestDatabase db;
    AccountDao dao(db);
    dao.createAccount(account("bri", "Bank BRI"));
    dao.createAccount(account("kas", "Kas"));
    dao.createAccount(account("bca", "Bank BCA"));
    // A mirrored account may carry no deletion flag at all.
    db.connection().execute(
        QStringLiteral("INSERT INTO accounts (id, name) VALUES ('m', 'Dompet')"));
    // A second insert with the id "kas" must throw, and the list below still shows "Kas", so the
    // failed insert changed nothing.
    EXPECT_ANY_THROW(dao.createAccount(account("kas", "Kas lagi")));
    EXPECT_EQ(names(dao.getAll()),
              (QStringList{QStringLiteral("Bank BCA"), QStringLiteral("Bank BRI"),
                           QStringLiteral("Dompet"), QStringLiteral("Kas")}));

    dao.softDelete(QStringLiteral("bri"));
    // An unknown id must pass without throwing and without touching other rows.
    dao.softDelete(QStringLiteral("missing"));
    EXPECT_EQ(names(dao.getAll()), (QStringList{QStringLiteral("Bank BCA"),
                                                QStringLiteral("Dompet"), QStringLiteral("Kas")}));
    // getAll no longer returns the row, so SQL shows that it is still stored with its flag set.
    EXPECT_EQ(db.connection()
                  .scalar(QStringLiteral("SELECT is_deleted FROM accounts WHERE id = 'bri'"))
                  .toInt(),
              1);
}

TEST(AccountDaoTest, RenameWritesTheDescriptionOrNull)
{
    TestDatabase db;
    AccountDao dao(db);
    dao.createAccount(account("kas", "Kas"));
    dao.updateAccount(QStringLiteral("kas"), QStringLiteral("Kas Toko"),
                      QStringLiteral("Laci depan"));
    Account kas = dao.getAll().first();
    EXPECT_EQ(kas.name, QStringLiteral("Kas Toko"));
    EXPECT_EQ(kas.description, QStringLiteral("Laci depan"));

    // Leaving out the third argument clears the stored description to NULL; it does not mean
    // "keep". The subtype is not part of the call and stays "Cash".
    dao.updateAccount(QStringLiteral("kas"), QStringLiteral("Kas Utama"));
    kas = dao.getAll().first();
    EXPECT_EQ(kas.name, QStringLiteral("Kas Utama"));
    EXPECT_EQ(kas.description, std::nullopt);
    EXPECT_EQ(kas.subtype, QStringLiteral("Cash"));

    // The size check shows that updating an unknown id does not insert it.
    dao.updateAccount(QStringLiteral("missing"), QStringLiteral("X"));
    EXPECT_EQ(dao.getAll().size(), 1);
}
