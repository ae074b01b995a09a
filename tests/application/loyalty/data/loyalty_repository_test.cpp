/*
 * Tests the loyalty repository, which fetches programmes and accounts from the server and keeps a
 * copy per tenant in the local database. A reply is checked for shape and tenant before it reaches
 * the cache, so bad replies and HTTP errors leave the last good copy readable offline. Two
 * repositories for different tenants share one client and one database, so only the tenant keeps
 * their rows apart. Tests set the reply for an action with answer, call a repository, then look at
 * its result, the cache and the body that was sent.
 */
#include "application/loyalty/data/loyalty_repository.h"

#include "foundation/utils/app_exception.h"
#include "foundation/utils/clock.h"
#include "foundation/utils/json.h"
#include "data/local/app_database.h"
#include "data/local/daos/loyalty_cache_dao.h"
#include "data/remote/directus_client.h"
#include "data/remote/token_store.h"
#include "data/remote/write_queue.h"
#include "domain/sale/loyalty_record.h"
#include "support/fake_http_transport.h"
#include "support/fake_secure_storage.h"
#include "support/test_database.h"

#include <QHash>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

const QString kTenantA = QStringLiteral("tenant-a");
const QString kTenantB = QStringLiteral("tenant-b");
const QString kPrefix = QStringLiteral("/brindo-checkout/loyalty/");

// A programme as the server sends it. Tests vary the tenant, version and id, or erase a field to
// get a malformed one.
Json programOf(const QString &tenant, qint64 version, const char *id = "prog-1")
{
    return Json{{"id", id},
                {"subscription", tenant},
                {"version", version},
                {"enabled", true},
                {"earn_every", 20000},
                {"redeem_value", 200},
                {"minimum_redeem", 100},
                {"maximum_percent", 40}};
}

// The balance is Json and not a number, so tests can also send a fraction, a text or a value that
// is too large.
Json accountOf(const QString &tenant, const QString &id, const Json &balance = 500)
{
    return Json{{"id", id},
                {"subscription", tenant},
                {"customer", "cust-1"},
                {"status", "active"},
                {"balance", balance}};
}

class LoyaltyRepositoryTest : public ::testing::Test
{
protected:
    LoyaltyRepositoryTest()
    {
        // The handler looks into replies at the time of the request, so a test can change an
        // answer between calls. An action without an answer gets a 500, which makes an unplanned
        // request fail.
        transport.setHandler([this](const HttpRequest &request) {
            const QString action = request.path.mid(kPrefix.size());
            if (!request.path.startsWith(kPrefix) || !replies.contains(action))
                return jsonResponse(500, Json{{"errors", Json::array()}});
            const Json body = request.body.isEmpty() ? Json() : requestJson(request);
            // The server wraps its results in "data"; the repository has to unwrap them.
            return jsonResponse(200, Json{{"data", replies.value(action)(body)}});
        });
    }

    // The server answers action with data, whatever was asked.
    void answer(const QString &action, const Json &data)
    {
        // A later answer for the same action replaces the earlier one.
        replies.insert(action, [data](const Json &) { return data; });
    }

    // The body of the latest request for action, or null when none was sent.
    [[nodiscard]] Json sentBody(const QString &action) const
    {
        const QList<HttpRequest> sent = transport.requestsTo(kPrefix + action);
        return sent.isEmpty() ? Json() : requestJson(sent.last());
    }

    // The user text of the AppException fn throws, or "" when it throws none.
    static QString failureOf(const std::function<void()> &fn)
    {
        try {
            fn();
        } catch (const AppException &error) {
            return error.userText();
        }
        return {};
    }

    // Members are built in this order and the later ones need the earlier: tokens uses storage and
    // queue, client uses transport and tokens, and the repositories use client and db.
    FakeSecureStorage storage{sessionTokens()};
    WriteQueue queue;
    TokenStore tokens{storage, queue};
    FakeHttpTransport transport;
    std::shared_ptr<DirectusClient> client = std::make_shared<DirectusClient>(transport, tokens);
    std::shared_ptr<AppDatabase> db = std::make_shared<AppDatabase>(TestDatabase::openConnection());
    QHash<QString, std::function<Json(const Json &)>> replies;
    LoyaltyRepository repoA{client, db, kTenantA};
    LoyaltyRepository repoB{client, db, kTenantB};
};

} // namespace

