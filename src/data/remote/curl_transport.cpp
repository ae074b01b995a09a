/*
 * Carries out one HTTP exchange per call on a fresh libcurl handle and turns the outcome into a
 * response or an HttpException. The constructor checks and trims the base address; perform()
 * refuses bad input, sets the options and runs the transfer. While it runs, libcurl calls back
 * into onBody, onHeader and onProgress, which share one Transfer on perform()'s stack: they
 * collect the answer there and note why they ended it early. When libcurl reports an error,
 * failureOf() reads those notes together with the error code to choose the failure kind.
 */
#include "data/remote/curl_transport.h"

#include "foundation/utils/app_exception.h"

#include <QStringList>
#include <QUrl>

#include <curl/curl.h>

#include <memory>
#include <mutex>
#include <optional>

namespace {

using SteadyClock = std::chrono::steady_clock;

// Must run before the first easy handle is made, which the constructor ensures. A transport built
// at the same moment on another thread waits here until the setup has finished.
void initCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Transfer
{
    CURL *curl = nullptr;
    HttpTimeouts timeouts;
    qsizetype maxBodyBytes = 0;
    bool tooLarge = false;
    HttpResponse response;
    // Moved forward by body bytes, header lines and changed byte counts; onProgress measures
    // silence from here.
    SteadyClock::time_point lastActivity = SteadyClock::now();
    // No real byte count is -1, so the first progress call counts as activity.
    curl_off_t lastUp = -1;
    curl_off_t lastDown = -1;
    // Set by onProgress just before it aborts, because the abort code alone cannot tell a send
    // stall from a receive stall.
    std::optional<HttpFailureKind> stalled;
};

size_t onBody(char *data, size_t size, size_t count, void *user)
{
    auto *transfer = static_cast<Transfer *>(user);
    // The bytes arrive decoded, so a small compressed answer cannot grow past the limit either.
    const auto length = static_cast<qsizetype>(size * count);
    // Compares with the room left instead of adding, so the sum cannot overflow. With a limit of
    // 100 and 90 bytes held, a chunk of 10 still fits and one of 11 is refused whole.
    if (length > transfer->maxBodyBytes - transfer->response.body.size()) {
        transfer->tooLarge = true;
        return 0; // ends the transfer with a write error
    }
    transfer->response.body.append(data, length);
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
    // Until the connection stands, the silence clock is restarted on each call, leaving that phase
    // to libcurl's connect timeout. Afterwards, a change in either count restarts it.
    if (connectedAfter == 0 || downNow != transfer->lastDown || upNow != transfer->lastUp) {
        transfer->lastDown = downNow;
        transfer->lastUp = upNow;
        transfer->lastActivity = now;
        return 0;
    }
    // Upload bytes still outstanding mean the send limit applies; once 500 of 500 are out, or
    // there is no body, the silence counts as waiting for the answer.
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
    // libcurl uses this one code for both the connect limit and the overall limit, so the connect
    // time tells them apart: zero means no connection was made. An overall limit that runs out
    // after connecting counts as a receive timeout, even during an upload.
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

// A failure of no named kind that a socket caused: curl noted the system's error number, or
// the connection ended before the announced answer was complete.
bool causedBySocket(CURLcode code, const Transfer &transfer)
{
    long osError = 0;
    curl_easy_getinfo(transfer.curl, CURLINFO_OS_ERRNO, &osError);
    return osError != 0 || code == CURLE_PARTIAL_FILE;
}

// The size check comes first: onBody ends the transfer with a write error, which failureKind()
// would report as Unknown.
HttpException failureOf(CURLcode code, const Transfer &transfer, const HttpRequest &request)
{
    const QString exchange = QString::fromLatin1(request.method) + QLatin1Char(' ') + request.path;
    if (transfer.tooLarge) {
        return HttpException(HttpFailureKind::BadResponse,
                             QStringLiteral("Jawaban server terlalu besar: %1").arg(exchange));
    }
    const HttpFailureKind kind = failureKind(code, transfer);
    HttpException error(kind, QStringLiteral("Koneksi ke server gagal (%1): %2")
                                  .arg(httpFailureKindName(kind), exchange));
    if (kind == HttpFailureKind::Unknown && causedBySocket(code, transfer))
        error.setNetworkCause();
    return error;
}

bool isLoopbackHost(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0
        || host == QLatin1String("::1"))
        return true;
    const QStringList parts = host.split(QLatin1Char('.'));
    if (parts.size() != 4 || parts.first() != QLatin1String("127"))
        return false;
    for (const QString &part : parts) {
        bool ok = false;
        const int value = part.toInt(&ok);
        if (!ok || value < 0 || value > 255)
            return false;
    }
    return true;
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

// A refused address does not throw here; the reason is stored and perform() throws it. Trailing
// slashes go because each request path brings its own leading one.
CurlTransport::CurlTransport(QString baseUrl, HttpTimeouts timeouts, qsizetype maxBodyBytes)
    : m_addressProblem(addressProblem(baseUrl))
    , m_timeouts(timeouts)
    , m_maxBodyBytes(maxBodyBytes)
{
    initCurlOnce();
    while (baseUrl.endsWith(QLatin1Char('/')))
        baseUrl.chop(1);
    m_baseUrl = baseUrl.toUtf8();
}

QString CurlTransport::addressProblem(const QString &baseUrl)
{
    const QUrl url(baseUrl, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return QStringLiteral("Alamat server tidak valid.");
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return {};
    // Tokens and business data never cross a network in the clear.
    if (scheme == QLatin1String("http"))
        return isLoopbackHost(url.host()) ? QString()
                                          : QStringLiteral("Alamat server harus memakai https.");
    return QStringLiteral("Alamat server harus memakai http atau https.");
}

QByteArray CurlTransport::encodeQuery(const QueryParams &query)
{
    // Still being empty marks the first pair: a = "x y" and b = "1&2" give "?a=x%20y&b=1%262".
    // Encoding keeps an "&" or "=" inside a value from splitting it.
    QByteArray encoded;
    for (const auto &[key, value] : query) {
        encoded += encoded.isEmpty() ? '?' : '&';
        encoded += QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
    }
    return encoded;
}

HttpResponse CurlTransport::perform(const HttpRequest &request)
{
    if (!m_addressProblem.isEmpty())
        throw HttpException(HttpFailureKind::Unknown, m_addressProblem);
    // A path that does not start at the root could reach another host ("@host").
    if (!request.path.startsWith(QLatin1Char('/'))) {
        throw HttpException(HttpFailureKind::Unknown,
                            QStringLiteral("Alamat permintaan tidak valid: %1").arg(request.path));
    }
    // Owned from the start, so each throw below still frees the handle.
    const std::unique_ptr<CURL, CurlDeleter> handle(curl_easy_init());
    if (!handle)
        throw HttpException(HttpFailureKind::Unknown, QStringLiteral("Klien HTTP tidak siap."));
    CURL *curl = handle.get();
    Transfer transfer;
    transfer.curl = curl;
    transfer.timeouts = m_timeouts;
    transfer.maxBodyBytes = m_maxBodyBytes;

    const QByteArray url = m_baseUrl + request.path.toUtf8() + encodeQuery(request.query);
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    // Keeps libcurl from using signals for its timeouts, which is not safe with several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "127.0.0.1,localhost,::1");
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(m_timeouts.connect.count()));
    // The request's own deadline replaces the overall bound, so a long upload may ask for more.
    const SteadyClock::time_point deadline =
        request.deadline.value_or(SteadyClock::now() + m_timeouts.total);
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now());
    // Zero would mean "no limit" to libcurl, so it must not get through. The cast cuts off
    // fractions: 0.4 ms left becomes 0 and is refused here.
    if (left.count() <= 0) {
        throw HttpException(HttpFailureKind::ConnectionTimeout,
                            QStringLiteral("Batas waktu habis sebelum %1 %2 dikirim.")
                                .arg(QString::fromLatin1(request.method), request.path));
    }
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(left.count()));
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
    // Progress calls are off by default; without this line onProgress would not run and the send
    // and receive limits would have no effect.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);

