/*
 * Checks CheckoutBatchWriter, which sends the operations of one sale as a single request and
 * stores what the server answers: the cloud ids of the written rows and the order number.
 * Operations are passed in directly, while outbox entries are queued separately to see how their
 * status changes. The direct path, write, marks matching entries done; writeQueued stores the same
 * pairs but leaves the entries alone and reports which rows were mapped. The remaining tests cover
 * incomplete answers, the time limit and failures handed on to the caller.
 */
#include "data/sync/checkout_batch_writer.h"

#include "foundation/utils/app_exception.h"
#include "foundation/utils/json.h"
#include "support/sync_testbed.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Serves both as the checkout id and as the local key of the order row, so the order's mapping can
// be looked up by it.
const QString CheckoutId = QStringLiteral("5b0c8a9e-1d2e-4f3a-8b4c-5d6e7f8a9b0c");

// The testbed is a base class, so its client, store and transport exist before the writer that is
// built from them.
class CheckoutBatchWriterTest : public ::testing::Test, protected SyncTestbed
{
protected:
    // The body is captured by value, because the handler runs after this call has returned.
    void answer(const Json &body)
    {
        transport.setHandler([body](const HttpRequest &) { return jsonResponse(200, body); });
    }

    // Queues a create entry with an empty payload. The contents do not matter here, as the request
    // is built from the operations handed to the writer; entries are matched by collection and
    // local key.
    void queue(const QString &id, const QString &collection, const QString &localPk)
    {
        store.enqueue(id, collection, QStringLiteral("create"), localPk, QStringLiteral("{}"),
                      std::nullopt, 1);
    }

    // Gives the status of the entry, or an empty string when it is not in the outbox, so a
    // vanished entry fails a comparison with a real status.
    [[nodiscard]] QString statusOf(const QString &id)
    {
        for (const SyncOutboxData &entry : outbox()) {
            if (entry.id == id)
                return entry.status;
        }
        return {};
    }

    // One row with a branch and one without, to cover both forms: "B1" is sent as text, and
    // nullopt as an explicit null.
    const QList<SyncWriteOperation> sale = {
        {"Orders", "create", CheckoutId, {{"local_id", CheckoutId}, {"total", 15000}}, "B1"},
        {"Stocks", "create", "41", {{"item", "i1"}, {"qty", -1}}, std::nullopt},
    };
    CheckoutBatchWriter writer{client, store};
};

TEST_F(CheckoutBatchWriterTest, SendsTheSaleAsOneRequestAndStoresWhatTheServerWrote)
{
    queue("e-order", "Orders", CheckoutId);
    queue("e-stock", "Stocks", "41");
    // An entry that was given up earlier. The batch now writes its row, so it must end as done and
    // not stay dead.
    store.markDead("e-stock", "ditolak");
    // Same collection but a key outside the sale. It must stay pending, which shows that the match
    // uses the key as well as the collection.
    queue("e-other", "Stocks", "42");
    // The order number is padded with blanks, and the trimmed form is expected both as the return
    // value and in the owed list.
    answer({{"data",
             {{"order_number", " SO-250617004 "},
              {"mappings",
               {{{"collection", "Orders"}, {"local_pk", CheckoutId}, {"cloud_id", "co-1"}},
                {{"collection", "Stocks"}, {"local_pk", "41"}, {"cloud_id", "cs-41"}}}}}}});

    EXPECT_EQ(writer.write(CheckoutId, sale), QStringLiteral("SO-250617004"));

    // Two operations, yet one request: the sale is not split by row.
    ASSERT_EQ(transport.requests().size(), 1);
    const HttpRequest request = transport.requests().first();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, QStringLiteral("/brindo-checkout/complete"));
    // Keys in this order, payloads untouched.
    EXPECT_EQ(request.body.toStdString(),
              R"({"version":1,"checkout_id":")" + CheckoutId.toStdString()
                  + R"(","operations":[{"collection":"Orders","op":"create","local_pk":")"
                  + CheckoutId.toStdString() + R"(","branch":"B1","payload":{"local_id":")"
                  + CheckoutId.toStdString()
                  + R"(","total":15000}},{"collection":"Stocks","op":"create","local_pk":"41",)"
                    R"("branch":null,"payload":{"item":"i1","qty":-1}}]})");
    EXPECT_EQ(store.cloudIdFor("Orders", CheckoutId), QStringLiteral("co-1"));
    EXPECT_EQ(store.cloudIdFor("Stocks", "41"), QStringLiteral("cs-41"));
    EXPECT_EQ(statusOf("e-order"), QStringLiteral("done"));
    EXPECT_EQ(statusOf("e-stock"), QStringLiteral("done")); // dead, but now in the cloud
    EXPECT_EQ(statusOf("e-other"), QStringLiteral("pending"));
    // Owed with the pairs, until the sale holds it.
    EXPECT_EQ(store.owedOrderNumbers(),
              (QList<std::pair<QString, QString>>{{CheckoutId, QStringLiteral("SO-250617004")}}));
}

