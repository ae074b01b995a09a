/*
 * Checks the money side of StatementDao: balances, cash flow, transfers and the paged history.
 * Most tests write rows directly with add, which allows deleted rows and rows without an account,
 * and then compare the DAO's sums with figures worked out by hand. The transfer test goes through
 * the DAO's own writes. The sign of the amount carries the direction throughout, positive for
 * money in and negative for money out.
 */
#include "data/local/daos/statement_dao.h"

#include "data/local/database_connection.h"
#include "support/test_database.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// One statement as a test writes it. The defaults describe a live manual entry without a
// description, so a case spells out just what it is about. The text fields are borrowed pointers
// and must outlive the call that uses them.
struct Entry
{
    const char *id;
    std::optional<QString> account;
    qint64 amount;
    qint64 createdAt;
    const char *entity = "Manual";
    const char *description = "";
    bool deleted = false;
};

// Derives the type from the sign, so a zero amount is stored as Debit. The number is "TRX/" plus
// the id, which lets numbers recover the id.
void add(TestDatabase &db, const Entry &e)
{
    db.connection().execute(
        QStringLiteral("INSERT INTO account_statements (id, number, type, account, amount,"
                       " created_at, entity, description, is_deleted)"
                       " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {QString::fromLatin1(e.id), QStringLiteral("TRX/") + QString::fromLatin1(e.id),
         e.amount < 0 ? QStringLiteral("Credit") : QStringLiteral("Debit"), e.account, e.amount,
         e.createdAt, QString::fromLatin1(e.entity), QString::fromUtf8(e.description), e.deleted});
}

// One half of a transfer, ready for the DAO. Its number follows the same "TRX/" pattern, so
// reusing an id also reuses a number.
AccountStatementsCompanion side(const char *id, const char *account, qint64 amount)
{
    const QString key = QString::fromLatin1(id);
    AccountStatementsCompanion s =
        AccountStatementsCompanion::insert({.id = key, .number = QStringLiteral("TRX/") + key});
    s.account = QString::fromLatin1(account);
    s.amount = amount;
    s.createdAt = 100;
    s.entity = QStringLiteral("Transfer");
    return s;
}

// Cuts off the four characters of "TRX/", so "TRX/4" becomes "4" and expected pages can be written
// as plain ids.
QStringList numbers(const QList<StatementDao::HistoryRow> &page)
{
    QStringList out;
    for (const StatementDao::HistoryRow &row : page)
        out << row.number.mid(4);
    return out;
}

const QString Kas = QStringLiteral("kas");
const QString Bank = QStringLiteral("bank");

} // namespace

TEST(StatementDaoTest, BalancesCountLiveAccountBoundStatements)
{
    TestDatabase db;
    StatementDao dao(db);
    EXPECT_EQ(dao.accountBalance(Kas), 0);
    EXPECT_EQ(dao.totalCashBank(), 0);
    EXPECT_FALSE(dao.hasStatementsForAccount(Kas));

    add(db, {"1", Kas, 100000, 10});
    add(db, {"2", Kas, -20000, 20});
    add(db, {"3", Kas, 999, 30, "Manual", "", true});
    add(db, {"4", Bank, 50000, 40});
    // This one has no account and the next has a null QString as its account. Both must stay out
    // of the total.
    add(db, {"5", std::nullopt, 7777, 50});
    add(db, {"6", QString(), 8888, 60});
    add(db, {"7", QStringLiteral("closed"), 300, 70});
    // The account's single statement is deleted, so the account must read as having none.
    add(db, {"8", QStringLiteral("gone"), 5, 80, "Manual", "", true});
    db.connection().execute(QStringLiteral("INSERT INTO accounts (id, name, is_deleted)"
                                           " VALUES ('closed', 'Lama', 1)"));

    // Kas holds 100000 - 20000; its deleted 999 is not counted. The total below adds 50000 from
    // the bank and 300 from the closed account to these 80000.
    EXPECT_EQ(dao.accountBalance(Kas), 80000);
    EXPECT_EQ(dao.accountBalance(QStringLiteral("none")), 0);
    // Statements of a deleted account still count; those without an account do not.
    EXPECT_EQ(dao.totalCashBank(), 130300);
    EXPECT_TRUE(dao.hasStatementsForAccount(Kas));
    EXPECT_TRUE(dao.hasStatementsForAccount(QStringLiteral("closed")));
    EXPECT_FALSE(dao.hasStatementsForAccount(QStringLiteral("gone")));
}

