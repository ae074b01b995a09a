// The stock balance reads against the real local server: ledger rows of two branches and of
// none, summed on the device from what the read API lets through.

#include "foundation/utils/id_gen.h"
#include "foundation/utils/json.h"
#include "data/cloud_read/cloud_read_api.h"
#include "application/stock/data/stock_cloud_repository.h"
#include "support/cloud_peer.h"

#include <gtest/gtest.h>

namespace {

// Seeds the cloud with a small catalogue and its stock movements, then lets the test read balances
// through the repository. Nothing is stored on the device, so the expected sums follow from the
// rows made in SetUp alone.
class StockCloudPeerTest : public CloudPeerTest
{
protected:
    void SetUp() override
    {
        CloudPeerTest::SetUp();
        if (IsSkipped())
            return;
        m_owner = signedIn("sampleShop", "owner");
        m_tenant = tenant("sampleShop")["subscription"].get<QString>();
        m_branch = tenant("sampleShop")["branches"][0].get<QString>();
        const QString otherBranch = tenant("sampleShop")["branches"][1].get<QString>();
        // The marker starts each product name and is also the search text of the balance reads,
        // which keeps rows from other runs out of the results.
        m_marker = IdGen::v4();
        m_category = create("Categories", {{"name", m_marker + " Bahan"}});
        const QString coffee =
            create("Products",
                   {{"name", m_marker + " Kopi"}, {"type", "Single"}, {"category", m_category}});
        const QString sugar =
            create("Products", {{"name", m_marker + " Gula"}, {"type", "Single"}});
        m_coffee = create("Items", {{"product", coffee}, {"name", "Gelas"}, {"price", 9000}});
        // With an empty item name the display name is just the product's, "Gula", while the coffee
        // shows as "Kopi · Gelas". The third item has stock turned off and must not appear in any
        // result.
        m_sugar = create("Items", {{"product", sugar}, {"name", ""}, {"price", 0}});
        (void)create(
            "Items",
            {{"product", sugar}, {"name", "Mati"}, {"price", 0}, {"stock_enabled", false}});
        // The type follows the sign of qty, so -1 becomes an "Out" row. The branch is a Json value
        // so that null can be passed for a row without a branch.
        const auto move = [&](const QString &item, int qty, const Json &branch,
                              bool deleted = false) {
            (void)create("Stocks", {{"item", item},
                                    {"type", qty < 0 ? "Out" : "In"},
                                    {"qty", qty},
                                    {"stock", qty},
                                    {"created_at", "2026-03-10T05:00:00Z"},
                                    {"branch", branch},
                                    {"is_deleted", deleted}});
        };
        // For coffee, the branch view counts only the 5. The view without a branch counts 5 + 2 +
        // 100 = 107. The deleted 9 is in neither.
        move(m_coffee, 5, m_branch);
        move(m_coffee, 2, nullptr);
        move(m_coffee, 100, otherBranch);
        move(m_coffee, 9, m_branch, true);
        move(m_sugar, -1, m_branch);
    }

    QString create(const char *collection, const Json &row)
    {
        return m_owner->client
            .post(QStringLiteral("/items/") + QString::fromLatin1(collection), row)["data"]["id"]
            .get<QString>();
    }

    std::unique_ptr<PeerDevice> m_owner;
    QString m_tenant;
    QString m_branch;
    QString m_marker;
    QString m_category;
    QString m_coffee;
    QString m_sugar;
};

// Cuts the marker, the first space-separated word, from the display name and adds the balance:
// "<marker> Kopi · Gelas" with 5 becomes "Kopi · Gelas 5".
QStringList balances(const QList<ItemBalance> &rows)
{
    QStringList out;
    for (const ItemBalance &row : rows)
        out << QStringLiteral("%1 %2").arg(row.displayName().section(' ', 1, -1)).arg(row.balance);
    return out;
}

} // namespace

TEST_F(StockCloudPeerTest, TheBranchBalanceSumsOnlyItsOwnLiveRows)
{
    CloudReadApi branch(m_owner->client, {m_tenant, m_branch, false});
    StockCloudRepository stock(branch);
    // Coffee is 5 and not 7, because the row without a branch does not count towards a branch.
    EXPECT_EQ(balances(stock.itemBalances({}, 0, m_marker)),
              (QStringList{"Gula -1", "Kopi · Gelas 5"}));
    // A negative balance counts as out of stock, so the sugar at -1 is matched.
    EXPECT_EQ(balances(stock.itemBalances({.level = StockLevel::Out}, 0, m_marker)),
              QStringList{"Gula -1"});
    // Only the coffee product was given the category, so the sugar drops out.
    EXPECT_EQ(balances(stock.itemBalances({.categoryId = m_category}, 0, m_marker)),
              QStringList{"Kopi · Gelas 5"});

    // An owner without a branch reads every branch and the rows without one.
    CloudReadApi everywhere(m_owner->client, {m_tenant, std::nullopt, false});
    EXPECT_EQ(balances(StockCloudRepository(everywhere).itemBalances({}, 0, m_marker)),
              (QStringList{"Gula -1", "Kopi · Gelas 107"}));
}