TEST_F(CheckoutBatchWriterTest, AUnitPairedWithAnotherTillsRowIsNamedByItsCloudId)
{
    // The server knows the unit this till paired with another till's row (or merged into it)
    // by the other till's key only; every other reference goes as the repositories built it.
    store.putMapping("Units", "u-mine", "c-theirs");
    // The cloud unit c-kept has u-kept as its own local row, and the next line merges u-merged
    // into it. A reference to u-merged must therefore be sent as c-kept.
    store.putMapping("Units", "u-kept", "c-kept");
    store.putMergedIds("Units", {{"c-kept", "u-merged"}});
    // The item has a cloud id as well, so finding "i1" unchanged in the payload shows that only
    // the unit is translated.
    store.putMapping("Items", "i1", "c-i1");
    answer({{"data", {{"order_number", "SO-1"}, {"mappings", Json::array()}}}});
    const QList<SyncWriteOperation> withUnits = {
        sale[0],
        {"Stocks", "create", "41", {{"item", "i1"}, {"unit", "u-mine"}}, std::nullopt},
        {"Stocks", "create", "42", {{"item", "i1"}, {"unit", "u-merged"}}, std::nullopt},
        {"Stocks", "create", "43", {{"item", "i1"}, {"unit", "u-unsent"}}, std::nullopt},
    };

    (void)writer.write(CheckoutId, withUnits);

    const Json sent = Json::parse(transport.requests().first().body.toStdString());
    QStringList units;
    for (const Json &operation : sent["operations"]) {
        if (operation["collection"] == "Stocks") {
            units << operation["payload"]["unit"].get<QString>();
            EXPECT_EQ(operation["payload"]["item"], "i1");
        }
    }
    // In the order of the operations: u-mine is paired with c-theirs, u-merged leads to c-kept,
    // and u-unsent has no cloud id yet, so it keeps its local key.
    EXPECT_EQ(units, (QStringList{"c-theirs", "c-kept", "u-unsent"}));
}

TEST_F(CheckoutBatchWriterTest, ASaleSentFromTheOutboxLeavesItsEntriesToThePush)
{
    // A void of the sale queued after it must still go out.
    queue("e-order", "Orders", CheckoutId);
    // Shares collection and local key with the create entry. Marking entries done by that pair
    // would also close this update, and the void would never be sent.
    store.enqueue("e-void", "Orders", "update", CheckoutId, "{}", std::nullopt, 2);
    answer({{"data",
             {{"order_number", "SO-250617004"},
              {"mappings",
               {{{"collection", "Orders"}, {"local_pk", CheckoutId}, {"cloud_id", "co-1"}},
                {{"collection", "Stocks"}, {"local_pk", "41"}}}}}}});

    // Stores the cloud ids as write does but does not touch the outbox. The answer names the
    // mapped rows, so the caller can settle the entries itself.
    const CheckoutBatchWriter::Answer answered = writer.writeQueued(CheckoutId, sale);

    EXPECT_EQ(answered.orderNumber, QStringLiteral("SO-250617004"));
    // The Stocks mapping came without a cloud_id, so row 41 is not reported as mapped although the
    // server mentioned it.
    EXPECT_EQ(answered.mapped,
              (QSet<QPair<QString, QString>>{{QStringLiteral("Orders"), CheckoutId}}));
    EXPECT_EQ(store.cloudIdFor("Orders", CheckoutId), QStringLiteral("co-1"));
    EXPECT_EQ(statusOf("e-order"), QStringLiteral("pending"));
    EXPECT_EQ(statusOf("e-void"), QStringLiteral("pending"));
}

