/*
 * Checks which requests the finance repository sends to the cloud and how the answers become
 * balances and history rows. Balances join two reads, the accounts and their statements, while the
 * page read builds its filter from account, search, period and category. A fake API holds the
 * answer to each scripted request and logs what was asked, and its scope decides whether
 * statements may be read at all.
 */
#include "application/finance/data/finance_cloud_repository.h"

#include "foundation/utils/app_exception.h"
#include "foundation/utils/json.h"
#include "application/finance/data/accounts_cloud_repository.h"
#include "support/fake_cloud_read_api.h"

#include <gtest/gtest.h>

namespace {

// Fields for a read across accounts. A read limited to one account drops the last two, and its
// rows then carry no account name.
const QString kWithAccount =
    QStringLiteral("number,type,amount,created_at,description,account.id,account.name");

FakeCloudReadApi::Read accountsRead()
{
    return {"Accounts", "id,type,subtype,name,description",
            Json::parse(R"({"is_deleted":{"_neq":true}})"), "name"};
}

// Both the balances and the total use this request. It has -1 where a history page has its size of
// 50, since a sum over a single page would miss the rest.
FakeCloudReadApi::Read validStatementsRead()
{
    return {"AccountStatements",
            kWithAccount,
            Json::parse(R"({"_and":[{"is_deleted":{"_neq":true}},{"account":{"_nnull":true}}]})"),
            "-created_at",
            -1,
            0};
}

} // namespace

TEST(FinanceCloudRepositoryTest, BalancesSumTheStatementsOfListedAccounts)
{
    FakeCloudReadApi cloud;
    cloud.onList(accountsRead(),
                 {Json{{"id", "bca"}, {"type", "Asset"}, {"subtype", "Bank"}, {"name", "Bank BCA"}},
                  Json{{"id", "kas"}, {"name", "Kas"}, {"description", nullptr}},
                  Json{{"id", "laci"}, {"name", "Laci"}}});
    // The account arrives as an object or as a bare id, and both forms count for kas. A real read
    // would filter out the row with a null account; the fake returns it as scripted.
    cloud.onList(validStatementsRead(),
                 {Json{{"amount", "150000"}, {"account", {{"id", "kas"}, {"name", "Kas"}}}},
                  Json{{"amount", -2500.5}, {"account", "kas"}},
                  Json{{"amount", 40000}, {"account", {{"id", "bca"}}}},
                  Json{{"amount", 999}, {"account", "lama"}}, // an account not listed
                  Json{{"amount", 5}, {"account", nullptr}}});

    const QList<AccountWithBalance> balances = FinanceCloudRepository(cloud).accountsWithBalance();
    ASSERT_EQ(balances.size(), 3);
    EXPECT_EQ(balances[0].account.id, QStringLiteral("bca"));
    EXPECT_EQ(balances[0].account.subtype, QStringLiteral("Bank"));
    EXPECT_EQ(balances[0].account.isDeleted, false);
    EXPECT_EQ(balances[0].balance, 40000);
    EXPECT_EQ(balances[1].account.description, std::nullopt);
    // Halves round away from zero and each statement is rounded before it is added: -2500.5
    // becomes -2501, which leaves 147499. Rounding the sum 147499.5 instead would give 147500.
    EXPECT_EQ(balances[1].balance, 150000 - 2501);
    // An account without statements is still listed, with a balance of zero.
    EXPECT_EQ(balances[2].balance, 0);
    // The total takes every valid statement of the scope, listed account or not.
    EXPECT_EQ(FinanceCloudRepository(cloud).totalCashBank(), 150000 - 2501 + 40000 + 999 + 5);
    EXPECT_EQ(AccountsCloudRepository(cloud).getAll().size(), 3);
}

