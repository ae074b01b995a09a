/*
 * Sends single writes through DirectWriter against an in-memory cloud and checks what each one
 * turns into: a POST, a PATCH, a checkout call, a wait or an exception. The tests judge a write by
 * the recorded requests, the id map in the store and, for orders, the main database. A pair put
 * into the id map stands for a row that has already reached the cloud; a reference without one
 * makes the write return false until the pair exists. Payload rewriting is also tested by itself,
 * through preparePayload() and withBranch(). The flags of the cloud are read at each request, so a
 * test can change them between two writes.
 */
#include "data/sync/direct_writer.h"

#include "foundation/utils/app_exception.h"
#include "foundation/utils/id_gen.h"
#include "foundation/utils/json.h"
#include "data/local/daos/order_dao.h"
#include "data/sync/stock_sync_keys.h"
#include "data/sync/sync_keys.h"
#include "support/sync_testbed.h"

#include <QMap>
#include <QStringList>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

const QString Tenant = QStringLiteral("t1");
const QString OrderId = QStringLiteral("3f1c2a9e-7b4d-4c1a-9e2f-0a1b2c3d4e5f");
// Written in capitals, unlike OrderId, so the checkout test also shows that such a branch counts
// as a UUID and is handed on unchanged.
const QString BranchId = QStringLiteral("9A8B7C6D-5E4F-4A3B-8C2D-1E0F9A8B7C6D");

// A small cloud: rows per collection with their tenant and local id. Files answer as told.
struct FakeCloud
{
    struct Row
    {
        QString id;
        QString subscription;
        QString localId;
    };

    // Sorts a request by its path: /files first, then a whole collection by GET or POST, then a
    // single row. The checks run in this order because the last part reads a third path segment
    // that the earlier ones do not have.
    HttpResponse answer(const HttpRequest &request)
    {
        const QStringList parts = request.path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        if (request.path == QLatin1String("/files"))
            return fileAnswer;
        if (parts.size() < 2 || parts[0] != QLatin1String("items"))
            return jsonResponse(404, Json::object());
        const QString collection = QUrl::fromPercentEncoding(parts[1].toUtf8());
        if (parts.size() == 2 && request.method == "GET") {
            const Json filter = Json::parse(queryValue(request, "filter").toStdString());
            const QStringList fields = queryValue(request, "fields").split(QLatin1Char(','));
            Json data = Json::array();
            // The request's "limit" is not applied: each matching row is answered, so a test that
            // needs one match has to set up its rows that way.
            for (const Row &row : rows[collection]) {
                if (!matches(row, filter))
                    continue;
                Json found = {{"id", row.id}};
                for (const QString &field : fields) {
                    // The id is already set above, and valueOf() does not know the id of a row.
                    if (field != QLatin1String("id"))
                        found[field.toStdString()] = valueOf(row, field.toStdString());
                }
                data.push_back(found);
            }
            return jsonResponse(200, {{"data", data}});
        }
        if (parts.size() == 2 && request.method == "POST") {
            const Json body = requestJson(request);
            // While this is set, each POST to a collection is refused, whatever it carries. With
            // takenRowExists the body needs a text local_id, since the row "theirs" is stored
            // under it.
            if (refuseAsTaken) {
                // Another device made the row of this key a moment before, or a held table.
                if (takenRowExists)
                    rows[collection].append({QStringLiteral("theirs"), Tenant,
                                             body.value("local_id", Json()).get<QString>()});
                // The code inside the error, not the status 400 alone, marks this refusal as a
                // value that is already taken.
                const Json error = {{"message", "taken"},
                                    {"extensions", {{"code", "RECORD_NOT_UNIQUE"}}}};
                return jsonResponse(400, {{"errors", Json::array({error})}});
            }
            // The first row made is new-1. A refused create returns before this line and uses up
            // no number.
            const QString id = QStringLiteral("new-%1").arg(++created);
            const Json localId = body.value("local_id", Json());
            rows[collection].append(
                {id, Tenant, localId.is_string() ? localId.get<QString>() : QString()});
            // Even when the answer leaves the id out, the row has been stored.
            return jsonResponse(200,
                                {{"data", postAnswersId ? Json({{"id", id}}) : Json::object()}});
        }
        // From here on the path must have a third segment, the id of one row. For a whole
        // collection just GET and POST are answered.
        const QString id = QUrl::fromPercentEncoding(parts[2].toUtf8());
        // Succeeds for any id and changes no stored row, so tests check a PATCH by its recorded
        // request and not by reading the row back.
        if (request.method == "PATCH")
            return jsonResponse(200, {{"data", {{"id", id}}}});
        for (const Row &row : rows[collection]) {
            if (row.id != id)
                continue;
            // Answers with the row's owner whoever asks, so it is up to the writer to turn down a
            // row of another tenant.
            return jsonResponse(200,
                                {{"data", {{"id", row.id}, {"subscription", row.subscription}}}});
        }
        return jsonResponse(missingStatus, {{"errors", Json::array()}});
    }

    // A row's field as the cloud holds it.
    Json valueOf(const Row &row, const std::string &field) const
    {
        if (field == "subscription")
            return row.subscription;
        if (field == "local_id")
            return row.localId;
        const Json fields = fieldsOf.value(row.id, Json::object());
        return fields.value(field, Json());
    }

