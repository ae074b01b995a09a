#include "data/remote/curl_transport.h"

#include "core/utils/app_exception.h"

#include <QUrl>

#include <curl/curl.h>

#include <memory>
#include <mutex>
#include <optional>

namespace {

using SteadyClock = std::chrono::steady_clock;

void initCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Transfer
{
    CURL *curl = nullptr;
    HttpTimeouts timeouts;
    HttpResponse response;
    SteadyClock::time_point lastActivity = SteadyClock::now();
    curl_off_t lastUp = -1;
    curl_off_t lastDown = -1;
    std::optional<HttpFailureKind> stalled;
};

size_t onBody(char *data, size_t size, size_t count, void *user)
{
    auto *transfer = static_cast<Transfer *>(user);
    transfer->response.body.append(data, static_cast<qsizetype>(size * count));
    transfer->lastActivity = SteadyClock::now();
    return size * count;
}

size_t onHeader(char *data, size_t size, size_t count, void *user)
{
    auto *transfer = static_cast<Transfer *>(user);
    const QByteArray line = QByteArray(data, static_cast<qsizetype>(size * count)).trimmed();
    transfer->lastActivity = SteadyClock::now();
    if (line.startsWith("HTTP/")) {
        // A new status line (after "100 Continue"): only the final answer's headers count.
        transfer->response.headers.clear();
    } else if (const qsizetype colon = line.indexOf(':'); colon > 0) {
        transfer->response.headers.append(
            {line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    return size * count;
}

// libcurl has no send or receive inactivity limit in milliseconds; this watches the byte counts
// instead and aborts a transfer that stays silent too long.
int onProgress(void *user, curl_off_t, curl_off_t downNow, curl_off_t upTotal, curl_off_t upNow)
{
    auto *transfer = static_cast<Transfer *>(user);
    const SteadyClock::time_point now = SteadyClock::now();
    curl_off_t connectedAfter = 0;
    curl_easy_getinfo(transfer->curl, CURLINFO_CONNECT_TIME_T, &connectedAfter);
    if (connectedAfter == 0 || downNow != transfer->lastDown || upNow != transfer->lastUp) {
        transfer->lastDown = downNow;
        transfer->lastUp = upNow;
        transfer->lastActivity = now;
        return 0;
    }
    const bool sending = upNow < upTotal;
    const std::chrono::milliseconds limit =
        sending ? transfer->timeouts.send : transfer->timeouts.receive;
    if (now - transfer->lastActivity < limit)
        return 0;
    transfer->stalled = sending ? HttpFailureKind::SendTimeout : HttpFailureKind::ReceiveTimeout;
    return 1;
}

HttpFailureKind failureKind(CURLcode code, const Transfer &transfer)
{
    switch (code) {
    case CURLE_ABORTED_BY_CALLBACK:
        return transfer.stalled.value_or(HttpFailureKind::Cancel);
    case CURLE_OPERATION_TIMEDOUT: {
        curl_off_t connectedAfter = 0;
        curl_easy_getinfo(transfer.curl, CURLINFO_CONNECT_TIME_T, &connectedAfter);
        return connectedAfter == 0 ? HttpFailureKind::ConnectionTimeout
                                   : HttpFailureKind::ReceiveTimeout;
    }
    case CURLE_COULDNT_CONNECT:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
        return HttpFailureKind::ConnectionError;
    default:
        return HttpFailureKind::Unknown;
    }
}

struct CurlDeleter
{
    void operator()(CURL *curl) const { curl_easy_cleanup(curl); }
};

struct SlistDeleter
{
    void operator()(curl_slist *list) const { curl_slist_free_all(list); }
};

} // namespace

CurlTransport::CurlTransport(QString baseUrl, HttpTimeouts timeouts)
    : m_timeouts(timeouts)
{
    initCurlOnce();
    while (baseUrl.endsWith(QLatin1Char('/')))
        baseUrl.chop(1);
    m_baseUrl = baseUrl.toUtf8();
}

QByteArray CurlTransport::encodeQuery(const QueryParams &query)
{
    QByteArray encoded;
    for (const auto &[key, value] : query) {
        encoded += encoded.isEmpty() ? '?' : '&';
        encoded += QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
    }
    return encoded;
}

HttpResponse CurlTransport::perform(const HttpRequest &request)
{
    const std::unique_ptr<CURL, CurlDeleter> handle(curl_easy_init());
    if (!handle)
        throw HttpException(HttpFailureKind::Unknown, QStringLiteral("Klien HTTP tidak siap."));
    CURL *curl = handle.get();
    Transfer transfer;
    transfer.curl = curl;
    transfer.timeouts = m_timeouts;

    const QByteArray url = m_baseUrl + request.path.toUtf8() + encodeQuery(request.query);
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "127.0.0.1,localhost,::1");
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(m_timeouts.connect.count()));
    if (request.deadline) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            *request.deadline - SteadyClock::now());
        if (left.count() <= 0) {
            throw HttpException(HttpFailureKind::ConnectionTimeout,
                                QStringLiteral("Batas waktu habis sebelum %1 %2 dikirim.")
                                    .arg(QString::fromLatin1(request.method), request.path));
        }
        curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(left.count()));
    }
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);

    if (request.method == "GET") {
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    } else {
        if (request.method != "POST")
            curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.constData());
        if (request.method == "POST" || !request.body.isEmpty()) {
            curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE,
                             static_cast<curl_off_t>(request.body.size()));
            curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.constData());
        }
    }

    std::unique_ptr<curl_slist, SlistDeleter> headers;
    // No "Expect: 100-continue" round trip before a larger body.
    headers.reset(curl_slist_append(headers.release(), "Expect:"));
    for (const auto &[name, value] : request.headers) {
        const QByteArray line = name + ": " + value;
        headers.reset(curl_slist_append(headers.release(), line.constData()));
    }
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());

    const CURLcode code = curl_easy_perform(curl);
    if (code != CURLE_OK) {
        const HttpFailureKind kind = failureKind(code, transfer);
        throw HttpException(kind, QStringLiteral("Koneksi ke server gagal (%1): %2 %3")
                                      .arg(httpFailureKindName(kind),
                                           QString::fromLatin1(request.method), request.path));
    }
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    transfer.response.status = static_cast<int>(status);
    return std::move(transfer.response);
}
