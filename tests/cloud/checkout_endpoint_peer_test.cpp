// The checkout endpoint of the real local server ("/brindo-checkout/complete"), posted raw JSON
// bodies as the sync engine sends them. Skipped unless ./scripts/test started the server.

#include "foundation/utils/id_gen.h"
#include "foundation/utils/json.h"
#include "support/cloud_peer.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSet>

#include <thread>
#include <vector>

namespace {

// Builds batches of row operations, posts each batch as one checkout and reads the tenant's rows
// back over REST to see what was stored. The helpers op and body shape the request, complete posts
// it, and refusalOf turns a refused call into a status and code that can be compared. Rows refer
// to each other by the device's local ids, and the tests check that the server stored cloud ids in
// their place. Orders get fresh ids, so a lookup by local id finds the rows of the running test on
// a server that others share.
const QString kComplete = QStringLiteral("/brindo-checkout/complete");
// 10:00 on 17 June 2025 in Jakarta.
const char *const kSaleTime = "2025-06-17T03:00:00.000Z";

// Status 0 with an empty code means the call went through, so a test expecting 400 or 409 also
// fails when nothing was refused.
struct Refusal
{
    int status = 0;
    std::string code;
};

// Catches HttpException alone. Any other exception leaves the helper and fails the test, so a
// broken connection or a parse error isn't taken for a refusal unless it arrives as that type.
Refusal refusalOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const HttpException &error) {
        // Parsing with exceptions off gives a discarded value for a body that isn't JSON. That
        // value is no object, so the code stays empty and the status is still reported.
        const Json body = Json::parse(error.body().toStdString(), nullptr, false);
        std::string code;
        if (body.is_object() && body.contains("errors"))
            code = body["errors"][0]["extensions"].value("code", std::string());
        return {error.status(), code};
    }
    return {};
}

// The local_pk is the device's own key of the row and can differ from the local_id in the payload:
// a stock movement has local_pk 1000 but a longer local_id. The branch is Json so that a row
// without a branch can pass null.
Json op(const char *collection, const char *kind, const QString &localPk, const Json &branch,
        Json payload)
{
    return {{"collection", collection},
            {"op", kind},
            {"local_pk", localPk},
            {"branch", branch},
            {"payload", std::move(payload)}};
}

// The checkout id identifies the sale across retries. The tests mostly use the order's local id
// for it, so sending the same order again, even with new content, counts as the same checkout.
Json body(const QString &checkoutId, const std::vector<Json> &operations)
{
    return {{"version", 1}, {"checkout_id", checkoutId}, {"operations", operations}};
}

// The number is the device's proposal, and the server answers with one of its own. Both it and
// created_at fall on 17 June 2025, the day the tests expect in the answer as 250617. Without a
// table the field is sent as null.
Json orderPayload(const QString &id, const char *status, const Json &table = nullptr)
{
    return {{"local_id", id},          {"number", "SO-250617001"}, {"customer", nullptr},
            {"subtotal", 50000},       {"total", 50000},           {"payment_method", "Tunai"},
            {"payment_amount", 50000}, {"status", status},         {"dining_table", table},
            {"created_at", kSaleTime}, {"is_deleted", false}};
}

class CheckoutEndpointPeerTest : public CloudPeerTest
{
protected:
    void SetUp() override
    {
        CloudPeerTest::SetUp();
        // On a skip m_owner stays null, so a derived SetUp has to make this same check before it
        // uses the owner.
        if (IsSkipped())
            return;
        m_owner = signedIn("demo", "owner");
        m_branch = tenant("demo")["branch"];
    }

    Json complete(PeerDevice &device, const Json &request) const
    {
        // A refusal leaves post as an HttpException before ["data"] is read, which is what
        // refusalOf relies on.
        return device.client.post(kComplete, request)["data"];
    }

