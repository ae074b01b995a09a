/*
 * Checks the requests that the two branch APIs send and how they read the answers. The fixture
 * connects the real client, token store and write queue to a fake transport and fake storage, so
 * no network is involved. A test sets an answer, makes a call, and then inspects the request the
 * transport recorded as well as the returned value. The answer stays in place until it is
 * replaced, so several calls in a row may share it.
 */
#include "data/remote/branch_access_api.h"
#include "foundation/utils/json.h"
#include "data/remote/branches_api.h"

#include "foundation/utils/app_exception.h"
#include "data/remote/directus_client.h"
#include "data/remote/token_store.h"
#include "data/remote/write_queue.h"
#include "support/fake_http_transport.h"
#include "support/fake_secure_storage.h"

#include <gtest/gtest.h>

namespace {

// The members are built in the order they are declared, and later ones are constructed from
// earlier ones: tokens from storage and queue, client from transport and tokens, both APIs from
// client. Moving one above something it needs would pass on an object that does not exist yet.
class BranchApisTest : public ::testing::Test
{
protected:
    void answer(const Json &body)
    {
        // The body is captured by copy because the handler runs after this function has returned.
        transport.setHandler([body](const HttpRequest &) { return jsonResponse(200, body); });
    }
    // Needs at least one recorded request, since last() on an empty list is not allowed. The
    // result is a copy, so it does not change when more requests are sent; a test fetches it again
    // after another call.
    [[nodiscard]] HttpRequest lastRequest() const { return transport.requests().last(); }

    FakeSecureStorage storage{sessionTokens()};
    WriteQueue queue;
    TokenStore tokens{storage, queue};
    FakeHttpTransport transport;
    DirectusClient client{transport, tokens};
    BranchesApi branches{client};
    BranchAccessApi access{client};
};

QString query(const HttpRequest &request, const char *name)
{
    for (const auto &[key, value] : request.query) {
        if (key == QLatin1String(name))
            return value;
    }
    // The marker keeps a parameter that was not sent apart from one sent with an empty value. It
    // is not valid JSON either, so parsing a missing filter fails the test.
    return QStringLiteral("<missing>");
}

} // namespace

// The first row has a null name and must still be listed, with an empty one. The second has a
// number as its id, which becomes the text 7, and its null address stays empty.
TEST_F(BranchApisTest, ListAsksForTheTenantsLiveBranchesByNameAndKeepsNamelessOnes)
{
    answer(Json::parse(R"({"data":[
        {"id":"b1","name":null,"address":"Jl. Mawar 1","phone":null,"is_active":true},
        {"id":7,"name":"Pusat","address":null}]})"));
    // A tenant id that tries to close the filter stays one JSON value.
    const QString tenant = QStringLiteral("t1\"},\"_or\":[{");

    const QList<Branch> listed = branches.list(tenant);

    const HttpRequest sent = lastRequest();
    EXPECT_EQ(sent.method, "GET");
    EXPECT_EQ(sent.path, QStringLiteral("/items/Branches"));
    // The filter is compared as parsed JSON, so key order and spacing do not matter. If the tenant
    // id had been pasted into the text, its quotes and braces would have added an _or condition
    // beside the tenant check.
    EXPECT_EQ(Json::parse(query(sent, "filter").toStdString()),
              Json({{"subscription", {{"_eq", tenant}}}, {"is_deleted", {{"_eq", false}}}}));
    EXPECT_EQ(query(sent, "fields"), QStringLiteral("id,name,address,phone,is_active"));
    EXPECT_EQ(query(sent, "sort"), QStringLiteral("name"));
    // Directus reads a limit of -1 as no limit, so a long list is not cut at its default page
    // size.
    EXPECT_EQ(query(sent, "limit"), QStringLiteral("-1"));
    EXPECT_EQ(listed,
              (QList<Branch>{{QStringLiteral("b1"), QString(), QStringLiteral("Jl. Mawar 1")},
                             {QStringLiteral("7"), QStringLiteral("Pusat"), std::nullopt}}));
}

// Missing data, null and an empty array all mean that there are no branches. Data of the wrong
// kind, or a row without an id, must throw, so that a broken answer is not shown as an empty list.
TEST_F(BranchApisTest, ListAnswersOfOtherShapes)
{
    const struct
    {
        const char *body;
        bool fails;
    } cases[] = {
        {R"({})", false},
        {R"({"data":null})", false},
        {R"({"data":[]})", false},
        {R"({"data":{"id":"b1"}})", true},
        {R"({"data":["b1"]})", true},
        {R"({"data":[{"name":"Tanpa id"}]})", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.body);
        answer(Json::parse(c.body));
        if (c.fails) {
            EXPECT_THROW((void)branches.list(QStringLiteral("t1")), AppException);
        } else {
            EXPECT_TRUE(branches.list(QStringLiteral("t1")).isEmpty());
        }
    }
}

