/*
 * Checks how StaffApi lists and invites staff through Directus flows. The fixture gives it fixed
 * flow and role ids and a fake transport, so each test sets a reply first, calls the api and then
 * looks at the result or at the recorded request. Many cases concern loosely shaped answers: which
 * ones count as empty, which are converted and which become an error with a text for the user.
 */
#include "data/remote/staff_api.h"

#include "foundation/utils/app_exception.h"
#include "foundation/utils/json.h"
#include "data/remote/directus_client.h"
#include "data/remote/token_store.h"
#include "data/remote/write_queue.h"
#include "support/fake_http_transport.h"
#include "support/fake_secure_storage.h"

#include <gtest/gtest.h>

namespace {

// The members depend on those above them, down to the api, which gets the client, the two flow ids
// and the role ids. Keep that order when adding one.
class StaffApiTest : public ::testing::Test
{
protected:
    // The handler keeps its own copy of the body and gives it to each later request until another
    // handler is set.
    void answerRaw(const QByteArray &body)
    {
        transport.setHandler([body](const HttpRequest &) { return rawResponse(200, body); });
    }
    void answer(const Json &body) { answerRaw(QByteArray::fromStdString(body.dump())); }

    // The user text of the AppException fn throws, or "" when it throws none.
    static QString failureOf(const std::function<void()> &fn)
    {
        // Only AppException is turned into text. An exception of another type passes through and
        // fails the test.
        try {
            fn();
        } catch (const AppException &error) {
            return error.userText();
        }
        return {};
    }

    FakeSecureStorage storage{sessionTokens()};
    WriteQueue queue;
    TokenStore tokens{storage, queue};
    FakeHttpTransport transport;
    DirectusClient client{transport, tokens};
    StaffApi api{
        client, QStringLiteral("flow-list"), QStringLiteral("flow-invite"),
        RoleIds{QStringLiteral("r-owner"), QStringLiteral("r-admin"), QStringLiteral("r-kasir")}};
};

// The rows grow less complete from top to bottom: a full one, one with a padded name and null
// fields, one with a numeric id and no name, and one whose name is a number and whose email is
// absent.
const char *const rows = R"([
    {"id":"u1","first_name":"Sari","last_name":"Dewi","email":"sari@toko.id","role":"r-admin"},
    {"id":"u2","first_name":"  Budi ","last_name":null,"email":"budi@toko.id","role":null},
    {"id":3,"first_name":null,"last_name":"","email":"tanpa.nama@toko.id"},
    {"id":"u4","first_name":7}
])";

} // namespace

TEST_F(StaffApiTest, ListReadsTheStaffInEveryWrappingTheFlowMaySend)
{
    // The name is the trimmed first and last name, then the email, then "-". So "  Budi " becomes
    // "Budi", the third row shows its email, and the fourth, with neither, shows "-" twice. The
    // numeric id 3 is read as the text "3", and a null or absent role gives nullopt.
    const QList<StaffMember> expected = {
        {QStringLiteral("u1"), QStringLiteral("Sari Dewi"), QStringLiteral("sari@toko.id"),
         QStringLiteral("r-admin")},
        {QStringLiteral("u2"), QStringLiteral("Budi"), QStringLiteral("budi@toko.id"),
         std::nullopt},
        {QStringLiteral("3"), QStringLiteral("tanpa.nama@toko.id"),
         QStringLiteral("tanpa.nama@toko.id"), std::nullopt},
        {QStringLiteral("u4"), QStringLiteral("-"), QStringLiteral("-"), std::nullopt},
    };
    const Json list = Json::parse(rows);
    // The list may stand under "data" or at the top, as an array or as JSON text that needs a
    // second parse, or be the whole body. The result has to be the same for all five.
    const Json bodies[] = {
        Json{{"data", {{"staff", list}}}},
        Json{{"data", {{"staff", list.dump()}}}},
        Json{{"staff", list}},
        Json{{"staff", list.dump()}},
        list,
    };
    for (const Json &body : bodies) {
        SCOPED_TRACE(body.dump());
        answer(body);
        EXPECT_EQ(api.list(), expected);
    }
    const HttpRequest sent = transport.requests().last();
    EXPECT_EQ(sent.method, "GET");
    EXPECT_EQ(sent.path, QStringLiteral("/flows/trigger/flow-list"));
}

