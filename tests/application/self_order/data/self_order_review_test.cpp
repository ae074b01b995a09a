/*
 * Sends approve and reject calls to a loopback HTTP listener and checks the request bytes, the
 * returned JSON or user-facing error text, and how often the repository's callback ran. Review
 * joins listener, token supplier, counter and repository. Each exchange uses a fresh Review, with
 * its single answer scripted, or its listener closed, before the call.
 */
#include "application/self_order/data/self_order_repository.h"

#include "foundation/utils/json.h"
#include "support/fake_cloud_read_api.h"
#include "support/loopback_listener.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

// Content-Length is taken from the body's byte count, so an empty body announces 0 and [1,2]
// announces 5.
QByteArray reply(int status, const QByteArray &body)
{
    return "HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Type: application/json\r\n"
           + "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n"
           + body;
}

struct Review
{
    // The token is captured by value, so the supplier stays valid after the constructor returns.
    // An empty optional stands for having no token at all.
    explicit Review(std::optional<QString> token = QStringLiteral("tok-1"))
        : repository(std::make_shared<FakeCloudReadApi>(),
                     SelfOrderServiceClient(QString::fromLatin1(server.url()),
                                            [token] { return token; }, {}),
                     [this] { ++bumps; })
    {}

    // The failure text of a review, or empty when it succeeded.
    QString failureOf(const std::function<void()> &call)
    {
        // Only AppException becomes text; an exception of another type escapes and fails the test.
        try {
            call();
        } catch (const AppException &error) {
            return error.userText();
        }
        return {};
    }

    // Declared before the repository because its url() is read while the repository is being
    // built. Destruction runs in reverse, so the listener and the counter outlive the repository
    // that uses them.
    LoopbackListener server;
    std::atomic<int> bumps = 0;
    SelfOrderRepository repository;
};

TEST(SelfOrderReviewTest, ARequestCarriesTheTokenAndAnAcceptedAnswerIsUnwrapped)
{
    Review review;
    // This answer is wrapped in "data" and the later one is not; both must yield the same bare
    // object.
    review.server.answerOnce(reply(200, R"({"data":{"ok":true,"applied":true}})"));
    EXPECT_EQ(review.repository.reject("o1", "Stok habis"),
              Json::parse(R"({"ok":true,"applied":true})"));
    const QByteArray request = review.server.request();
    EXPECT_TRUE(request.startsWith("POST /api/internal/order-review HTTP/1.1\r\n"));
    EXPECT_TRUE(request.contains("\r\nAuthorization: Bearer tok-1\r\n"));
    EXPECT_TRUE(request.contains("\r\nContent-Type: application/json\r\n"));
    // The comparison is on exact bytes, so key order matters. An approval sends no "reason" key.
    EXPECT_TRUE(request.endsWith(R"({"order_id":"o1","action":"reject","reason":"Stok habis"})"));
    EXPECT_EQ(review.bumps.load(), 1);

    // Another device decided first: still a success, and the inbox reads again.
    Review again;
    again.server.answerOnce(reply(200, R"({"ok":true,"applied":false})"));
    EXPECT_EQ(again.repository.approve("o1")["applied"], false);
    EXPECT_TRUE(again.server.request().endsWith(R"({"order_id":"o1","action":"approve"})"));
    EXPECT_EQ(again.bumps.load(), 1);
}

TEST(SelfOrderReviewTest, RefusalsAndFailuresCarryTheirTexts)
{
    const QString unreachable = QStringLiteral("Tidak dapat menghubungi layanan review pesanan.");
    // A 403 shows the server's own message, while 500 and 502 fall back to the unreachable text.
    // With status 200, ok false shows the message if there is one and a fixed refusal otherwise;
    // an array or non-JSON body counts as an invalid response.
    const QList<std::pair<QByteArray, QString>> cases = {
        {reply(403, R"({"error":{"message":"Pesanan tidak ditemukan."}})"),
         "Pesanan tidak ditemukan."},
        {reply(500, ""), unreachable},
        {reply(502, "<html>"), unreachable},
        {reply(200, R"({"ok":false,"message":"Meja masih dipakai."})"), "Meja masih dipakai."},
        {reply(200, R"({"data":{"ok":false}})"), "Review pesanan ditolak server."},
        {reply(200, R"([1,2])"), "Respons review pesanan tidak valid."},
        {reply(200, "bukan json"), "Respons review pesanan tidak valid."},
    };
    for (const auto &[answer, text] : cases) {
        Review review;
        review.server.answerOnce(answer);
        EXPECT_EQ(review.failureOf([&] { (void)review.repository.approve("o1"); }), text)
            << answer.toStdString();
        // A failed review must not run the callback.
        EXPECT_EQ(review.bumps.load(), 0);
    }

    Review closed;
    // Closed only after construction, since the client needs the listener's address first.
    closed.server.close();
    EXPECT_EQ(closed.failureOf([&] { (void)closed.repository.approve("o1"); }), unreachable);
}

TEST(SelfOrderReviewTest, WithoutATokenNothingIsSent)
{
    for (const std::optional<QString> &token :
         {std::optional<QString>(), std::optional<QString>(QString())}) {
        Review review(token);
        // With the listener closed, an attempted request would give the unreachable text, so the
        // session text shows that the token is checked before anything is sent.
        review.server.close();
        EXPECT_EQ(review.failureOf([&] { (void)review.repository.reject("o1", "x"); }),
                  "Sesi pengguna sudah berakhir.");
    }
}

} // namespace
