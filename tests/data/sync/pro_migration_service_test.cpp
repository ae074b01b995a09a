/*
 * Checks how the till's rows become cloud payloads and how a whole migration run reports, fails
 * and completes. The row tests select literals from an in-memory database and look at the payload
 * made of them. The run tests drive migrate() over a scripted transport and compare the requests
 * sent with the step lists reported. A run first empties the migrated collections in the cloud,
 * then sets up, pushes one collection per step and finally triggers a completion flow. Only one
 * run may be active in the process, so the tests also check that the running flag is released.
 */
#include "data/sync/pro_migration_service.h"

#include "foundation/utils/app_exception.h"
#include "foundation/utils/json.h"
#include "data/local/app_database.h"
#include "data/local/cloud_collections.h"
#include "data/local/database_connection.h"
#include "data/sync/sync_recorder.h"
#include "data/sync/sync_service.h"
#include "support/sync_testbed.h"

#include <QSet>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// One row of the given columns, typed as SQLite gives them.
ResultRow rowOf(const QString &selectList)
{
    // A SELECT without FROM gives exactly one row, so the result can be dereferenced without a
    // check.
    DatabaseConnection db(QStringLiteral(":memory:"));
    return *db.selectOne(QStringLiteral("SELECT ") + selectList);
}

// A skipped row comes back as a null Json, which no real payload equals.
Json payloadOf(const char *table, const QString &selectList)
{
    const auto entry = ProMigrationService::rowPayload(QString::fromLatin1(table),
                                                       rowOf(selectList), QStringLiteral("b-1"));
    return entry ? entry->second : Json();
}

// Lends an object to a dependency that wants shared ownership. The deleter does nothing, so the
// object must outlive every copy of the pointer.
template<typename T>
std::shared_ptr<T> borrowed(T &object)
{
    return std::shared_ptr<T>(&object, [](T *) {});
}

TEST(ProMigrationRows, KeysThatDoNotConvertAreSkipped)
{
    // NULL, empty text and the word 'null' all count as no id. A stocks id must also be a number,
    // and setting_general is keyed by name, so its id 'x' does not help.
    const QList<std::pair<const char *, QString>> skipped = {
        {"customers", QStringLiteral("NULL AS id")},
        {"customers", QStringLiteral("'' AS id")},
        {"customers", QStringLiteral("'null' AS id")},
        {"stocks", QStringLiteral("'abc' AS id")},
        {"setting_general", QStringLiteral("'x' AS id, NULL AS name")},
    };
    for (const auto &[table, row] : skipped) {
        SCOPED_TRACE(row.toStdString());
        EXPECT_FALSE(ProMigrationService::rowPayload(QString::fromLatin1(table), rowOf(row),
                                                     QStringLiteral("b-1")));
    }
    // A numeric id stored as text is accepted, and the key is handed back as text.
    EXPECT_EQ(ProMigrationService::rowPayload(QStringLiteral("stocks"),
                                              rowOf(QStringLiteral("'42' AS id")), {})
                  ->first,
              QStringLiteral("42"));
    // A stock row's id is a count every till makes: the recorder gives the row the key it goes
    // out with.
    EXPECT_EQ(payloadOf("stocks", QStringLiteral("42 AS id"))["local_id"], "42");
    // The setting's name serves as its local_id, and the value '11' stays text rather than
    // becoming a number.
    EXPECT_EQ(payloadOf("setting_general", QStringLiteral("'tax' AS name, '11' AS value")),
              Json({{"local_id", "tax"}, {"name", "tax"}, {"value", "11"}}));
}