    // The filters the writer sends: "_and", "_or", "_eq" and "_null".
    bool matches(const Row &row, const Json &condition) const
    {
        for (const auto &[key, test] : condition.items()) {
            if (key == "_and" || key == "_or") {
                bool any = false;
                bool all = true;
                for (const Json &part : test) {
                    const bool hit = matches(row, part);
                    any = any || hit;
                    all = all && hit;
                }
                if (key == "_and" ? !all : !any)
                    return false;
                continue;
            }
            const Json value = valueOf(row, key);
            // Compares exactly, letter case included: a filter for "gelas" does not match a row
            // named "GELAS".
            if (test.contains("_eq") && value != test["_eq"])
                return false;
            if (test.contains("_null") && value.is_null() != test["_null"].get<bool>())
                return false;
        }
        return true;
    }

    QMap<QString, QList<Row>> rows;
    // Fields of rows by id, beside the tenant and key.
    QMap<QString, Json> fieldsOf;
    int created = 0;
    bool postAnswersId = true;
    bool refuseAsTaken = false;
    // Read just while refuseAsTaken is set. True lets the refused create find a row of its own key
    // afterwards; false leaves the cloud without one.
    bool takenRowExists = true;
    // The status for a GET of a single row that is not there; tests set it to tell a missing row
    // from a server fault.
    int missingStatus = 404;
    HttpResponse fileAnswer = jsonResponse(200, {{"data", {{"id", "file-1"}}}});
};

class DirectWriterTest : public ::testing::Test, protected SyncTestbed
{
protected:
    DirectWriterTest()
    {
        transport.setHandler([this](const HttpRequest &request) { return cloud.answer(request); });
    }

    // Puts in the bare order row that number look-ups and the checkout's renumbering work on. It
    // makes no pair in the id map; tests add that by themselves.
    void addLocalOrder(const QString &id, const QString &number)
    {
        mainDb.connection().execute(
            QStringLiteral("INSERT INTO orders (id, number, subtotal, total) VALUES (?, ?, 0, 0)"),
            {id, number});
    }

    FakeCloud cloud;
    QList<std::tuple<QString, Json, QString>> checkouts;
    // The number the checkout hands back. Left empty, the checkout answers without one.
    std::optional<QString> checkoutNumber;
    DirectWriter writer{client,
                        store,
                        mainDb,
                        Tenant,
                        foreignKeyTableOf(sources()),
                        [this](const QString &id, const Json &payload, const QString &branch) {
                            // Takes the place of the checkout call: it notes its arguments and
                            // sends no request, so an order that goes this way leaves no trace in
                            // the transport.
                            checkouts.append({id, payload, branch});
                            return checkoutNumber;
                        }};
};

} // namespace

// Follows a create through its three ways to a row: the pair in the id map, a look-up by tenant
// and local id, and at last a POST. Each way that succeeds leaves a pair behind, which is why the
// third write needs no look-up.
TEST_F(DirectWriterTest, ACreateFindsTheRowAnEarlierSendMadeAndPatchesIt)
{
    cloud.rows[QStringLiteral("Customers")] = {{QStringLiteral("cc1"), Tenant, "c1"},
                                               {QStringLiteral("x9"), "t2", "c2"}};

    EXPECT_TRUE(
        writer.writeOne("Customers", "c1", "create", {{"name", "Budi"}, {"local_id", "c1"}}));

    const HttpRequest lookup = transport.requests().first();
    EXPECT_EQ(lookup.path, QStringLiteral("/items/Customers"));
    EXPECT_EQ(Json::parse(queryValue(lookup, "filter").toStdString()),
              Json::parse(R"({"_and":[{"subscription":{"_eq":"t1"}},{"local_id":{"_eq":"c1"}}]})"));
    EXPECT_EQ(queryValue(lookup, "fields"), QStringLiteral("id"));
    EXPECT_EQ(queryValue(lookup, "limit"), QStringLiteral("1"));
    // A create that finds its row must not post as well, or the customer would exist twice.
    ASSERT_EQ(writes().size(), 1);
    EXPECT_EQ(writes()[0].method, "PATCH");
    EXPECT_EQ(writes()[0].path, QStringLiteral("/items/Customers/cc1"));
    EXPECT_EQ(store.cloudIdFor("Customers", "c1"), QStringLiteral("cc1"));

    // Another tenant's row of the same local id is not ours: a new row is made and paired.
    EXPECT_TRUE(writer.writeOne("Customers", "c2", "create", {{"name", "Ani"}}));
    EXPECT_EQ(writes().last().method, "POST");
    EXPECT_EQ(store.cloudIdFor("Customers", "c2"), QStringLiteral("new-1"));

    // Sent again, the pair from the id map is used without a look-up.
    const qsizetype before = transport.requests().size();
    EXPECT_TRUE(writer.writeOne("Customers", "c2", "create", {{"name", "Ani"}}));
    // One more request is the PATCH itself; a look-up before it would make two.
    ASSERT_EQ(transport.requests().size(), before + 1);
    EXPECT_EQ(transport.requests().last().path, QStringLiteral("/items/Customers/new-1"));
}