// Entries sit on both edges of the range, at 100 and 300, and one lies just past it at 301, so
// moving a bound by one second changes the result.
TEST(StatementDaoTest, CashFlowAndManualExpense)
{
    TestDatabase db;
    StatementDao dao(db);
    add(db, {"open", Kas, 100000, 100, "Manual", "Saldo awal Kas"});
    add(db, {"spend", Kas, -20000, 150, "Manual", "Beli gula"});
    add(db, {"sale", Kas, 40000, 200, "Orders", "Penjualan SO-250617001"});
    add(db, {"out", Kas, -5000, 250, "Transfer", "Transfer keluar"});
    add(db, {"in", Bank, 5000, 250, "Transfer", "Transfer masuk"});
    add(db, {"zero", Kas, 0, 260, "Manual"});
    add(db, {"void", Kas, -40000, 300, "Orders", "Pembatalan SO-250617001"});
    add(db, {"loose", std::nullopt, -900, 200, "Manual"});
    add(db, {"gone", Kas, -700, 200, "Manual", "", true});
    add(db, {"late", Kas, -3000, 301, "Manual"});

    // Both ends of the range count; transfers count on both sides; zero on neither.
    EXPECT_EQ(dao.cashFlow(100, 300), (StatementDao::CashFlow{.income = 145000, .expense = 65000}));
    // One second less at either end drops the opening balance at 100 and the cancellation at 300.
    EXPECT_EQ(dao.cashFlow(101, 299), (StatementDao::CashFlow{.income = 45000, .expense = 25000}));
    EXPECT_EQ(dao.cashFlow(400, 500), (StatementDao::CashFlow{}));
    // Only manual money out, account or not; the opening balance never.
    EXPECT_EQ(dao.manualExpense(100, 300), 20900);
    EXPECT_EQ(dao.manualExpense(100, 301), 23900);
}

TEST(StatementDaoTest, TransferWritesBothSidesOrNeither)
{
    TestDatabase db;
    StatementDao dao(db);
    dao.insertStatement(side("a", "kas", 100000));
    // Moves money between accounts, so the two balances change by 25000 in opposite directions and
    // the total stays at 100000.
    dao.transfer(side("out", "kas", -25000), side("in", "bank", 25000));
    EXPECT_EQ(dao.accountBalance(Kas), 75000);
    EXPECT_EQ(dao.accountBalance(Bank), 25000);
    EXPECT_EQ(dao.totalCashBank(), 100000);

    // The incoming side reuses a stored number: the outgoing one is rolled back too.
    AccountStatementsCompanion clash = side("in2", "bank", 5000);
    clash.number = QStringLiteral("TRX/a");
    EXPECT_ANY_THROW(dao.transfer(side("out2", "kas", -5000), clash));
    // Were the outgoing side kept after the failure, kas would stand at 70000 here.
    EXPECT_EQ(dao.accountBalance(Kas), 75000);
    EXPECT_ANY_THROW(dao.insertStatement(side("a", "kas", 1)));
}