TEST(ProMigrationRows, ConversionsAndDefaults)
{
    // SQLite may hold any type in any column, so the row mixes NULLs, numbers as text and words
    // that are no booleans to exercise each conversion.
    const Json item = payloadOf(
        "items", QStringLiteral("'i-1' AS id, 'p-1' AS product, NULL AS item_role, "
                                "NULL AS stock_enabled, 'yes' AS is_deleted, '12.5' AS cost, "
                                "7.9 AS price, 'null' AS sku"));
    EXPECT_EQ(item["local_id"], "i-1");
    EXPECT_EQ(item["item_role"], "sellable");
    EXPECT_EQ(item["stock_enabled"], true);
    EXPECT_EQ(item["is_deleted"], false); // "yes" takes the field's default
    EXPECT_EQ(item["cost"], 12.5);
    // 7.9 loses its fraction in an integer field; it is cut, not rounded to 8.
    EXPECT_EQ(item["price"], 7);
    EXPECT_TRUE(item["sku"].is_null());
    EXPECT_TRUE(item["name"].is_null()); // missing column: null, key present
    // The word that left is_deleted false gives true here, because this field's default is true.
    EXPECT_EQ(payloadOf("items", QStringLiteral("'i-2' AS id, 'raw_material' AS item_role, "
                                                "'yes' AS stock_enabled"))["stock_enabled"],
              true);

    const Json order =
        payloadOf("orders", QStringLiteral("'o-1' AS id, 0 AS created_at, ' 5 ' AS total"));
    // A time of 0 is a real moment, the epoch, and must not be taken for a missing value.
    EXPECT_EQ(order["created_at"], "1970-01-01T00:00:00.000Z");
    // Blanks around a number in text are ignored.
    EXPECT_EQ(order["total"], 5);
    // The row has no branch column; the value comes from the branch passed to rowPayload.
    EXPECT_EQ(order["branch"], "b-1");

    const Json unit = payloadOf("measurement_units", QStringLiteral("'u' AS id"));
    // For these columns a missing value gets a default instead of null: 0 for sort and the local
    // id unit-pcs for a product's unit.
    EXPECT_EQ(unit["sort"], 0);
    EXPECT_EQ(payloadOf("products", QStringLiteral("'p' AS id"))["unit"], "unit-pcs");
}

TEST(ProMigrationRows, ProductImages)
{
    // The image column holds either the id of a file already in the cloud or the picture itself. A
    // UUID is recognised in upper case too and is sent unchanged as image.
    const Json cloud = payloadOf(
        "products", QStringLiteral("'p' AS id, '1B4E28BA-2FA1-11D2-883F-0016D3CCA427' AS image"));
    EXPECT_EQ(cloud["image"], "1B4E28BA-2FA1-11D2-883F-0016D3CCA427");
    EXPECT_FALSE(cloud.contains("_image_b64"));
    // Text that is no UUID is taken for picture data and goes under a key of its own, so it never
    // reaches the image field as if it were a file id.
    const Json data = payloadOf("products", QStringLiteral("'p' AS id, 'iVBORw0KGgo=' AS image"));
    EXPECT_EQ(data["_image_b64"], "iVBORw0KGgo=");
    EXPECT_FALSE(data.contains("image"));
    // Without a picture neither key is sent.
    const Json none = payloadOf("products", QStringLiteral("'p' AS id, '' AS image"));
    EXPECT_FALSE(none.contains("image") || none.contains("_image_b64"));
}

// Whether a sent value fits the server's type of its field.
bool fitsType(const Json &value, CloudType type)
{
    // There is no default label, so a compiler that checks enum switches can point out a type
    // added later.
    switch (type) {
    case CloudType::Boolean:
        return value.is_boolean();
    case CloudType::Integer:
    case CloudType::BigInteger:
        return value.is_number_integer();
    // A whole number passes as well, since JSON does not need to write 7 as 7.0.
    case CloudType::Float:
        return value.is_number();
    case CloudType::Timestamp:
        // The trailing Z marks the time as UTC; text without it is rejected.
        return value.is_string() && value.get<std::string>().ends_with('Z');
    case CloudType::String:
    case CloudType::Text:
    case CloudType::Uuid:
        return value.is_string();
    }
    // Reached only by a value outside the listed types, which then fits nothing.
    return false;
}

