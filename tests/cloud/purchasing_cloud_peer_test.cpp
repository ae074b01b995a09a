// The purchase, customer and supplier cloud reads against the real local server: the filters
// they build select exactly the rows they mean, purchases within the branch, customers and
// suppliers across the whole tenant.

#include "foundation/utils/id_gen.h"
#include "foundation/utils/json.h"
#include "data/cloud_read/cloud_read_api.h"
#include "data/remote/directus_client.h"
#include "application/customers/data/customer_cloud_repository.h"
#include "application/purchase/data/purchase_cloud_repository.h"
#include "application/suppliers/data/supplier_cloud_repository.h"
#include "support/cloud_peer.h"

#include <gtest/gtest.h>

namespace {

// Creates rows on the server as the owner, then reads them back through the cloud repositories and
// checks which ones come out, in what order and with what totals. Rows are posted directly,
// without a local database or sync. A CloudReadApi carries the tenant and branch, and the
// repositories built on it take their scope from there. Nothing here deletes the rows, so text()
// puts a marker made in SetUp into the names and numbers, and searching for that marker keeps rows
// of other runs out of the counts.
class PurchasingCloudPeerTest : public CloudPeerTest
{
protected:
    void SetUp() override
    {
        CloudPeerTest::SetUp();
        // The base SetUp may have skipped the test, and its return does not end this function;
        // tenant data and sign-in are needed from here on.
        if (IsSkipped())
            return;
        m_owner = signedIn("sampleShop", "owner");
        m_tenant = tenant("sampleShop")["subscription"].get<QString>();
        // Two branches are needed: the purchase test reads the first and uses the second for a row
        // that must stay out.
        m_branches = {tenant("sampleShop")["branches"][0].get<QString>(),
                      tenant("sampleShop")["branches"][1].get<QString>()};
        m_marker = IdGen::v4().left(8);
    }

    // Returns the id the server gave the row, which later rows use to point at it, as a purchase
    // line does with its purchase.
    QString create(const char *collection, const Json &row)
    {
        const Json answer = m_owner->client.post(
            DirectusClient::path({QStringLiteral("items"), QString::fromLatin1(collection)}), row);
        return answer["data"]["id"].get<QString>();
    }

    // Expected values are built with the same call, so they match the stored text including the
    // marker.
    [[nodiscard]] QString text(const char *word) const
    {
        return m_marker + QLatin1Char(' ') + QString::fromLatin1(word);
    }

    std::unique_ptr<PeerDevice> m_owner;
    QString m_tenant;
    QStringList m_branches;
    QString m_marker;
};

} // namespace

