/*
 * Tests the issuing of table QR codes and the small texts shown beside orders. The repository
 * under test has two ways out: the status of a table is read through the fake cloud API, while
 * issue, rotate and disable send real HTTP to a listener on this machine that gives one prepared
 * reply. Failures surface as SelfOrderQrException, whose message is the text for the user, so the
 * tests compare texts. The label functions at the end are pure and get the current time as an
 * argument.
 */
#include "application/self_order/self_order_labels.h"
#include "data/local/cloud_collections.h"
#include "foundation/utils/json.h"
#include "application/self_order/self_order_qr_providers.h"
#include "application/self_order/data/self_order_qr_repository.h"

#include "support/fake_cloud_read_api.h"
#include "support/loopback_listener.h"

#include <gtest/gtest.h>

namespace {

// A whole HTTP reply as raw bytes. The length is counted from the body and the connection closes
// afterwards, so the client knows where the reply ends, even for the empty body used below.
QByteArray reply(int status, const QByteArray &body)
{
    return "HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Type: application/json\r\n"
           + "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n"
           + body;
}

struct Qr
{
    // The repository copies the server's address while it is built, so server and api have to be
    // declared before it. A token of std::nullopt stands for a user who is signed out.
    explicit Qr(std::optional<QString> token = QStringLiteral("tok-1"))
        : repository(api, SelfOrderServiceClient(QString::fromLatin1(server.url()),
                                                 [token] { return token; }, {}))
    {}

    // Gives back an empty text when nothing was thrown, which matches none of the expected texts.
    // Exceptions of another type pass through and fail the test.
    QString failureOf(const std::function<void()> &call)
    {
        try {
            call();
        } catch (const SelfOrderQrException &error) {
            return error.message();
        }
        return {};
    }

    LoopbackListener server;
    std::shared_ptr<FakeCloudReadApi> api = std::make_shared<FakeCloudReadApi>();
    SelfOrderQrRepository repository;
};

const QString kStatusFields =
    QStringLiteral("id,self_order_enabled,self_order_token_hint,self_order_token_rotated_at");

} // namespace

TEST(SelfOrderQrTest, StatusReadsTheSwitchHintAndTime)
{
    // The switch is on for true, 1 and "1". The text "true" is not accepted, and null counts as
    // off.
    const struct
    {
        const char *name;
        Json value;
        bool enabled;
    } switches[] = {{"true", true, true},         {"one", 1, true},   {"text one", "1", true},
                    {"text true", "true", false}, {"zero", 0, false}, {"absent", nullptr, false}};
    for (const auto &s : switches) {
        SCOPED_TRACE(s.name);
        EXPECT_EQ(SelfOrderTableQrStatus::fromJson(Json{{"self_order_enabled", s.value}}).enabled,
                  s.enabled);
    }
    const SelfOrderTableQrStatus status = SelfOrderTableQrStatus::fromJson(
        Json{{"self_order_enabled", true},
             {"self_order_token_hint", "a1b2"},
             {"self_order_token_rotated_at", "2026-12-15T03:04:05.000Z"}});
    EXPECT_EQ(status.tokenHint, QStringLiteral("a1b2"));
    ASSERT_TRUE(status.rotatedAt);
    EXPECT_EQ(status.rotatedAt->toUTC(), QDateTime(QDate(2026, 12, 15), QTime(3, 4, 5), Qt::UTC));
    // A time that cannot be parsed leaves the field empty and does not fail the whole status.
    EXPECT_FALSE(SelfOrderTableQrStatus::fromJson(Json{{"self_order_token_rotated_at", "kemarin"}})
                     .rotatedAt);

    Qr qr;
    const FakeCloudReadApi::Read read{
        QString(Collection::DiningTables), kStatusFields, Json{{"id", {{"_eq", "t1"}}}}, {}, 1};
    // An answer without rows means the table is unknown to the cloud, which is reported as an
    // error and not as a switched-off QR.
    qr.api->onList(read, {});
    EXPECT_EQ(qr.failureOf([&] { (void)qr.repository.status("t1"); }),
              QStringLiteral("Meja tidak ditemukan di cloud."));
}