TEST(ProMigrationRows, EveryPayloadKeyIsAFieldOfItsCollectionOfItsType)
{
    // Going through the service's own list means that a collection added there is checked without
    // touching this test.
    for (const ProMigrationService::Collection &migrated : ProMigrationService::collections()) {
        SCOPED_TRACE(migrated.collection);
        const CloudCollection &collection = CloudCollections::get(migrated.collection);
        const TableInfo *table = collection.table();
        // The loop below dereferences the table, so the test has to stop here if there is none.
        ASSERT_NE(table, nullptr);
        // A value in every column, of the column's type.
        QStringList columns;
        for (const ColumnInfo &column : table->columns) {
            // '7' is used for text because it also converts to a number, so a key that must be
            // numeric does not get the row skipped.
            const char *value = column.type == ColumnType::Text   ? "'7'"
                                : column.type == ColumnType::Real ? "7.5"
                                                                  : "1";
            columns << QStringLiteral("%1 AS %2")
                           .arg(QLatin1StringView(value), QLatin1StringView(column.name));
        }
        const auto entry = ProMigrationService::rowPayload(QString::fromLatin1(migrated.table),
                                                           rowOf(columns.join(", ")), "b-1");
        ASSERT_TRUE(entry);
        const Json &payload = entry->second;
        EXPECT_EQ(payload.begin().key(), "local_id");
        QList<CloudField> fields(collection.fields.begin(), collection.fields.end());
        // Fields shared by collections are described apart from a collection's own and have to be
        // added before counting.
        fields << CloudCollections::commonFields(collection);
        int sent = 0;
        for (const CloudField &field : fields) {
            if (!payload.contains(field.name))
                continue;
            // Counts payload keys the server knows. If the count falls short of the payload's
            // size, some key has no field behind it.
            ++sent;
            // local_id is counted but its type is not compared.
            if (qstrcmp(field.name, "local_id") != 0) {
                EXPECT_TRUE(fitsType(payload[field.name], field.type)) << field.name;
            }
        }
        // Besides the server's fields, only picture data the sync engine uploads first.
        EXPECT_EQ(sent + int(payload.contains("_image_b64")), int(payload.size()))
            << payload.dump();
        // Holds in both directions: a scoped collection must send its branch, and one that is not
        // scoped must not.
        EXPECT_EQ(payload.contains("branch"), collection.branchScoped);
    }
}

TEST(ProMigrationRows, TheCleanseDeletesEveryMigratedCollectionChildrenFirst)
{
    const QStringList order = ProMigrationService::cleanseOrder();
    QStringList migrated;
    for (const ProMigrationService::Collection &collection : ProMigrationService::collections())
        migrated << QString::fromLatin1(collection.collection);
    EXPECT_EQ(QSet<QString>(order.begin(), order.end()),
              QSet<QString>(migrated.begin(), migrated.end()));
    // Sets hide repetition, so the sizes are compared too: a collection listed twice would show
    // here.
    EXPECT_EQ(order.size(), migrated.size());
    for (const QString &name : migrated) {
        for (const CloudField &field : CloudCollections::get(name).fields) {
            const QString parent = QString::fromLatin1(field.related);
            // Fields without a relation are passed over, as are references to the same collection,
            // such as a category's parent, and parents the cleanse does not delete.
            if (field.related && parent != name && order.contains(parent)) {
                // A record that refers to another has to go first, otherwise the parent would be
                // deleted while children still point to it. Payment methods, which name a receipt
                // account, therefore precede accounts.
                EXPECT_LT(order.indexOf(name), order.indexOf(parent)) << field.name;
            }
        }
    }
}

