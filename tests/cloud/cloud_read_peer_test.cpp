// Cloud reads against the real local server (scripts/cloud-peer start test): the tenant and branch
// filters the read API builds select exactly the rows they mean.

#include "foundation/utils/id_gen.h"
#include "foundation/utils/json.h"
#include "data/cloud_read/cloud_read_api.h"
#include "data/remote/directus_client.h"
#include "support/cloud_peer.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Seeds the same small data set in two branches of one tenant, then checks what filtered reads and
// grouped counts return for it. Set-up signs in the owner and posts an order with one line per
// branch, and every seeded local id starts with a marker made fresh for the test. Each test
// narrows its reads to that marker, so rows from elsewhere on the server do not disturb the
// expected results. The tests then vary the branch scope and the signed-in user.
class CloudReadPeerTest : public CloudPeerTest
{
protected:
    void SetUp() override
    {
        CloudPeerTest::SetUp();
        // A skip raised inside the base set-up only returns from that function, so without this
        // check the sign-in below would still run.
        if (IsSkipped())
            return;
        m_owner = signedIn("sampleShop", "owner");
        m_tenant = tenant("sampleShop")["subscription"].get<QString>();
        m_branches = {tenant("sampleShop")["branches"][0].get<QString>(),
                      tenant("sampleShop")["branches"][1].get<QString>()};
        m_marker = IdGen::v4();
        // One order with one line in each branch, found again by the marker in their local ids.
        for (int i = 0; i < 2; ++i) {
            // The order goes first because its line refers to it by the id the server returns.
            const QString order = create("Orders", {{"local_id", localId("order", i)},
                                                    {"branch", m_branches[i]},
                                                    {"number", localId("SO", i)},
                                                    {"status", "Completed"},
                                                    {"total", 1000 * (i + 1)}});
            (void)create("OrderItems", {{"local_id", localId("line", i)},
                                        {"branch", m_branches[i]},
                                        {"orders", order},
                                        {"qty", i + 1}});
        }
    }

    // With i = 1 and kind "order" this gives the marker followed by "-order1"; the marker has to
    // come first for the prefix filter to match.
    [[nodiscard]] QString localId(const char *kind, int i) const
    {
        return m_marker + QLatin1Char('-') + QString::fromLatin1(kind) + QString::number(i);
    }

    QString create(const char *collection, const Json &row)
    {
        const Json answer = m_owner->client.post(
            DirectusClient::path({QStringLiteral("items"), QString::fromLatin1(collection)}), row);
        return answer["data"]["id"].get<QString>();
    }

    [[nodiscard]] Json mine() const { return {{"local_id", {{"_starts_with", m_marker}}}}; }

    [[nodiscard]] CloudReadApi api(const std::optional<QString> &branch, bool restricted = false)
    {
        return CloudReadApi(m_owner->client, {m_tenant, branch, restricted});
    }

    // Keeps the order of the rows, so comparing the result with a list checks count, values and
    // sorting at once.
    static QStringList texts(const QList<Json> &rows, const char *key)
    {
        QStringList found;
        for (const Json &row : rows)
            found.append(row[key].get<QString>());
        return found;
    }

    std::unique_ptr<PeerDevice> m_owner;
    QString m_tenant;
    QStringList m_branches;
    QString m_marker;
};

} // namespace

TEST_F(CloudReadPeerTest, ABranchReadReturnsOnlyThatBranchsRows)
{
    // The marker filter matches the orders of both branches, so only the branch scope can remove
    // the first one.
    CloudReadApi second = api(m_branches[1], true);
    const QList<Json> orders = second.list("Orders", "id,branch,local_id", mine(), "local_id");
    EXPECT_EQ(texts(orders, "branch"), QStringList({m_branches[1]}));
    EXPECT_EQ(texts(orders, "local_id"), QStringList({localId("order", 1)}));

    // A line belongs to the branch of its order.
    const QList<Json> lines = second.list("OrderItems", "id,local_id,orders.branch", mine());
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0]["local_id"].get<QString>(), localId("line", 1));
    EXPECT_EQ(lines[0]["orders"]["branch"].get<QString>(), m_branches[1]);

    // The cashier of the first branch reads through the same filters with a token of its own.
    const std::unique_ptr<PeerDevice> cashier = signedIn("sampleShop", "kasir");
    CloudReadApi first(cashier->client, {m_tenant, m_branches[0], true});
    EXPECT_EQ(texts(first.list("Orders", "branch,local_id", mine()), "local_id"),
              QStringList({localId("order", 0)}));
    EXPECT_EQ(texts(first.list("OrderItems", "local_id", mine()), "local_id"),
              QStringList({localId("line", 0)}));
}

TEST_F(CloudReadPeerTest, TheOwnersAllBranchesViewReadsEveryBranch)
{
    CloudReadApi all = api(std::nullopt);
    const QList<Json> orders = all.list("Orders", "branch,local_id", mine(), "local_id");
    // Sorting by local id puts "-order0" before "-order1", which is the order of m_branches.
    EXPECT_EQ(texts(orders, "branch"), m_branches);
    // Two lines match, so skipping one leaves one. Without a sort it is open which, so only the
    // number is checked.
    EXPECT_EQ(all.list("OrderItems", "id", mine(), {}, 1, 1).size(), 1) << "limit and offset";
}

TEST_F(CloudReadPeerTest, CountsPerGroupComeFromTheAggregate)
{
    QList<Json> groups = api(std::nullopt).aggregate("Orders", mine(), {"branch", "status"});
    ASSERT_EQ(groups.size(), 2);
    // The groups are requested without an order, so both sides are sorted by branch before they
    // are compared by index.
    std::sort(groups.begin(), groups.end(), [](const Json &a, const Json &b) {
        return a["branch"].get<std::string>() < b["branch"].get<std::string>();
    });
    QStringList sortedBranches = m_branches;
    sortedBranches.sort();
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(groups[i]["branch"].get<QString>(), sortedBranches[i]);
        EXPECT_EQ(groups[i]["status"], "Completed");
        // Comparing the dumped text also checks the type: a count sent as a string would dump with
        // quotes and fail.
        EXPECT_EQ(groups[i]["count"]["id"].dump(), Json(1).dump());
    }
    // Without grouping fields the whole match collapses into one row, here counting the single
    // line of the second branch.
    const QList<Json> second = api(m_branches[1]).aggregate("OrderItems", mine());
    ASSERT_EQ(second.size(), 1);
    EXPECT_EQ(second[0]["count"]["id"].dump(), Json(1).dump());
}