TEST_F(CheckoutBatchWriterTest, NumbersAndMappingsTheServerLeftOutOrGaveBadly)
{
    // A missing number does not fail the sale, since the rows are written all the same; the result
    // is then nullopt. A numeric 17 is accepted and returned as "17".
    const struct
    {
        const char *name;
        Json number;
        std::optional<QString> expected;
    } numbers[] = {
        {"empty", "", std::nullopt},
        {"blank", "  ", std::nullopt},
        {"absent", nullptr, std::nullopt},
        {"a number", 17, QStringLiteral("17")},
    };
    for (const auto &c : numbers) {
        SCOPED_TRACE(c.name);
        Json data = {
            {"mappings",
             {{{"collection", "Orders"}, {"local_pk", CheckoutId}, {"cloud_id", "co-1"}}}}};
        // Null in the table means that the key is left out of the answer altogether.
        if (!c.number.is_null())
            data["order_number"] = c.number;
        answer({{"data", data}});
        // Removes the pairs of the previous pass, so that co-1 below can only come from this
        // answer.
        store.clearAllSyncData();
        EXPECT_EQ(writer.write(CheckoutId, sale), c.expected);
        EXPECT_EQ(store.cloudIdFor("Orders", CheckoutId), QStringLiteral("co-1"));
    }

    // Elements that are not objects or lack a field are skipped; the others are stored.
    store.clearAllSyncData();
    answer({{"data",
             {{"mappings",
               {"x",
                5,
                {{"collection", "Orders"}, {"local_pk", "o2"}},
                {{"collection", "Orders"}, {"local_pk", "o3"}, {"cloud_id", ""}},
                {{"collection", ""}, {"local_pk", "o4"}, {"cloud_id", "co-4"}},
                {{"collection", "Stocks"}, {"local_pk", 41}, {"cloud_id", 9041}}}}}}});
    // This answer has no order_number at all, and the bad mappings beside it do not turn the call
    // into an error.
    EXPECT_EQ(writer.write(CheckoutId, sale), std::nullopt);
    EXPECT_EQ(store.cloudIdFor("Orders", "o2"), std::nullopt);
    EXPECT_EQ(store.cloudIdFor("Orders", "o3"), std::nullopt);
    // Numeric keys and ids are stored as text, so 41 and 9041 are found under "41" and "9041".
    EXPECT_EQ(store.cloudIdFor("Stocks", "41"), QStringLiteral("9041"));
}

TEST_F(CheckoutBatchWriterTest, AnswersWithoutDataOrMappingsFailAndStoreNothing)
{
    // Two checks in turn: "data" must be an object, then "mappings" must be present and not null.
    // An empty list of mappings is accepted, as other tests here show, but a missing one is an
    // error, because the writer could not tell which rows were stored.
    const struct
    {
        const char *name;
        HttpResponse response;
        const char *error;
    } cases[] = {
        {"data is a list", jsonResponse(200, {{"data", Json::array()}}),
         "Respons checkout batch tidak valid."},
        {"no data", jsonResponse(200, {{"order_number", "SO-1"}}),
         "Respons checkout batch tidak valid."},
        {"not an object", jsonResponse(200, Json::array({1})),
         "Respons checkout batch tidak valid."},
        {"not JSON", rawResponse(200, "<html>"), "Respons checkout batch tidak valid."},
        {"mappings null",
         jsonResponse(200, {{"data", {{"order_number", "SO-1"}, {"mappings", nullptr}}}}),
         "Mapping checkout batch tidak tersedia."},
        {"mappings absent", jsonResponse(200, {{"data", {{"order_number", "SO-1"}}}}),
         "Mapping checkout batch tidak tersedia."},
    };
    queue("e-order", "Orders", CheckoutId);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        transport.setHandler([&](const HttpRequest &) { return c.response; });
        // Caught by hand because the message is compared too, and the two checks differ just in
        // that text.
        try {
            (void)writer.write(CheckoutId, sale);
            // Records the failure and goes on with the next reply, where FAIL would leave the
            // test.
            ADD_FAILURE() << "expected a failure";
        } catch (const AppException &error) {
            EXPECT_EQ(error.userText(), QString::fromUtf8(c.error));
        }
    }
    // Some of the refused answers carried the number SO-1. It must not be kept as owed, and the
    // entry stays pending so the sale can still be sent.
    EXPECT_EQ(store.cloudIdFor("Orders", CheckoutId), std::nullopt);
    EXPECT_EQ(statusOf("e-order"), QStringLiteral("pending"));
    EXPECT_TRUE(store.owedOrderNumbers().isEmpty());
}

