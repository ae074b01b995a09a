/*
 * Exercises an on-device cache of server files: what it stores, when it asks the server again,
 * what it shows when that fails and what it evicts. A fetch goes from the cache through the client
 * to a fake transport, and the result lands in a temporary folder beside an index file. The tests
 * steer it with a fixed clock and a scripted handler, then compare the bytes, the request count,
 * the listed addresses and the files on disk. Counting requests is what tells a cached answer from
 * a fetched one, as the bytes are often the same.
 */
#include "data/remote/directus_asset_cache.h"

#include "foundation/utils/app_exception.h"
#include "foundation/utils/clock.h"
#include "foundation/utils/run_async.h"
#include "data/remote/directus_client.h"
#include "data/remote/token_store.h"
#include "data/remote/write_queue.h"
#include "support/fake_http_transport.h"
#include "support/fake_secure_storage.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <condition_variable>
#include <thread>

namespace {

const QString kBase = QStringLiteral("https://cloud.test");

// Pads the number to twelve decimal digits, so 7 gives 00000000-0000-0000-0000-000000000007 and
// different numbers give different addresses.
QString idOf(int n)
{
    return QStringLiteral("00000000-0000-0000-0000-%1").arg(n, 12, 10, QLatin1Char('0'));
}

// Joins the id as it is, without encoding. The test of odd ids relies on this to hand the cache
// slashes, a question mark or an empty id.
QString urlOf(const QString &id)
{
    return kBase + QStringLiteral("/assets/") + id;
}

// The headers are taken by value so the type can be added to them. That type is what gives the
// stored file its .png ending.
HttpResponse picture(const QByteArray &bytes, HttpHeaders extra = {})
{
    extra.append({QByteArray("Content-Type"), QByteArray("image/png")});
    return {200, bytes, extra};
}

class DirectusAssetCacheTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test works on a missing
        // folder.
        ASSERT_TRUE(dir.isValid());
        tokens.save(QStringLiteral("a1"), 5, QStringLiteral("r1"));
    }

    // Files on the device besides the index.
    QStringList storedFiles() const
    {
        QStringList files = QDir(dir.path()).entryList(QDir::Files);
        files.removeAll(QStringLiteral("index.tsv"));
        return files;
    }

    // Declared first and so destroyed last: the folder is removed only after the cache and the
    // fixture's hold on the store are gone.
    QTemporaryDir dir;
    FakeSecureStorage storage;
    WriteQueue queue;
    TokenStore tokens{storage, queue};
    FakeHttpTransport transport;
    DirectusClient client{transport, tokens};
    std::shared_ptr<AssetFileStore> store = DirectusAssetCache::openStore(dir.path());
    // This base ends in a slash while other tests pass it without one; addresses built by urlOf
    // must match both.
    DirectusAssetCache cache{client, kBase + QStringLiteral("/"), store};
};

} // namespace

