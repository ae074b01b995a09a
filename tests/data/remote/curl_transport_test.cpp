/*
 * Checks the curl transport against real sockets on this machine. A LoopbackListener plays the
 * server: it answers with raw bytes, stays silent, drips its answer or is closed beforehand. The
 * tests look at the bytes that were sent, the response that came back, or the code of the
 * HttpException. They also separate connection failures from other ones through
 * isConnectionFailure. Time checks use wide upper bounds, so a slow machine does not fail them.
 */
#include "data/remote/curl_transport.h"

#include "foundation/utils/app_exception.h"
#include "foundation/utils/error_code.h"
#include "support/loopback_listener.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// Gives the code as text so that a call that unexpectedly succeeds shows up as a plain mismatch.
// Exceptions other than HttpException pass through and fail the test.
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
    // The base address ends in a slash and the path starts with one; the request line checked
    // below must contain only a single slash.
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
    // The server wrote X-Nomor, so this lookup must ignore case.
    EXPECT_EQ(response.header("x-nomor"), "SO-7");
    const QByteArray sent = server.request();
    // The & and = inside the filter value must be encoded as %26 and %3D. Sent as they are, they
    // would split the filter into two parameters.
    EXPECT_TRUE(sent.startsWith("PATCH /items/Orders/abc?filter=%7B%22a%22%3A%7B%22_eq%22%3A%22x"
                                "%26y%3Dz%22%7D%7D&fields=id%2Clocal_id HTTP/1.1\r\n"))
        << sent.toStdString();
    EXPECT_TRUE(sent.contains("\r\nAuthorization: Bearer t\r\n"));
    EXPECT_TRUE(sent.endsWith("\r\n\r\n{\"total\":15000}"));
}

TEST(CurlTransportTest, AServerThatAcceptsButStaysSilentFailsAfterTheReceiveTimeout)
{
    // The first case lets the transport's 300 ms receive limit run out and sets no deadline, which
    // is what 0 ms stands for. The second gives the transport 20 s, so only the request's deadline
    // can end the wait. Both must report the same code.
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
        // The deadline is a point in time, not a duration, so it is worked out just before the
        // call.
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
    // The lower bound shows that the call really waited for the deadline. It sits 10 ms under the
    // 300 ms to leave room for timer rounding.
    EXPECT_GE(waited, 290ms);
    EXPECT_LT(waited, 5s); // the transport's own receive limit is 20 s

    // A deadline already passed sends nothing.
    request.deadline = std::chrono::steady_clock::now() - 1ms;
    // The code differs from the receiveTimeout above, which is reported when the server was
    // reached but did not answer.
    EXPECT_EQ(failureCodeOf(transport, request), QStringLiteral("NET connectionTimeout"));
}

TEST(CurlTransportTest, ARefusedConnectionIsAConnectionError)
{
    LoopbackListener closed;
    // The listener is opened and closed again to get a port on this machine where nothing listens
    // any more.
    closed.close();
    CurlTransport transport(QString::fromLatin1(closed.url()));
    HttpRequest request;
    request.path = QStringLiteral("/server/health");

    EXPECT_EQ(failureCodeOf(transport, request), QStringLiteral("NET connectionError"));
}

} // namespace