TEST_F(LoyaltyRepositoryTest, ProgramIsCachedAndANullAnswerDeletesOnlyThisTenantsCopy)
{
    answer(QStringLiteral("program"), programOf(kTenantB, 1, "prog-b"));
    // Puts a row of the other tenant into the shared database first, to show at the end that
    // deleting for tenant A does not touch it.
    ASSERT_TRUE(repoB.program());
    answer(QStringLiteral("program"), programOf(kTenantA, 2));
    EXPECT_EQ(repoA.program(), programOf(kTenantA, 2));
    // The programme is asked for with an empty object; the tenant is not part of the body.
    EXPECT_EQ(sentBody(QStringLiteral("program")), Json::object());
    // A new programme id replaces the tenant's old row.
    answer(QStringLiteral("program"), programOf(kTenantA, 1, "prog-2"));
    ASSERT_TRUE(repoA.program());
    // Reads the table directly, to see the typed columns as well as the JSON that program returns.
    const std::optional<LoyaltyProgram> row = db->dao<LoyaltyCacheDao>().program(kTenantA);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->id, QStringLiteral("prog-2"));
    EXPECT_TRUE(row->enabled);
    EXPECT_EQ(row->version, 1);
    // With false the programme comes from the cache and nothing is sent.
    EXPECT_EQ(repoA.program(false), programOf(kTenantA, 1, "prog-2"));

    const qsizetype sent = transport.requests().size();
    answer(QStringLiteral("program"), nullptr);
    // A null answer means that the tenant has no programme any more. It is not an error, and it
    // removes the cached row.
    EXPECT_FALSE(repoA.program());
    EXPECT_FALSE(repoA.program(false));
    EXPECT_EQ(transport.requests().size(), sent + 1); // the offline read sent nothing
    EXPECT_EQ(repoB.program(false), programOf(kTenantB, 1, "prog-b"));
}

TEST_F(LoyaltyRepositoryTest, ProgrammeOfAnotherTenantIsRefusedAndTheCacheKept)
{
    answer(QStringLiteral("program"), programOf(kTenantA, 1));
    ASSERT_TRUE(repoA.program());
    // Both records carry version 9 while the cache holds 1, so a write that slipped through would
    // show in the last check.
    Json foreign = programOf(kTenantB, 9);
    Json noTenant = programOf(kTenantA, 9);
    // A record that names no tenant is refused in the same way as one that names another tenant.
    noTenant.erase("subscription");
    for (const Json &record : {foreign, noTenant}) {
        answer(QStringLiteral("program"), record);
        EXPECT_EQ(failureOf([&] { (void)repoA.program(); }),
                  QStringLiteral("Program bukan milik bisnis aktif."));
    }
    EXPECT_EQ(repoA.program(false), programOf(kTenantA, 1));
}

TEST_F(LoyaltyRepositoryTest, TenantsNeverReadEachOthersCaches)
{
    answer(QStringLiteral("program"), programOf(kTenantA, 1));
    answer(QStringLiteral("customer"), Json{{"id", "acc-a"}});
    answer(QStringLiteral("account"), accountOf(kTenantA, QStringLiteral("acc-a")));
    ASSERT_TRUE(repoA.program());
    // An online lookup goes in two steps: "customer" gives the account id, then "account" fetches
    // the row that is cached.
    ASSERT_TRUE(repoA.customer(QStringLiteral("cust-1"), true));

    EXPECT_FALSE(repoB.program(false));
    // Tenant B asks with an account id that does exist in the shared table, so only the check on
    // the tenant can hide the row.
    EXPECT_FALSE(repoB.cachedAccount(QStringLiteral("acc-a")));
    EXPECT_FALSE(repoB.customer(QStringLiteral("cust-1"), false));
    EXPECT_TRUE(repoA.cachedAccount(QStringLiteral("acc-a")));
    EXPECT_EQ(repoA.customer(QStringLiteral("cust-1"), false),
              accountOf(kTenantA, QStringLiteral("acc-a")));
}

TEST_F(LoyaltyRepositoryTest, CustomerWithoutAccountWritesNothingAndKeepsTheCachedAccount)
{
    answer(QStringLiteral("customer"), Json{{"id", "acc-a"}});
    answer(QStringLiteral("account"), accountOf(kTenantA, QStringLiteral("acc-a")));
    ASSERT_TRUE(repoA.customer(QStringLiteral("cust-1"), true));
    EXPECT_EQ(sentBody(QStringLiteral("customer")), (Json{{"customer", "cust-1"}}));
    // The id from the first reply is what the second request asks for.
    EXPECT_EQ(sentBody(QStringLiteral("account")), (Json{{"account", "acc-a"}}));

    answer(QStringLiteral("customer"), nullptr);
    const qsizetype accountCalls = transport.requestsTo(kPrefix + "account").size();
    EXPECT_FALSE(repoA.customer(QStringLiteral("cust-1"), true));
    // Without an account id there is nothing to fetch, so the second step is left out.
    EXPECT_EQ(transport.requestsTo(kPrefix + "account").size(), accountCalls);
    // Unlike a null programme, a null customer answer does not delete the cached row.
    EXPECT_TRUE(repoA.cachedAccount(QStringLiteral("acc-a")));
}

