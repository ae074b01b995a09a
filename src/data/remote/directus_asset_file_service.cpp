/*
 * Fetches files through DirectusClient and reads what a cache needs from the answer's headers. get
 * takes one of a limited number of places, blocks until one is free, sends the request and stamps
 * the answer with the time it came back. The counters of running and waiting fetches are shared by
 * the calling threads under m_mutex. AssetFileResponse works its values out from the stored
 * headers when asked.
 */
#include "data/remote/directus_asset_file_service.h"

#include "foundation/utils/clock.h"
#include "data/remote/directus_client.h"

#include <QRegularExpression>

#include <algorithm>
#include <limits>

namespace {

constexpr qint64 kDefaultLifetimeSeconds = 7 * 24 * 60 * 60;

} // namespace

int AssetFileResponse::statusCode() const
{
    // A status left at 0 reads as 200.
    return response.status == 0 ? 200 : response.status;
}

std::optional<qint64> AssetFileResponse::contentLength() const
{
    bool ok = false;
    const qint64 length = response.header("content-length").trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(length) : std::nullopt;
}

qint64 AssetFileResponse::validTillMs() const
{
    static const QRegularExpression maxAge(QStringLiteral("max-age=(\\d+)"));
    qint64 lifetime = kDefaultLifetimeSeconds;
    const QRegularExpressionMatch match =
        maxAge.match(QString::fromLatin1(response.header("cache-control")));
    // For example, "max-age=3600" gives receivedAtMs + 3,600,000. The cap at the largest qint32
    // keeps the multiplication by 1000 well inside qint64.
    if (match.hasMatch()) {
        bool ok = false;
        const qint64 seconds = match.captured(1).toLongLong(&ok);
        // A run of digits too long for a number is a lifetime longer than anything we keep.
        if (!ok)
            lifetime = std::numeric_limits<qint32>::max();
        else if (seconds >= 1)
            lifetime = std::min<qint64>(seconds, std::numeric_limits<qint32>::max());
    }
    return receivedAtMs + lifetime * 1000;
}

std::optional<QByteArray> AssetFileResponse::eTag() const
{
    const QByteArray tag = response.header("etag");
    return tag.isEmpty() ? std::nullopt : std::optional<QByteArray>(tag);
}

QString AssetFileResponse::fileExtension() const
{
    // Parameters after the type are cut off, so "image/png; charset=x" still gives ".png".
    const QByteArray type = response.header("content-type").split(';').first().trimmed();
    if (type == "image/jpeg")
        return QStringLiteral(".jpg");
    if (type == "image/png")
        return QStringLiteral(".png");
    if (type == "image/webp")
        return QStringLiteral(".webp");
    if (type == "image/gif")
        return QStringLiteral(".gif");
    if (type == "image/svg+xml")
        return QStringLiteral(".svg");
    if (type == "image/heic")
        return QStringLiteral(".heic");
    return {};
}

DirectusAssetFileService::DirectusAssetFileService(DirectusClient &client)
    : m_client(client)
{}

AssetFileResponse DirectusAssetFileService::get(const QString &path, const HttpHeaders &headers)
{
    {
        std::unique_lock lock(m_mutex);
        // The count goes up under the lock, and the wait releases that lock only when no place is
        // free, so a fetch that starts at once is not seen as waiting.
        ++m_waiting;
        m_freed.wait(lock, [this] { return m_running < maxConcurrentFetches; });
        --m_waiting;
        ++m_running;
    }
    // The destructor gives the place back when send throws as well. One place comes free, so
    // waking one waiter is enough.
    struct Release
    {
        DirectusAssetFileService &service;
        ~Release()
        {
            {
                const std::lock_guard lock(service.m_mutex);
                --service.m_running;
            }
            service.m_freed.notify_one();
        }
    } release{*this};

    HttpRequest request;
    request.path = path;
    request.headers = headers;
    HttpResponse response = m_client.send(request, DirectusClient::Accept::BelowError);
    return {std::move(response), Clock::nowMs()};
}

int DirectusAssetFileService::waitingFetches() const
{
    const std::lock_guard lock(m_mutex);
    return m_waiting;
}