TEST_F(DirectWriterTest, AStockRowIsFoundByItsOwnKeyNeverByTheTillsCount)
{
    // Every till counts its ledger from 1: rows 7 and 8 of another till, and this till's row 5
    // that an earlier send made under the row's own key.
    cloud.rows[QStringLiteral("Stocks")] = {{QStringLiteral("other-7"), Tenant, "7"},
                                            {QStringLiteral("other-8"), Tenant, "8"},
                                            {QStringLiteral("own-5"), Tenant, "stock:a"}};

    // The "5" is the id on this till and the key for the id map; the cloud is searched for the
    // payload's local_id, stock:a.
    EXPECT_TRUE(writer.writeOne("Stocks", "5", "create", {{"local_id", "stock:a"}, {"qty", 1}}));
    EXPECT_EQ(store.cloudIdFor("Stocks", "5"), QStringLiteral("own-5"));
    EXPECT_EQ(writes().last().path, QStringLiteral("/items/Stocks/own-5"));

    // A row that carries only the count is made anew; an update of a row the id map does not
    // pair finds nothing; neither asks the cloud for the count.
    EXPECT_TRUE(writer.writeOne("Stocks", "7", "create", {{"local_id", "7"}, {"qty", 2}}));
    EXPECT_EQ(writes().last().method, "POST");
    EXPECT_EQ(store.cloudIdFor("Stocks", "7"), QStringLiteral("new-1"));
    // The two operations differ when the row is not found: an update has nothing to change and
    // reports false, while a delete already has what it wants and reports true.
    EXPECT_FALSE(writer.writeOne("Stocks", "8", "update", {{"qty", 3}}));
    EXPECT_TRUE(writer.writeOne("Stocks", "8", "delete", Json::object()));
    for (const HttpRequest &request : transport.requests()) {
        EXPECT_FALSE(request.path.startsWith(QStringLiteral("/items/Stocks/other")))
            << request.path.toStdString();
        const QString filter = queryValue(request, "filter");
        // A search in the raw text, which relies on the filter being written without spaces after
        // the colon.
        EXPECT_FALSE(filter.contains(QStringLiteral(R"("_eq":"7")"))
                     || filter.contains(QStringLiteral(R"("_eq":"8")")))
            << filter.toStdString();
    }
    EXPECT_EQ(store.cloudIdFor("Stocks", "8"), std::nullopt);
}

