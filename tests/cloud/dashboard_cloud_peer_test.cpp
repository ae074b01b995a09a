// The cloud dashboard against the real local server: a range of many orders reads its lines
// through the order relation, in one request whose size does not grow with the orders.

#include "foundation/utils/clock.h"
#include "foundation/utils/id_gen.h"
#include "foundation/utils/json.h"
#include "data/cloud_read/cloud_read_api.h"
#include "data/remote/directus_client.h"
#include "data/sync/sync_mappers.h"
#include "application/home/data/dashboard_repository.h"
#include "support/cloud_peer.h"

#include <QDateTime>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Checks the totals the cloud dashboard computes against rows whose sums are known beforehand.
// Each test seeds one branch through the owner's client, fixes the clock to the evening of a
// chosen day and loads the week's report. The first test spreads many orders over seven days and
// checks the range, today and trend figures. The second measures how much new account statements
// move the cash total, then compares that total with a sum over the listed rows. Parent rows are
// created before their children, which need the server's ids.
class DashboardCloudPeerTest : public CloudPeerTest
{
protected:
    void SetUp() override
    {
        CloudPeerTest::SetUp();
        // The base set-up can skip the test, but that only leaves the base function; the tenant
        // and sign-in lines must not run after it.
        if (IsSkipped())
            return;
        m_owner = signedIn("sampleShop", "owner");
        m_tenant = tenant("sampleShop")["subscription"].get<QString>();
        m_branch = tenant("sampleShop")["branches"][1].get<QString>();
        m_marker = IdGen::v4();
        // A week long past that no other test writes into.
        m_day = QDate(1975, 1, 1).addDays(QRandomGenerator::global()->bounded(5000));
    }

    // In requests of a hundred rows: one request of hundreds can outlast the client's receive
    // timeout on a slow or busy machine.
    QList<Json> createMany(const char *collection, const Json &rows)
    {
        // Collects the rows as the server answers them, ids included, over all requests. 600 rows
        // go out as six requests; an empty array sends none and returns an empty list.
        QList<Json> created;
        for (std::size_t first = 0; first < rows.size(); first += 100) {
            Json part = Json::array();
            // The minimum cuts the last request short when the row count is no multiple of a
            // hundred.
            for (std::size_t i = first; i < std::min(rows.size(), first + 100); ++i)
                part.push_back(rows[i]);
            const Json answer = m_owner->client.post(
                DirectusClient::path({QStringLiteral("items"), QString::fromLatin1(collection)}),
                part);
            for (const Json &row : answer["data"])
                created << row;
        }
        return created;
    }

    std::unique_ptr<PeerDevice> m_owner;
    QString m_tenant;
    QString m_branch;
    QString m_marker;
    // Plays the part of today: 1975-01-01 plus 0 to 4999 days. The orders and the fixed clock must
    // both use it, or the seeded rows fall outside the week.
    QDate m_day;
};

} // namespace

TEST_F(DashboardCloudPeerTest, SixHundredOrdersLoadWithoutFallingBack)
{
    const int count = 600;
    Json orders = Json::array();
    for (int i = 0; i < count; ++i) {
        const QString id = m_marker + QString::number(i);
        // Spread over the week; the last hundred today.
        const QDate day = i >= 500 ? m_day : m_day.addDays(-(i % 6) - 1);
        // The first 500 orders land one to six days before m_day: i = 0 goes to the day before, i
        // = 5 to six days before. 500 is 6 * 83 + 2, so remainders 0 and 1 get 84 orders and the
        // others 83.
        orders.push_back({{"local_id", id},
                          {"branch", m_branch},
                          {"number", id},
                          {"status", "Completed"},
                          {"total", 100},
                          {"created_at", SyncMappers::unixToIso(
                                             QDateTime(day, QTime(12, 0)).toSecsSinceEpoch())}});
    }
    const QList<Json> created = createMany("Orders", orders);
    // Each line below takes its order's server id from this list, so a short answer has to stop
    // the test here.
    ASSERT_EQ(created.size(), count);
    Json lines = Json::array();
    for (const Json &order : created)
        lines.push_back({{"local_id", order["local_id"].get<QString>() + "-l"},
                         {"branch", m_branch},
                         {"orders", order["id"]},
                         {"qty", 2},
                         {"subtotal", 100}});
    ASSERT_EQ(createMany("OrderItems", lines).size(), count);

    CloudReadApi owner(m_owner->client, {m_tenant, std::nullopt, false});
    // Six in the evening lies after the noon timestamps of today's orders. The clock has to be in
    // place before the load, which works out its range from the current time.
    ScopedFixedClock clock(QDateTime(m_day, QTime(18, 0)).toSecsSinceEpoch());
    // A failed read would throw here instead of falling back.
    const Home::DashboardData data =
        DashboardCloudRepository(owner, m_branch).load(ReportRange::Week);

    // All 600 orders lie within the seven days ending on m_day: 600 * 100 gives 60000 netto and
    // 600 * 2 gives 1200 items.
    EXPECT_EQ(data.rangeSummary.count, count);
    EXPECT_EQ(data.rangeSummary.netto, 100 * count);
    EXPECT_EQ(data.rangeSummary.qty, 2 * count);
    EXPECT_EQ(data.todaySummary.count, 100);
    EXPECT_EQ(data.todaySummary.qty, 200);
    ASSERT_EQ(data.trend.size(), 7);
    // The trend runs from the oldest day to today, so the last point holds the hundred orders of
    // m_day.
    EXPECT_EQ(data.trend.last().netto, 100 * 100);
    EXPECT_EQ(data.trend.first().netto, 100 * 83); // i % 6 == 5 among the first 500
}

