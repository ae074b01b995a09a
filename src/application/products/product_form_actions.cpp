/*
 * Runs the product form's reads and writes as background tasks. Each function takes its
 * repositories or service from the container before the task starts and captures them with copies
 * of the arguments, so the task touches neither the container nor the caller's references. What a
 * task throws arrives through its future, in some cases reworded for the user. save() and
 * storedProductOf() belong together: the first keeps the product id inside its failure, and the
 * second takes it out again so that the next save can update that product.
 */
#include "application/products/product_form_actions.h"

#include "application/core/providers/provider_container.h"
#include "foundation/utils/app_exception.h"
#include "foundation/utils/refusal_text.h"
#include "application/common/run_refusing.h"
#include "foundation/utils/run_async.h"
#include "application/categories/category_providers.h"
#include "application/categories/data/category_repository.h"
#include "application/products/product_providers.h"
#include "application/products/data/product_partly_queued_exception.h"
#include "application/products/data/product_repository.h"
#include "application/units/unit_providers.h"
#include "application/units/data/unit_repository.h"
#include "application/services/printer/printer_providers.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

namespace {

// In pixels. Only the width is limited; the height follows from the aspect ratio.
constexpr int maxImageWidth = 1024;
constexpr int imageQuality = 80;

} // namespace

namespace ProductFormActions {

QFuture<StoredProductForm> load(ProviderContainer &container, const QString &productId)
{
    return runAsync([products = container.read(productRepositoryProvider),
                     units = container.read(unitRepositoryProvider),
                     categories = container.read(categoryRepositoryProvider), productId] {
        StoredProductForm out;
        out.product = products->getById(productId);
        out.items = products->itemsOf(productId);
        out.conversions = units->conversionsOf(productId);
        out.hasStockHistory = products->hasStockHistory(productId);
        // Without a product or a category the two category fields keep their defaults, and the
        // category repository is not asked.
        if (out.product && out.product->category && !out.product->category->isEmpty()) {
            out.category = categories->getById(*out.product->category);
            out.categoryPickerId = categories->pickerIdFor(*out.product->category);
        }
        return out;
    });
}

QFuture<QString> save(ProviderContainer &container, const std::optional<QString> &target,
                      const std::optional<QString> &categoryId, const std::optional<QString> &image,
                      const QString &unitId, const ProductSaveInput &input)
{
    return runAsync([products = container.read(productRepositoryProvider), target, categoryId,
                     image, unitId, input] {
        // The target alone decides between create and update.
        if (!target) {
            try {
                return products->create(categoryId, image, input.items, input.name, input.type,
                                        input.units, unitId);
            } catch (const ProductPartlyQueuedException &partly) {
                // Throws the same type with the same product id and changes only the message,
                // because storedProductOf() recognises the failure by its type. Other exceptions
                // from create pass through untouched.
                throw ProductPartlyQueuedException(partly.productId(),
                                                   QStringLiteral("Gagal menyimpan produk"));
            }
        }
        // Update failures are not reworded, and the caller already holds the id.
        products->update(categoryId, *target, image, input.items, input.name, input.type,
                         input.units, unitId);
        return *target;
    });
}

std::optional<QString> storedProductOf(const std::exception_ptr &failure)
{
    // Rethrowing a null exception pointer is undefined, so no failure has to be answered first.
    if (!failure)
        return std::nullopt;
    try {
        // The type held by an exception pointer can only be examined by throwing and catching it.
        // Nothing leaves this function: any other type means that no product id is known.
        std::rethrow_exception(failure);
    } catch (const ProductPartlyQueuedException &partly) {
        return partly.productId();
    } catch (...) {
        return std::nullopt;
    }
}

QFuture<void> remove(ProviderContainer &container, const QString &productId)
{
    return runRefusing(
        [products = container.read(productRepositoryProvider), productId] {
            products->remove(productId);
        },
        [](const std::exception_ptr &error) {
            // Chooses the text the user sees when the removal throws: the refusal's own, or this
            // one as the fallback.
            return refusalTextOr(error, QStringLiteral("Gagal menghapus produk"));
        });
}

QFuture<QList<Item>> itemsOf(ProviderContainer &container, const QString &productId)
{
    return runAsync([products = container.read(productRepositoryProvider), productId] {
        return products->itemsOf(productId);
    });
}

QFuture<LabelSource> labelSource(ProviderContainer &container, const QString &productId)
{
    return runAsync([products = container.read(productRepositoryProvider), productId] {
        LabelSource out;
        // When the product is gone the name stays empty, and the items are still read.
        if (const std::optional<Product> product = products->getById(productId))
            out.productName = product->name;
        out.items = products->itemsOf(productId);
        return out;
    });
}

QFuture<void> printLabels(ProviderContainer &container, QList<BarcodeLabelRequest> requests)
{
    std::shared_ptr<ThermalPrinterService> service;
    // The service is read on the calling thread, outside the task. A throw here is turned into a
    // failed future, so callers handle errors in one place only.
    try {
        service = container.read(thermalPrinterServiceProvider);
    } catch (...) {
        return QtFuture::makeExceptionalFuture(
            std::make_exception_ptr(AppException(QStringLiteral("Gagal mencetak barcode"))));
    }
    return runAsync([service, requests = std::move(requests)] {
        // The reason is collected inside the try block and thrown after it. Thrown inside, it
        // would be caught by the catch-all and replaced by the general message.
        QString refusal;
        try {
            // The chain stops at the first step that fails, so no connection is tried without
            // permission and nothing is printed without a connection.
            if (!service->ensurePermission())
                refusal = QStringLiteral("Izin Bluetooth ditolak");
            else if (!service->connect())
                refusal = QStringLiteral("Gagal terhubung ke printer");
            else if (!service->printBarcodeLabels(requests))
                refusal = QStringLiteral("Gagal mencetak barcode");
        } catch (...) {
            refusal = QStringLiteral("Gagal mencetak barcode");
        }
        if (!refusal.isEmpty())
            throw AppException(refusal);
    });
}

QFuture<QString> encodeImage(const QString &path)
{
    return runAsync([path] {
        QImageReader reader(path);
        // Has to be set before read(), which then applies the orientation stored in the file. The
        // width checked below is thus that of the upright picture.
        reader.setAutoTransform(true);
        QImage image = reader.read();
        if (image.isNull())
            throw AppException(QStringLiteral("Gagal memproses gambar"));
        // Only shrinks: 4096 by 3072 becomes 1024 by 768, while a picture 800 wide keeps its size.
        if (image.width() > maxImageWidth)
            image = image.scaledToWidth(maxImageWidth, Qt::SmoothTransformation);
        QByteArray bytes;
        // The buffer writes straight into bytes, which therefore has to be declared first and
        // outlive it.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (!image.save(&buffer, "JPEG", imageQuality))
            throw AppException(QStringLiteral("Gagal memproses gambar"));
        // Base64 is plain ASCII, so the Latin-1 conversion loses nothing.
        return QString::fromLatin1(bytes.toBase64());
    });
}

} // namespace ProductFormActions
