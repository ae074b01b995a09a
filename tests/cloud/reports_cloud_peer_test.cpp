// The cloud report builder against the real local server: its relational filters select the
// branch's orders and lines and both bounds of the window.

#include "foundation/utils/clock.h"
#include "foundation/utils/id_gen.h"
#include "foundation/utils/json.h"
#include "data/cloud_read/cloud_read_api.h"
#include "data/remote/directus_client.h"
#include "data/sync/sync_mappers.h"
#include "application/reports/data/reports_cloud_repository.h"
#include "domain/reports/report_period.h"
#include "support/cloud_peer.h"

#include <QDateTime>
#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace {

// Seeds completed orders of one line each into the server as the shop's owner, then reads their
// totals back through the report repository, for one branch and for the whole tenant. SetUp picks
// the day that both the seeding and the reports use, so it must run before sale(). The reports are
// asked by date and not by marker, so the day itself is what keeps other data out of the sums.
class ReportsCloudPeerTest : public CloudPeerTest
{
protected:
    void SetUp() override
    {
        CloudPeerTest::SetUp();
        // A skip raised in the base SetUp returns from that function alone, so without this check
        // the sign-in below would still run.
        if (IsSkipped())
            return;
        m_owner = signedIn("sampleShop", "owner");
        m_tenant = tenant("sampleShop")["subscription"].get<QString>();
        m_branches = {tenant("sampleShop")["branches"][0].get<QString>(),
                      tenant("sampleShop")["branches"][1].get<QString>()};
        m_marker = IdGen::v4();
        // A day long past that no other test writes into.
        const QDate day = QDate(1995, 1, 1).addDays(QRandomGenerator::global()->bounded(3000));
        // Local midnight to 23:59:59 of the same day, so from - 1 and to + 1 fall on the
        // neighbouring days.
        m_period = {day.startOfDay().toSecsSinceEpoch(),
                    QDateTime(day, QTime(23, 59, 59)).toSecsSinceEpoch(), QString(),
                    ReportPreset::Custom};
    }

    QString create(const char *collection, const Json &row)
    {
        const Json answer = m_owner->client.post(
            DirectusClient::path({QStringLiteral("items"), QString::fromLatin1(collection)}), row);
        return answer["data"]["id"].get<QString>();
    }

    void sale(int branch, qint64 at, qint64 total, qint64 qty)
    {
        const QString id = m_marker + QString::number(++m_count);
        // The id the server gave the order is kept because the line links to it and not to the
        // local id.
        const QString order = create("Orders", {{"local_id", id},
                                                {"branch", m_branches[branch]},
                                                {"number", id},
                                                {"status", "Completed"},
                                                {"total", total},
                                                {"created_at", SyncMappers::unixToIso(at)}});
        (void)create("OrderItems", {{"local_id", id + "-l"},
                                    {"branch", m_branches[branch]},
                                    {"orders", order},
                                    {"qty", qty},
                                    {"subtotal", total}});
    }

    std::unique_ptr<PeerDevice> m_owner;
    QString m_tenant;
    QStringList m_branches;
    QString m_marker;
    ReportPeriod m_period;
    int m_count = 0;
};

} // namespace

TEST_F(ReportsCloudPeerTest, BranchReportCountsOnlyItsOrdersAndLinesWithBothBoundsInside)
{
    sale(0, m_period.from, 1000, 1);
    sale(0, m_period.to, 2000, 2);
    sale(1, m_period.from, 300, 3);
    sale(1, m_period.to, 400, 4);
    sale(1, m_period.from - 1, 50000, 50);
    sale(1, m_period.to + 1, 60000, 60);

    CloudReadApi owner(m_owner->client, {m_tenant, std::nullopt, false});
    ScopedFixedClock clock(m_period.to);
    const Reports::SalesReport branchB =
        ReportsCloudRepository(owner, m_branches[1], true).salesReport(m_period);
    // 300 + 400 and 3 + 4: the orders on both bounds count, while a leaked outside row would add
    // at least 50000.
    EXPECT_EQ(branchB.summary.netto, 700);
    EXPECT_EQ(branchB.summary.count, 2);
    EXPECT_EQ(branchB.summary.qty, 7);
    // The seeded lines name no item, so 300 and 400 fall into one product row.
    ASSERT_EQ(branchB.topProductsByRevenue.size(), 1);
    EXPECT_EQ(branchB.topProductsByRevenue[0].revenue, 700);

    const Reports::SalesSummary all =
        ReportsCloudRepository(owner, std::nullopt, true).summary(m_period.from, m_period.to);
    // With no branch given both branches add up: 1000 + 2000 + 300 + 400, and 1 + 2 + 3 + 4
    // pieces.
    EXPECT_EQ(all.netto, 3700);
    EXPECT_EQ(all.qty, 10);
}