// The flags stand for finished stages in order, followed by the writes to send and those sent.
// Pushing covers the range from 0.05 to 0.90.
TEST(ProMigrationProgress, Fractions)
{
    using C = ProMigrationService::Counters;
    EXPECT_EQ(ProMigrationService::fraction(C{}), 0.0);
    EXPECT_EQ(ProMigrationService::fraction(C{true, false, false, false, 0, 0}), 0.03);
    EXPECT_DOUBLE_EQ(ProMigrationService::fraction(C{true, true, false, false, 10, 0}), 0.05);
    // Half of the writes sent: 0.05 + 0.85 * 5 / 10 = 0.475.
    EXPECT_DOUBLE_EQ(ProMigrationService::fraction(C{true, true, false, false, 10, 5}), 0.475);
    // With nothing to send the push counts as complete, which also avoids a division by zero.
    EXPECT_DOUBLE_EQ(ProMigrationService::fraction(C{true, true, false, false, 0, 0}), 0.90);
    // More sent than expected, 9 of 2, would give 3.875; the result is capped at 0.95 so that it
    // stays below the next stage.
    EXPECT_DOUBLE_EQ(ProMigrationService::fraction(C{true, true, false, false, 2, 9}), 0.95);
    EXPECT_EQ(ProMigrationService::fraction(C{true, true, true, false, 2, 2}), 0.97);
    EXPECT_EQ(ProMigrationService::fraction(C{true, true, true, true, 2, 2}), 1.0);
    const QList<MigrationStep> steps = ProMigrationService::initialSteps();
    // Two preparing steps at 0 and 1, 21 collections at 2 to 22 and the completion at 23. Tests
    // below rely on these indexes.
    ASSERT_EQ(steps.size(), 24);
    EXPECT_EQ(steps[2].label, QStringLiteral("Migrasi Akun keuangan"));
    EXPECT_EQ(steps.last().label, QStringLiteral("Finalisasi"));
}

class ProMigrationRunTest : public ::testing::Test, public SyncTestbed
{
protected:
    // The least a run needs to reach the cleanse. Tests that go further add a database, a recorder
    // and a completion flow.
    ProMigrationService::Dependencies deps()
    {
        ProMigrationService::Dependencies d;
        d.store = borrowed(store);
        d.client = borrowed(client);
        d.tenantId = QStringLiteral("t1");
        return d;
    }
    // Built from members of the SyncTestbed base, which are constructed before it and destroyed
    // after it.
    SyncService sync{store, client, mainDb, sources(), {"t1", "u1"}};
};

TEST_F(ProMigrationRunTest, TenantAlreadyInTheCloudIsRefusedBeforeAnyRequest)
{
    // The refusal must not depend on whether the till works directly on the cloud.
    for (const bool direct : {true, false}) {
        ProMigrationService::Dependencies d = deps();
        d.cloudDirect = direct;
        d.tenantMigrated = [] { return true; };
        ProMigrationService service(d);
        try {
            // An empty progress callback is accepted.
            service.migrate({}, sync);
            FAIL() << "expected a refusal";
        } catch (const AppException &error) {
            EXPECT_EQ(error.userText(), ProMigrationService::alreadyInCloudText);
        }
    }
    // The cleanse would delete the tenant's cloud data, so the refusal has to come before the
    // first request.
    EXPECT_TRUE(transport.requests().isEmpty());
}

TEST_F(ProMigrationRunTest, CleanseDeletesInPagesAndStopsOnAFailedBatch)
{
    int deletes = 0;
    // The handler keeps a reference to deletes, which therefore has to live as long as requests
    // are made.
    transport.setHandler([&deletes](const HttpRequest &request) {
        if (request.method == "DELETE") {
            ++deletes;
            // Batches one and two succeed with 204 and the third fails with 500.
            return jsonResponse(deletes == 3 ? 500 : 204, Json::object());
        }
        // Every collection keeps answering one page until the third batch fails.
        return jsonResponse(200, {{"data", {{{"id", "r1"}}, {{"id", 7}}}}});
    });
    QList<MigrationStep> last;
    int reports = 0;
    ProMigrationService service(deps());
    // The failure leaves migrate() as an exception, but only after the step list showing it was
    // reported.
    EXPECT_ANY_THROW(service.migrate(
        [&](const QList<MigrationStep> &steps, double) {
            last = steps;
            ++reports;
        },
        sync));
    EXPECT_EQ(last[0].status, MigrationStepStatus::Error);
    EXPECT_TRUE(last[0].error && !last[0].error->isEmpty());
    // The set-up never began: nothing may be pushed into a cloud that is only partly emptied.
    EXPECT_EQ(last[1].status, MigrationStepStatus::Pending);
    // The failed batch is neither repeated nor followed by another one.
    EXPECT_EQ(deletes, 3);

    const QList<HttpRequest> sent = transport.requests();
    ASSERT_FALSE(sent.isEmpty());
    const HttpRequest &first = sent.first();
    EXPECT_EQ(first.method, "GET");
    EXPECT_TRUE(first.path.endsWith(QStringLiteral("/SettingPaymentMethods")));
    // The filter restricts the listing to this tenant. Since the ids found are what gets deleted,
    // dropping it would reach other tenants' records.
    EXPECT_EQ(Json::parse(queryValue(first, "filter").toStdString()),
              Json({{"subscription", {{"_eq", "t1"}}}}));
    EXPECT_EQ(queryValue(first, "limit"), QStringLiteral("200"));
    // The ids go back in one request body as they came, "r1" as text and 7 as a number.
    EXPECT_EQ(requestJson(sent[1]), Json({"r1", 7}));
    // The flag is shared by all services, so a failed run that left it set would make each later
    // run end in a refusal.
    EXPECT_FALSE(ProMigrationService::isRunning());
}

