/*
 * Answers paint-time requests for pictures without waiting for the network. Base64 texts are
 * decoded on the spot; file ids are looked up in m_files, and a miss starts one background fetch
 * and returns a null image. The end of the fetch moves the key from m_loading to m_files or
 * m_failed, then signals the view to ask again.
 */
#include "ui/core/widgets/product_picture_cache.h"

#include "application/core/cloud/asset_cache_providers.h"
#include "application/core/providers/provider_container.h"
#include "foundation/utils/run_async.h"
#include "ui/core/widgets/bd_product_image.h"
#include "ui/core/widgets/image_decode_cache.h"
#include "data/remote/asset_cache.h"

#include <QThreadPool>

#include <algorithm>
#include <stdexcept>

ProductPictureCache::ProductPictureCache(ProviderContainer &container, QObject *parent)
    : QObject(parent)
    , m_assets(container.read(directusAssetCacheProvider))
    , m_fetchPool(container.read(assetFetchPoolProvider))
    , m_decodes(container.read(imageDecodeCacheProvider))
{}

QImage ProductPictureCache::picture(const QString &image, int width)
{
    using namespace BdProductImageRules;
    if (image.isEmpty() || width < 1)
        return {};
    if (!isFileId(image)) {
        const std::optional<QByteArray> bytes = m_decodes ? m_decodes->decode(image) : std::nullopt;
        return bytes ? decodeAt(*bytes, width) : QImage();
    }
    // The width is part of the key, so one file is kept, loaded and marked as failed separately
    // for each width, as in "id@96" and "id@192".
    const QString key = image + QLatin1Char('@') + QString::number(width);
    if (const QImage *kept = m_files.object(key))
        return *kept;
    if (m_assets && !m_failed.contains(key) && !m_loading.contains(key))
        fetch(image, width, key);
    return {};
}

QImage ProductPictureCache::picture(const QString &image, double pixelRatio, int side, bool fill)
{
    return picture(image, BdProductImageRules::decodeWidth(pixelRatio, side, fill));
}

void ProductPictureCache::fetch(const QString &image, int width, const QString &key)
{
    // Marked before the work starts, so repaints during the fetch do not start it again.
    m_loading.insert(key);
    const QString url = m_assets->baseUrl() + QStringLiteral("/assets/") + image;
    // Runs on the fetch pool, so it captures copies and the shared asset cache, never this object.
    const auto load = [assets = m_assets, url, width] {
        QImage picture = BdProductImageRules::decodeAt(assets->fetch(url), width);
        if (picture.isNull())
            throw std::runtime_error("not a picture");
        return picture;
    };
    whenFinished(runAsync(load, m_fetchPool.get()), this,
                 [this, image, key](const QFuture<QImage> &done) {
                     m_loading.remove(key);
                     try {
                         auto picture = std::make_unique<QImage>(resultOf(done));
                         // Cost is in kilobytes to match maxKilobytes: 160000 bytes count as 156.
                         // The floor of 1 keeps tiny pictures from counting as free.
                         const int cost = std::max(1, int(picture->sizeInBytes() / 1024));
                         // The cache takes ownership and may delete the picture at once or later,
                         // so picture() returns copies.
                         m_files.insert(key, picture.release(), cost);
                     } catch (...) {
                         m_failed.insert(key); // offline with nothing cached, or a bad answer
                     }
                     Q_EMIT pictureReady(image);
                 });
}
