/*
 * Exercises the finance repository on a local database that starts with the account kas and one
 * statement of 10000. Money moves become signed statement rows with a number per day, and balances
 * are sums over those rows. Rows are stored first and then handed to the sync recorder, so a
 * database error leaves nothing stored or queued, while a recorder error keeps the rows and shows
 * in the result. Account ids may arrive as cloud ids and are mapped to local ones.
 */
#include "application/finance/data/finance_repository.h"

#include "foundation/utils/app_exception.h"
#include "foundation/utils/json.h"
#include "application/finance/data/account_in_use_exception.h"
#include "application/finance/finance_fixture.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

struct Finance : FinanceFixture
{
    // Finds the generated id of a row the repository has just made. Table and column are written
    // into the SQL text because identifiers cannot be bound, so callers pass literals, while the
    // value is bound. The value should match a single row, or it is not settled which id comes
    // back.
    QString idOf(const char *table, const char *column, const QString &value)
    {
        return db.connection()
            .scalar(QStringLiteral("SELECT id FROM %1 WHERE %2 = ?")
                        .arg(QLatin1String(table), QLatin1String(column)),
                    {value})
            .toText();
    }

    // The creation time is a constant, so this fits just the statements written at the fixture's
    // current time. The description is Json so that a caller can pass nullptr and expect a JSON
    // null.
    Json statementPayload(const QString &number, const char *type, const QString &account,
                          qint64 amount, const char *entity, const Json &description)
    {
        // The id is read from the stored row, so a payload whose local_id differs from its own row
        // fails the comparison.
        return Json{{"local_id", idOf("account_statements", "number", number)},
                    {"number", number},
                    {"type", type},
                    {"account", account},
                    {"amount", amount},
                    {"created_at", "2025-03-10T03:00:00.000Z"},
                    {"entity", entity},
                    {"description", description},
                    {"is_deleted", false}};
    }

    // The name is dereferenced without a check, so the accounts in a test that uses this must have
    // one.
    QStringList balances()
    {
        QStringList out;
        for (const AccountWithBalance &entry : repository->accountsWithBalance())
            out << QStringLiteral("%1=%2").arg(*entry.account.name).arg(entry.balance);
        return out;
    }
};

// An empty text means the account was removed. Exceptions of another kind pass through and fail
// the test.
QString refusalOf(FinanceRepository &repository, const QString &accountId)
{
    try {
        (void)repository.removeAccount(accountId);
    } catch (const AccountInUseException &error) {
        return error.userText();
    }
    return {};
}

} // namespace