TEST_F(DashboardCloudPeerTest, CashTotalFromGroupedAmountsEqualsTheStatements)
{
    CloudReadApi owner(m_owner->client, {m_tenant, std::nullopt, false});
    ScopedFixedClock clock(QDateTime(m_day, QTime(18, 0)).toSecsSinceEpoch());
    // Builds a new repository for each call, so the second total cannot come from state kept in
    // the first one.
    const auto total = [&] {
        return DashboardCloudRepository(owner, m_branch).load(ReportRange::Week).cashBankTotal;
    };
    // The same scope summed row by row.
    const auto listedSum = [&] {
        qint64 sum = 0;
        // Leaves out deleted rows, rows without an account and other branches. There is no date
        // condition, so the sum covers statements of any age.
        const Json filter = {{"_and", Json::array({Json{{"is_deleted", {{"_neq", true}}}},
                                                   Json{{"account", {{"_nnull", true}}}},
                                                   Json{{"branch", {{"_eq", m_branch}}}}})}};
        for (const Json &row :
             owner.list(QStringLiteral("AccountStatements"), QStringLiteral("amount"), filter))
            sum += SyncMappers::moneyToInt(row["amount"]);
        return sum;
    };
    // The branch may already hold statements, so the test checks the change rather than a fixed
    // total.
    const qint64 before = total();

    const QList<Json> accounts =
        createMany("Accounts", Json::array({{{"local_id", m_marker + "-acc"},
                                             {"branch", m_branch},
                                             {"type", "Asset"},
                                             {"subtype", "Cash"},
                                             {"name", "Kas " + m_marker},
                                             {"is_deleted", false}}}));
    ASSERT_EQ(accounts.size(), 1);
    // Repeated amounts share a group: each counts once per row.
    const QList<qint64> amounts{1000, 1000, 1000, -500, -500, 250};
    Json statements = Json::array();
    for (qsizetype i = 0; i < amounts.size(); ++i) {
        const QString id = m_marker + "-s" + QString::number(i);
        // The amount keeps its sign next to the type: -500 is sent as a Credit of -500.
        statements.push_back(
            {{"local_id", id},
             {"branch", m_branch},
             {"number", id},
             {"type", amounts[i] >= 0 ? "Debit" : "Credit"},
             {"account", accounts.first()["id"]},
             {"amount", amounts[i]},
             {"entity", "Manual"},
             {"is_deleted", false},
             {"created_at",
              SyncMappers::unixToIso(QDateTime(m_day, QTime(9, 0)).toSecsSinceEpoch())}});
    }
    // A deleted row and a row without an account count in no total.
    statements.push_back({{"local_id", m_marker + "-deleted"},
                          {"branch", m_branch},
                          {"number", m_marker + "-deleted"},
                          {"account", accounts.first()["id"]},
                          {"amount", 7000},
                          {"is_deleted", true}});
    // If this row counted, the difference would be 11250 instead of 2250.
    statements.push_back({{"local_id", m_marker + "-none"},
                          {"branch", m_branch},
                          {"number", m_marker + "-none"},
                          {"amount", 9000},
                          {"is_deleted", false}});
    ASSERT_EQ(createMany("AccountStatements", statements).size(), amounts.size() + 2);

    const qint64 after = total();
    EXPECT_EQ(after - before, 2250);
    // The difference alone would miss an error already present in both totals; this compares the
    // full amount with the row-by-row sum.
    EXPECT_EQ(after, listedSum());
}