TEST_F(ProMigrationRunTest, ASecondRunWhileOneRunsIsRefusedAndStartsNothing)
{
    transport.setHandler([](const HttpRequest &) {
        return jsonResponse(200, {{"data", Json::array()}});
    });
    ProMigrationService first(deps());
    ProMigrationService second(deps());
    // Also tells the first report from the next one: once it is set, the callback ends the first
    // run.
    std::optional<QString> refusal;
    qsizetype sentBefore = -1;
    qsizetype sentAfter = -1;
    int secondReports = 0;
    // The first run's opening report starts the second one.
    EXPECT_ANY_THROW(first.migrate(
        [&](const QList<MigrationStep> &, double) {
            // An exception thrown by the callback passes out of migrate(), which satisfies the
            // outer expectation.
            if (refusal)
                throw std::runtime_error("stop"); // the rest of the first run does not matter
            sentBefore = transport.requests().size();
            try {
                // This call is nested in the first run on the same thread, so it has to be refused
                // at once; waiting for the first run would never end.
                second.migrate([&](const QList<MigrationStep> &, double) { ++secondReports; },
                               sync);
            } catch (const AppException &error) {
                refusal = error.userText();
            }
            sentAfter = transport.requests().size();
        },
        sync));
    EXPECT_EQ(refusal, ProMigrationService::busyText);
    // The refusal comes before the opening report, so a page showing the second run gets no step
    // list.
    EXPECT_EQ(secondReports, 0);
    EXPECT_EQ(sentAfter, sentBefore);
    // The flag is released after an exception from the callback too, and the refused run has not
    // upset it.
    EXPECT_FALSE(ProMigrationService::isRunning());
}