    // The tenant's rows of a collection that match the filter, as the device may read them.
    static Json rows(PeerDevice &device, const char *collection, const Json &filter,
                     const char *fields = "*")
    {
        // A limit of -1 asks for all matches instead of the server's default page, so the size of
        // the answer can be used as a row count.
        return device.client.get(QStringLiteral("/items/") + collection,
                                 {DirectusClient::filterParam(filter),
                                  {QStringLiteral("fields"), QString::fromLatin1(fields)},
                                  {QStringLiteral("limit"), QStringLiteral("-1")}})["data"];
    }
    static Json byLocalId(PeerDevice &device, const char *collection, const QString &localId,
                          const char *fields = "*")
    {
        // Gives an array, not a row: empty when nothing matches or the device may not read it, and
        // longer than 1 if a resend had made a duplicate. Callers that take [0] count on the row
        // being there.
        return rows(device, collection, {{"local_id", {{"_eq", localId}}}}, fields);
    }

    // A row created over plain REST, as an earlier single write would have left it.
    static QString created(PeerDevice &device, const char *collection, Json payload)
    {
        // Returns the cloud id the server assigned. The local_id in the payload is what lets a
        // later batch name this row by the device's id.
        return device.client.post(QStringLiteral("/items/") + collection, payload)["data"]["id"]
            .get<QString>();
    }

    std::unique_ptr<PeerDevice> m_owner;
    Json m_branch;
};

// A sale of ten lines: the order, its items, a production with one material, an item's new
// cost, the payment statement and one stock movement per line.
struct Sale
{
    // The ids are drawn once per Sale, so tests can look up a row by the same id the request
    // carried.
    QString orderId = IdGen::v4();
    QString productionId = IdGen::v4();
    QString accountId = IdGen::v4();
    QString productId = IdGen::v4();
    QList<QString> itemIds;
    QList<QString> lineIds;
    QList<QString> stockIds;

    Sale()
    {
        for (int i = 0; i < 10; ++i) {
            itemIds.append(IdGen::v4());
            lineIds.append(IdGen::v4());
            // Stock movements use short numbers as device keys, 1000 to 1009, and these repeat in
            // every Sale.
            stockIds.append(QString::number(1000 + i));
        }
    }

    [[nodiscard]] QString stockLocalId(int i) const
    {
        // The order id makes the repeating stock number unique: movement 3 becomes "checkout:",
        // the order id, then ":stock:1003".
        return QStringLiteral("checkout:%1:stock:%2").arg(orderId, stockIds[i]);
    }

    // Rows follow the ones they name: the order before its lines, the production before its
    // material and before the stock movement that points to it. The material and statement ids are
    // drawn anew in each call, so a test that resends a sale has to keep the returned Json and not
    // call this twice.
    [[nodiscard]] Json request(const Json &branch) const
    {
        // The text holds the device's proposed number. The tests expect the server to swap it for
        // the number it assigned in notes and descriptions.
        const QString sold = QStringLiteral("Penjualan SO-250617001");
        std::vector<Json> ops;
        ops.push_back(op("Orders", "create", orderId, branch, orderPayload(orderId, "Completed")));
        for (int i = 0; i < 10; ++i) {
            // Ten lines of 1 x 5000 add up to the 50000 that the order gives as subtotal, total
            // and payment.
            ops.push_back(op("OrderItems", "create", lineIds[i], branch,
                             {{"local_id", lineIds[i]},
                              {"orders", orderId},
                              {"product", productId},
                              {"item", itemIds[i]},
                              {"price", 5000},
                              {"qty", 1},
                              {"subtotal", 5000},
                              {"is_deleted", false}}));
        }
        ops.push_back(op("Productions", "create", productionId, branch,
                         {{"local_id", productionId},
                          {"number", "PRD-250617001"},
                          {"item", itemIds[0]},
                          {"qty", 1},
                          {"status", "Completed"},
                          {"orders", orderId},
                          {"note", sold},
                          {"is_deleted", false}}));
        const QString materialId = IdGen::v4();
        ops.push_back(op("ProductionMaterials", "create", materialId, branch,
                         {{"local_id", materialId},
                          {"production", productionId},
                          {"material_item", itemIds[1]},
                          {"qty", 2},
                          {"is_deleted", false}}));
        // An update of a row made earlier, so the payload has no local_id and the local_pk alone
        // says which item is meant.
        ops.push_back(op("Items", "update", itemIds[0], branch, {{"cost", 1234}}));
        const QString statementId = IdGen::v4();
        // The order is named through the pair entity and entity_id instead of an orders field, so
        // this covers a reference whose target collection is itself data.
        ops.push_back(op("AccountStatements", "create", statementId, branch,
                         {{"local_id", statementId},
                          {"number", "TRX/250617/001"},
                          {"type", "Debit"},
                          {"account", accountId},
                          {"amount", 50000},
                          {"entity", "Orders"},
                          {"entity_id", orderId},
                          {"description", sold},
                          {"is_deleted", false}}));
        for (int i = 0; i < 10; ++i) {
            // Only the first movement names the production; the other nine send null there. This
            // is also where local_pk and local_id differ.
            ops.push_back(op("Stocks", "create", stockIds[i], branch,
                             {{"local_id", stockLocalId(i)},
                              {"item", itemIds[i]},
                              {"orders", orderId},
                              {"production", i == 0 ? Json(productionId) : Json()},
                              {"type", "out"},
                              {"qty", -1},
                              {"note", sold},
                              {"is_deleted", false}}));
        }
        return body(orderId, ops);
    }
};

