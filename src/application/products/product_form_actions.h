#pragma once

#include "data/local/tables/catalogue_tables.h"
#include "application/products/product_form_rules.h"
#include "application/services/printer/thermal_printer_service.h"

#include <QFuture>
#include <QList>
#include <QString>

#include <exception>
#include <optional>

class ProviderContainer;

// The product form's reads and writes, each run off the GUI thread through the repositories
// the container holds; a failure comes back as the future's exception.
namespace ProductFormActions {

// The product, its items, conversions, stock-history answer and its category, one after another.
[[nodiscard]] QFuture<StoredProductForm> load(ProviderContainer &container,
                                              const QString &productId);

// Creates (no target) or updates the product; yields its id. A product stored but not wholly
// queued fails with "Gagal menyimpan produk" (see storedProductOf).
[[nodiscard]] QFuture<QString> save(ProviderContainer &container,
                                    const std::optional<QString> &target,
                                    const std::optional<QString> &categoryId,
                                    const std::optional<QString> &image, const QString &unitId,
                                    const ProductSaveInput &input);

// The product a failed save stored all the same, to be updated by the next save.
[[nodiscard]] std::optional<QString> storedProductOf(const std::exception_ptr &failure);

// Fails with the repository's refusal (the product is used by a recipe, read-only access) or,
// for any other failure, "Gagal menghapus produk".
[[nodiscard]] QFuture<void> remove(ProviderContainer &container, const QString &productId);

// Every live item of the product, sellable and raw, cheapest first.
[[nodiscard]] QFuture<QList<Item>> itemsOf(ProviderContainer &container, const QString &productId);

// The stored product's name ("" when it is gone) and its items, as the label sheet lists them.
struct LabelSource
{
    QString productName;
    QList<Item> items;
};
[[nodiscard]] QFuture<LabelSource> labelSource(ProviderContainer &container,
                                               const QString &productId);

// Permission, connection and the labels, in that order, through the saved printer's service.
// Fails with "Izin Bluetooth ditolak", "Gagal terhubung ke printer" or "Gagal mencetak barcode".
[[nodiscard]] QFuture<void> printLabels(ProviderContainer &container,
                                        QList<BarcodeLabelRequest> requests);

// The picked file's bytes scaled to at most 1024 px wide and written as JPEG at quality 80, as
// Base64 text; throws when the file is not a readable image.
[[nodiscard]] QFuture<QString> encodeImage(const QString &path);

} // namespace ProductFormActions