TEST_F(ProMigrationRunTest, ReportedStepListsAreNeverChangedAfterTheyWereHandedOut)
{
    // An empty device and cloud: every step is done without a push.
    transport.setHandler([](const HttpRequest &request) {
        // The set-up looks for the tenant's branch, so this one collection cannot be empty.
        if (request.path.endsWith(QLatin1String("/Branches")))
            return jsonResponse(200, {{"data", {{{"id", "b-1"}, {"name", "Cabang Utama"}}}}});
        return jsonResponse(200, {{"data", Json::array()}});
    });
    ProMigrationService::Dependencies d = deps();
    // A database of its own without added rows, so there are no local records to push.
    d.db = std::make_shared<AppDatabase>(TestDatabase::openConnection());
    d.recorder = std::make_shared<SyncRecorder>(store, std::nullopt, SyncRecorder::Signals{},
                                                nullptr, false, false);
    d.completionFlowId = QStringLiteral("flow-1");
    ProMigrationService service(d);

    // Kept as a page keeps them: the list itself, and its statuses when it arrived.
    QList<QList<MigrationStep>> kept;
    // QList copies share their data until one is written to. A service that wrote through a
    // reference taken before the copy would change the kept list as well, while these statuses,
    // copied one by one, would not follow.
    QList<QList<MigrationStepStatus>> seen;
    const auto statuses = [](const QList<MigrationStep> &steps) {
        QList<MigrationStepStatus> out;
        for (const MigrationStep &step : steps)
            out << step.status;
        return out;
    };
    QList<double> pushing;
    service.migrate(
        [&](const QList<MigrationStep> &steps, double fraction) {
            kept << steps;
            seen << statuses(steps);
            // Picks the reports of the push stage: the set-up is done and the last collection,
            // step 22, has not begun.
            if (steps[1].status == MigrationStepStatus::Done
                && steps[22].status == MigrationStepStatus::Pending)
                pushing << fraction;
        },
        sync);
    for (qsizetype i = 0; i < kept.size(); ++i)
        EXPECT_EQ(statuses(kept[i]), seen[i]) << "report " << i;
    // Nothing waited after the set-up: the push steps count as all sent.
    ASSERT_EQ(pushing.size(), 21);
    for (const double fraction : pushing)
        EXPECT_DOUBLE_EQ(fraction, 0.90);
    ASSERT_FALSE(kept.isEmpty());
    EXPECT_EQ(seen.last(), QList<MigrationStepStatus>(24, MigrationStepStatus::Done));
    // Completion is announced to the cloud exactly once.
    EXPECT_EQ(transport.requestsTo(QStringLiteral("/flows/trigger/flow-1")).size(), 1);
}

TEST_F(ProMigrationRunTest, ACollectionLeftUnsentStopsTheCompletion)
{
    // Three categories: two name a parent the cloud does not hold and wait for it, the cloud
    // refuses the third.
    auto db = std::make_shared<AppDatabase>(TestDatabase::openConnection());
    // c-1 has no parent and can be sent at once, while c-2 and c-3 depend on c-hilang, which is
    // not stored locally either.
    db->connection().executeScript(
        QStringLiteral("INSERT INTO categories (id, name, parent) VALUES ('c-1', 'Minuman', NULL),"
                       " ('c-2', 'Dingin', 'c-hilang'), ('c-3', 'Panas', 'c-hilang');"));
    transport.setHandler([](const HttpRequest &request) {
        if (request.path == QLatin1String("/items/Branches"))
            return jsonResponse(200, {{"data", {{{"id", "b-1"}, {"name", "Cabang Utama"}}}}});
        // A 403 is the cloud's answer to the lookup of the absent parent, so both children stay
        // queued instead of being sent with a dangling reference.
        if (request.path == QLatin1String("/items/Categories/c-hilang"))
            return jsonResponse(403, {{"errors", {{{"message", "Forbidden"}}}}});
        // Refuses c-1, the one category that gets as far as being sent.
        if (request.method == "POST")
            return jsonResponse(400, {{"errors", {{{"message", "Invalid payload"}}}}});
        return jsonResponse(200, {{"data", Json::array()}});
    });
    ProMigrationService::Dependencies d = deps();
    d.db = db;
    d.recorder = std::make_shared<SyncRecorder>(store, std::nullopt, SyncRecorder::Signals{},
                                                nullptr, false, false);
    d.completionFlowId = QStringLiteral("flow-1");
    ProMigrationService service(d);

    QList<MigrationStep> last;
    QList<double> fractions;
    // Unlike a failed cleanse, unsent records do not throw: the run goes on to the end and reports
    // them in its steps.
    service.migrate(
        [&](const QList<MigrationStep> &steps, double fraction) {
            last = steps;
            fractions << fraction;
        },
        sync);
    const MigrationStep &categories = last[4];
    EXPECT_EQ(categories.label, QStringLiteral("Migrasi Kategori"));
    EXPECT_EQ(categories.status, MigrationStepStatus::Error);
    // Two waiting and one failed: c-2 and c-3 are held back, c-1 was refused.
    EXPECT_EQ(categories.error, QStringLiteral("tertunda 2, gagal 1"));
    EXPECT_EQ(last[5].status, MigrationStepStatus::Done); // the others still ran
    EXPECT_EQ(last[22].status, MigrationStepStatus::Done);
    EXPECT_EQ(last[23].status, MigrationStepStatus::Error);
    EXPECT_EQ(last[23].error, ProMigrationService::unfinishedText);
    // The flow would declare the tenant complete while records are still missing, so it must not
    // be triggered.
    EXPECT_TRUE(transport.requestsTo(QStringLiteral("/flows/trigger/flow-1")).isEmpty());
    // The pushes were all attempted, which gives 0.97; 1.0 is kept for a finished completion.
    EXPECT_EQ(fractions.last(), 0.97);
}