// Adds what a full sale refers to. The test framework makes a new fixture object per test, so
// m_sale has new ids each time and two tests don't meet in the same rows.
class CheckoutSaleTest : public CheckoutEndpointPeerTest
{
protected:
    void SetUp() override
    {
        CheckoutEndpointPeerTest::SetUp();
        if (IsSkipped())
            return;
        // The catalogue and the account reached the cloud before the sale.
        PeerDevice &owner = *m_owner;
        // The product goes first because the items below name it by its cloud id. Plain REST gets
        // cloud ids here, while the checkout batch names the same rows by local id.
        m_productCloudId =
            created(owner, "Products", {{"name", "Kopi"}, {"local_id", m_sale.productId}});
        // Appending in the order of itemIds keeps both lists in step: m_itemCloudIds[i] is the
        // cloud id of itemIds[i]. The production check uses index 0 and the material check index
        // 1.
        for (const QString &itemId : m_sale.itemIds) {
            m_itemCloudIds.append(
                created(owner, "Items",
                        {{"product", m_productCloudId}, {"name", "Kopi"}, {"local_id", itemId}}));
        }
        m_accountCloudId =
            created(owner, "Accounts",
                    {{"name", "Kas"}, {"branch", m_branch}, {"local_id", m_sale.accountId}});
    }

    Sale m_sale;
    QString m_productCloudId;
    QList<QString> m_itemCloudIds;
    QString m_accountCloudId;
};