    if (request.method == "GET") {
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    } else {
        // Replaces only the method word. Whether a body goes along depends on the fields set
        // below, so a DELETE without a body sends none.
        if (request.method != "POST")
            curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.constData());
        if (request.method == "POST" || !request.body.isEmpty()) {
            // The explicit size lets a body hold zero bytes and lets an empty POST go out with
            // length 0.
            curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE,
                             static_cast<curl_off_t>(request.body.size()));
            // libcurl keeps this pointer without copying, so request.body must stay unchanged
            // until the transfer ends.
            curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.constData());
        }
    }

    std::unique_ptr<curl_slist, SlistDeleter> headers;
    // No "Expect: 100-continue" round trip before a larger body.
    headers.reset(curl_slist_append(headers.release(), "Expect:"));
    for (const auto &[name, value] : request.headers) {
        const QByteArray line = name + ": " + value;
        // Appending returns the list's head, usually the same pointer. Without release(), reset()
        // would free the list it is about to hold. The text itself is copied, so line may go.
        headers.reset(curl_slist_append(headers.release(), line.constData()));
    }
    // The list is not copied either; headers must outlive the transfer.
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());

    // An HTTP error status is no failure here: a 404 or 500 comes back as CURLE_OK and is returned
    // to the caller with its status.
    const CURLcode code = curl_easy_perform(curl);
    if (code != CURLE_OK)
        throw failureOf(code, transfer, request);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    transfer.response.status = static_cast<int>(status);
    return std::move(transfer.response);
}