TEST_F(PurchasingCloudPeerTest, PurchasesAreReadWithinTheBranchWithTheirLines)
{
    // The branch is an index into m_branches and the time is UTC text, which the reads turn into
    // epoch seconds.
    const auto purchase = [&](int branch, const char *number, const char *status, int total,
                              const char *at) {
        return create("Purchase", {{"branch", m_branches[branch]},
                                   {"number", text(number)},
                                   {"supplier_name", "CV Sumber"},
                                   {"status", status},
                                   {"total", total},
                                   {"created_at", at},
                                   {"is_deleted", false},
                                   {"stock_adjustment", true},
                                   {"cost_adjustment", "Last"}});
    };
    // Of the four purchases, PO/1 and PO/2 fall on the day and branch being read. PO/3 is a week
    // early and PO/4 belongs to the other branch, so each tests one limit alone.
    const QString older = purchase(0, "PO/1", "Completed", 1000, "2025-06-17T01:00:00Z");
    const QString newer = purchase(0, "PO/2", "Void", 500, "2025-06-17T05:00:00Z");
    (void)purchase(0, "PO/3", "Completed", 9, "2025-06-10T05:00:00Z");
    (void)purchase(1, "PO/4", "Completed", 7, "2025-06-17T02:00:00Z");
    const QString product = create("Products", {{"name", text("Kopi")}, {"type", "Variasi"}});
    const QString item = create("Items", {{"product", product}, {"name", "Biji"}, {"price", 1}});
    (void)create("PurchaseItems", {{"branch", m_branches[0]},
                                   {"purchase", older},
                                   {"product", product},
                                   {"item", item},
                                   {"price", 250},
                                   {"qty", 4},
                                   {"base_qty", 4},
                                   {"subtotal", 1000}});

    CloudReadApi first(m_owner->client, {m_tenant, m_branches[0], true});
    const PurchaseCloudRepository cloud(first);
    // 2025-06-17 from 00:00 to 23:59:59 UTC.
    const PurchaseFilter day = PurchaseFilter().copyWith(m_marker, 1750118400, 1750204799);
    const QList<PurchaseListItem> rows = cloud.list(day, 0);
    ASSERT_EQ(rows.size(), 2);
    // Newest first: 05:00 comes before 01:00, although PO/1 was created first.
    EXPECT_EQ(rows[0].id, newer);
    EXPECT_EQ(rows[0].status, "Void");
    // 05:00 UTC is 18000 seconds after the day's start: 1750118400 + 18000.
    EXPECT_EQ(rows[0].createdAt, 1750136400);
    EXPECT_EQ(rows[1].id, older);
    // The void purchase counts as well: 1000 + 500 = 1500 over two rows.
    EXPECT_EQ(cloud.summary(day), (PurchaseListSummary{2, 1500}));
    // Without dates PO/3 joins in, making 3; PO/4 stays out because the branch limit comes from
    // the api, not the filter.
    EXPECT_EQ(cloud.summary(PurchaseFilter().copyWith(m_marker)).count, 3);

    const std::optional<PurchaseRow> row = cloud.getPurchase(older);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->number, text("PO/1"));
    EXPECT_EQ(row->costAdjustment, "Last");
    // The label joins product and item name, and 4 × 250 gives the subtotal of 1000.
    EXPECT_EQ(cloud.lines(older), (QList<PurchaseLineDetail>{
                                      {text("Kopi") + " · Biji", 4, 250, 1000, std::nullopt, 4}}));
}

TEST_F(PurchasingCloudPeerTest, CustomersAndSuppliersAreReadAcrossTheTenant)
{
    (void)create("Customers", {{"name", text("Budi")}, {"phone", "  "}});
    (void)create("Customers", {{"name", text("Ani")}, {"phone", "0812"}});
    (void)create("Customers", {{"name", text("Lama")}, {"is_deleted", true}});
    (void)create("Suppliers", {{"name", text("UD Jaya")}, {"website", "jaya.id"}});
    (void)create("Suppliers", {{"name", text("CV Tutup")}, {"is_deleted", true}});

    // A cashier of one branch sees every customer and supplier of the tenant.
    const std::unique_ptr<PeerDevice> cashier = signedIn("sampleShop", "kasir");
    CloudReadApi api(cashier->client, {m_tenant, m_branches[1], true});
    const CustomerCloudRepository customers(api);
    // Searching in upper case checks that letter case in the marker does not matter.
    const QList<Customer> found = customers.search(m_marker.toUpper());
    // The deleted customer is left out, while the two created without is_deleted must count as
    // present. They come back by name, Ani before Budi, not in order of creation.
    ASSERT_EQ(found.size(), 2);
    EXPECT_EQ(found[0].name, text("Ani"));
    EXPECT_EQ(found[1].name, text("Budi"));
    // Two customers, one with a phone: Budi's number is only spaces and does not count.
    EXPECT_EQ(customers.summary(m_marker), (CustomerSummary{2, 1}));
    EXPECT_EQ(customers.list(0, m_marker).size(), 2);

    const QList<Supplier> suppliers = SupplierCloudRepository(api).search(m_marker);
    ASSERT_EQ(suppliers.size(), 1);
    EXPECT_EQ(suppliers[0].website, "jaya.id");
    // A field left out on creation reads back as no value, not as an empty string.
    EXPECT_EQ(suppliers[0].email, std::nullopt);
}