TEST_F(CheckoutSaleTest, ATenLineSaleIsWrittenInOneCallWithOneMappingPerRow)
{
    const Json request = m_sale.request(m_branch);

    const Json answer = complete(*m_owner, request);

    const QString number = answer["order_number"].get<QString>();
    // Three digits are the least, so SO-250617001 and SO-2506171000 both match. The exact count
    // isn't fixed, as other sales on this server may have taken numbers of that day.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^SO-250617[0-9]{3,}$")).match(number).hasMatch())
        << number.toStdString();
    // One mapping per operation, in request order, each naming the tenant's row of that local id.
    const Json &ops = request["operations"];
    const Json &mappings = answer["mappings"];
    // Stops here on a mismatch, because the loop below indexes mappings by the positions of the
    // operations.
    ASSERT_EQ(mappings.size(), ops.size());
    // One order, ten lines, one production, one material, one item update, one statement and ten
    // stock movements make 25.
    ASSERT_EQ(ops.size(), 25U);
    for (size_t i = 0; i < ops.size(); ++i) {
        SCOPED_TRACE(i);
        const std::string collection = ops[i]["collection"].get<std::string>();
        EXPECT_EQ(mappings[i]["collection"], ops[i]["collection"]);
        EXPECT_EQ(mappings[i]["local_pk"], ops[i]["local_pk"]);
        // Takes the payload's local_id and falls back to local_pk for the item update, which has
        // none. For stock the two differ, so a lookup by local_pk would find nothing.
        const QString localId =
            ops[i]["payload"].value("local_id", ops[i]["local_pk"].get<std::string>()).c_str();
        const Json found = byLocalId(*m_owner, collection.c_str(), localId, "id,subscription");
        // Exactly one row also shows that the item update changed the seeded item and added no
        // second one.
        ASSERT_EQ(found.size(), 1U);
        EXPECT_EQ(found[0]["id"], mappings[i]["cloud_id"]);
        EXPECT_EQ(found[0]["subscription"], tenant("demo")["subscription"]);
    }

    const Json order = byLocalId(*m_owner, "Orders", m_sale.orderId)[0];
    const QString orderCloudId = order["id"].get<QString>();
    EXPECT_EQ(order["number"].get<QString>(), number);
    EXPECT_EQ(order["branch"], m_branch);
    EXPECT_EQ(order["dining_table_claim_key"], nullptr);

    // Local ids in reference fields became cloud ids: of this batch's rows and of earlier ones.
    const Json lines =
        rows(*m_owner, "OrderItems", {{"orders", {{"_eq", orderCloudId}}}}, "item,product,branch");
    ASSERT_EQ(lines.size(), 10U);
    // The rows are read without a sort, so the items are compared as a set. With ten lines and ten
    // different cloud ids, equal sets also mean that no item was used twice.
    QSet<QString> items;
    for (const Json &line : lines) {
        items.insert(line["item"].get<QString>());
        EXPECT_EQ(line["product"].get<QString>(), m_productCloudId);
        EXPECT_EQ(line["branch"], m_branch);
    }
    EXPECT_EQ(items, QSet<QString>(m_itemCloudIds.begin(), m_itemCloudIds.end()));

    const Json production = byLocalId(*m_owner, "Productions", m_sale.productionId)[0];
    EXPECT_EQ(production["orders"].get<QString>(), orderCloudId);
    EXPECT_EQ(production["item"].get<QString>(), m_itemCloudIds[0]);
    // The side rows name the sale by the number the server gave it.
    EXPECT_EQ(production["note"].get<QString>(), "Penjualan " + number);
    const Json materials = rows(*m_owner, "ProductionMaterials",
                                {{"production", {{"_eq", production["id"]}}}}, "material_item");
    ASSERT_EQ(materials.size(), 1U);
    EXPECT_EQ(materials[0]["material_item"].get<QString>(), m_itemCloudIds[1]);

    const Json stocks = rows(*m_owner, "Stocks", {{"orders", {{"_eq", orderCloudId}}}},
                             "local_id,note,production,branch");
    ASSERT_EQ(stocks.size(), 10U);
    for (const Json &stock : stocks) {
        EXPECT_EQ(stock["note"].get<QString>(), "Penjualan " + number);
        EXPECT_EQ(stock["branch"], m_branch);
        // Finds the first movement by its local id, since its place in the answer isn't fixed. The
        // other nine must have kept null as their production.
        const bool first = stock["local_id"].get<QString>() == m_sale.stockLocalId(0);
        EXPECT_EQ(stock["production"], first ? production["id"] : Json());
    }

    const Json statements =
        rows(*m_owner, "AccountStatements", {{"entity_id", {{"_eq", orderCloudId}}}},
             "account,description,branch");
    // The filter used the order's cloud id, so a statement that still held the local id would be
    // missed and the count would be 0.
    ASSERT_EQ(statements.size(), 1U);
    EXPECT_EQ(statements[0]["account"].get<QString>(), m_accountCloudId);
    EXPECT_EQ(statements[0]["description"].get<QString>(), "Penjualan " + number);

    const Json item = byLocalId(*m_owner, "Items", m_sale.itemIds[0], "cost")[0];
    EXPECT_EQ(item["cost"], 1234);
}