TEST_F(LoyaltyRepositoryTest, AccountOfAnotherIdOrTenantIsRefusedAndTheOldRowStays)
{
    answer(QStringLiteral("account"), accountOf(kTenantA, QStringLiteral("acc-a"), 500));
    const LoyaltyAccount before = repoA.refreshAccount(QStringLiteral("acc-a"));
    const QString mismatch =
        QStringLiteral("Loyalty response does not match the active tenant/account");
    // The first reply has the right tenant but another account id, the second the right id but
    // another tenant. Either one alone is enough to refuse it.
    for (const Json &reply : {accountOf(kTenantA, QStringLiteral("acc-other"), 9),
                              accountOf(kTenantB, QStringLiteral("acc-a"), 9)}) {
        answer(QStringLiteral("account"), reply);
        EXPECT_EQ(failureOf([&] { (void)repoA.refreshAccount(QStringLiteral("acc-a")); }),
                  mismatch);
    }
    EXPECT_EQ(repoA.cachedAccount(QStringLiteral("acc-a")), before);
    // The refused account was not stored under its own id either.
    EXPECT_FALSE(repoA.cachedAccount(QStringLiteral("acc-other")));
}

TEST_F(LoyaltyRepositoryTest, AccountBalanceIsTruncatedAndStampedWithTheClock)
{
    // Fixes the time for this scope, so that confirmedAt can be compared exactly.
    const ScopedFixedClock clock(1765000000);
    answer(QStringLiteral("account"), accountOf(kTenantA, QStringLiteral("acc-a"), 12.9));
    const LoyaltyAccount row = repoA.refreshAccount(QStringLiteral("acc-a"));
    // The fraction is cut off and not rounded: 12.9 becomes 12 and not 13.
    EXPECT_EQ(row.balance, 12);
    EXPECT_EQ(row.confirmedAt, 1765000000);
    EXPECT_EQ(row.subscription, kTenantA);
    EXPECT_EQ(row.customer, QStringLiteral("cust-1"));
    EXPECT_EQ(row.status, QStringLiteral("active"));
    // The payload keeps the record as it was received, with the balance still 12.9.
    EXPECT_EQ(Json::parse(row.payload.toStdString()), accountOf(kTenantA, "acc-a", 12.9));
}

TEST_F(LoyaltyRepositoryTest, MalformedRepliesAndHttpFailuresLeaveTheCachesAlone)
{
    answer(QStringLiteral("program"), programOf(kTenantA, 1));
    answer(QStringLiteral("account"), accountOf(kTenantA, QStringLiteral("acc-a"), 40));
    ASSERT_TRUE(repoA.program());
    (void)repoA.refreshAccount(QStringLiteral("acc-a"));

    // Each bad reply below breaks one thing: a missing version, a list in place of a record, a
    // text as balance, a number too large for a 64-bit integer, a numeric id, and a single object
    // in place of a list.
    Json noVersion = programOf(kTenantA, 5);
    noVersion.erase("version");
    answer(QStringLiteral("program"), noVersion);
    EXPECT_THROW((void)repoA.program(), LoyaltyTypeError);
    answer(QStringLiteral("program"), Json::array());
    EXPECT_THROW((void)repoA.program(), LoyaltyTypeError);
    answer(QStringLiteral("account"), accountOf(kTenantA, QStringLiteral("acc-a"), "lots"));
    EXPECT_THROW((void)repoA.refreshAccount(QStringLiteral("acc-a")), LoyaltyTypeError);
    answer(QStringLiteral("account"),
           accountOf(kTenantA, QStringLiteral("acc-a"), Json::parse("1e30")));
    EXPECT_THROW((void)repoA.refreshAccount(QStringLiteral("acc-a")), LoyaltyTypeError);
    answer(QStringLiteral("customer"), Json{{"id", 42}});
    EXPECT_THROW((void)repoA.customer(QStringLiteral("cust-1"), true), LoyaltyTypeError);
    answer(QStringLiteral("ledger"), Json{{"kind", "earn"}});
    EXPECT_THROW((void)repoA.ledger(QStringLiteral("acc-a")), LoyaltyTypeError);

    // This replaces the fixture's handler, so the answers set above no longer apply and each
    // request gets the 403.
    transport.setHandler([](const HttpRequest &) {
        return jsonResponse(403, Json::parse(R"({"errors":[{"message":"no",
            "extensions":{"code":"LOYALTY_UNAVAILABLE"}}]})"));
    });
    // A try block in place of EXPECT_THROW, because the status and body have to be read: callers
    // can tell the cause from the code in the body.
    try {
        (void)repoA.program();
        ADD_FAILURE() << "no HTTP error";
    } catch (const HttpException &error) {
        EXPECT_EQ(error.status(), 403);
        EXPECT_TRUE(error.body().contains(QStringLiteral("LOYALTY_UNAVAILABLE")));
    }
    EXPECT_THROW((void)repoA.refreshAccount(QStringLiteral("acc-a")), HttpException);

    // Still the values cached at the start, after all the bad replies and the HTTP errors.
    EXPECT_EQ(repoA.program(false), programOf(kTenantA, 1));
    EXPECT_EQ(repoA.cachedAccount(QStringLiteral("acc-a"))->balance, 40);
}

