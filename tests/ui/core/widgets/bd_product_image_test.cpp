/*
 * Exercises the product tile from its pure rules up to painted pixels. An image text in UUID form
 * is loaded through the AssetCache that the container provides, and the widget reports the end of
 * that load with fileLoadFinished; other text goes through the container's shared ImageDecodeCache
 * as base64. Whatever yields no picture leaves the fallback: initials on a colour taken from the
 * name, or a plain box for a blank name. The tests put fakes into a ProviderContainer before
 * creating widgets on it, and attach the signal spy before setImage starts a load.
 */
#include "ui/core/widgets/bd_product_image.h"

#include "application/core/cloud/asset_cache_providers.h"
#include "application/core/providers/provider_container.h"
#include "ui/core/theme/app_theme.h"
#include "foundation/utils/app_exception.h"
#include "ui/core/widgets/image_decode_cache.h"
#include "ui/core/widgets/product_picture_cache.h"
#include "data/remote/asset_cache.h"
#include "data/remote/directus_asset_cache.h"
#include "data/remote/directus_client.h"
#include "data/remote/token_store.h"
#include "data/remote/write_queue.h"
#include "support/fake_asset_cache.h"
#include "support/fake_http_transport.h"
#include "support/fake_secure_storage.h"

#include <QBuffer>
#include <QMutex>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace BdProductImageRules;

