/*
 * Exercises copying one held order, with the rows it points at, from the cloud into the local
 * database. FilteringCloud plays the server: it keeps rows per collection, answers filtered reads
 * from them and logs which collection was asked for. The fixture sends all client traffic there,
 * and its mirror() helper turns a refusal into text. Each test adjusts the cloud rows, the known
 * id pairs or the list of sources, runs the mirror, then checks the text, the reads and the local
 * tables.
 */
#include "data/sync/held_order_mirror.h"

#include "foundation/utils/app_exception.h"
#include "foundation/utils/json.h"
#include "data/sync/remote/remote_collection_source.h"
#include "support/sync_testbed.h"

#include <QHash>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// A cloud that answers item reads by evaluating the simple filters the mirror sends, and the
// jobs flow with every job status.
struct FilteringCloud
{
    // Understands three shapes: an "_or" list, tried recursively until one alternative holds, and
    // a single field tested by "_eq" or "_in". A field the row lacks reads as null, so it can only
    // match a wanted null.
    static bool matches(const Json &row, const Json &condition)
    {
        if (condition.contains("_or")) {
            for (const Json &alternative : condition["_or"]) {
                if (matches(row, alternative))
                    return true;
            }
            return false;
        }
        // Only the first member is looked at, so a condition has to name exactly one field;
        // several alternatives belong in "_or".
        const auto &[field, test] = *condition.items().begin();
        const Json value = row.value(field, Json());
        if (test.contains("_eq"))
            return value == test["_eq"];
        for (const Json &wanted : test["_in"]) {
            if (value == wanted)
                return true;
        }
        return false;
    }

    HttpResponse answer(const HttpRequest &request)
    {
        // Job statuses are returned whole, whatever was asked, and the call is not logged in
        // reads. That is why the expected read lists never mention JobStatuses.
        if (request.path.startsWith(QLatin1String("/flows/trigger/"))) {
            return jsonResponse(
                200, {{"ok", true}, {"data", {{"total", 0}, {"statuses", rows["JobStatuses"]}}}});
        }
        // With a leading slash, section 0 is empty and section 1 is the first path segment, so
        // section 2 is the collection name, still percent-encoded at this point.
        const QString collection =
            QUrl::fromPercentEncoding(request.path.section('/', 2, 2).toUtf8());
        const Json filter = Json::parse(queryValue(request, "filter").toStdString());
        // Checked on every item read: the first half of "_and" must limit the read to the
        // subscription "t1" that mirror() passes in.
        EXPECT_EQ(filter["_and"][0], Json({{"subscription", {{"_eq", "t1"}}}}));
        EXPECT_EQ(queryValue(request, "limit"), "-1");
        reads << collection;
        Json data = Json::array();
        for (const Json &row : rows[collection]) {
            // Only the second half of "_and" is applied. The sample rows have no subscription
            // field, so applying the first half too would filter out all of them.
            if (matches(row, filter["_and"][1]))
                data.push_back(row);
        }
        return jsonResponse(200, {{"data", data}});
    }

    // Keyed by collection name. An unknown name yields a null Json, which iterates as empty, so
    // the answer is an empty list and not an error.
    QHash<QString, Json> rows;
    // Names in the order they were read; a name that appears twice means the mirror needed a
    // second pass over that collection.
    QStringList reads;
};

