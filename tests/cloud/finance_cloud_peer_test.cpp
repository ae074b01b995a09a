// The finance cloud reads against the real local server: statements seeded by the owner of the
// demo tenant in a branch of their own give the same balances, total and first history page as
// the same rows give on the device, and a read of that branch sees no other branch's rows.

#include "foundation/utils/id_gen.h"
#include "foundation/utils/json.h"
#include "data/cloud_read/cloud_read_api.h"
#include "data/local/daos/account_dao.h"
#include "data/local/daos/setting_dao.h"
#include "data/local/daos/statement_dao.h"
#include "data/remote/directus_client.h"
#include "data/sync/sync_mappers.h"
#include "application/finance/data/finance_cloud_repository.h"
#include "application/finance/data/finance_repository.h"
#include "support/cloud_peer.h"
#include "support/test_database.h"

#include <gtest/gtest.h>

namespace {

// Writes the same accounts and statements to the cloud and to an in-memory device database, then
// asks FinanceCloudRepository and FinanceRepository the same questions and compares the answers.
// SetUp makes a new branch for each test, then the accounts, then the statements that refer to
// them. A marker drawn per test goes into every name and number, which keeps its rows recognisable
// in a tenant that other tests share. One extra row goes to another branch in the cloud only, so a
// read that ignored the branch would give different figures.
class FinanceCloudPeerTest : public CloudPeerTest
{
protected:
    void SetUp() override
    {
        CloudPeerTest::SetUp();
        // A skip in the base SetUp only returns from that function, so this one must stop by
        // itself before it signs in.
        if (IsSkipped())
            return;
        m_owner = signedIn("sampleShop", "owner");
        m_tenant = tenant("sampleShop")["subscription"].get<QString>();
        // A seeded branch that may hold other rows, which is why reads of it are narrowed by the
        // marker.
        m_otherBranch = tenant("sampleShop")["branches"][0].get<QString>();
        m_marker = IdGen::v4();
        m_branch = create("Branches", {{"name", m_marker}});
        m_kas = account("Kas", "Cash");
        m_bank = account("Bank", "Bank");

        statement("001", m_kas, 500000, 1741575600, "Saldo awal");
        // No description: it is stored as null on both sides, so the comparison covers missing
        // text too.
        statement("002", m_kas, -20000, 1741575700, std::nullopt);
        statement("003", m_kas, -50000, 1741575800, "Transfer keluar");
        statement("004", m_bank, 50000, 1741575850, "Transfer masuk");
        // Flagged as deleted on both sides; its 7000 must not reach the bank balance or the total.
        statement("005", m_bank, 7000, 1741575900, "Dihapus", true);
        statement("006", std::nullopt, 9000, 1741576000, "Tanpa akun");
        // Another branch's row, with this test's marker all the same.
        (void)create("AccountStatements", {{"number", number("900")},
                                           {"type", "Debit"},
                                           {"account", m_kas},
                                           {"amount", 111},
                                           {"created_at", "2025-03-10T03:00:00.000Z"},
                                           {"entity", "Manual"},
                                           {"branch", m_otherBranch}});
    }

    QString create(const char *collection, const Json &row)
    {
        const Json answer = m_owner->client.post(
            DirectusClient::path({QStringLiteral("items"), QString::fromLatin1(collection)}), row);
        return answer["data"]["id"].get<QString>();
    }

    // Gives for example the marker followed by "/001". Searching for the marker finds all the
    // test's rows, and the suffix tells them apart.
    QString number(const char *suffix) const { return m_marker + "/" + suffix; }

    // The server chooses the id and the device row takes it over, since the accounts are later
    // compared as whole values and statements on both sides refer to that id.
    QString account(const char *name, const char *subtype)
    {
        const QString named = m_marker + " " + QString::fromLatin1(name);
        const QString id = create(
            "Accounts",
            {{"type", "Asset"}, {"subtype", subtype}, {"name", named}, {"description", named}});
        local.connection().execute(
            QStringLiteral("INSERT INTO accounts (id, type, subtype, name, description,"
                           " is_deleted) VALUES (?, 'Asset', ?, ?, ?, 0)"),
            {id, QString::fromLatin1(subtype), named, named});
        return id;
    }