TEST(FinanceRepositoryTest, AccountsEntriesAndTransfersAreNumberedSignedAndQueued)
{
    Finance f;
    // An opening balance becomes a statement of its own, here number 001 of the day. With an
    // opening balance of 0 there is no statement, so Bank BCA uses up no number.
    EXPECT_EQ(f.repository->addAccount("kas toko", 500000, "Cash"), WriteResult{true});
    EXPECT_EQ(f.repository->addAccount("Bank BCA", 0, "Bank"), WriteResult{true});
    const QString toko = f.idOf("accounts", "name", "kas toko");
    const QString bca = f.idOf("accounts", "name", "Bank BCA");
    // The columns are id, type, subtype, name, description and deleted flag; a new account gets
    // its name as description too.
    EXPECT_EQ(f.rows("accounts").filter(toko),
              QStringList{toko + "|Asset|Cash|kas toko|kas toko|0"});

    (void)f.repository->record(toko, 150000, QStringLiteral("Modal"), true);
    (void)f.repository->record(toko, 20000, std::nullopt, false);
    (void)f.repository->transfer(50000, toko, std::nullopt, bca);

    // Numbers run on across accounts within one day, and the 001 of the day before does not shift
    // them. Amounts are passed in unsigned: the last argument of record picks Debit with a plus or
    // Credit with a minus. A transfer takes two numbers in a row, outgoing side first, and uses a
    // fixed text for each side when there is no note.
    EXPECT_EQ(f.statements(),
              (QStringList{"TRX/250309/001|Debit|kas|10000|Manual|",
                           "TRX/250310/001|Debit|" + toko + "|500000|Manual|Saldo awal kas toko",
                           "TRX/250310/002|Debit|" + toko + "|150000|Manual|Modal",
                           "TRX/250310/003|Credit|" + toko + "|-20000|Manual|NULL",
                           "TRX/250310/004|Credit|" + toko + "|-50000|Transfer|Transfer keluar",
                           "TRX/250310/005|Debit|" + bca + "|50000|Transfer|Transfer masuk"}));
    // For kas toko, 500000 + 150000 - 20000 - 50000 gives 580000. A transfer cancels out in the
    // total, so 640000 is 10000 + 500000 + 150000 - 20000.
    EXPECT_EQ(f.balances(), (QStringList{"Bank BCA=50000", "Kas=10000", "kas toko=580000"}));
    EXPECT_EQ(f.repository->totalCashBank(), 640000);

    // The account and its opening balance in one hand-over; each side of a transfer in one.
    const QList<FakeSyncRecorder::Call> calls = f.recorder->calls();
    // Two new accounts, two records and one transfer, with one call to the recorder for each.
    ASSERT_EQ(calls.size(), 5);
    ASSERT_EQ(calls[0].operations.size(), 2);
    EXPECT_EQ(calls[0].operations[0], (SyncWriteOperation{"Accounts", "create", toko,
                                                          Json{{"local_id", toko},
                                                               {"type", "Asset"},
                                                               {"subtype", "Cash"},
                                                               {"name", "kas toko"},
                                                               {"description", "kas toko"},
                                                               {"is_deleted", false}},
                                                          std::nullopt}));
    EXPECT_EQ(calls[0].operations[1].payload,
              f.statementPayload("TRX/250310/001", "Debit", toko, 500000, "Manual",
                                 "Saldo awal kas toko"));
    EXPECT_EQ(calls[1].operations.size(), 1); // Bank BCA: the account alone
    // A missing description is sent as an explicit null instead of being left out.
    EXPECT_EQ(calls[3].operations[0].payload,
              f.statementPayload("TRX/250310/003", "Credit", toko, -20000, "Manual", nullptr));
    ASSERT_EQ(calls[4].operations.size(), 2);
    EXPECT_EQ(calls[4].operations[0].payload,
              f.statementPayload("TRX/250310/004", "Credit", toko, -50000, "Transfer",
                                 "Transfer keluar"));
    EXPECT_EQ(
        calls[4].operations[1].payload,
        f.statementPayload("TRX/250310/005", "Debit", bca, 50000, "Transfer", "Transfer masuk"));

    // A note names both sides; nothing checks the source's balance.
    (void)f.repository->transfer(900000, "kas", QStringLiteral("Setor bank"), bca);
    // Skips the six rows already compared above.
    EXPECT_EQ(f.statements().mid(6),
              (QStringList{"TRX/250310/006|Credit|kas|-900000|Transfer|Setor bank",
                           "TRX/250310/007|Debit|" + bca + "|900000|Transfer|Setor bank"}));
}

TEST(FinanceRepositoryTest, LiteQueuesNothing)
{
    Finance f;
    // A null recorder means that rows are stored locally and nothing is queued. The result is
    // still true, because there is no queue the write could have missed.
    FinanceRepository lite(f.accounts, f.statementDao, f.settings, nullptr);
    EXPECT_EQ(lite.addAccount("Dompet", 1000, "Cash"), WriteResult{true});
    const QString dompet = f.idOf("accounts", "name", "Dompet");
    EXPECT_EQ(lite.transfer(500, dompet, std::nullopt, "kas"), WriteResult{true});
    EXPECT_EQ(lite.renameAccount(dompet, "Dompet 2"), WriteResult{true});
    EXPECT_TRUE(f.recorder->calls().isEmpty());
    // The fixture's statement, the opening balance of 1000 and the two sides of the transfer.
    EXPECT_EQ(f.statements().size(), 4);
}

TEST(FinanceRepositoryTest, ATransferThatCannotStoreBothSidesStoresNeither)
{
    Finance f;
    // The outgoing side is negative and gets past this trigger, so the failure comes from the
    // incoming side. Unless both inserts share a transaction, money would leave kas and arrive
    // nowhere.
    f.sql("CREATE TRIGGER refuse_in BEFORE INSERT ON account_statements"
          " WHEN NEW.amount > 0 BEGIN SELECT RAISE(ABORT, 'ditolak'); END");
    EXPECT_ANY_THROW((void)f.repository->transfer(5000, "kas", std::nullopt, "bank"));
    EXPECT_EQ(f.statements().size(), 1);
    EXPECT_TRUE(f.recorder->calls().isEmpty());
}

TEST(FinanceRepositoryTest, AnOpeningBalanceThatCannotBeStoredLeavesNoAccount)
{
    Finance f;
    // The account insert itself is not refused; the failure comes from the opening statement and
    // must take the account with it.
    f.sql("CREATE TRIGGER refuse_opening BEFORE INSERT ON account_statements"
          " BEGIN SELECT RAISE(ABORT, 'ditolak'); END");
    EXPECT_ANY_THROW((void)f.repository->addAccount("Laci", 1000, "Cash"));
    EXPECT_EQ(f.rows("accounts").size(), 1);
    EXPECT_TRUE(f.recorder->calls().isEmpty());
}

