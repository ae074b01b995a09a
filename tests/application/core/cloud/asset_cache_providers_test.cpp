/*
 * Tests that the asset cache provider builds its cache over a folder on disk that outlives the
 * cache object. One asset is fetched through a fake transport, the cloud client is invalidated,
 * and the new cache must serve the same asset without a second request.
 */
#include "application/core/cloud/asset_cache_providers.h"

#include "application/core/app/app_providers.h"
#include "foundation/storage/secure_storage.h"
#include "data/remote/asset_cache.h"
#include "support/fake_http_transport.h"
#include "support/fake_secure_storage.h"

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(AssetCacheProviderTest, ANewCloudClientGetsANewCacheOverTheSameFolder)
{
    QTemporaryDir home;
    // Has to be set before the cache is created, so that its folder lies in the temporary
    // directory and not in the user's own cache.
    qputenv("XDG_CACHE_HOME", home.path().toUtf8());
    auto transport = std::make_shared<FakeHttpTransport>([](const HttpRequest &) {
        return HttpResponse{200, "png", {{"Content-Type", "image/png"}}};
    });
    ProviderContainer container;
    container.overrideWithValue<std::shared_ptr<HttpTransport>>(httpTransportProvider, transport);
    container.overrideWithValue<std::shared_ptr<SecureStorage>>(
        secureStorageProvider, std::make_shared<FakeSecureStorage>(sessionTokens()));

    const std::shared_ptr<AssetCache> cache = container.read(directusAssetCacheProvider);
    ASSERT_TRUE(cache);
    EXPECT_EQ(cache->baseUrl(), container.read(cloudSettingsProvider).baseUrl);
    const QString url = cache->baseUrl() + QStringLiteral("/assets/f1");
    EXPECT_EQ(cache->fetch(url), "png");
    const QDir folder(QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation))
                          .filePath(QStringLiteral("bdDirectusAssets")));
    EXPECT_TRUE(folder.path().startsWith(home.path()));
    EXPECT_EQ(folder.entryList(QDir::Files).size(), 2); // the file and the index

    // The cache is built on the client, so invalidating the client replaces the cache as well.
    container.invalidate(directusClientProvider);
    const std::shared_ptr<AssetCache> next = container.read(directusAssetCacheProvider);
    EXPECT_NE(next, cache);
    EXPECT_EQ(next->fetch(url), "png");
    // Two fetches but one request: the second cache found the file that the first one had written.
    EXPECT_EQ(transport->requests().size(), 1);
    qunsetenv("XDG_CACHE_HOME");
}