TEST_F(CheckoutSaleTest, TheSameSaleSentAgainWritesNothingNewAndKeepsItsNumber)
{
    const Json request = m_sale.request(m_branch);
    const Json first = complete(*m_owner, request);
    // Read before the resend, so that a later write to the order would show as a changed date.
    const Json written = byLocalId(*m_owner, "Orders", m_sale.orderId, "date_updated");

    const Json again = complete(*m_owner, request);

    // Compares the whole answer, so the number, the cloud ids and the order of the mappings must
    // all be the same.
    EXPECT_EQ(again, first);
    const Json orders = byLocalId(*m_owner, "Orders", m_sale.orderId, "id,date_updated");
    ASSERT_EQ(orders.size(), 1U);
    EXPECT_EQ(orders[0]["date_updated"], written[0]["date_updated"]); // not written again
    const Json orderCloudId = orders[0]["id"];
    // A resend that wrote again would leave 20 movements here instead of 10.
    EXPECT_EQ(rows(*m_owner, "Stocks", {{"orders", {{"_eq", orderCloudId}}}}, "id").size(), 10U);
    EXPECT_EQ(rows(*m_owner, "OrderItems", {{"orders", {{"_eq", orderCloudId}}}}, "id").size(),
              10U);

    // After a time-out the outbox sends the order alone: it finds the row the server wrote.
    const Json single =
        complete(*m_owner, body(m_sale.orderId, {op("Orders", "create", m_sale.orderId, m_branch,
                                                    orderPayload(m_sale.orderId, "Completed"))}));
    // The checkout id is the same but the content isn't: one operation instead of 25. The number
    // is kept, and the answer maps just the row that was sent.
    EXPECT_EQ(single["order_number"], first["order_number"]);
    ASSERT_EQ(single["mappings"].size(), 1U);
    EXPECT_EQ(single["mappings"][0]["cloud_id"], orderCloudId);
    EXPECT_EQ(byLocalId(*m_owner, "Orders", m_sale.orderId, "id").size(), 1U);
}

TEST_F(CheckoutEndpointPeerTest, ConcurrentCheckoutsOfOneTenantAndDayGetDifferentNumbers)
{
    constexpr int kDevices = 4;
    // The owner appears twice, so two sessions of one user compete as well as different users. The
    // list needs kDevices entries.
    const char *const roles[kDevices] = {"owner", "admin", "kasir", "owner"};
    std::vector<std::unique_ptr<PeerDevice>> devices;
    for (const char *role : roles)
        devices.push_back(signedIn("demo", role));
    // Sized up front so that each thread writes to its own element. Growing the vector from the
    // threads would need a lock.
    std::vector<QString> numbers(kDevices);
    std::vector<std::thread> workers;
    for (int i = 0; i < kDevices; ++i) {
        // The index is captured by value because the loop goes on changing it while the thread
        // runs. The rest is captured by reference and outlives the threads, which are joined
        // below.
        workers.emplace_back([&, i] {
            const QString id = IdGen::v4();
            try {
                // A sale of one line that makes its total, as a cashier's must be.
                const Json line = {
                    {"orders", id}, {"price", 50000}, {"qty", 1}, {"subtotal", 50000}};
                numbers[i] = complete(*devices[i], body(id, {op("Orders", "create", id, m_branch,
                                                                orderPayload(id, "Completed")),
                                                             op("OrderItems", "create", IdGen::v4(),
                                                                m_branch, line)}))["order_number"]
                                 .get<QString>();
            } catch (const std::exception &error) {
                // An exception that leaves a thread function ends the whole program. Its text is
                // stored in place of the number instead, where it fails the pattern below and is
                // printed.
                numbers[i] = QString::fromUtf8(error.what());
            }
        });
    }
    // The numbers may be read only after all threads are done.
    for (std::thread &worker : workers)
        worker.join();

    const QRegularExpression sameDay(QStringLiteral("^SO-250617[0-9]{3,}$"));
    for (const QString &number : numbers)
        EXPECT_TRUE(sameDay.match(number).hasMatch()) << number.toStdString();
    // A set drops repeats, so its size is 4 only if all four numbers differ. Gaps between them are
    // allowed.
    EXPECT_EQ(QSet<QString>(numbers.begin(), numbers.end()).size(), kDevices);
}