namespace {

// Returns the exception itself, for tests that need more than its code. If the call succeeds, the
// test is marked as failed, and the placeholder lets the function still return something.
HttpException failureOf(CurlTransport &transport, const HttpRequest &request)
{
    try {
        (void)transport.perform(request);
    } catch (const HttpException &error) {
        return error;
    }
    ADD_FAILURE() << "no failure";
    return HttpException(HttpFailureKind::Unknown, QString());
}

HttpRequest getOf(const char *path)
{
    HttpRequest request;
    request.path = QString::fromLatin1(path);
    return request;
}

// The 302 comes back as an ordinary response and not as an exception, so the caller has to look at
// the status.
TEST(CurlTransportTest, ARedirectGoesToTheCallerAndIsNotFollowed)
{
    LoopbackListener closed;
    closed.close();
    LoopbackListener portal;
    portal.answerOnce("HTTP/1.1 302 Found\r\nLocation: " + closed.url()
                      + "/login\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    CurlTransport transport(QString::fromLatin1(portal.url()));

    // Following it would have met the closed port.
    EXPECT_EQ(transport.perform(getOf("/users/me")).status, 302);
}

// The limit counts decoded bytes: 65536 bytes pass and 65537 do not. The compressed case holds 40
// times the limit once it is unpacked, although few bytes travel over the wire.
TEST(CurlTransportTest, AnAnswerThatDecodesPastTheLimitIsGivenUp)
{
    EXPECT_EQ(CurlTransport::defaultMaxBodyBytes, 32 * 1024 * 1024);
    constexpr qsizetype limit = 64 * 1024;
    const QByteArray big(limit + 1, 'a');
    // qCompress puts a length before the zlib stream that "deflate" carries.
    const QByteArray inflating = qCompress(QByteArray(40 * limit, '0')).mid(4);
    // Makes sure that the compressed body is far below the limit, so its refusal can only come
    // from the decoded size.
    ASSERT_LT(inflating.size(), limit / 4);
    const struct
    {
        const char *name;
        QByteArray headers;
        QByteArray body;
        bool fits;
    } cases[] = {
        {"at the limit", {}, QByteArray(limit, 'a'), true},
        {"one byte over", {}, big, false},
        {"small but inflating", "Content-Encoding: deflate\r\n", inflating, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackListener server;
        server.answerOnce("HTTP/1.1 200 OK\r\n" + c.headers
                          + "Content-Length: " + QByteArray::number(c.body.size())
                          + "\r\nConnection: close\r\n\r\n" + c.body);
        // The empty braces keep the default timeouts; only the body limit is changed.
        CurlTransport transport(QString::fromLatin1(server.url()), {}, limit);
        if (c.fits) {
            EXPECT_EQ(transport.perform(getOf("/items/Orders")).body.size(), limit);
            continue;
        }
        const HttpException error = failureOf(transport, getOf("/items/Orders"));
        EXPECT_EQ(errorCode(error), QStringLiteral("NET badResponse"));
        // The server was reached and did answer, so this must not be taken for a lost connection.
        EXPECT_FALSE(isConnectionFailure(error));
    }
}

TEST(CurlTransportTest, AServerDrippingItsAnswerIsCutOffByTheOverallBound)
{
    LoopbackListener dripping;
    dripping.answerOnce("HTTP/1.1 200 OK\r\nContent-Length: 200\r\nConnection: close\r\n\r\n"
                            + QByteArray(200, 'x'),
                        100ms);
    // The fourth value is the overall bound of 500 ms. The answer keeps arriving at a 100 ms pace,
    // so the 2 s limit on silence is never reached and only the overall bound can stop it.
    CurlTransport transport(QString::fromLatin1(dripping.url()), {2s, 2s, 2s, 500ms});
    const auto started = std::chrono::steady_clock::now();

    EXPECT_EQ(failureCodeOf(transport, getOf("/items/Orders")),
              QStringLiteral("NET receiveTimeout"));
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
}

TEST(CurlTransportTest, AConnectionCutBeforeTheAnswerEndsIsANetworkFailure)
{
    LoopbackListener server;
    // Ten bytes arrive where the header promised 100. The status was already 200 by then, but the
    // short body must not be returned as a complete answer.
    server.answerOnce("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n0123456789");
    CurlTransport transport(QString::fromLatin1(server.url()));

    const HttpException error = failureOf(transport, getOf("/items/Orders"));
    EXPECT_EQ(errorCode(error), QStringLiteral("NET unknown"));
    EXPECT_TRUE(isConnectionFailure(error));
}

TEST(CurlTransportTest, OnlyHttpsOrPlainHttpToThisMachine)
{
    const struct
    {
        const char *address;
        bool usable;
    } cases[] = {
        {"https://api.brindo.id", true},         {"https://api.brindo.id:8443/", true},
        {"http://127.0.0.1:8055", true},         {"http://127.8.0.1:8055", true},
        {"http://localhost:8055", true},         {"http://[::1]:8055", true},
        {"http://api.brindo.id", false},         {"http://10.0.0.5:8055", false},
        {"http://127.0.0.1.example.com", false}, {"ftp://127.0.0.1", false},
        {"file:///etc/passwd", false},           {"", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.address);
        // addressProblem returns a text that describes what is wrong, and an empty one means that
        // the address can be used.
        EXPECT_EQ(CurlTransport::addressProblem(QString::fromLatin1(c.address)).isEmpty(),
                  c.usable);
    }

    // Refused before any connection is tried.
    CurlTransport plain(QStringLiteral("http://10.255.255.1:9"));
    const auto started = std::chrono::steady_clock::now();
    const HttpException error = failureOf(plain, getOf("/users/me"));
    EXPECT_EQ(error.userText(), QStringLiteral("Alamat server harus memakai https."));
    // A real attempt to reach this address could hang until the connection limit, so a quick
    // failure shows that none was made.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 1s);
    // Trying again would not help with a wrong address, so it is kept apart from network failures.
    EXPECT_FALSE(isConnectionFailure(error));
}

} // namespace
