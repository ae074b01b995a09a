#pragma once

#include "data/local/tables/catalogue_tables.h"
#include "application/services/printer/thermal_printer_service.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

// The barcode label sheet's rules over the stored items of one product.
namespace BarcodeLabels {

inline constexpr int minCopies = 1;
inline constexpr int maxCopies = 99;

// The items that can carry a label (a SKU that is not blank), in the order given.
[[nodiscard]] QList<Item> labelledItems(const QList<Item> &items);
// The item's variant on its label: its name unless it is empty or the product's name.
[[nodiscard]] std::optional<QString> variantOf(const QString &productName, const Item &item);
// The product name, with " - " and the variant when there is one.
[[nodiscard]] QString titleOf(const QString &productName, const Item &item);
// Copies per item id; an item without an entry prints once.
[[nodiscard]] int copiesOf(const QHash<QString, int> &copies, const Item &item);
[[nodiscard]] int total(const QList<Item> &items, const QHash<QString, int> &copies);
// One request per item, in the order given.
[[nodiscard]] QList<BarcodeLabelRequest>
requests(const QString &productName, const QList<Item> &items, const QHash<QString, int> &copies);

} // namespace BarcodeLabels