TEST_F(CheckoutEndpointPeerTest, ASecondHeldOrderOnATableIsRefusedUntilTheFirstIsPaid)
{
    const QString tableId = IdGen::v4();
    const QString tableCloudId =
        created(*m_owner, "DiningTables",
                {{"name", "Meja 7"}, {"branch", m_branch}, {"local_id", tableId}});
    const QString firstId = IdGen::v4();
    const QString secondId = IdGen::v4();
    // The order's id doubles as the checkout id, so calling this again with the same id and
    // another status sends a changed version of the same checkout. The table is named by its local
    // id.
    const auto held = [&](const QString &id, const char *status) {
        return body(id, {op("Orders", "create", id, m_branch, orderPayload(id, status, tableId))});
    };
    const auto kasir = signedIn("demo", "kasir");

    const Json first = complete(*m_owner, held(firstId, "Saved"));
    const Json stored =
        byLocalId(*m_owner, "Orders", firstId, "dining_table,dining_table_claim_key");
    EXPECT_EQ(stored[0]["dining_table"].get<QString>(), tableCloudId);
    // The claim key holds the table's cloud id while the order is Saved and becomes null once it
    // is Completed. The table field itself doesn't show whether the table is taken.
    EXPECT_EQ(stored[0]["dining_table_claim_key"].get<QString>(), tableCloudId);

    // A different user of the same tenant tries, so the table is held for the whole tenant and not
    // per user or session.
    const Refusal refused = refusalOf([&] { complete(*kasir, held(secondId, "Saved")); });
    EXPECT_EQ(refused.status, 409);
    EXPECT_EQ(refused.code, "RECORD_NOT_UNIQUE");
    EXPECT_EQ(byLocalId(*m_owner, "Orders", secondId, "id"), Json::array());

    // Paying the first order (same checkout id, new content) frees the table and keeps the number.
    const Json paid = complete(*m_owner, held(firstId, "Completed"));
    EXPECT_EQ(paid["order_number"], first["order_number"]);
    EXPECT_EQ(byLocalId(*m_owner, "Orders", firstId, "status,dining_table_claim_key")[0],
              Json({{"status", "Completed"}, {"dining_table_claim_key", nullptr}}));
    // This is the very request that got 409 above, with the same ids. It passes now, so the
    // earlier refusal wasn't kept as the answer for that checkout id.
    EXPECT_NO_THROW(complete(*kasir, held(secondId, "Saved")));
}