TEST_F(BranchApisTest, CreatePostsTheNameWithoutATenantAndReturnsTheNewBranch)
{
    answer(Json::parse(R"({"data":{"id":"b9","name":"Cabang Baru","address":null}})"));

    const Branch created = branches.create(QStringLiteral("Cabang Baru"));

    const HttpRequest sent = lastRequest();
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.path, QStringLiteral("/items/Branches"));
    // The body names no subscription, so the tenant is not something this call sends. Address and
    // phone go out as explicit nulls.
    EXPECT_EQ(requestJson(sent), Json::parse(R"({"name":"Cabang Baru","address":null,
                                                 "phone":null,"is_active":true})"));
    EXPECT_EQ(created, (Branch{QStringLiteral("b9"), QStringLiteral("Cabang Baru"), std::nullopt}));

    // create needs the new branch back, so an answer without data is an error here, whereas list
    // takes the same answer as empty.
    answer(Json::object());
    EXPECT_THROW((void)branches.create(QStringLiteral("X")), AppException);
}

TEST_F(BranchApisTest, AccessReadsSkipRowsWithoutABranch)
{
    answer(Json::parse(R"({"data":[{"id":1,"branch":"b2"},{"id":2,"branch":null},
                                   {"id":3},{"id":4,"branch":5},{"branch":"b8"}]})"));

    // Rows 2 and 3 have no branch and are skipped, and the number 5 becomes text. The last row has
    // no id but still counts, because this call asks for and needs only the branch.
    EXPECT_EQ(access.branchIdsFor(QStringLiteral("u1")),
              (QSet<QString>{QStringLiteral("b2"), QStringLiteral("5"), QStringLiteral("b8")}));
    HttpRequest sent = lastRequest();
    EXPECT_EQ(sent.path, QStringLiteral("/items/branch_access"));
    EXPECT_EQ(Json::parse(query(sent, "filter").toStdString()), Json({{"user", {{"_eq", "u1"}}}}));
    EXPECT_EQ(query(sent, "fields"), QStringLiteral("branch"));
    EXPECT_EQ(query(sent, "limit"), QStringLiteral("-1"));

    // An assignment is needed together with its row id, so the row for b8, which counted above, is
    // left out here.
    EXPECT_EQ(access.assignmentsFor(QStringLiteral("u1")),
              (QList<BranchAssignment>{{QStringLiteral("1"), QStringLiteral("b2")},
                                       {QStringLiteral("4"), QStringLiteral("5")}}));
    sent = lastRequest();
    EXPECT_EQ(query(sent, "fields"), QStringLiteral("id,branch"));

    answer(Json::object());
    EXPECT_TRUE(access.branchIdsFor(QStringLiteral("u1")).isEmpty());
    EXPECT_TRUE(access.assignmentsFor(QStringLiteral("u1")).isEmpty());
}

TEST_F(BranchApisTest, AssignPostsThePairAndUnassignDeletesOneEncodedRow)
{
    answer(Json::object());
    // Unlike create, assign returns nothing and accepts an answer without data.
    access.assign(QStringLiteral("b2"), QStringLiteral("u1"));
    HttpRequest sent = lastRequest();
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.path, QStringLiteral("/items/branch_access"));
    EXPECT_EQ(requestJson(sent), Json({{"user", "u1"}, {"branch", "b2"}}));

    transport.setHandler([](const HttpRequest &) { return rawResponse(204, {}); });
    // The id is encoded as one path segment. With its slashes left as they are, the path could
    // resolve to /items/Branches/b2 and the delete would hit a different collection.
    access.unassign(QStringLiteral("../Branches/b2"));
    sent = lastRequest();
    EXPECT_EQ(sent.method, "DELETE");
    EXPECT_EQ(sent.path, QStringLiteral("/items/branch_access/..%2FBranches%2Fb2"));

    const qsizetype sentBefore = transport.requests().size();
    // An empty id would leave a path with no row in it, so the call is refused up front; the
    // unchanged request count shows that nothing was sent.
    EXPECT_THROW(access.unassign(QString()), AppException);
    EXPECT_EQ(transport.requests().size(), sentBefore);
}

// A 503 must arrive as HttpException and not just as AppException, so the caller can tell a failed
// exchange from an answer it could not read. It holds for reads and for writes.
TEST_F(BranchApisTest, ServerFailuresReachTheCaller)
{
    transport.setHandler([](const HttpRequest &) { return rawResponse(503, "{}"); });
    EXPECT_THROW((void)branches.list(QStringLiteral("t1")), HttpException);
    EXPECT_THROW((void)branches.create(QStringLiteral("X")), HttpException);
    EXPECT_THROW((void)access.branchIdsFor(QStringLiteral("u1")), HttpException);
    EXPECT_THROW(access.assign(QStringLiteral("b"), QStringLiteral("u")), HttpException);
}