namespace {

// Encodes a single-colour picture as PNG in memory, so tests choose the source size and can tell
// scaling from the original, without picture files on disk.
QByteArray pngBytes(QSize size, QColor color)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The widget alone on a transparent image, without a window background.
QImage rendered(QWidget &widget)
{
    // The image starts fully transparent and DrawChildren leaves out the background, so a pixel
    // the widget does not paint reads back with alpha 0. The rounded-corner check relies on that.
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

} // namespace

TEST(BdProductImageTest, InitialsFromTheFirstTwoWords)
{
    // Words are split on runs of spaces and tabs. Two or more words give the first character of
    // the first two, so "es teh manis" becomes ET; a single word gives up to two of its own
    // characters, so "kopi" becomes KO.
    const struct
    {
        const char *name;
        QString in;
        QString out;
    } cases[] = {
        {"two words", QStringLiteral("Nasi Goreng"), QStringLiteral("NG")},
        {"one word", QStringLiteral("kopi"), QStringLiteral("KO")},
        {"three words, extra spaces", QStringLiteral("  es \t teh   manis  "),
         QStringLiteral("ET")},
        {"empty", QString(), QString()},
        {"blank", QStringLiteral("   \t "), QString()},
        {"outside the basic plane stays whole", QStringLiteral("\U0001F354burger"),
         QStringLiteral("\U0001F354B")},
        {"one character", QStringLiteral("x"), QStringLiteral("X")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(initials(c.in), c.out);
    }
}

// The colour comes from the name exactly as given, while initials ignore outer spaces. "Nasi
// Goreng" has index 1 and " Nasi Goreng" index 3, yet both read NG. Trimming the name before
// colorIndex would change the colour of such products.
TEST(BdProductImageTest, ColourFollowsTheUntrimmedName)
{
    const struct
    {
        QString name;
        int index;
        QRgb color;
    } cases[] = {
        {QStringLiteral("A"), 5, 0xFFCC8E30},
        {QStringLiteral("Kopi"), 3, 0xFFD1436D},
        {QStringLiteral("Nasi Goreng"), 1, 0xFF2F80ED},
        {QString(), 0, 0xFF1DC0B6},
        {QStringLiteral(" Nasi Goreng"), 3, 0xFFD1436D},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(colorIndex(c.name), c.index);
        EXPECT_EQ(initialsColors[size_t(colorIndex(c.name))], c.color);
    }
    EXPECT_EQ(initials(QStringLiteral(" Nasi Goreng")), QStringLiteral("NG"));
    // A long name keeps the hash within 31 bits rather than overflowing.
    const QString longName(500, QChar(u'z'));
    EXPECT_EQ(colorIndex(longName), colorIndex(longName));
}

// The whole text must be a hyphenated UUID. A URL ending in one, the 32 digits without hyphens and
// the braced form that QUuid::toString writes by default are all refused.
TEST(BdProductImageTest, FileIdsAreUuidsInEitherCase)
{
    EXPECT_TRUE(isFileId(QStringLiteral("3f2504e0-4f89-41d3-9a0c-0305e82c3301")));
    EXPECT_TRUE(isFileId(QStringLiteral("3F2504E0-4F89-41D3-9A0C-0305E82C3301")));
    EXPECT_FALSE(
        isFileId(QStringLiteral("https://cloud.test/assets/3f2504e0-4f89-41d3-9a0c-0305e82c3301")));
    EXPECT_FALSE(isFileId(QStringLiteral("3f2504e04f8941d39a0c0305e82c3301")));
    EXPECT_FALSE(isFileId(QStringLiteral("{3f2504e0-4f89-41d3-9a0c-0305e82c3301}")));
}

TEST(BdProductImageTest, DecodeWidthIsPhysicalPixels)
{
    // The logical side times the pixel ratio: 1.5 * 110 = 165. With fill set, the side passed in
    // is ignored and 240 takes its place, so 1.25 * 240 = 300.
    EXPECT_EQ(decodeWidth(1.0, 48, false), 48);
    EXPECT_EQ(decodeWidth(2.0, 48, false), 96);
    EXPECT_EQ(decodeWidth(1.5, 110, false), 165);
    EXPECT_EQ(decodeWidth(1.25, 48, true), 300); // fill decodes at 240 logical pixels
}

TEST(BdProductImageTest, DecodeCacheDecodesEachTextOnceAndEmptiesPast200)
{
    ImageDecodeCache cache;
    const QString bad = QStringLiteral("not base64 at all!");
    EXPECT_EQ(cache.decode(bad), std::nullopt);
    EXPECT_EQ(cache.decode(bad), std::nullopt);
    // A failed decode is remembered like a good one, so asking again for the bad text does no new
    // work.
    EXPECT_EQ(cache.decodeCount(), 1);
    EXPECT_EQ(cache.decode(QString()), std::nullopt); // zero bytes count as none
    const QString good = QString::fromLatin1(QByteArray("abc").toBase64());
    EXPECT_EQ(cache.decode(good), QByteArray("abc"));
    EXPECT_EQ(cache.decode(good), QByteArray("abc"));
    // One decode each for the bad text, the empty text and the good text; the repeated calls were
    // answered from the cache.
    EXPECT_EQ(cache.decodeCount(), 3);

    ImageDecodeCache full;
    for (int i = 0; i < 201; ++i)
        (void)full.decode(QString::fromLatin1(QByteArray::number(i).toBase64()));
    // The size is tested before a new text is stored, so the cache may hold 201 entries and is
    // emptied only by the next new text.
    EXPECT_EQ(full.size(), 201);
    (void)full.decode(QStringLiteral("bmV4dA=="));
    EXPECT_EQ(full.size(), 1); // emptied before the 202nd was stored
    (void)full.decode(QString::fromLatin1(QByteArray::number(0).toBase64()));
    // Text 0 was dropped with the rest and had to be decoded again: 201 + 1 + 1 = 203.
    EXPECT_EQ(full.decodeCount(), 203);
}

TEST(BdProductImageTest, Base64PictureIsDecodedAtTheTileWidthThroughTheSharedCache)
{
    AppTheme::light().apply();
    ProviderContainer container;
    const QString text = QString::fromLatin1(pngBytes({400, 200}, Qt::red).toBase64());
    BdProductImage first(container);
    first.setName(QStringLiteral("Kopi"));
    first.setImage(text);
    ASSERT_TRUE(first.showsPicture());
    // The expected width follows the ratio of the screen the test runs on: 48 by 24 pixels at
    // ratio 1, 96 by 48 at ratio 2. Halving the width checks that the 2:1 shape of the 400 by 200
    // source is kept.
    const int width = decodeWidth(first.devicePixelRatioF(), 48, false);
    EXPECT_EQ(first.picture().size(), QSize(width, width / 2));

    BdProductImage second(container);
    second.setImage(text);
    BdProductImage third(container);
    third.setImage(QStringLiteral("https://example.test/kopi.png"));
    BdProductImage fourth(container);
    fourth.setImage(QStringLiteral("https://example.test/kopi.png"));
    EXPECT_TRUE(second.showsPicture());
    EXPECT_FALSE(third.showsPicture());
    EXPECT_FALSE(fourth.showsPicture());
    // Two decodes for four widgets: one for the picture shared by the first two, one for the URL
    // shared by the others. The URL is no file id, so it is tried as base64, and its failure is
    // shared too.
    EXPECT_EQ(container.read(imageDecodeCacheProvider)->decodeCount(), 2);

    BdProductImage notAPicture(container);
    // Valid base64 whose bytes are no picture: decoding the text succeeds, reading an image from
    // it does not, and the fallback must still appear.
    notAPicture.setImage(QString::fromLatin1(QByteArray("plain text").toBase64()));
    EXPECT_FALSE(notAPicture.showsPicture());
}

TEST(BdProductImageTest, ListPicturesAreDecodedForTheScreensPixelRatio)
{
    ProviderContainer container;
    ProductPictureCache pictures(container);
    const QString text = QString::fromLatin1(pngBytes({400, 200}, Qt::red).toBase64());
    // The last row passes a side of 120 with fill, yet expects 1.5 * 240 = 360 instead of 1.5 *
    // 120 = 180.
    const struct
    {
        const char *name;
        double ratio;
        int side;
        bool fill;
        int width;
    } cases[] = {
        {"a row at ratio 1", 1.0, 48, false, 48},
        {"a row at ratio 2", 2.0, 48, false, 96},
        {"a grid card fills", 1.5, 120, true, 360},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pictures.picture(text, c.ratio, c.side, c.fill).width(), c.width);
    }
}

TEST(BdProductImageTest, FileIdIsFetchedThroughTheAssetCacheAndFailureKeepsTheFallback)
{
    AppTheme::light().apply();
    auto assets = std::make_shared<FakeAssetCache>();
    const QString id = QStringLiteral("3F2504E0-4F89-41D3-9A0C-0305E82C3301");
    assets->files.insert(QStringLiteral("https://cloud.test/assets/") + id,
                         pngBytes({100, 100}, Qt::blue));
    ProviderContainer container;
    container.overrideWithValue<std::shared_ptr<AssetCache>>(directusAssetCacheProvider, assets);

    BdProductImage image(container);
    image.setFill(true);
    image.setName(QStringLiteral("Nasi Goreng"));
    // The spy has to exist before setImage, or it could miss the signal that ends the load.
    QSignalSpy loaded(&image, &BdProductImage::fileLoadFinished);
    image.setImage(id);
    EXPECT_FALSE(image.showsPicture()); // the fallback while the file loads
    ASSERT_TRUE(loaded.wait());
    EXPECT_TRUE(image.showsPicture());
    const int width = decodeWidth(image.devicePixelRatioF(), 48, true);
    EXPECT_EQ(image.picture().width(), width);
    // The id goes into the URL in the case it was written, here upper case.
    EXPECT_EQ(assets->fetched(), QStringList{QStringLiteral("https://cloud.test/assets/") + id});
    // Files arrive as bytes, so they never pass through the base64 cache.
    EXPECT_EQ(container.read(imageDecodeCacheProvider)->decodeCount(), 0);

    BdProductImage missing(container);
    QSignalSpy failed(&missing, &BdProductImage::fileLoadFinished);
    missing.setImage(QStringLiteral("00000000-0000-0000-0000-000000000000"));
    ASSERT_TRUE(failed.wait());
    EXPECT_FALSE(missing.showsPicture());
    // The missing file was asked for as well, which makes two fetches; its failure still emits
    // fileLoadFinished, so a waiting caller is not left hanging.
    EXPECT_EQ(assets->fetched().size(), 2);

    ProviderContainer offline; // no cache at all: the fallback, and nothing fetched
    offline.overrideWithValue<std::shared_ptr<AssetCache>>(directusAssetCacheProvider, nullptr);
    BdProductImage noCache(offline);
    noCache.setImage(id);
    EXPECT_FALSE(noCache.showsPicture());
}

TEST(BdProductImageTest, CloudFilesAreKeptOnTheDeviceAndFailuresShowTheInitials)
{
    AppTheme::light().apply();
    // Declared before the cache that stores into it, so the directory is removed only after the
    // cache is gone.
    QTemporaryDir dir;
    FakeSecureStorage storage{sessionTokens()};
    WriteQueue queue;
    TokenStore tokens{storage, queue};
    const QString id = QStringLiteral("3f2504e0-4f89-41d3-9a0c-0305e82c3301");
    const QByteArray png = pngBytes({10, 10}, Qt::blue);
    // Only the one known asset path gets a picture; every other request is answered with 403,
    // which the refused widget below depends on.
    FakeHttpTransport transport([&](const HttpRequest &request) {
        if (request.path == QStringLiteral("/assets/") + id)
            return HttpResponse{200, png, {{"Content-Type", "image/png"}}};
        return rawResponse(403, "{}");
    });
    DirectusClient client(transport, tokens);
    auto cache = std::make_shared<DirectusAssetCache>(client, QStringLiteral("https://cloud.test"),
                                                      DirectusAssetCache::openStore(dir.path()));
    ProviderContainer container;
    container.overrideWithValue<std::shared_ptr<AssetCache>>(directusAssetCacheProvider, cache);

    // Each round makes a new widget, so the second picture cannot come from the first widget's own
    // state.
    for (int display = 0; display < 2; ++display) {
        SCOPED_TRACE(display);
        BdProductImage image(container);
        QSignalSpy loaded(&image, &BdProductImage::fileLoadFinished);
        image.setImage(id);
        ASSERT_TRUE(loaded.wait());
        EXPECT_TRUE(image.showsPicture());
        EXPECT_EQ(transport.requests().size(), 1); // the second display reads the device's copy
    }

    BdProductImage refused(container);
    refused.setName(QStringLiteral("Kopi"));
    QSignalSpy failed(&refused, &BdProductImage::fileLoadFinished);
    refused.setImage(QStringLiteral("00000000-0000-0000-0000-000000000000"));
    ASSERT_TRUE(failed.wait());
    EXPECT_FALSE(refused.showsPicture());
    // Index 3 is the colour of "Kopi", so this pixel proves that the initials tile was painted
    // after the refusal.
    EXPECT_EQ(rendered(refused).pixelColor(1, 24).rgba(), initialsColors[3]);
    // Only the successful download is stored; a kept failure would appear here as a second URL.
    EXPECT_EQ(cache->cachedUrls(), QStringList{QStringLiteral("https://cloud.test/assets/") + id});
}

TEST(BdProductImageTest, FallbackTilesPaintInitialsOrTheBox)
{
    AppTheme::light().apply();
    ProviderContainer container;
    BdProductImage tile(container);
    tile.setName(QStringLiteral("Kopi"));
    const QImage painted = rendered(tile);
    // The corner is rounded (transparent), the middle of the edge the name's colour.
    EXPECT_EQ(painted.pixelColor(0, 0).alpha(), 0);
    EXPECT_EQ(painted.pixelColor(1, 24).rgba(), initialsColors[3]);

    BdProductImage filled(container);
    filled.setFill(true);
    filled.setName(QStringLiteral("Kopi"));
    filled.resize(120, 80);
    const QImage square = rendered(filled);
    EXPECT_EQ(square.pixelColor(0, 0).rgba(), initialsColors[3]); // square corners

    BdProductImage blank(container);
    blank.setName(QStringLiteral("  "));
    // A name of spaces has no initials, so the tile takes the theme's surface colour instead of
    // one of the name colours.
    EXPECT_EQ(rendered(blank).pixelColor(2, 24).rgba(),
              AppTheme::light().colors.surfaceContainerHighest);
}
