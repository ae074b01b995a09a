#include "application/products/product_form_actions.h"

#include "application/core/providers/provider_container.h"
#include "foundation/utils/app_exception.h"
#include "foundation/utils/refusal_text.h"
#include "foundation/utils/run_async.h"
#include "application/categories/category_providers.h"
#include "application/categories/data/category_repository.h"
#include "application/products/product_providers.h"
#include "application/products/data/product_repository.h"
#include "application/units/unit_providers.h"
#include "application/units/data/unit_repository.h"
#include "application/services/printer/printer_providers.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

namespace {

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
        if (!target) {
            return products->create(categoryId, image, input.items, input.name, input.type,
                                    input.units, unitId);
        }
        products->update(categoryId, *target, image, input.items, input.name, input.type,
                         input.units, unitId);
        return *target;
    });
}

QFuture<void> remove(ProviderContainer &container, const QString &productId)
{
    return runAsync([products = container.read(productRepositoryProvider), productId] {
        try {
            products->remove(productId);
        } catch (...) {
            rethrowRefusalOr(std::current_exception(), QStringLiteral("Gagal menghapus produk"));
        }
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
        if (const std::optional<Product> product = products->getById(productId))
            out.productName = product->name;
        out.items = products->itemsOf(productId);
        return out;
    });
}

QFuture<PrintOutcome> printLabels(ProviderContainer &container, QList<BarcodeLabelRequest> requests)
{
    return runAsync(
        [service = container.read(thermalPrinterServiceProvider), requests = std::move(requests)] {
            if (!service->ensurePermission())
                return PrintOutcome::PermissionDenied;
            if (!service->connect())
                return PrintOutcome::ConnectFailed;
            return service->printBarcodeLabels(requests) ? PrintOutcome::Printed
                                                         : PrintOutcome::NotPrinted;
        });
}

QFuture<QString> encodeImage(const QString &path)
{
    return runAsync([path] {
        QImageReader reader(path);
        reader.setAutoTransform(true);
        QImage image = reader.read();
        if (image.isNull())
            throw AppException(QStringLiteral("Gagal memproses gambar"));
        if (image.width() > maxImageWidth)
            image = image.scaledToWidth(maxImageWidth, Qt::SmoothTransformation);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (!image.save(&buffer, "JPEG", imageQuality))
            throw AppException(QStringLiteral("Gagal memproses gambar"));
        return QString::fromLatin1(bytes.toBase64());
    });
}

} // namespace ProductFormActions