TEST(SelfOrderQrTest, AnIssuedUrlIsReadFromTheReply)
{
    Qr qr;
    // The blanks around the URL must be gone from the result, or they would end up in the printed
    // code. The fields sit under "data" here; some replies in the failure test come without that
    // wrapper.
    qr.server.answerOnce(reply(
        200, R"({"data":{"ok":true,"url":" https://order.example/t/abc ","self_order_enabled":true,
                 "self_order_token_hint":"abc1"}})"));
    const IssuedSelfOrderQr issued = qr.repository.issue("t1");
    EXPECT_EQ(issued.url, QStringLiteral("https://order.example/t/abc"));
    EXPECT_TRUE(issued.enabled);
    EXPECT_EQ(issued.tokenHint, QStringLiteral("abc1"));
    const QByteArray request = qr.server.request();
    EXPECT_TRUE(request.startsWith("POST /api/internal/table-token HTTP/1.1\r\n"));
    EXPECT_TRUE(request.contains("\r\nAuthorization: Bearer tok-1\r\n"));
    // Compared byte for byte, so the order of the two keys matters too.
    EXPECT_TRUE(request.endsWith(R"({"table_id":"t1","action":"issue"})"));

    // Version 2 (25 modules) holds the URL at low error correction.
    const QrModules modules = selfOrderQrModules(issued.url);
    EXPECT_EQ(modules.width, 25);
    // One entry per module, 25 x 25 = 625, so no quiet border is included.
    EXPECT_EQ(modules.dark.size(), size_t(25 * 25));
}

TEST(SelfOrderQrTest, FailuresCarryTheirTexts)
{
    // Used for a closed port and for an error status without a message: in both cases the user is
    // told the same.
    const QString unreachable =
        QStringLiteral("Tidak dapat menghubungi penerbit QR. Periksa koneksi lalu coba lagi.");
    // A message from the server wins when there is one, be it in a refusal with status 200 or in
    // an error body. Otherwise a fixed text depends on what went wrong.
    const struct
    {
        const char *name;
        QByteArray answer;
        bool disable;
        QString text;
    } cases[] = {
        {"url of blanks", reply(200, R"({"ok":true,"url":"   "})"), false,
         QStringLiteral("Server tidak mengembalikan URL QR. Coba terbitkan ulang.")},
        {"refused disable without message", reply(200, R"({"ok":false})"), true,
         QStringLiteral("Penerbitan QR ditolak server.")},
        {"refusal with message", reply(200, R"({"data":{"ok":false,"message":"Meja dihapus."}})"),
         false, QStringLiteral("Meja dihapus.")},
        {"not an object", reply(200, "[1]"), false,
         QStringLiteral("Respons server QR tidak valid.")},
        {"error status with message", reply(403, R"({"error":{"message":"Akses ditolak."}})"),
         false, QStringLiteral("Akses ditolak.")},
        {"error status without message", reply(500, ""), true, unreachable},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh listener per case, because it is set to answer once.
        Qr qr;
        qr.server.answerOnce(c.answer);
        EXPECT_EQ(qr.failureOf([&] {
            if (c.disable)
                qr.repository.disable("t1");
            else
                (void)qr.repository.rotate("t1");
        }),
                  c.text);
    }

    // No reply is prepared here: the missing token alone must give the session text.
    Qr signedOut(std::nullopt);
    EXPECT_EQ(signedOut.failureOf([&] { (void)signedOut.repository.issue("t1"); }),
              QStringLiteral("Sesi pengguna sudah berakhir."));
    // The address was taken while the port was open, so the call goes to a port where nothing
    // listens any more.
    Qr closed;
    closed.server.close();
    EXPECT_EQ(closed.failureOf([&] { (void)closed.repository.issue("t1"); }), unreachable);
}

TEST(SelfOrderLabelsTest, AgesAndQuantities)
{
    const QDateTime now(QDate(2026, 12, 15), QTime(12, 0), Qt::UTC);
    // Ages are cut down to whole units: 90 s is 1 minute, and 59 minutes do not yet become an
    // hour. A time ahead of now, as from a device whose clock runs fast, reads as just now and not
    // as a negative age.
    const struct
    {
        const char *name;
        std::optional<QDateTime> at;
        const char *text;
    } ages[] = {{"none", std::nullopt, "-"},
                {"30 s", now.addSecs(-30), "Baru saja"},
                {"90 s", now.addSecs(-90), "1 mnt"},
                {"59 min", now.addSecs(-59 * 60), "59 mnt"},
                {"3 h", now.addSecs(-3 * 3600), "3 jam"},
                {"2 days", now.addDays(-2), "2 hari"},
                {"future", now.addSecs(600), "Baru saja"}};
    for (const auto &age : ages) {
        SCOPED_TRACE(age.name);
        EXPECT_EQ(selfOrderAge(age.at, now), QString::fromUtf8(age.text));
    }
    // Whole quantities lose their decimals; others get exactly two, so 0.333 shows as 0.33.
    EXPECT_EQ(selfOrderQuantity(1.5), QStringLiteral("1.50"));
    EXPECT_EQ(selfOrderQuantity(2), QStringLiteral("2"));
    EXPECT_EQ(selfOrderQuantity(0.333), QStringLiteral("0.33"));
}