// A number must never repeat one the day already used: a row at exactly midnight counts, and a
// mirrored row stored under another date still holds its number.
TEST(FinanceRepositoryTest, NumbersFollowBothTheDayCountAndTheHighestStoredNumber)
{
    // The second case separates the two sources: its row lies before the day starts, so the day's
    // count is 0 and alone would give 001, but the stored 007 forces 008. The other two put a row
    // on the first and the last second of the day, at offsets 0 and 86399.
    const struct
    {
        const char *name;
        const char *number;
        qint64 at;
        const char *expected;
    } cases[] = {
        {"a statement at exactly midnight", "TRX/250310/001", FinanceFixture::DayStart,
         "TRX/250310/002"},
        {"a mirrored number dated yesterday", "TRX/250310/007", FinanceFixture::DayStart - 60,
         "TRX/250310/008"},
        {"the last second of the day", "TRX/250310/001", FinanceFixture::DayStart + 86399,
         "TRX/250310/002"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own database, since numbers left by an earlier case would move the
        // expected one.
        Finance f;
        f.statement("other", c.number, "kas", 100, c.at);
        (void)f.repository->record("kas", 1000, std::nullopt, true);
        EXPECT_EQ(f.statements().last().section('|', 0, 0), QString::fromLatin1(c.expected));
    }
}

TEST(FinanceRepositoryTest, AWriteStoredButNotQueuedSucceedsAndSaysSo)
{
    Finance f;
    // The repository has to catch this error and return false. If it passed the error on, a caller
    // could take the write for failed and store the same money twice by trying again.
    f.recorder->failWith(std::make_exception_ptr(AppException(QStringLiteral("disk penuh"))));
    EXPECT_EQ(f.repository->record("kas", 1000, std::nullopt, true), WriteResult{false});
    EXPECT_EQ(f.repository->transfer(500, "kas", std::nullopt, "bank"), WriteResult{false});
    EXPECT_EQ(f.repository->addAccount("Laci", 700, "Cash"), WriteResult{false});
    // One from the fixture, one from record, two from the transfer and one opening balance.
    EXPECT_EQ(f.statements().size(), 5);
    EXPECT_EQ(f.rows("accounts").size(), 2);
    EXPECT_EQ(WriteResult::notQueuedText,
              QStringLiteral("Data tersimpan di perangkat, tetapi belum masuk antrean "
                             "sinkronisasi."));
}

TEST(FinanceRepositoryTest, TheDeleteGuardChecksPaymentMethodsBeforeStatements)
{
    // The first case has a live statement as well, yet the payment method text is returned, which
    // fixes the order of the checks. Its count is 2 and not 3 because the deleted method is left
    // out. Deleted methods and deleted statements on their own block nothing.
    const struct
    {
        const char *name;
        int liveMethods;
        bool deletedMethod;
        bool liveStatement;
        bool deletedStatement;
        const char *refusal;
    } cases[] = {
        {"used by two payment methods", 2, true, true, false,
         "Akun masih digunakan oleh 2 metode pembayaran."},
        {"only deleted statements", 0, true, false, true, ""},
        {"one live statement", 0, false, true, false,
         "Akun memiliki mutasi dan tidak dapat dihapus."},
        {"unused", 0, false, false, false, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Finance f;
        f.sql("INSERT INTO accounts (id, name) VALUES ('bca', 'Bank BCA')");
        // Lets the calls below name the account cloud-bca while its methods and statements refer
        // to bca. Without the translation the guard would find no use and let the removal through.
        f.recorder->store.putMapping("Accounts", "bca", "cloud-bca");
        for (int i = 0; i < c.liveMethods; ++i) {
            f.sql("INSERT INTO setting_payment_methods (name, label, type, receipt_account)"
                  " VALUES (?, ?, 'Bank', 'bca')",
                  {QStringLiteral("m%1").arg(i), QStringLiteral("M%1").arg(i)});
        }
        if (c.deletedMethod) {
            f.sql("INSERT INTO setting_payment_methods (name, label, type, receipt_account,"
                  " is_deleted) VALUES ('old', 'Lama', 'Bank', 'bca', 1)");
        }
        if (c.liveStatement)
            f.statement("s1", "TRX/1", "bca", 100, 1);
        if (c.deletedStatement)
            f.statement("s2", "TRX/2", "bca", 100, 1, {}, true);
        const QString expected = QString::fromUtf8(c.refusal);
        // The picker may hand over the cloud id.
        EXPECT_EQ(f.repository->accountDeleteBlockReason("cloud-bca").value_or(QString()),
                  expected);
        // Taken just before the removal, so a refused one can be shown to have changed no account
        // row.
        const QStringList before = f.rows("accounts");
        EXPECT_EQ(refusalOf(*f.repository, "cloud-bca"), expected);
        if (expected.isEmpty()) {
            // The delete is queued under the local id although the cloud id was passed in.
            EXPECT_EQ(f.queued(), QStringList{"Accounts delete bca"});
            // The removed account drops out of the balance list, which leaves kas.
            EXPECT_TRUE(f.repository->accountsWithBalance().size() == 1);
        } else {
            EXPECT_EQ(f.rows("accounts"), before);
            EXPECT_TRUE(f.recorder->calls().isEmpty());
        }
    }
}

TEST(FinanceRepositoryTest, RenameClearsTheDescriptionAndSendsTheNameAlone)
{
    Finance f;
    f.sql("INSERT INTO accounts (id, name, description) VALUES ('bca', 'Bank', 'Bank')");
    f.recorder->store.putMapping("Accounts", "bca", "cloud-bca");
    (void)f.repository->renameAccount("cloud-bca", "Bank BCA");
    (void)f.repository->renameAccount("kas", "Kas Laci"); // no mapping: the id as given
    // The description is cleared because a new account gets its name copied there, and that copy
    // would go on showing the old name. Columns that were NULL before the rename stay NULL.
    EXPECT_EQ(f.rows("accounts"),
              (QStringList{"bca|NULL|NULL|Bank BCA|NULL|NULL", "kas|Asset|Cash|Kas Laci|NULL|0"}));
    const QList<SyncWriteOperation> writes = f.recorder->writes();
    ASSERT_EQ(writes.size(), 2);
    // The payload is the changed name and no more, so the cleared description stays a local
    // change.
    EXPECT_EQ(writes[0], (SyncWriteOperation{"Accounts", "update", "bca",
                                             Json{{"name", "Bank BCA"}}, std::nullopt}));
    EXPECT_EQ(writes[1].localPk, QStringLiteral("kas"));
}

TEST(FinanceRepositoryTest, AStatementWithoutAnAccountCountsNowhere)
{
    Finance f;
    // An empty string and NULL both mean that there is no account. The third row does belong to
    // kas but is deleted. If one of them were counted, the total would rise above 10000.
    f.statement("blank", "TRX/x1", QString(), 7000, FinanceFixture::Now);
    f.statement("null", "TRX/x2", SqlValue(), 9000, FinanceFixture::Now);
    f.statement("gone", "TRX/x3", "kas", 3000, FinanceFixture::Now, {}, true);
    EXPECT_EQ(f.balances(), QStringList{"Kas=10000"});
    EXPECT_EQ(f.repository->totalCashBank(), 10000);
}

TEST(FinanceRepositoryTest, TheLocalHistoryPageFollowsTheFilter)
{
    Finance f;
    f.sql("INSERT INTO accounts (id, name) VALUES ('bca', 'Bank BCA')");
    // A zero amount on the first second of the day tests two limits at once: zero belongs to
    // income, and the start of a period is included.
    f.statement("a", "TRX/250310/001", "bca", 0, FinanceFixture::DayStart, "Nol");
    f.statement("b", "TRX/250310/002", "bca", -300, FinanceFixture::Now, "Beli gula");
    // This row has no account, so it must stay out even of a search or a period that its number
    // and time would match.
    f.statement("c", "TRX/250310/003", QString(), 50, FinanceFixture::Now);

    // Shortens a row to the last three characters of its number and the account name, with "-"
    // when the name is unset, as in 002@Bank BCA. The rows keep the order of the page, so newest
    // first is checked too.
    const auto numbers = [&](const StmtFilter &filter) {
        QStringList out;
        for (const StatementRow &row : f.repository->pagedStatements(filter, 0))
            out << row.number.right(3) + "@" + row.accountName.value_or("-");
        return out;
    };
    // The search ignores case and outer blanks, and it misses the fixture's 001 because that
    // number belongs to the day before. Ending the period at DayStart - 1 leaves that older
    // statement alone, one second short of row a.
    const struct
    {
        const char *name;
        StmtFilter filter;
        QStringList expected;
    } cases[] = {
        {"every account, with names", {}, {"002@Bank BCA", "001@Bank BCA", "001@Kas"}},
        {"one account, no names", {.account = "bca"}, {"002@-", "001@-"}},
        {"income keeps zero", {.account = "bca", .category = StmtCat::Income}, {"001@-"}},
        {"expense", {.category = StmtCat::Expense}, {"002@Bank BCA"}},
        {"search in another case", {.query = " trx/250310/00 "}, {"002@Bank BCA", "001@Bank BCA"}},
        {"both ends included",
         {.from = FinanceFixture::DayStart, .to = FinanceFixture::Now},
         {"002@Bank BCA", "001@Bank BCA"}},
        {"to before the day", {.to = FinanceFixture::DayStart - 1}, {"001@Kas"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(numbers(c.filter), c.expected);
    }
}
