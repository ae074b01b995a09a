#pragma once

#include "data/local/tables/catalogue_tables.h"
#include "application/products/product_form_rules.h"
#include "application/services/printer/thermal_printer_service.h"

#include <QFuture>
#include <QList>
#include <QString>

#include <optional>

class ProviderContainer;

// The product form's reads and writes, each run off the GUI thread through the repositories
// the container holds; a failure comes back as the future's exception.
namespace ProductFormActions {

// The product, its items, conversions, stock-history answer and its category, one after another.
[[nodiscard]] QFuture<StoredProductForm> load(ProviderContainer &container,
                                              const QString &productId);

// Creates (no target) or updates the product; yields its id.
[[nodiscard]] QFuture<QString> save(ProviderContainer &container,
                                    const std::optional<QString> &target,
                                    const std::optional<QString> &categoryId,
                                    const std::optional<QString> &image, const QString &unitId,
                                    const ProductSaveInput &input);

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

// How a label print ended.
enum class PrintOutcome { PermissionDenied, ConnectFailed, Printed, NotPrinted };

// Permission, connection and the labels, in that order, through the saved printer's service.
[[nodiscard]] QFuture<PrintOutcome> printLabels(ProviderContainer &container,
                                                QList<BarcodeLabelRequest> requests);

// The picked file's bytes scaled to at most 1024 px wide and written as JPEG at quality 80, as
// Base64 text; throws when the file is not a readable image.
[[nodiscard]] QFuture<QString> encodeImage(const QString &path);

} // namespace ProductFormActions