TEST_F(LoyaltyRepositoryTest, ReadDataRefusesActionsOutsideTheSetAndSendsNothing)
{
    // The action becomes the end of the request path, so a name outside the fixed set must be
    // stopped before a request is built. The last one would otherwise lead out of the loyalty
    // path.
    for (const char *action : {"void", "void-pending", "checkout-context", "", "../items/Orders"}) {
        SCOPED_TRACE(action);
        try {
            (void)repoA.readData(QString::fromLatin1(action), Json::object());
            ADD_FAILURE() << "accepted";
        } catch (const std::invalid_argument &error) {
            const QString text = QString::fromUtf8(error.what());
            EXPECT_TRUE(text.contains(QStringLiteral("action")));
            EXPECT_TRUE(text.contains(QString::fromLatin1(action)));
        }
    }
    // The refusal happens locally: not one of the five names reached the transport.
    EXPECT_TRUE(transport.requests().isEmpty());
}

TEST_F(LoyaltyRepositoryTest, ListsAreAskedWithTheirLimits)
{
    const Json events = Json::parse(R"([
        {"kind":"earn","points":3,"created_at":"2026-01-02T03:04:05Z","reason":null,"balance_after":53},
        {"kind":"redeem","points":-50,"created_at":"2026-01-01T03:04:05Z","reason":"x","balance_after":50}])");
    answer(QStringLiteral("ledger"), events);
    const QList<Json> ledger = repoA.ledger(QStringLiteral("acc-a"));
    ASSERT_EQ(ledger.size(), 2);
    // The rows come back in the server's order and with all their fields.
    EXPECT_EQ(ledger[0], events[0]);
    EXPECT_EQ(ledger[1], events[1]);
    // The repository adds the limit of 100 itself; the caller gives only the account.
    EXPECT_EQ(sentBody(QStringLiteral("ledger")), (Json{{"account", "acc-a"}, {"limit", 100}}));
    // The ledger is shown as fetched and is not kept locally, so its table stays empty.
    EXPECT_EQ(db->connection()
                  .scalar(QStringLiteral("SELECT COUNT(*) FROM loyalty_transactions"))
                  .toInt(),
              0);

    const Json members = Json::parse(R"([{"customer":"c","name":"Sari","phone":"0812",
        "status":"active","balance":7}])");
    answer(QStringLiteral("members"), members);
    const Json query{{"search", "sa"}, {"limit", 50}, {"offset", 0}};
    EXPECT_EQ(repoA.readData(QStringLiteral("members"), query), members);
    EXPECT_EQ(sentBody(QStringLiteral("members")), query);
    // The same reply is refused by request, which does not take a list as its result; readData
    // hands the list back unchanged.
    EXPECT_THROW((void)repoA.request(QStringLiteral("members"), query), LoyaltyTypeError);
}

TEST_F(LoyaltyRepositoryTest, EachEnrolmentCarriesItsOwnRequestIdAndCachesTheAccount)
{
    // Enrolling returns only an id. The account itself is then fetched with a second request, and
    // that is the row that gets cached.
    answer(QStringLiteral("enroll"), Json{{"id", "acc-new"}});
    answer(QStringLiteral("account"), accountOf(kTenantA, QStringLiteral("acc-new"), 0));
    const LoyaltyAccount first = repoA.enroll(QStringLiteral("cust-1"), QStringLiteral("br-1"));
    (void)repoA.enroll(QStringLiteral("cust-1"), std::nullopt);
    EXPECT_EQ(first.id, QStringLiteral("acc-new"));
    EXPECT_TRUE(repoA.cachedAccount(QStringLiteral("acc-new")));

    const QList<HttpRequest> sent = transport.requestsTo(kPrefix + "enroll");
    ASSERT_EQ(sent.size(), 2);
    const Json a = requestJson(sent[0]);
    const Json b = requestJson(sent[1]);
    // A version 4 UUID in lower case: the third group starts with 4 and the fourth with 8, 9, a or
    // b.
    const QRegularExpression uuid4(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    EXPECT_TRUE(uuid4.match(a["request_id"].get<QString>()).hasMatch());
    // Two enrolments of the same customer are separate requests, so the id must not be reused
    // between them.
    EXPECT_NE(a["request_id"], b["request_id"]);
    EXPECT_EQ(a["customer"], "cust-1");
    EXPECT_EQ(a["branch"], "br-1");
    // Without a branch the field is sent as null.
    EXPECT_TRUE(b["branch"].is_null());
}
