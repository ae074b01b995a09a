#pragma once

#include "data/remote/asset_cache.h"
#include "data/remote/http_transport.h"

#include <QByteArray>
#include <QString>

#include <condition_variable>
#include <mutex>
#include <optional>

class DirectusClient;

// One fetched file as the asset cache reads it: the answer and the device time it arrived.
struct AssetFileResponse
{
    HttpResponse response;
    qint64 receivedAtMs = 0;

    [[nodiscard]] int statusCode() const;
    [[nodiscard]] QByteArray content() const { return response.body; }
    [[nodiscard]] std::optional<qint64> contentLength() const;
    // Milliseconds since the epoch: receipt plus the "max-age" of "cache-control", else 7 days.
    [[nodiscard]] qint64 validTillMs() const;
    [[nodiscard]] std::optional<QByteArray> eTag() const;
    // ".png" and the like for the picture types the server stores; empty for anything else.
    [[nodiscard]] QString fileExtension() const;
};

// Fetches cloud files through the cloud client, so they carry the bearer token and renew it
// once on a 401. At most `maxConcurrentFetches` run at once; the others wait their turn.
class DirectusAssetFileService final
{
public:
    static constexpr int maxConcurrentFetches = AssetCache::maxConcurrentFetches;

    explicit DirectusAssetFileService(DirectusClient &client);

    // GET `path` (relative to the server, already encoded) with the cache's headers. Statuses
    // 100-399 are answers (a 304 included); anything else throws HttpException. Blocks.
    [[nodiscard]] AssetFileResponse get(const QString &path, const HttpHeaders &headers = {});

    // Fetches waiting for a free place (for tests and diagnostics).
    [[nodiscard]] int waitingFetches() const;

private:
    DirectusClient &m_client;
    mutable std::mutex m_mutex;
    std::condition_variable m_freed;
    int m_running = 0;
    int m_waiting = 0;
};