TEST(FinanceCloudRepositoryTest, ThePageReadCarriesTheFilter)
{
    // The second case shows the mapping in full: the search text is trimmed and looked for in
    // number or description, and the account equality takes the place of the not-null test. Both
    // ends of the period are included and sent as UTC text, so 1741539600 becomes 17:00:00 and
    // 1741625999, which is 86399 seconds later, becomes 16:59:59. Zero counts as income, by _gte 0
    // against _lt 0 for expense, and a search of blanks adds no clause.
    const struct
    {
        const char *name;
        StmtFilter filter;
        int offset;
        FakeCloudReadApi::Read read;
    } cases[] = {
        {"every account",
         {},
         0,
         {"AccountStatements", kWithAccount,
          Json::parse(R"({"_and":[{"is_deleted":{"_neq":true}},{"account":{"_nnull":true}}]})"),
          "-created_at", 50, 0}},
        {"everything set",
         {.account = "kas",
          .query = "  Gula ",
          .from = 1741539600,
          .to = 1741625999,
          .category = StmtCat::Expense},
         50,
         {"AccountStatements", "number,type,amount,created_at,description",
          Json::parse(R"({"_and":[{"is_deleted":{"_neq":true}},{"account":{"_eq":"kas"}},)"
                      R"({"_or":[{"number":{"_icontains":"Gula"}},)"
                      R"({"description":{"_icontains":"Gula"}}]},)"
                      R"({"created_at":{"_gte":"2025-03-09T17:00:00.000Z"}},)"
                      R"({"created_at":{"_lte":"2025-03-10T16:59:59.000Z"}},)"
                      R"({"amount":{"_lt":0}}]})"),
          "-created_at", 50, 50}},
        {"income",
         {.query = "  ", .category = StmtCat::Income},
         0,
         {"AccountStatements", kWithAccount,
          Json::parse(R"({"_and":[{"is_deleted":{"_neq":true}},{"account":{"_nnull":true}},)"
                      R"({"amount":{"_gte":0}}]})"),
          "-created_at", 50, 0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FakeCloudReadApi cloud;
        cloud.onList(c.read, {});
        (void)FinanceCloudRepository(cloud).pagedStatements(c.filter, c.offset);
        // Comparing the whole log also proves that one page costs a single request.
        EXPECT_EQ(cloud.lists(), QList<FakeCloudReadApi::Read>{c.read});
    }
}

TEST(FinanceCloudRepositoryTest, PageRowsTakeTheAccountNameOnlyForEveryAccount)
{
    FakeCloudReadApi cloud;
    FakeCloudReadApi::Read all{
        "AccountStatements",
        kWithAccount,
        Json::parse(R"({"_and":[{"is_deleted":{"_neq":true}},{"account":{"_nnull":true}}]})"),
        "-created_at",
        50,
        0};
    cloud.onList(all, {Json{{"number", "TRX/250310/001"},
                            {"amount", "-20000"},
                            {"created_at", "2025-03-10T03:00:00.000Z"},
                            {"description", "Beli gula"},
                            {"account", {{"id", "kas"}, {"name", "Kas"}}}},
                       Json{{"account", "kas"}}});
    // An empty filter means every account, so the first row carries the name Kas. The second
    // record has nothing but a bare account id, which holds no name; its amount and time become 0,
    // its number an empty string, and the description and account name stay unset.
    const QList<StatementRow> rows = FinanceCloudRepository(cloud).pagedStatements({}, 0);
    EXPECT_EQ(rows, (QList<StatementRow>{{-20000, 1741575600, "TRX/250310/001",
                                          QStringLiteral("Beli gula"), QStringLiteral("Kas")},
                                         {0, 0, "", std::nullopt, std::nullopt}}));
}

TEST(FinanceCloudRepositoryTest, AStaffUserWithoutABranchCannotReadStatements)
{
    // The scope has a tenant but no branch.
    FakeCloudReadApi cloud({QStringLiteral("tenant-1"), std::nullopt, true});
    try {
        (void)FinanceCloudRepository(cloud).totalCashBank();
        // Without this line, a total returned in place of the refusal would let the test pass.
        ADD_FAILURE() << "read without a branch";
    } catch (const AppException &error) {
        EXPECT_EQ(error.userText(),
                  QStringLiteral("Belum ada akses cabang. Hubungi Owner untuk menentukan "
                                 "cabang Anda."));
    }
}
