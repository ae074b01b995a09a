#pragma once

#include "data/remote/http_transport.h"

#include <chrono>

// Longest wait for the connection, longest silence while sending or receiving, and longest
// whole exchange for a request that sets no deadline of its own (a server that drips its answer
// never falls silent long enough for the silence limits).
struct HttpTimeouts
{
    std::chrono::milliseconds connect{20000};
    std::chrono::milliseconds send{20000};
    std::chrono::milliseconds receive{20000};
    std::chrono::milliseconds total{120000};
};

// HttpTransport over libcurl: one easy handle per exchange, so calls from several worker threads
// do not share state. Loopback addresses never go through a proxy. It speaks http and https
// only, plain http to a loopback address only, follows no redirect (the answer goes to the
// caller) and gives up an answer that decodes to more than maxBodyBytes.
class CurlTransport final : public HttpTransport
{
public:
    static constexpr qsizetype defaultMaxBodyBytes = 32 * 1024 * 1024;

    // An address the rules above refuse makes every exchange fail without a connection.
    explicit CurlTransport(QString baseUrl, HttpTimeouts timeouts = {},
                           qsizetype maxBodyBytes = defaultMaxBodyBytes);

    [[nodiscard]] HttpResponse perform(const HttpRequest &request) override;

    // "?" + the parameters percent-encoded, or nothing when there are none.
    [[nodiscard]] static QByteArray encodeQuery(const QueryParams &query);

    // Why the address cannot be used; empty when it can.
    [[nodiscard]] static QString addressProblem(const QString &baseUrl);

private:
    QByteArray m_baseUrl;
    QString m_addressProblem;
    HttpTimeouts m_timeouts;
    qsizetype m_maxBodyBytes;
};