class HeldOrderMirrorTest : public ::testing::Test, protected SyncTestbed
{
protected:
    void SetUp() override
    {
        // The handler looks at cloud on each request, so rows changed or replaced after SetUp take
        // effect at once.
        transport.setHandler([this](const HttpRequest &request) { return cloud.answer(request); });
        // The cloud id and the local id differ on purpose, which lets a test see which of them the
        // local row was stored under.
        cloud.rows["Orders"] = Json::array({{{"id", "o-cloud"},
                                             {"local_id", "o-local"},
                                             {"number", "SO-250101001"},
                                             {"status", "Saved"},
                                             {"customer", "cust-1"},
                                             {"dining_table", "table-1"},
                                             {"job_status", "js-1"},
                                             {"is_deleted", false}}});
        cloud.rows["OrderItems"] = Json::array({{{"id", "line-1"},
                                                 {"orders", "o-cloud"},
                                                 {"product", "prod-1"},
                                                 {"item", "item-1"},
                                                 {"qty", 2}}});
        cloud.rows["Customers"] = Json::array({{{"id", "cust-1"}, {"name", "Budi"}}});
        cloud.rows["DiningTables"] =
            Json::array({{{"id", "table-1"}, {"name", "Meja 1"}, {"branch", "b1"}}});
        cloud.rows["JobStatuses"] = Json::array(
            {{{"id", "js-0"}, {"name", "Antre"}}, {{"id", "js-1"}, {"name", "Dikerjakan"}}});
        cloud.rows["Products"] = Json::array({{{"id", "prod-1"},
                                               {"name", "Es kopi"},
                                               {"category", "cat-child"},
                                               {"unit", nullptr}}});
        cloud.rows["Items"] =
            Json::array({{{"id", "item-1"}, {"product", "prod-1"}, {"name", "Besar"}}});
        // The root is named only by its child, so it can't be asked for until the child has been
        // read.
        cloud.rows["Categories"] =
            Json::array({{{"id", "cat-child"}, {"name", "Kopi"}, {"parent", "cat-root"}},
                         {{"id", "cat-root"}, {"name", "Minuman"}}});
    }

    // The failure text of the mirror, "" when it went through.
    QString mirror(const QString &orderId, const SyncSources &list)
    {
        // Just AppException becomes text; any other exception escapes and fails the test.
        try {
            HeldOrderMirror(client, mainDb, store, list, "t1").mirror(orderId);
        } catch (const AppException &error) {
            return error.userText();
        }
        return {};
    }
    QString mirror(const QString &orderId) { return mirror(orderId, m_sources); }

    // The local tables a mirrored order can fill here. A table left out would escape both the row
    // count and the cleanup.
    static constexpr const char *Tables[] = {"orders",       "order_items", "customers",
                                             "dining_tables", "job_statuses", "products",
                                             "items",        "categories"};
    int localRows()
    {
        int count = 0;
        for (const char *table : Tables)
            count += int(mainDb.connection()
                             .scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table))
                             .toInt());
        return count;
    }
    void forgetEverything()
    {
        for (const char *table : Tables)
            mainDb.connection().execute(QStringLiteral("DELETE FROM %1").arg(table));
        // Rows alone are not enough: id pairs left by an earlier run would still resolve, and a
        // case meant to work without a pair would pass for the wrong reason.
        store.clearAllSyncData();
    }

    FilteringCloud cloud;
    SyncSources m_sources = sources();
};

TEST_F(HeldOrderMirrorTest, TheOrderComesWithItsLinesAndEveryRowTheyPointAt)
{
    EXPECT_EQ(mirror("o-cloud"), "");

    // The product's category and that category's parent took one more pass each.
    EXPECT_EQ(cloud.reads, QStringList({"Orders", "OrderItems", "Customers", "DiningTables",
                                        "Products", "Items", "Categories", "Categories"}));
    DatabaseConnection &db = mainDb.connection();
    // The row is stored under "o-local", the id the cloud row carries, and its three references
    // are filled in.
    EXPECT_EQ(rowTexts(db, "SELECT id, status, customer IS NOT NULL, dining_table IS NOT NULL, "
                           "job_status IS NOT NULL FROM orders"),
              QStringList({"o-local Saved 1 1 1"}));
    // Local ids of such rows are made during the mirror, so they are looked up by pair. A missing
    // pair becomes "?" and shows as a plain mismatch.
    const QString product = store.localIdFor("Products", "prod-1").value_or("?");
    EXPECT_EQ(rowTexts(db, "SELECT orders, product, qty FROM order_items"),
              QStringList({"o-local " + product + " 2"}));
    const QString child = store.localIdFor("Categories", "cat-child").value_or("?");
    const QString root = store.localIdFor("Categories", "cat-root").value_or("?");
    EXPECT_EQ(rowTexts(db, "SELECT category FROM products"), QStringList({child}));
    // Written in one batch with its child, the parent is not paired yet when the child's
    // reference is translated; the next mirror of the categories fills it in.
    EXPECT_EQ(rowTexts(db, "SELECT COALESCE(parent, 'NULL') FROM categories WHERE id = ?", {child}),
              QStringList({"NULL"}));
    EXPECT_EQ(rowTexts(db, "SELECT name FROM categories WHERE id = ?", {root}),
              QStringList({"Minuman"}));
    // The job statuses came whole through the flow; only the one asked for was kept.
    EXPECT_EQ(rowTexts(db, "SELECT name FROM job_statuses"), QStringList({"Dikerjakan"}));
    // Fetching a single order says nothing about the rest of the collection, so no watermark may
    // be left behind.
    EXPECT_EQ(store.watermark("Orders"), std::nullopt);
}