TEST_F(DirectWriterTest, AStockRowsCreateKeepsTheKeyItsCloudRowCarries)
{
    // Works on the same database connection as the writer, so it sees the keys the writer keeps
    // and the writer sees those kept here.
    StockSyncKeys kept(mainDb.connection());
    // Row 6 reached the cloud under its key before; row 7 was paired by a version that kept no
    // keys; row 8 too, and the sync file has lost that pair since.
    cloud.rows[QStringLiteral("Stocks")] = {{QStringLiteral("own-6"), Tenant, "stock:b"},
                                            {QStringLiteral("own-7"), Tenant, "stock:made"},
                                            {QStringLiteral("own-8"), Tenant, "stock:made"}};
    // Row 7 gets both the pair and the kept key, row 8 just the kept key. That is the difference
    // between the last two cases below.
    store.putMapping("Stocks", "7", "own-7");
    kept.keep(7, SyncKeys::pairedStockKey("own-7"));
    kept.keep(8, SyncKeys::pairedStockKey("own-8"));
    // Row 7 shows that a kept key wins over the payload: stock:c is sent in, and the key made from
    // own-7 stays. Row 8 has no pair, and its cloud row holds "stock:made", so neither the id map
    // nor a look-up by local id leads to it. The cloud id own-8 behind its key is what finds it.
    const struct
    {
        const char *name;
        const char *localPk;
        Json payload;
        const char *cloudId;
        QString keptKey;
    } cases[] = {
        {"made", "5", {{"local_id", "stock:a"}}, "new-1", "stock:a"},
        {"found by its key", "6", {{"local_id", "stock:b"}}, "own-6", "stock:b"},
        {"paired", "7", {{"local_id", "stock:c"}}, "own-7", SyncKeys::pairedStockKey("own-7")},
        {"named by its pair's cloud id",
         "8",
         {{"local_id", SyncKeys::pairedStockKey("own-8")}},
         "own-8",
         SyncKeys::pairedStockKey("own-8")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(writer.writeOne("Stocks", c.localPk, "create", c.payload));
        EXPECT_EQ(store.cloudIdFor("Stocks", c.localPk), QString::fromLatin1(c.cloudId));
        // Kept keys are filed under the numeric ledger id, so the text id is turned into a number
        // first.
        EXPECT_EQ(kept.keyOf(QString::fromLatin1(c.localPk).toLongLong()), c.keptKey);
    }
    // Just the first case makes a row; the other three end on rows that were there before.
    EXPECT_EQ(cloud.created, 1);
}

TEST_F(DirectWriterTest, ACreateRefusedForATakenKeyUpdatesTheRowOfThatKey)
{
    // Another till saved the same setting a moment before this one's send.
    cloud.refuseAsTaken = true;
    const Json tax = {{"local_id", "tax"}, {"name", "tax"}, {"value", "11"}};
    // The look-up before the POST finds nothing, because the cloud adds the row "theirs" in the
    // moment it refuses. The writer therefore has to look up again after the refusal, and then
    // patches what it finds.
    EXPECT_TRUE(writer.writeOne("SettingGeneral", "tax", "create", tax));
    EXPECT_EQ(store.cloudIdFor("SettingGeneral", "tax"), QStringLiteral("theirs"));
    EXPECT_EQ(writes().last().method, "PATCH");
    EXPECT_EQ(writes().last().path, QStringLiteral("/items/SettingGeneral/theirs"));
    Json changes = tax;
    changes.erase("local_id"); // the row keeps the key it was made with
    EXPECT_EQ(requestJson(writes().last()), changes);

    // Refused for another reason (a dining table another order holds): the caller hears it.
    cloud.takenRowExists = false;
    // The refusal is the same, but now no row holds this key. There is nothing to pair with, so
    // the exception must reach the caller and no pair may be left.
    EXPECT_THROW((void)writer.writeOne("Orders", "order-seed-1", "create",
                                       {{"local_id", "order-seed-1"}, {"status", "Saved"}}),
                 HttpException);
    EXPECT_EQ(store.cloudIdFor("Orders", "order-seed-1"), std::nullopt);
}

// Covers refusals where the clashing row has another local id, so a second look-up by key finds
// nothing. The row is then found by what must be unique in its collection: the name of a unit, the
// item of a recipe, the "unique_key" of a dining table.
TEST_F(DirectWriterTest, ACreateRefusedForATakenNameOrPairIsPairedWithTheRowThatHoldsIt)
{
    // Another till made the same unit (in other letters) and the same item's recipe offline and
    // sent them first; a deleted unit and another tenant's unit of the name do not count.
    cloud.refuseAsTaken = true;
    // The cloud now adds no row under the writer's own key, which leaves the name or the pair as
    // the one way to the other till's row.
    cloud.takenRowExists = false;
    cloud.rows[QStringLiteral("Units")] = {{"gone", Tenant, "u-gone"},
                                           {"elsewhere", "t2", "u-far"},
                                           {"theirs-unit", Tenant, "u-theirs"}};
    // All three units bear the name, and the first two have to be passed over: "gone" is marked
    // deleted and "elsewhere" belongs to tenant t2.
    cloud.fieldsOf["gone"] = {{"name", "gelas"}, {"is_deleted", true}};
    cloud.fieldsOf["elsewhere"] = {{"name", "gelas"}};
    cloud.fieldsOf["theirs-unit"] = {{"name", "GELAS"}, {"is_deleted", false}};
    const Json unit = {{"local_id", "u-mine"}, {"name", "gelas"}, {"symbol", "gl"}};
    EXPECT_TRUE(writer.writeOne("Units", "u-mine", "create", unit));
    EXPECT_EQ(store.cloudIdFor("Units", "u-mine"), QStringLiteral("theirs-unit"));
    EXPECT_EQ(writes().last().method, "PATCH");
    EXPECT_EQ(writes().last().path, QStringLiteral("/items/Units/theirs-unit"));
    // The row keeps the other till's key, which that till finds it by.
    EXPECT_EQ(requestJson(writes().last()), Json({{"name", "gelas"}, {"symbol", "gl"}}));

    // Needed twice: the recipe's reference is sent as c-kopi, and the search for the clashing
    // recipe asks for that cloud id, not for "kopi".
    store.putMapping("Items", "kopi", "c-kopi");
    cloud.rows[QStringLiteral("ProductionRecipes")] = {{"their-recipe", Tenant, "r-theirs"}};
    cloud.fieldsOf["their-recipe"] = {{"item", "c-kopi"}};
    EXPECT_TRUE(writer.writeOne("ProductionRecipes", "r-mine", "create",
                                {{"local_id", "r-mine"}, {"item", "kopi"}, {"mode", "stock"}}));
    EXPECT_EQ(store.cloudIdFor("ProductionRecipes", "r-mine"), QStringLiteral("their-recipe"));
    // The last request is the PATCH of the recipe found, so the search for it is the one before.
    const HttpRequest lookUp = transport.requests()[transport.requests().size() - 2];
    EXPECT_EQ(Json::parse(queryValue(lookUp, "filter").toStdString()),
              Json::parse(R"({"_and":[{"subscription":{"_eq":"t1"}},{"item":{"_eq":"c-kopi"}},
                  {"_or":[{"is_deleted":{"_null":true}},{"is_deleted":{"_eq":false}}]}]})"));

    // Refused while no live row holds it (a recipe of another item): the caller hears it.
    store.putMapping("Items", "teh", "c-teh");
    // The one recipe in the cloud belongs to c-kopi, so the search for c-teh comes back empty. The
    // pair for "teh" is needed to get this far; without it the write would wait and return false.
    EXPECT_THROW((void)writer.writeOne("ProductionRecipes", "r-teh", "create",
                                       {{"local_id", "r-teh"}, {"item", "teh"}}),
                 HttpException);
    EXPECT_EQ(store.cloudIdFor("ProductionRecipes", "r-teh"), std::nullopt);

    // A dining table's name in its branch is its "unique_key", which a removed table gives up
    // itself: the row holding it is the one, whatever it says of being deleted.
    cloud.rows[QStringLiteral("DiningTables")] = {{"their-table", Tenant, "m-theirs"}};
    // Marked deleted on purpose of the case: the filter for deleted rows that recipes use must not
    // be applied here.
    cloud.fieldsOf["their-table"] = {{"unique_key", "b1:meja 1"}, {"is_deleted", true}};
    EXPECT_TRUE(
        writer.writeOne("DiningTables", "m-mine", "create",
                        {{"local_id", "m-mine"}, {"name", "Meja 1"}, {"unique_key", "b1:meja 1"}}));
    EXPECT_EQ(store.cloudIdFor("DiningTables", "m-mine"), QStringLiteral("their-table"));
}