TEST(AssetFileResponseTest, FieldsAreReadFromTheHeaders)
{
    // Receipt and validity are in milliseconds, so max-age=3600 adds 3600000. A week, 7 * 24 *
    // 3600 * 1000, applies when no max-age is given, and also for max-age=0 and no-cache.
    const qint64 receipt = 1700000000000;
    const qint64 week = 604800000;
    // Header names match in either case, but the type's value does not: IMAGE/PNG gets no
    // extension. A max-age without digits is passed over, so "max-age=, s-max-age=60 max-age=5"
    // gives 60 seconds. A length that is not a number counts as absent, and status 0 reads as 200.
    const struct
    {
        const char *name;
        int status;
        HttpHeaders headers;
        int statusCode;
        QString extension;
        qint64 validTill;
        std::optional<qint64> length;
        std::optional<QByteArray> eTag;
    } cases[] = {
        {"png with charset, one hour",
         200,
         {{"content-type", "image/png; charset=utf-8"},
          {"cache-control", "public, max-age=3600"},
          {"content-length", "12"},
          {"etag", "\"v1\""}},
         200,
         ".png",
         receipt + 3600000,
         12,
         QByteArray("\"v1\"")},
        {"upper case type, max-age 0",
         200,
         {{"Content-Type", "IMAGE/PNG"}, {"Cache-Control", "max-age=0"}},
         200,
         "",
         receipt + week,
         std::nullopt,
         std::nullopt},
        {"image/jpg, no-cache, bad length",
         200,
         {{"content-type", "image/jpg"}, {"cache-control", "no-cache"}, {"content-length", "abc"}},
         200,
         "",
         receipt + week,
         std::nullopt,
         std::nullopt},
        {"first max-age with digits wins",
         304,
         {{"content-type", "image/jpeg"}, {"cache-control", "max-age=, s-max-age=60 max-age=5"}},
         304,
         ".jpg",
         receipt + 60000,
         std::nullopt,
         std::nullopt},
        {"no status, no headers", 0, {}, 200, "", receipt + week, std::nullopt, std::nullopt},
        {"svg",
         200,
         {{"content-type", " image/svg+xml "}},
         200,
         ".svg",
         receipt + week,
         std::nullopt,
         std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const AssetFileResponse response{{c.status, "body", c.headers}, receipt};
        EXPECT_EQ(response.statusCode(), c.statusCode);
        EXPECT_EQ(response.fileExtension(), c.extension);
        EXPECT_EQ(response.validTillMs(), c.validTill);
        EXPECT_EQ(response.contentLength(), c.length);
        EXPECT_EQ(response.eTag(), c.eTag);
        EXPECT_EQ(response.content(), "body");
    }
}

TEST_F(DirectusAssetCacheTest, AFileIsFetchedOnceThenReadFromTheDeviceAndRevalidatedByItsTag)
{
    ScopedFixedClock clock(1700000000);
    const QString url = urlOf(idOf(1));
    // Answers 304 only when the stored tag comes back. A request without it would get the same
    // bytes with a 200, which is why the header is checked separately below.
    transport.setHandler([](const HttpRequest &request) {
        if (request.header("If-None-Match") == "\"v1\"")
            return HttpResponse{304, {}, {{"Cache-Control", "max-age=3600"}}};
        return picture("png-1", {{"Cache-Control", "max-age=3600"}, {"ETag", "\"v1\""}});
    });

    EXPECT_EQ(cache.fetch(url), "png-1");
    EXPECT_EQ(cache.fetch(url), "png-1");
    ASSERT_EQ(transport.requests().size(), 1);
    EXPECT_EQ(transport.requests()[0].path, QStringLiteral("/assets/") + idOf(1));
    EXPECT_EQ(transport.requests()[0].header("Authorization"), "Bearer a1");
    // Stored under a hash of the address, never under the id itself.
    const QStringList files = storedFiles();
    ASSERT_EQ(files.size(), 1);
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^[0-9a-f]{64}\\.png$")).match(files[0]).hasMatch());

    // One second past the 3600 the first answer allowed, so the copy has to be revalidated.
    clock.advance(3601);
    EXPECT_EQ(cache.fetch(url), "png-1"); // a 304 keeps the file
    ASSERT_EQ(transport.requests().size(), 2);
    EXPECT_EQ(transport.requests()[1].header("If-None-Match"), "\"v1\"");

    // A new client's cache over the same store finds the file; offline, a stale copy shows.
    DirectusClient nextClient(transport, tokens);
    // The 304 carried its own max-age and started a new hour, so this cache needs no request and
    // the count stays at 2.
    DirectusAssetCache next(nextClient, kBase, store);
    EXPECT_EQ(next.fetch(url), "png-1");
    EXPECT_EQ(transport.requests().size(), 2);
    clock.advance(3601);
    transport.setHandler([](const HttpRequest &) -> HttpResponse {
        throw HttpException(HttpFailureKind::ConnectionError, QStringLiteral("offline"));
    });
    EXPECT_EQ(next.fetch(url), "png-1");
    // The third request was tried and failed, so the bytes came from the expired copy and not from
    // one still valid.
    EXPECT_EQ(transport.requests().size(), 3);
}

TEST_F(DirectusAssetCacheTest, AnExpiredCopyShowsWhenOfflineButNotOnceTheServerWithdrewTheFile)
{
    ScopedFixedClock clock(1700000000);
    // A lost connection and a 429 show the old copy. 403 and 404 throw and delete it. A 500 lies
    // between: the fetch throws, yet the copy stays for a later try.
    const struct
    {
        const char *name;
        std::function<HttpResponse(const HttpRequest &)> answer;
        bool copyShown;
        bool withdrawn;
    } cases[] = {
        {"offline",
         [](const HttpRequest &) -> HttpResponse {
             throw HttpException(HttpFailureKind::ConnectionError, QStringLiteral("offline"));
         },
         true, false},
        {"rate limited", [](const HttpRequest &) { return rawResponse(429, "{}"); }, true, false},
        {"forbidden", [](const HttpRequest &) { return rawResponse(403, "{}"); }, false, true},
        {"not found", [](const HttpRequest &) { return rawResponse(404, "{}"); }, false, true},
        {"server error", [](const HttpRequest &) { return rawResponse(500, "{}"); }, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString url = urlOf(idOf(1));
        // The rounds share one cache and address, so each starts with a good answer that puts back
        // what the round before may have deleted.
        transport.setHandler([](const HttpRequest &) {
            return picture("png-1", {{"Cache-Control", "max-age=60"}});
        });
        EXPECT_EQ(cache.fetch(url), "png-1");
        clock.advance(61);
        transport.setHandler(c.answer);

        if (c.copyShown) {
            EXPECT_EQ(cache.fetch(url), "png-1");
        } else {
            EXPECT_THROW((void)cache.fetch(url), HttpException);
        }
        // Withdrawn files are gone from the device; a passing failure keeps the copy.
        EXPECT_EQ(cache.cachedUrls().contains(url), !c.withdrawn);
        EXPECT_EQ(storedFiles().isEmpty(), c.withdrawn);
    }
}

TEST_F(DirectusAssetCacheTest, TheIndexOutlivesTheCacheAndDistrustsForeignNames)
{
    QTemporaryDir folder;
    transport.setHandler([](const HttpRequest &) { return picture("png-1"); });
    {
        // The inner scope destroys this cache and its store before the index is edited by hand, so
        // the reopened one has to read everything from disk.
        DirectusAssetCache first(client, kBase, DirectusAssetCache::openStore(folder.path()));
        (void)first.fetch(urlOf(idOf(1)));
    }
    QFile index(QDir(folder.path()).filePath(QStringLiteral("index.tsv")));
    ASSERT_TRUE(index.open(QIODevice::Append));
    // Appends a tab-separated row whose file name decodes to /../../evil, a path leading out of
    // the folder. The reopened cache must drop this row and still keep the good one.
    index.write(urlOf(idOf(2)).toUtf8().toPercentEncoding() + "\t%2F..%2F..%2Fevil\t"
                + QByteArray::number(Clock::nowMs() + 100000) + "\t\t"
                + QByteArray::number(Clock::nowMs()) + "\n");
    index.close();

    DirectusAssetCache reopened(client, kBase, DirectusAssetCache::openStore(folder.path()));
    EXPECT_EQ(reopened.cachedUrls(), QStringList{urlOf(idOf(1))});
    EXPECT_EQ(reopened.fetch(urlOf(idOf(1))), "png-1");
    // Still the one request of the first cache: the file survived the reopening and was read from
    // disk.
    EXPECT_EQ(transport.requests().size(), 1);
}

TEST_F(DirectusAssetCacheTest, A401RefreshesOnceAndFailuresCacheNothing)
{
    // Refuses every asset request until the new token arrives, so the first fetch must refresh the
    // session before it can succeed.
    transport.setHandler([](const HttpRequest &request) {
        if (request.path == QLatin1String("/auth/refresh"))
            return jsonResponse(200, {{"data", {{"access_token", "a2"}, {"refresh_token", "r2"}}}});
        if (request.header("Authorization") != "Bearer a2")
            return rawResponse(401, "{}");
        if (request.path.endsWith(idOf(1)))
            return picture("png-1");
        if (request.path.endsWith(idOf(2)))
            return HttpResponse{304, {}, {}}; // nothing to keep it for
        return rawResponse(404, "{}");
    });
    EXPECT_EQ(cache.fetch(urlOf(idOf(1))), "png-1");
    EXPECT_EQ(transport.requestsTo(QStringLiteral("/auth/refresh")).size(), 1);
    // The asset with a1, the refresh, then the asset again with a2.
    EXPECT_EQ(transport.requests().size(), 3);

    // The second id gets a 304 although no copy is held, the third a 404. Neither leaves bytes to
    // return, so both must throw.
    const QStringList failing = {urlOf(idOf(2)), urlOf(idOf(3))};
    for (const QString &url : failing) {
        SCOPED_TRACE(url.toStdString());
        EXPECT_THROW((void)cache.fetch(url), HttpException);
    }
    transport.setHandler([](const HttpRequest &) -> HttpResponse {
        throw HttpException(HttpFailureKind::ConnectionTimeout, QStringLiteral("timeout"));
    });
    EXPECT_THROW((void)cache.fetch(urlOf(idOf(4))), HttpException);
    EXPECT_EQ(cache.cachedUrls(), QStringList{urlOf(idOf(1))});
    EXPECT_EQ(storedFiles().size(), 1);
}

TEST_F(DirectusAssetCacheTest, TheIdIsOneEncodedSegmentAndOtherAddressesAreRefused)
{
    transport.setHandler([](const HttpRequest &) { return picture("x"); });
    (void)cache.fetch(urlOf(QStringLiteral("../items/Orders?limit=1")));
    // Slashes, the question mark and the equals sign are escaped, so the id cannot reach another
    // path or add a query.
    EXPECT_EQ(transport.requests().last().path,
              QStringLiteral("/assets/..%2Fitems%2FOrders%3Flimit%3D1"));

    // Another host, a path outside /assets/ and an empty id. The count below stays at 1, so they
    // are refused before a request is made.
    const QStringList refused = {QStringLiteral("https://elsewhere.test/assets/x"),
                                 kBase + QStringLiteral("/items/Orders"), urlOf(QString())};
    for (const QString &url : refused)
        EXPECT_THROW((void)cache.fetch(url), AppException);
    EXPECT_EQ(transport.requests().size(), 1);
}

TEST_F(DirectusAssetCacheTest, TheLeastRecentlyUsedGoBeyond500AndUnusedOnesAfter30Days)
{
    const qint64 start = 1700000000;
    ScopedFixedClock clock(start);
    transport.setHandler([](const HttpRequest &request) { return picture(request.path.toUtf8()); });
    // The <= fetches one file more than the limit, just enough to push out a single one.
    for (int n = 0; n <= DirectusAssetCache::maxObjects; ++n) {
        // A second of its own for each fetch makes the order of last use unambiguous.
        clock.setUnix(start + n);
        (void)cache.fetch(urlOf(idOf(n)));
    }
    QStringList held = cache.cachedUrls();
    ASSERT_EQ(held.size(), DirectusAssetCache::maxObjects);
    EXPECT_EQ(held.first(), urlOf(idOf(1))); // the first fetched went
    EXPECT_EQ(storedFiles().size(), DirectusAssetCache::maxObjects);

    clock.setUnix(start + 1000);
    (void)cache.fetch(urlOf(idOf(7))); // a use within the file's validity: no request
    // The answers carry no Cache-Control, so the file is valid for a week and this use only renews
    // its place in the order.
    EXPECT_EQ(transport.requests().size(), DirectusAssetCache::maxObjects + 1);

    // Thirty days after the last of the others was used, only the one used since stays.
    clock.setUnix(start + DirectusAssetCache::maxObjects + DirectusAssetCache::stalePeriodSeconds
                  + 1);
    (void)cache.fetch(urlOf(idOf(7)));
    EXPECT_EQ(cache.cachedUrls(), QStringList{urlOf(idOf(7))});
    EXPECT_EQ(storedFiles().size(), 1);
}

TEST_F(DirectusAssetCacheTest, NoMoreThanTenFetchesRunAtOnce)
{
    // Guards the three values below, which the handler changes on pool threads while the test
    // thread reads them.
    std::mutex mutex;
    std::condition_variable changed;
    int running = 0;
    int most = 0;
    bool open = false;
    // Holds each request open until the test lets go, so the fetches pile up and the highest
    // number running together can be recorded.
    transport.setHandler([&](const HttpRequest &) {
        std::unique_lock lock(mutex);
        most = std::max(most, ++running);
        changed.notify_all();
        changed.wait(lock, [&] { return open; });
        --running;
        return picture("x");
    });
    const int fetches = 15;
    // Has a thread for every fetch, so the limit seen is the cache's and not the pool's. Being
    // declared after the state the handler uses, it is destroyed first, and its destructor waits
    // for running work.
    QThreadPool pool;
    pool.setMaxThreadCount(fetches);
    QList<QFuture<QByteArray>> done;
    for (int n = 0; n < fetches; ++n)
        done.append(runAsync([this, n] { return cache.fetch(urlOf(idOf(n))); }, &pool));

    const QDeadlineTimer deadline(10000);
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return running == 10 || deadline.hasExpired(); });
    }
    // The other five wait their turn before any request.
    while (cache.fileService().waitingFetches() < fetches - 10 && !deadline.hasExpired())
        std::this_thread::yield();
    EXPECT_EQ(cache.fileService().waitingFetches(), fetches - 10);
    EXPECT_EQ(transport.requests().size(), 10);
    {
        // Set under the lock, or a handler that had just found it false could miss the wake-up and
        // sleep on.
        const std::lock_guard lock(mutex);
        open = true;
    }
    changed.notify_all();
    for (const QFuture<QByteArray> &future : done)
        EXPECT_EQ(resultOf(future), "x");
    // Read without the lock, which works because all futures have finished and no handler is
    // running any more.
    EXPECT_EQ(most, 10);
    EXPECT_EQ(transport.requests().size(), fetches);
}