TEST_F(CheckoutEndpointPeerTest, AnotherTenantNeitherSeesNorReferencesTheRowsOfThisOne)
{
    const auto other = signedIn("other", "owner");
    const Json otherBranch = tenant("other")["branch"];
    const QString itemId = IdGen::v4();
    const QString itemCloudId = created(*m_owner, "Items", {{"name", "Teh"}, {"local_id", itemId}});
    const QString orderId = IdGen::v4();
    const Json request = body(
        orderId, {op("Orders", "create", orderId, m_branch, orderPayload(orderId, "Completed"))});
    const Json mine = complete(*m_owner, request);
    // A snapshot taken before the other tenant acts; the last check compares it field by field to
    // show that nothing moved.
    const Json myOrder = byLocalId(*m_owner, "Orders", orderId, "id,number,subscription")[0];

    // The same checkout id is kept per tenant: the other tenant gets no answer of this one. Its
    // order names this tenant's branch, which it may not use.
    EXPECT_EQ(refusalOf([&] { complete(*other, request); }).status, 400);
    const Json otherRequest =
        body(orderId,
             {op("Orders", "create", orderId, otherBranch, orderPayload(orderId, "Completed"))});
    // The order and checkout ids are the same as the first tenant's and only the branch differs.
    // Two rows with one local id then exist, one per tenant, under different cloud ids.
    const Json theirs = complete(*other, otherRequest);
    EXPECT_NE(theirs["mappings"][0]["cloud_id"], mine["mappings"][0]["cloud_id"]);
    EXPECT_EQ(byLocalId(*other, "Orders", orderId, "subscription")[0]["subscription"],
              tenant("other")["subscription"]);

    const QString lineId = IdGen::v4();
    // The line names the order by a local id both tenants have, so the item is the one reference
    // that can't be resolved in this tenant.
    const auto lineOf = [&](const QString &item) {
        return op("OrderItems", "create", lineId, otherBranch,
                  {{"local_id", lineId}, {"orders", orderId}, {"item", item}, {"qty", 1}});
    };
    const struct
    {
        const char *name;
        Json operation;
        const char *code;
    } cases[] = {
        {"item by its local id", lineOf(itemId), "INVALID_FOREIGN_KEY"},
        {"item by its cloud id", lineOf(itemCloudId), "INVALID_FOREIGN_KEY"},
        {"order updated by its cloud id",
         op("Orders", "update", myOrder["id"].get<QString>(), otherBranch, {{"note", "diubah"}}),
         "INVALID_PAYLOAD"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new checkout id per case keeps the cases apart, so none of them can be answered from
        // an earlier one.
        const Refusal refused =
            refusalOf([&] { complete(*other, body(IdGen::v4(), {c.operation})); });
        EXPECT_EQ(refused.status, 400);
        EXPECT_EQ(refused.code, c.code);
    }
    // All the line cases share lineId, so this one lookup covers them together.
    EXPECT_EQ(byLocalId(*other, "OrderItems", lineId, "id"), Json::array());
    EXPECT_EQ(byLocalId(*m_owner, "Orders", orderId, "id,number,subscription")[0], myOrder);
}

TEST_F(CheckoutEndpointPeerTest, ARefusedBatchWritesNothing)
{
    const QString orderId = IdGen::v4();
    // A valid order that comes first in most batches below. Had the server kept it when a later
    // operation was refused, the lookup after the case would find it.
    const Json order =
        op("Orders", "create", orderId, m_branch, orderPayload(orderId, "Completed"));
    // The id of an existing account, so a missing row can't be the reason for the refusal.
    const Json user = tenant("demo")["users"]["kasir"]["id"];
    const struct
    {
        const char *name;
        Json request;
        const char *code;
    } cases[] = {
        {"a system collection",
         body(orderId, {order, op("directus_users", "update", user.get<QString>(), nullptr,
                                  {{"subscription", tenant("other")["subscription"]}})}),
         "INVALID_PAYLOAD"},
        {"the tenants",
         body(orderId, {order, op("Subscriptions", "create", IdGen::v4(), nullptr,
                                  {{"business_name", "x"}})}),
         "INVALID_PAYLOAD"},
        {"an unknown collection",
         body(orderId, {order, op("Nope", "create", IdGen::v4(), nullptr, Json::object())}),
         "INVALID_PAYLOAD"},
        {"an unknown op",
         body(orderId, {op("Orders", "upsert", orderId, m_branch, Json::object())}),
         "INVALID_PAYLOAD"},
        {"another version",
         Json({{"version", 2}, {"checkout_id", orderId}, {"operations", Json::array({order})}}),
         "INVALID_PAYLOAD"},
        {"no operations", body(orderId, {}), "INVALID_PAYLOAD"},
        // Written first, then rolled back when a later row cannot be linked.
        {"a later row that names no known row",
         body(orderId, {order, op("OrderItems", "create", IdGen::v4(), m_branch,
                                  {{"orders", orderId}, {"item", IdGen::v4()}})}),
         "INVALID_FOREIGN_KEY"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Refusal refused = refusalOf([&] { complete(*m_owner, c.request); });
        EXPECT_EQ(refused.status, 400);
        EXPECT_EQ(refused.code, c.code);
        // The cases share one order id, so a row left behind by one case would show up in the
        // checks of those after it too.
        EXPECT_EQ(byLocalId(*m_owner, "Orders", orderId, "id"), Json::array());
    }

    // Signed out, the device sends nothing; the server refuses an anonymous call all the same.
    const auto anonymous = device();
    EXPECT_EQ(refusalOf([&] { complete(*anonymous, body(orderId, {order})); }).status, 401);
    // The 401 came from the device itself: its transport recorded no request.
    EXPECT_TRUE(anonymous->transport.requests().isEmpty());
    HttpRequest anonymousCall;
    anonymousCall.method = "POST";
    anonymousCall.path = kComplete;
    anonymousCall.setHeader("Content-Type", "application/json");
    anonymousCall.body = QByteArray::fromStdString(body(orderId, {order}).dump());
    // Goes through curl directly, past the client that stops a signed-out call. The status is read
    // from the response here, and it is the server's 403, not the client's 401.
    EXPECT_EQ(anonymous->curl.perform(anonymousCall).status, 403);
    EXPECT_EQ(byLocalId(*m_owner, "Orders", orderId, "id"), Json::array());
}

} // namespace
