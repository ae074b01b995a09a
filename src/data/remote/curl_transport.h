#pragma once

#include "data/remote/http_transport.h"

#include <chrono>

// Longest wait for the connection, and longest silence while sending or receiving.
struct HttpTimeouts
{
    std::chrono::milliseconds connect{20000};
    std::chrono::milliseconds send{20000};
    std::chrono::milliseconds receive{20000};
};

// HttpTransport over libcurl: one easy handle per exchange, so calls from several worker threads
// do not share state. Loopback addresses never go through a proxy.
class CurlTransport final : public HttpTransport
{
public:
    explicit CurlTransport(QString baseUrl, HttpTimeouts timeouts = {});

    [[nodiscard]] HttpResponse perform(const HttpRequest &request) override;

    // "?" + the parameters percent-encoded, or nothing when there are none.
    [[nodiscard]] static QByteArray encodeQuery(const QueryParams &query);

private:
    QByteArray m_baseUrl;
    HttpTimeouts m_timeouts;
};