    // The same row in the cloud (in this test's branch) and on the device.
    void statement(const char *suffix, const std::optional<QString> &account, qint64 amount,
                   qint64 at, const std::optional<QString> &description, bool deleted = false)
    {
        // The two copies get different ids, so the number is what ties them together. The sign of
        // the amount picks the type, so -20000 is a Credit and 500000 a Debit, and the amount
        // keeps its sign.
        const QString num = number(suffix);
        (void)create("AccountStatements",
                     {{"number", num},
                      {"type", amount < 0 ? "Credit" : "Debit"},
                      {"account", account ? Json(*account) : Json(nullptr)},
                      {"amount", amount},
                      {"created_at", SyncMappers::unixToIso(at)},
                      {"entity", "Manual"},
                      {"description", description ? Json(*description) : Json(nullptr)},
                      {"is_deleted", deleted},
                      {"branch", m_branch}});
        // Time is stored here as plain seconds and in the cloud as ISO text: 1741575600 is 03:00
        // UTC on 10 March 2025. No branch is written, because the device holds only rows of the
        // test's own branch.
        local.connection().execute(
            QStringLiteral("INSERT INTO account_statements (id, number, type, account, amount,"
                           " created_at, entity, description, is_deleted)"
                           " VALUES (?, ?, ?, ?, ?, ?, 'Manual', ?, ?)"),
            {IdGen::v4(), num, amount < 0 ? "Credit" : "Debit",
             account ? SqlValue(*account) : SqlValue(), amount, at,
             description ? SqlValue(*description) : SqlValue(), deleted ? 1 : 0});
    }

    std::unique_ptr<PeerDevice> m_owner;
    QString m_tenant;
    QString m_branch;
    QString m_otherBranch;
    QString m_marker;
    QString m_kas;
    QString m_bank;
    // The order of these members matters: the DAOs are built on the database and the repository on
    // the DAOs. The name device hides the base fixture's device() inside this class.
    TestDatabase local;
    AccountDao accounts{local};
    StatementDao statements{local};
    SettingDao settings{local};
    FinanceRepository device{accounts, statements, settings, nullptr};
};

} // namespace

TEST_F(FinanceCloudPeerTest, CloudFiguresEqualTheLocalFiguresOfTheSameRows)
{
    CloudReadApi owner(m_owner->client, {m_tenant, m_branch, false});
    const FinanceCloudRepository cloud(owner);

    // The cloud answers with accounts of the whole tenant, while the device knows just two, so the
    // list is cut to those two before comparing. Their order is kept and compared as well.
    QList<AccountWithBalance> mine;
    for (const AccountWithBalance &entry : cloud.accountsWithBalance()) {
        if (entry.account.id == m_kas || entry.account.id == m_bank)
            mine.append(entry);
    }
    EXPECT_EQ(mine, device.accountsWithBalance());
    // 500000 - 20000 - 50000 = 430000. Had the other branch's row on the same account been
    // counted, it would be 430111.
    EXPECT_EQ(mine[1].balance, 430000); // the branch's rows only
    EXPECT_EQ(cloud.totalCashBank(), device.totalCashBank());
    // 430000 in cash and 50000 in the bank. The deleted 7000 and the 9000 without an account are
    // not part of it.
    EXPECT_EQ(cloud.totalCashBank(), 480000);

    const QList<StatementRow> page = cloud.pagedStatements({}, 0);
    EXPECT_EQ(page, device.pagedStatements({}, 0));
    EXPECT_EQ(page.size(), 4);
    // Of the three Kas rows whose numbers contain "/00", the two negative ones, 002 and 003, are
    // expenses. Upper-casing the query makes both sides match letters regardless of case.
    const StmtFilter search{
        .account = m_kas, .query = number("00").toUpper(), .category = StmtCat::Expense};
    EXPECT_EQ(cloud.pagedStatements(search, 0), device.pagedStatements(search, 0));
    EXPECT_EQ(cloud.pagedStatements(search, 0).size(), 2);
}

TEST_F(FinanceCloudPeerTest, ABranchReadSeesOnlyThatBranchsStatements)
{
    CloudReadApi other(m_owner->client, {m_tenant, m_otherBranch, false});
    const QList<StatementRow> rows =
        FinanceCloudRepository(other).pagedStatements({.query = m_marker}, 0);
    // Must hold before rows[0] is read. The six rows of the test's own branch carry the same
    // marker and still stay out.
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].number, number("900"));
    EXPECT_EQ(rows[0].amount, 111);
}