// Ids merged away are held apart from the id map. They lead a reference or an update to the right
// cloud row, while the map goes on pairing c-unit with u-theirs alone.
TEST_F(DirectWriterTest, AWriteQueuedUnderAnIdTheMirrorMergedAwayGoesToThatRow)
{
    // The mirror merged this till's unit into the other till's row of the same name; writes
    // queued before still name the unit by this till's id.
    store.putMapping("Units", "u-theirs", "c-unit");
    // Given as cloud id first, then the local id that was merged into it.
    store.putMergedIds("Units", {{"c-unit", "u-mine"}});

    EXPECT_TRUE(writer.writeOne("Products", "p1", "create",
                                {{"local_id", "p1"}, {"name", "Kopi"}, {"unit", "u-mine"}}));
    EXPECT_EQ(requestJson(writes().last())["unit"], "c-unit");
    // u-mine has no pair of its own, so without the merged ids this update would find no row and
    // return false.
    EXPECT_TRUE(writer.writeOne("Units", "u-mine", "update", {{"symbol", "gl"}}));
    EXPECT_EQ(writes().last().path, QStringLiteral("/items/Units/c-unit"));
    // The id map stays the merged row's.
    EXPECT_EQ(store.localIdFor("Units", "c-unit"), QStringLiteral("u-theirs"));
    EXPECT_EQ(store.cloudIdFor("Units", "u-mine"), std::nullopt);
}

TEST_F(DirectWriterTest, ACreateAnsweredWithoutAnIdFailsAndPairsNothing)
{
    cloud.postAnswersId = false;
    // The message is compared as well as the type, which EXPECT_THROW alone does not do.
    try {
        (void)writer.writeOne("Customers", "c1", "create", {{"name", "Budi"}});
        FAIL() << "expected a failure";
    } catch (const AppException &error) {
        EXPECT_EQ(error.userText(), QStringLiteral("create Customers: id cloud kosong"));
    }
    // A pair with an empty cloud id would send later writes of this customer to no row, so the
    // failure must leave the map untouched.
    EXPECT_EQ(store.cloudIdFor("Customers", "c1"), std::nullopt);
}

TEST_F(DirectWriterTest, UpdatesAndDeletesOfRowsNotInTheCloud)
{
    // Both statuses mean that the row is not there. The first round pairs nothing, so the second
    // starts from the same state.
    for (const int missing : {404, 403}) {
        cloud.missingStatus = missing;
        EXPECT_FALSE(writer.writeOne("Customers", "c1", "update", {{"name", "Budi"}}));
        EXPECT_TRUE(writer.writeOne("Customers", "c1", "delete", Json::object()));
    }
    EXPECT_TRUE(writes().isEmpty());
    // The local id was also tried as a cloud id, by an encoded path segment.
    EXPECT_FALSE(transport.requestsTo("/items/Customers/c1").isEmpty());

    // A server fault says nothing about whether the row exists. Taken as missing, it would turn an
    // update into a false answer, so it has to surface as an exception.
    cloud.missingStatus = 500;
    EXPECT_THROW((void)writer.writeOne("Customers", "c1", "update", {{"name", "Budi"}}),
                 HttpException);
}

// A delete is sent as a PATCH that sets "is_deleted", so the row itself stays in the cloud.
TEST_F(DirectWriterTest, DeletesAreSoftAndKeepTheBranchOfScopedCollections)
{
    store.putMapping("Customers", "c1", "cc1");
    store.putMapping("Stocks", "41", "cs41");

    EXPECT_TRUE(writer.writeOne("Customers", "c1", "delete", Json::object()));
    // Branch and flag travel together: the body sent for the stock row holds the branch added here
    // besides "is_deleted". For the customer the flag goes alone.
    const Json stock = DirectWriter::withBranch("Stocks", Json::object(), QStringLiteral("B"));
    EXPECT_TRUE(writer.writeOne("Stocks", "41", "delete", stock));

    ASSERT_EQ(writes().size(), 2);
    EXPECT_EQ(writes()[0].method, "PATCH");
    EXPECT_EQ(writes()[0].path, QStringLiteral("/items/Customers/cc1"));
    EXPECT_EQ(requestJson(writes()[0]), Json({{"is_deleted", true}}));
    EXPECT_EQ(writes()[1].path, QStringLiteral("/items/Stocks/cs41"));
    EXPECT_EQ(requestJson(writes()[1]), Json({{"branch", "B"}, {"is_deleted", true}}));
}

