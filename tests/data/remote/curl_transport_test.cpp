#include "data/remote/curl_transport.h"

#include "core/utils/app_exception.h"
#include "core/utils/error_code.h"
#include "support/loopback_listener.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

QString failureCodeOf(CurlTransport &transport, const HttpRequest &request)
{
    try {
        (void)transport.perform(request);
    } catch (const HttpException &error) {
        return errorCode(error);
    }
    return QStringLiteral("no failure");
}

TEST(CurlTransportTest, AnExchangeCarriesMethodEncodedQueryHeadersAndBody)
{
    LoopbackListener server;
    server.answerOnce("HTTP/1.1 201 Created\r\nContent-Type: application/json\r\n"
                      "X-Nomor: SO-7\r\nContent-Length: 11\r\nConnection: close\r\n\r\n"
                      "{\"data\":{}}");
    CurlTransport transport(QString::fromLatin1(server.url() + "/"));
    HttpRequest request;
    request.method = "PATCH";
    request.path = QStringLiteral("/items/Orders/abc");
    request.query = {{QStringLiteral("filter"), QStringLiteral(R"({"a":{"_eq":"x&y=z"}})")},
                     {QStringLiteral("fields"), QStringLiteral("id,local_id")}};
    request.setHeader("Authorization", "Bearer t");
    request.body = R"({"total":15000})";

    const HttpResponse response = transport.perform(request);

    EXPECT_EQ(response.status, 201);
    EXPECT_EQ(response.body, "{\"data\":{}}");
    EXPECT_EQ(response.header("x-nomor"), "SO-7");
    const QByteArray sent = server.request();
    EXPECT_TRUE(sent.startsWith("PATCH /items/Orders/abc?filter=%7B%22a%22%3A%7B%22_eq%22%3A%22x"
                                "%26y%3Dz%22%7D%7D&fields=id%2Clocal_id HTTP/1.1\r\n"))
        << sent.toStdString();
    EXPECT_TRUE(sent.contains("\r\nAuthorization: Bearer t\r\n"));
    EXPECT_TRUE(sent.endsWith("\r\n\r\n{\"total\":15000}"));
}

TEST(CurlTransportTest, AServerThatAcceptsButStaysSilentFailsAfterTheReceiveTimeout)
{
    const struct
    {
        const char *name;
        HttpTimeouts timeouts;
        std::chrono::milliseconds requestLimit;
    } cases[] = {
        {"the transport's silence limit", {2s, 2s, 300ms}, 0ms},
        {"the request's own limit", {2s, 20s, 20s}, 300ms},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackListener silent;
        CurlTransport transport(QString::fromLatin1(silent.url()), c.timeouts);
        HttpRequest request;
        request.path = QStringLiteral("/users/me");
        if (c.requestLimit.count() > 0)
            request.deadline = std::chrono::steady_clock::now() + c.requestLimit;

        EXPECT_EQ(failureCodeOf(transport, request), QStringLiteral("NET receiveTimeout"));
    }
}

TEST(CurlTransportTest, ARequestWithADeadlineIsAbandonedThereWhateverTheOtherLimits)
{
    LoopbackListener silent;
    CurlTransport transport(QString::fromLatin1(silent.url()));
    HttpRequest request;
    request.method = "POST";
    request.path = QStringLiteral("/brindo-checkout/complete");
    const auto started = std::chrono::steady_clock::now();
    request.deadline = started + 300ms;

    EXPECT_EQ(failureCodeOf(transport, request), QStringLiteral("NET receiveTimeout"));
    const auto waited = std::chrono::steady_clock::now() - started;
    EXPECT_GE(waited, 290ms);
    EXPECT_LT(waited, 5s); // the transport's own receive limit is 20 s

    // A deadline already passed sends nothing.
    request.deadline = std::chrono::steady_clock::now() - 1ms;
    EXPECT_EQ(failureCodeOf(transport, request), QStringLiteral("NET connectionTimeout"));
}

TEST(CurlTransportTest, ARefusedConnectionIsAConnectionError)
{
    LoopbackListener closed;
    closed.close();
    CurlTransport transport(QString::fromLatin1(closed.url()));
    HttpRequest request;
    request.path = QStringLiteral("/server/health");

    EXPECT_EQ(failureCodeOf(transport, request), QStringLiteral("NET connectionError"));
}

} // namespace