// Each case changes one or a few filters over the same seven rows. Rows 5 and 6 have no account
// and row 7 is deleted, so none of them may show up under any filter. Results come newest first.
TEST(StatementDaoTest, HistoryFilters)
{
    TestDatabase db;
    StatementDao dao(db);
    db.connection().execute(QStringLiteral(
        "INSERT INTO accounts (id, name) VALUES ('kas', 'Kas'), ('bank', 'Bank BCA')"));
    add(db, {"1", Kas, 1000, 100, "Orders", "Penjualan SO-1"});
    add(db, {"2", Kas, -500, 200, "Manual", "Beli gula"});
    add(db, {"3", Bank, 0, 300, "Manual", "Nol"});
    add(db, {"4", Bank, 700, 400, "Transfer", "Transfer masuk"});
    add(db, {"5", std::nullopt, 9, 500});
    add(db, {"6", QString(), 9, 550});
    add(db, {"7", Kas, 9, 600, "Manual", "gula", true});

    // An unknown category filters nothing, like "all". The search ignores blanks around the text,
    // so "   " finds everything and " gula " finds row 2, and it looks at both description and
    // number. In the last case row 3 passes as income but is dated 300, before the 350 asked for.
    const struct
    {
        const char *name;
        std::optional<QString> account;
        const char *category;
        std::optional<qint64> from;
        std::optional<qint64> to;
        const char *search;
        QStringList expected;
    } cases[] = {
        {"everything bound to an account", {}, "all", {}, {}, "", {"4", "3", "2", "1"}},
        {"one account", Kas, "all", {}, {}, "", {"2", "1"}},
        {"income includes zero", {}, "income", {}, {}, "", {"4", "3", "1"}},
        {"expense", {}, "expense", {}, {}, "", {"2"}},
        {"unknown category", {}, "other", {}, {}, "", {"4", "3", "2", "1"}},
        {"blank search", {}, "all", {}, {}, "   ", {"4", "3", "2", "1"}},
        {"description", {}, "all", {}, {}, " gula ", {"2"}},
        {"number", {}, "all", {}, {}, "TRX/4", {"4"}},
        {"range with both ends", {}, "all", 200, 300, "", {"3", "2"}},
        {"from only", Bank, "income", 350, {}, "", {"4"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QList<StatementDao::HistoryRow> page =
            dao.pagedStatements(c.account, QString::fromLatin1(c.category), c.from, 0,
                                QString::fromLatin1(c.search), c.to);
        EXPECT_EQ(numbers(page), c.expected);
    }

    // Also passes a null search text, which must behave like an empty one.
    const QList<StatementDao::HistoryRow> page =
        dao.pagedStatements(std::nullopt, QStringLiteral("all"), {}, 0, {}, {});
    const StatementDao::HistoryRow newest{.amount = 700,
                                          .createdAt = 400,
                                          .number = QStringLiteral("TRX/4"),
                                          .description = QStringLiteral("Transfer masuk"),
                                          .type = QStringLiteral("Debit"),
                                          .accountName = QStringLiteral("Bank BCA")};
    // Compares all fields of the newest row, including the account's display name, which comes
    // from the accounts table and not from the statement.
    EXPECT_EQ(page.first(), newest);
}

TEST(StatementDaoTest, HistoryComesInPagesOfFifty)
{
    TestDatabase db;
    StatementDao dao(db);
    // Groups the 120 inserts in one transaction, so SQLite does not have to commit them one at a
    // time.
    db.connection().transaction([&] {
        for (int i = 1; i <= 120; ++i) {
            // Kept in a variable because Entry stores just the pointer, which has to stay valid
            // until add has read it.
            const QByteArray id = QByteArray::number(i);
            add(db, {id.constData(), Kas, i, 1000 + i});
        }
    });
    // The offset counts rows, not pages, so the second page starts at 50.
    const auto page = [&](int offset) {
        return dao.pagedStatements(Kas, QStringLiteral("all"), {}, offset, {}, {});
    };
    const QList<StatementDao::HistoryRow> first = page(0);
    const QList<StatementDao::HistoryRow> second = page(50);
    const QList<StatementDao::HistoryRow> last = page(100);
    ASSERT_EQ(first.size(), 50);
    ASSERT_EQ(second.size(), 50);
    ASSERT_EQ(last.size(), 20);
    // Amount and time both grow with i, so newest first runs from 120 down: the first page holds
    // 120 to 71, the second 70 to 21 and the last 20 to 1. An offset equal to the row count gives
    // an empty page.
    EXPECT_EQ(first.first().amount, 120);
    EXPECT_EQ(second.first().amount, 70);
    EXPECT_EQ(last.last().amount, 1);
    EXPECT_TRUE(page(120).isEmpty());
}