TEST_F(HeldOrderMirrorTest, TheOrderIsFoundByItsCloudIdPairOrLocalId)
{
    const struct
    {
        const char *name;
        QString asked;
        // Empty means that no pair is stored before the run.
        QString pairedCloudId;
    } cases[] = {
        {"cloud id alone", "o-cloud", {}},
        {"local id paired on this device", "device-id", "o-cloud"},
        {"local id the cloud row carries", "o-local", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        forgetEverything();
        // No cloud row carries "device-id", so this case can succeed only through the stored pair.
        if (!c.pairedCloudId.isEmpty())
            store.putMapping("Orders", c.asked, c.pairedCloudId);
        EXPECT_EQ(mirror(c.asked), "");
    }
}

// Covers refusals found at different depths: in the order itself, in a category's parent found on
// a later pass, and in the job statuses. The deleted case uses the number 1 where the sample row
// has a boolean, so both forms must count.
TEST_F(HeldOrderMirrorTest, AnOrderThatIsNoLongerHeldOrAParentThatIsGoneWritesNothing)
{
    const QString gone = "Pesanan pending sudah tidak tersedia. Segarkan daftar.";
    const struct
    {
        const char *name;
        std::function<void(FilteringCloud &)> change;
        QString text;
    } cases[] = {
        {"completed", [](FilteringCloud &c) { c.rows["Orders"][0]["status"] = "Completed"; }, gone},
        {"voided", [](FilteringCloud &c) { c.rows["Orders"][0]["status"] = "Void"; }, gone},
        {"deleted", [](FilteringCloud &c) { c.rows["Orders"][0]["is_deleted"] = 1; }, gone},
        {"not in the cloud", [](FilteringCloud &c) { c.rows["Orders"] = Json::array(); }, gone},
        {"two rows",
         [](FilteringCloud &c) {
             Json twin = c.rows["Orders"][0];
             twin["id"] = "o-twin";
             // Asking for "o-cloud" now hits the first row by id and the twin by local_id. An
             // ambiguous match is treated as no order.
             twin["local_id"] = "o-cloud";
             c.rows["Orders"].push_back(twin);
         },
         gone},
        {"a parent category that vanished",
         [](FilteringCloud &c) { c.rows["Categories"].erase(1); },
         "Relasi Categories pesanan tidak dapat dibaca."},
        {"a job status the flow does not return",
         [](FilteringCloud &c) { c.rows["JobStatuses"] = Json::array(); },
         "Relasi JobStatuses pesanan tidak dapat dibaca."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Cases edit the shared cloud in place, so a full copy is kept and put back before the
        // next one.
        FilteringCloud original = cloud;
        c.change(cloud);
        EXPECT_EQ(mirror("o-cloud"), c.text);
        // Some cases fail only after other rows were read successfully, so zero here shows that
        // writing waits until everything has been gathered.
        EXPECT_EQ(localRows(), 0);
        cloud = original;
        forgetEverything();
    }
}

TEST_F(HeldOrderMirrorTest, ACollectionWithoutASourceEndsTheMirror)
{
    SyncSources withoutCustomers;
    SyncSources withoutOrders;
    for (const std::shared_ptr<RemoteCollectionSource> &source : m_sources) {
        // Each list lacks one source, which separates a missing related collection from a missing
        // order collection; the two give different texts.
        if (source->collection() != "Customers")
            withoutCustomers.append(source);
        if (source->collection() != "Orders")
            withoutOrders.append(source);
    }
    EXPECT_EQ(mirror("o-cloud", withoutCustomers), "Relasi Customers tidak tersedia.");
    EXPECT_EQ(mirror("o-cloud", withoutOrders), "Mirror Orders tidak tersedia.");
    EXPECT_EQ(localRows(), 0);
}

} // namespace