TEST_F(CheckoutBatchWriterTest, AServerThatAnswersTooLateFailsAtTheLimitWithATimeOut)
{
    EXPECT_EQ(CheckoutBatchWriter::defaultTimeLimit, 4000ms);

    // The transport gives up at the request's deadline, as the real one does.
    std::chrono::steady_clock::duration limitSeen{};
    // The handler reads the deadline without testing it, so the writer has to set one on each
    // request.
    transport.setHandler([&](const HttpRequest &request) -> HttpResponse {
        // The time left is measured inside the handler, a little after the deadline was set, so it
        // can be at most the full limit.
        limitSeen = *request.deadline - std::chrono::steady_clock::now();
        std::this_thread::sleep_until(*request.deadline);
        throw HttpException(HttpFailureKind::ReceiveTimeout, QStringLiteral("terlambat"));
    });
    // A limit of 50 ms keeps the test short. The ReceiveTimeout thrown above must arrive as
    // CheckoutTimeoutException, so a caller can tell a late answer from other failures.
    CheckoutBatchWriter quick(client, store, 50ms);
    EXPECT_THROW((void)quick.write(CheckoutId, sale), CheckoutTimeoutException);
    // Above zero means that the deadline still lay ahead when the request reached the transport.
    EXPECT_GT(limitSeen, 0ms);
    EXPECT_LE(limitSeen, 50ms);

    // The default writer's request carries the four-second limit.
    transport.setHandler([&](const HttpRequest &request) {
        limitSeen = *request.deadline - std::chrono::steady_clock::now();
        return jsonResponse(200, {{"data", {{"mappings", Json::array()}}}});
    });
    (void)writer.write(CheckoutId, sale);
    // Leaves 100 ms for the way from the writer to the handler.
    EXPECT_GT(limitSeen, 3900ms);
    EXPECT_LE(limitSeen, 4000ms);
}

TEST_F(CheckoutBatchWriterTest, ARefusalOrALostConnectionReachesTheCallerAsItIs)
{
    // The status and the body must both survive, since the code that names the reason,
    // RECORD_NOT_UNIQUE, is found only in the body.
    transport.setHandler([](const HttpRequest &) {
        return jsonResponse(409, {{"errors", {{{"extensions", {{"code", "RECORD_NOT_UNIQUE"}}}}}}});
    });
    try {
        (void)writer.write(CheckoutId, sale);
        FAIL() << "expected a failure";
    } catch (const HttpException &error) {
        EXPECT_EQ(error.status(), 409);
        EXPECT_TRUE(error.body().contains("RECORD_NOT_UNIQUE"));
    }

    transport.setHandler([](const HttpRequest &) -> HttpResponse {
        throw HttpException(HttpFailureKind::ConnectionError, QStringLiteral("putus"));
    });
    // The handler for the time-out stands before the one for HttpException, so a connection error
    // wrongly reported as a time-out is caught there and fails the test.
    try {
        (void)writer.write(CheckoutId, sale);
        FAIL() << "expected a failure";
    } catch (const CheckoutTimeoutException &) {
        FAIL() << "a lost connection is no time-out";
    } catch (const HttpException &error) {
        EXPECT_EQ(error.kind(), HttpFailureKind::ConnectionError);
    }
}

} // namespace