TEST_F(ProMigrationRunTest, OfflineWritesOfCollectionsItDoesNotSendSurviveTheRun)
{
    auto db = std::make_shared<AppDatabase>(TestDatabase::openConnection());
    db->connection().execute(
        QStringLiteral("INSERT INTO customers (id, name, is_deleted) VALUES ('c-1', 'Budi', 0)"));
    // Three writes left from working offline: one waiting and one refused, both of collections the
    // migration does not send, and an update of a customer that it sends as a whole row.
    store.enqueue("supplier", "Suppliers", "create", "s-1", "{}", std::nullopt, 1);
    store.enqueue("table", "DiningTables", "update", "t-1", "{}", std::nullopt, 2);
    store.markDead("table", "ditolak");
    store.enqueue("stale", "Customers", "update", "c-1", "{}", std::nullopt, 3);

    int created = 0;
    transport.setHandler([&created](const HttpRequest &request) {
        if (request.method == "GET" && request.path.endsWith(QStringLiteral("/Branches")))
            return jsonResponse(200, {{"data", {{{"id", "b-1"}, {"name", "Cabang Utama"}}}}});
        if (request.method == "GET")
            return jsonResponse(200, {{"data", Json::array()}});
        // Each created record gets a new id, cloud-1, cloud-2 and so on, so no two of them are
        // confused. Other writes, the completion flow among them, get an empty object.
        if (request.method == "POST" && request.path.startsWith(QStringLiteral("/items/")))
            return jsonResponse(200, {{"data", {{"id", "cloud-" + std::to_string(++created)}}}});
        return jsonResponse(200, Json::object());
    });
    // Declared before the service that borrows it, so it is destroyed later.
    SyncRecorder recorder(store, QStringLiteral("b-1"), {}, &sync, false, true);
    ProMigrationService::Dependencies d = deps();
    d.db = db;
    d.recorder = borrowed(recorder);
    d.completionFlowId = QStringLiteral("selesai");
    ProMigrationService service(d);
    QList<double> fractions;
    QList<MigrationStep> last;
    service.migrate(
        [&](const QList<MigrationStep> &steps, double fraction) {
            fractions << fraction;
            last = steps;
        },
        sync);

    // The final report holds every outcome, the completion's included, though the callback
    // keeps a copy of the list between reports.
    for (const MigrationStep &step : last)
        EXPECT_EQ(step.status, MigrationStepStatus::Done) << step.label.toStdString();
    // The kept writes wait for the ordinary push and do not hold the progress back.
    EXPECT_TRUE(std::any_of(fractions.begin(), fractions.end(),
                            [](double f) { return qFuzzyCompare(f, 0.90); }));
    // Two entries are still unsent in the outbox, yet the run counts as complete because neither
    // belongs to a migrated collection.
    EXPECT_EQ(fractions.last(), 1.0);
    QStringList left;
    for (const SyncOutboxData &entry : outbox()) {
        // The writes the run itself queued and sent are done and do not matter here.
        if (entry.status != QStringLiteral("done"))
            left << entry.id + QLatin1Char(':') + entry.status;
    }
    // The supplier still waits, and the refused table write keeps its status rather than being
    // revived or dropped.
    EXPECT_EQ(left, QStringList({"supplier:pending", "table:dead"}));
    // The stale update of a migrated collection went with the rest of its queue.
    for (const HttpRequest &request : writes())
        EXPECT_NE(request.method, "PATCH") << request.path.toStdString();
}

} // namespace