// withBranch() works on the payload alone and sends nothing. It fills in a branch where the
// collection is one that has them, the payload has no such key yet, and the given branch is not
// empty.
TEST_F(DirectWriterTest, BranchIsAddedOnlyToScopedPayloadsWithoutOne)
{
    struct Case
    {
        const char *collection;
        Json payload;
        std::optional<QString> branch;
        Json expected;
    };
    // A "branch" that is present but null counts as given and stays null. QString() is an optional
    // that holds an empty text, so it tests another path than std::nullopt; neither adds the key.
    const QList<Case> cases = {
        {"Stocks", {{"qty", 1}}, QStringLiteral("B"), {{"qty", 1}, {"branch", "B"}}},
        {"Customers", {{"name", "x"}}, QStringLiteral("B"), {{"name", "x"}}},
        {"Orders", {{"branch", nullptr}}, QStringLiteral("B"), {{"branch", nullptr}}},
        {"Orders", {{"branch", "A"}}, QStringLiteral("B"), {{"branch", "A"}}},
        {"Stocks", {{"qty", 1}}, QString(), {{"qty", 1}}},
        {"Stocks", {{"qty", 1}}, std::nullopt, {{"qty", 1}}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(DirectWriter::withBranch(c.collection, c.payload, c.branch), c.expected)
            << c.collection << " " << c.payload.dump();
    }
}

// An order goes to the checkout when both its id and its branch are UUIDs. Each of the three later
// writes fails one of these conditions and ends up as an ordinary request.
TEST_F(DirectWriterTest, OrderCreatesGoToCheckoutOnlyWithUuidIdAndBranch)
{
    addLocalOrder(OrderId, QStringLiteral("SO-250617001"));
    // Differs from the local number, so the test can see the checkout's number replace it: 001 in
    // the database becomes 007.
    checkoutNumber = QStringLiteral("SO-250617007");

    EXPECT_TRUE(writer.writeOne("Orders", OrderId, "create",
                                {{"number", "SO-250617001"}, {"branch", BranchId}}));
    ASSERT_EQ(checkouts.size(), 1);
    EXPECT_EQ(std::get<0>(checkouts[0]), OrderId);
    // The branch is taken out of the payload because it is handed over as an argument of its own.
    EXPECT_EQ(std::get<1>(checkouts[0]), Json({{"number", "SO-250617001"}}));
    EXPECT_EQ(std::get<2>(checkouts[0]), BranchId);
    EXPECT_TRUE(transport.requests().isEmpty());
    // The number given by the checkout is written back to the local order, which is the copy that
    // sale texts take their number from.
    EXPECT_EQ(OrderDao(mainDb).getOrder(OrderId)->number, QStringLiteral("SO-250617007"));

    // A seeded id, or no usable branch, goes the REST way.
    EXPECT_TRUE(writer.writeOne("Orders", "order-seed-1", "create", {{"branch", BranchId}}));
    EXPECT_TRUE(writer.writeOne("Orders", OrderId, "create", {{"number", "SO-1"}}));
    EXPECT_TRUE(writer.writeOne("Orders", IdGen::v4(), "create", {{"branch", "cabang-1"}}));
    EXPECT_EQ(checkouts.size(), 1);
    ASSERT_EQ(writes().size(), 3);
    // On the REST way the branch stays in the body, since there is no separate argument to carry
    // it.
    EXPECT_EQ(requestJson(writes()[0]), Json({{"branch", BranchId}}));
}

// A reference is replaced by the cloud id of its row before sending, so a line whose order has no
// pair yet is held back. The same payload goes through unchanged once the order is paired.
TEST_F(DirectWriterTest, AWriteWaitsUntilEveryReferencedRowIsInTheCloud)
{
    store.putMapping("Items", "i1", "ci1");
    // The null product is no missing parent: it neither holds the line back nor gets dropped, and
    // is sent as null.
    const Json line = {{"orders", "o1"}, {"item", "i1"}, {"product", nullptr}, {"qty", 2}};

    EXPECT_FALSE(writer.writeOne("OrderItems", "l1", "create", line));
    EXPECT_TRUE(writes().isEmpty());

    store.putMapping("Orders", "o1", "co1");
    EXPECT_TRUE(writer.writeOne("OrderItems", "l1", "create", line));
    ASSERT_EQ(writes().size(), 1);
    EXPECT_EQ(requestJson(writes()[0]),
              Json({{"orders", "co1"}, {"item", "ci1"}, {"product", nullptr}, {"qty", 2}}));

    // An empty reference waits like a missing parent; nothing is looked up or sent for it.
    store.putMapping("Orders", "o2", "co2");
    // o1 and o2 both have pairs by now, so the empty text is what stops the two writes below. The
    // unchanged count shows that it is not even looked up.
    const qsizetype before = transport.requests().size();
    EXPECT_FALSE(writer.writeOne("OrderItems", "l2", "create", {{"orders", "o1"}, {"item", ""}}));
    EXPECT_FALSE(
        writer.writeOne("Orders", "o2", "update", {{"status", "Saved"}, {"dining_table", ""}}));
    EXPECT_EQ(transport.requests().size(), before);
}

// "entity_id" is a reference just when "entity" is "Orders". Then it follows the same rule as
// other references: wait for the pair, then send the cloud id.
TEST_F(DirectWriterTest, ASalesStatementNamesTheOrderByItsCloudId)
{
    store.putMapping("Accounts", "a1", "ca1");
    const Json statement = {{"account", "a1"},
                            {"entity", "Orders"},
                            {"entity_id", "o1"},
                            {"description", "Penjualan SO-1"}};

    // The account has its pair already, so the order alone holds the statement back.
    EXPECT_FALSE(writer.writeOne("AccountStatements", "st1", "create", statement));
    EXPECT_TRUE(writes().isEmpty());

    store.putMapping("Orders", "o1", "co1");
    EXPECT_TRUE(writer.writeOne("AccountStatements", "st1", "create", statement));
    ASSERT_EQ(writes().size(), 1);
    EXPECT_EQ(requestJson(writes()[0])["entity_id"], "co1");

    // Another entity's id is not an order's.
    EXPECT_TRUE(writer.writeOne("AccountStatements", "st2", "create",
                                {{"entity", "Purchase"}, {"entity_id", "o1"}}));
    // A pair for an order o1 exists at this point, and still the purchase's id is sent as it is.
    ASSERT_EQ(writes().size(), 2);
    EXPECT_EQ(requestJson(writes()[1])["entity_id"], "o1");

    // The refund of a void of a sale the cloud holds names the order by its cloud id: the
    // order's pair with this device's id stays.
    cloud.rows[QStringLiteral("Orders")] = {{QStringLiteral("co1"), Tenant, "o1"}};
    // A cloud id met for the first time is paired with itself, as the next test shows. Here co1
    // already belongs to o1, and a pair of co1 with itself would take that place, after which o1
    // could no longer be found.
    EXPECT_TRUE(writer.writeOne("AccountStatements", "st3", "create",
                                {{"account", "a1"},
                                 {"entity", "Orders"},
                                 {"entity_id", "co1"},
                                 {"description", "Pembatalan SO-1"}}));
    EXPECT_EQ(requestJson(writes().last())["entity_id"], "co1");
    EXPECT_EQ(store.cloudIdFor("Orders", "o1"), QStringLiteral("co1"));
    EXPECT_EQ(store.localIdFor("Orders", "co1"), QStringLiteral("o1"));
}

TEST_F(DirectWriterTest, AReferenceHoldingACloudIdIsAcceptedOnlyForTheTenant)
{
    cloud.rows[QStringLiteral("Customers")] = {{QStringLiteral("cc-own"), Tenant, "x"},
                                               {QStringLiteral("cc-other"), "t2", "y"}};

    // "cc-own" is no local id known here, but the cloud has a row of that id for t1. The reference
    // is accepted as it is and paired with itself, not with the "x" the row holds as local id.
    const std::optional<Json> own = writer.preparePayload("Orders", {{"customer", "cc-own"}});
    ASSERT_TRUE(own);
    EXPECT_EQ((*own)["customer"], "cc-own");
    EXPECT_EQ(store.cloudIdFor("Customers", "cc-own"), QStringLiteral("cc-own"));
    EXPECT_EQ(store.localIdFor("Customers", "cc-own"), QStringLiteral("cc-own"));

    // The row exists but belongs to t2. It is handled like a missing parent: no payload, and no
    // pair that a later write could use.
    EXPECT_EQ(writer.preparePayload("Orders", {{"customer", "cc-other"}}), std::nullopt);
    EXPECT_EQ(store.cloudIdFor("Customers", "cc-other"), std::nullopt);
}

// The claim key is derived from status and table together, and holds the table's cloud id while a
// saved order occupies it.
TEST_F(DirectWriterTest, HeldOrdersClaimTheirTable)
{
    store.putMapping("DiningTables", "meja1", "cm1");
    // The default text keeps a key that is absent apart from one that is null. A null is sent and
    // clears the claim, while an absent key says nothing about it.
    const auto claimOf = [&](const Json &payload) {
        const std::optional<Json> prepared = writer.preparePayload("Orders", payload);
        EXPECT_TRUE(prepared);
        return prepared->value("dining_table_claim_key", Json("<absent>"));
    };

    EXPECT_EQ(claimOf({{"status", "Saved"}, {"dining_table", "meja1"}}), "cm1");
    // A completed order frees its table, so the claim is sent as null even though the order still
    // names the table.
    EXPECT_EQ(claimOf({{"status", "Completed"}, {"dining_table", "meja1"}}), nullptr);
    EXPECT_EQ(claimOf({{"status", "Saved"}, {"dining_table", nullptr}}), nullptr);
    // Without a status it is not known whether the order is held, so the claim is left out and not
    // guessed.
    EXPECT_EQ(claimOf({{"dining_table", "meja1"}}), "<absent>");
}

// A sale text is written with the number the order had at that moment, and a checkout may change
// that number later. The writer therefore puts in the number from the local order before sending.
TEST_F(DirectWriterTest, SaleTextsFollowTheOrdersCurrentNumber)
{
    addLocalOrder(QStringLiteral("o1"), QStringLiteral("SO-250617009"));
    store.putMapping("Orders", "o1", "co1");
    cloud.rows[QStringLiteral("Orders")] = {{QStringLiteral("co1"), Tenant, "o1"}};
    store.putMapping("Items", "i1", "ci1");
    // If the payload has to wait, an empty Json is returned, so the comparison fails with a
    // readable message in place of reading an empty optional.
    const auto prepared = [&](const char *collection, const Json &payload) {
        const std::optional<Json> result = writer.preparePayload(collection, payload);
        EXPECT_TRUE(result);
        return result.value_or(Json());
    };

    // The reference o1 leads to the local order, whose number ends in 009; that replaces the 001
    // in the note.
    EXPECT_EQ(
        prepared("Stocks",
                 {{"item", "i1"}, {"orders", "o1"}, {"note", "Penjualan SO-250617001"}})["note"],
        "Penjualan SO-250617009");
    // A reference that already holds the cloud id finds the order through the id map.
    EXPECT_EQ(prepared("Productions", {{"orders", "co1"}, {"note", "Penjualan SO-1"}})["note"],
              "Penjualan SO-250617009");
    EXPECT_EQ(prepared("AccountStatements", {{"entity", "Orders"},
                                             {"entity_id", "o1"},
                                             {"description", "Penjualan SO-2"}})["description"],
              "Penjualan SO-250617009");

    // Other wording, other entities and unknown orders are left alone.
    EXPECT_EQ(prepared("Stocks", {{"orders", "o1"}, {"note", "Pembatalan SO-250617001"}})["note"],
              "Pembatalan SO-250617001");
    // The leading word is matched with its letter case, so the small "p" keeps the text as it is.
    EXPECT_EQ(prepared("Stocks", {{"orders", "o1"}, {"note", "penjualan SO-1"}})["note"],
              "penjualan SO-1");
    EXPECT_EQ(prepared("AccountStatements", {{"entity", "Purchase"},
                                             {"entity_id", "o1"},
                                             {"description", "Penjualan SO-2"}})["description"],
              "Penjualan SO-2");
    // o9 has a pair, so the payload does not wait, but the database holds no order o9 to take a
    // number from.
    store.putMapping("Orders", "o9", "co9");
    EXPECT_EQ(prepared("Stocks", {{"orders", "o9"}, {"note", "Penjualan SO-3"}})["note"],
              "Penjualan SO-3");
}

TEST_F(DirectWriterTest, EmbeddedImagesAreUploadedAndNeverSent)
{
    // The escape \xd8 ends before "j", which is no hexadecimal digit, so the text that follows
    // stays text.
    const QString image = QString::fromLatin1(QByteArray("\xff\xd8jpeg").toBase64());

    const std::optional<Json> uploaded =
        writer.preparePayload("Products", {{"name", "Teh"}, {"_image_b64", image}});
    ASSERT_TRUE(uploaded);
    // The embedded picture must be gone from the payload; "image" with the id of the uploaded file
    // takes its place.
    EXPECT_EQ(*uploaded, Json({{"name", "Teh"}, {"image", "file-1"}}));
    const HttpRequest upload = transport.requestsTo("/files").last();
    EXPECT_EQ(upload.method, "POST");
    EXPECT_TRUE(upload.header("Content-Type").startsWith("multipart/form-data; boundary="));
    EXPECT_TRUE(upload.body.contains("name=\"file\"; filename=\"product.jpg\""));
    EXPECT_TRUE(upload.body.contains("\xff\xd8jpeg"));

    const qsizetype uploads = transport.requestsTo("/files").size();
    // An empty picture and one that is not Base64 are both dropped without an upload, and the
    // product still goes out.
    EXPECT_EQ(writer.preparePayload("Products", {{"name", "Teh"}, {"_image_b64", ""}}),
              Json({{"name", "Teh"}}));
    EXPECT_EQ(writer.preparePayload("Products", {{"name", "Teh"}, {"_image_b64", "%%bukan%%"}}),
              Json({{"name", "Teh"}}));
    EXPECT_EQ(transport.requestsTo("/files").size(), uploads);

    // A refusal of the picture lets the row go without it.
    for (const int refused : {400, 413, 415}) {
        // These three statuses turn down the picture itself, so sending it again would not help.
        // The product is sent without it, in contrast to the failures of the next test, which may
        // pass.
        cloud.fileAnswer = jsonResponse(refused, {{"errors", Json::array()}});
        EXPECT_EQ(writer.preparePayload("Products", {{"name", "Teh"}, {"_image_b64", image}}),
                  Json({{"name", "Teh"}}));
    }
}

// As long as an upload may still succeed later, the product must not go out without its picture.
// The write throws, leaves no pair, and can be tried again as a whole.
TEST_F(DirectWriterTest, APictureThatCouldNotBeUploadedYetFailsTheWriteAndSendsNothing)
{
    const QString image = QString::fromLatin1(QByteArray("\xff\xd8jpeg").toBase64());
    const Json product = {{"name", "Teh"}, {"_image_b64", image}};
    // The answer is a function and not a ready response because the first case has to throw when
    // it is asked.
    const struct
    {
        const char *name;
        std::function<HttpResponse()> answer;
    } cases[] = {
        {"no network",
         []() -> HttpResponse {
             // This lambda does nothing but throw, so its return type is spelled out; deduced as
             // void, it would not fit the function type above.
             throw HttpException(HttpFailureKind::ConnectionError, QStringLiteral("putus"));
         }},
        {"server fault", [] { return jsonResponse(503, Json::object()); }},
        {"session expired", [] { return jsonResponse(401, Json::object()); }},
        {"too many requests", [] { return jsonResponse(429, Json::object()); }},
        {"answer without an id",
         [] {
             return jsonResponse(200, {{"data", Json::object()}});
         }},
        {"answer that is not JSON", [] { return rawResponse(200, "bukan json"); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Replaces the handler of the fixture for this round: uploads get the answer of the case,
        // and other requests still reach the cloud.
        transport.setHandler([&](const HttpRequest &request) {
            return request.path == QLatin1String("/files") ? c.answer() : cloud.answer(request);
        });
        // The cases fail in different ways, from a lost connection to an unreadable answer, so the
        // type of the exception is left open.
        EXPECT_ANY_THROW((void)writer.writeOne("Products", "p1", "create", product));
        EXPECT_EQ(store.cloudIdFor("Products", "p1"), std::nullopt);
    }
    // Only the uploads went out; the row itself waits with its picture.
    for (const HttpRequest &request : writes())
        EXPECT_EQ(request.path, QStringLiteral("/files"));
}

TEST_F(DirectWriterTest, AnUnknownOperationFails)
{
    try {
        (void)writer.writeOne("Customers", "c1", "upsert", Json::object());
        FAIL() << "expected a failure";
    } catch (const AppException &error) {
        EXPECT_EQ(error.userText(), QStringLiteral("Operasi write tak dikenal: upsert"));
    }
    // The operation is turned down before a look-up is made, so a misspelt one costs no request.
    EXPECT_TRUE(transport.requests().isEmpty());
}