TEST_F(StaffApiTest, ListAnswersWithoutStaffOrOfTheWrongShape)
{
    // Nothing at all, null, blank text or no "staff" means an empty list. A staff value that is
    // present must be an array or text that parses to one, so 5, "[{" and "{}" are errors. Text
    // directly under "data" is not parsed as a list. One row that is not an object fails the whole
    // answer instead of being skipped.
    const struct
    {
        QByteArray body;
        QString failure; // "" = an empty list
    } cases[] = {
        {"", {}},
        {"null", {}},
        {R"("   ")", {}},
        {R"({"data":{}})", {}},
        {R"({"data":{"staff":null}})", {}},
        {R"({"data":{"staff":"null"}})", {}},
        {R"({"data":{"staff":5}})", QStringLiteral("Respons daftar staf tidak valid.")},
        {R"({"data":{"staff":"[{"}})", QStringLiteral("Respons daftar staf tidak valid.")},
        {R"({"data":{"staff":"{}"}})", QStringLiteral("Respons daftar staf tidak valid.")},
        {R"({"data":"[{}]"})", {}},
        {R"({"data":{"staff":[{"id":"u1"},"u2"]}})", QStringLiteral("Data staf tidak valid.")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.body.toStdString());
        answerRaw(c.body);
        // Starts with one member, so an empty list afterwards proves that list() returned and its
        // result was assigned.
        QList<StaffMember> listed = {StaffMember()};
        EXPECT_EQ(failureOf([&] { listed = api.list(); }), c.failure);
        if (c.failure.isEmpty()) {
            EXPECT_TRUE(listed.isEmpty());
        }
    }
}

TEST_F(StaffApiTest, InviteSendsTheRoleIdAndReturnsTheNewUserId)
{
    // The two cases also differ in the answer: the id is found under "data" or at the top level,
    // and the number 42 is returned as the text "42".
    const struct
    {
        StaffRole role;
        const char *roleId;
        Json answer;
        const char *userId;
    } cases[] = {
        {StaffRole::Admin, "r-admin", Json{{"data", {{"user_id", "u-new"}}}}, "u-new"},
        {StaffRole::Kasir, "r-kasir", Json{{"user_id", 42}}, "42"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.roleId);
        answer(c.answer);
        EXPECT_EQ(api.invite(QStringLiteral("a@toko.id"), QStringLiteral("Ani"),
                             QStringLiteral("rahasia1"), c.role),
                  QString::fromLatin1(c.userId));
        const HttpRequest sent = transport.requests().last();
        EXPECT_EQ(sent.method, "POST");
        EXPECT_EQ(sent.path, QStringLiteral("/flows/trigger/flow-invite"));
        EXPECT_EQ(requestJson(sent), Json({{"name", "Ani"},
                                           {"email", "a@toko.id"},
                                           {"password", "rahasia1"},
                                           {"role", c.roleId}}));
    }
}

TEST_F(StaffApiTest, InviteRefusesOwnersAndAnswersWithoutAUserId)
{
    // The prepared answer would be a success, so the refusal of an owner cannot come from the
    // server.
    answer(Json{{"data", {{"user_id", "u-new"}}}});
    const auto invite = [this](StaffRole role) {
        (void)api.invite(QStringLiteral("a@toko.id"), QStringLiteral("Ani"),
                         QStringLiteral("rahasia1"), role);
    };
    EXPECT_EQ(failureOf([&] { invite(StaffRole::Owner); }),
              QStringLiteral("Owner tidak boleh diundang sebagai staf"));
    // The role is checked before anything is sent.
    EXPECT_TRUE(transport.requests().isEmpty());

    // Wrong type, null, empty text and an empty body all end in the same message, so a caller
    // never gets an empty id as if the invitation had worked.
    for (const char *body : {R"({"data":{"ok":true}})", R"({"user_id":""})",
                             R"({"data":{"user_id":null}})", R"("u-new")", R"([])", ""}) {
        SCOPED_TRACE(body);
        answerRaw(body);
        EXPECT_EQ(failureOf([&] { invite(StaffRole::Kasir); }),
                  QStringLiteral("Server tidak mengembalikan user_id"));
    }
}

// The body "{}" has no staff, which with status 200 would count as an empty list. The status must
// be looked at first, so that a broken server is not shown as a shop without staff.
TEST_F(StaffApiTest, ServerFailuresReachTheCaller)
{
    transport.setHandler([](const HttpRequest &) { return rawResponse(500, "{}"); });
    EXPECT_THROW((void)api.list(), HttpException);
    EXPECT_THROW((void)api.invite(QStringLiteral("a@toko.id"), QStringLiteral("Ani"),
                                  QStringLiteral("x"), StaffRole::Admin),
                 HttpException);
}
