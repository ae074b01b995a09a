#pragma once

#include "domain/purchase/product_pick_selection.h"
#include "domain/purchase/purchase_models.h"
#include "application/units/data/unit_repository.h"

#include <QList>
#include <QString>

#include <optional>

// One item picked for a purchase: its product, the item, the text of its line and its cost.
using PurchasePick = PickedItem;

// One line of the purchase form as the user edits it.
struct PurchaseFormLine
{
    QString productId{};
    QString itemId{};
    QString label{};
    QList<UnitOption> options{};
    std::optional<UnitOption> unit{};
    QString priceText{};
    QString qtyText{};

    bool operator==(const PurchaseFormLine &) const = default;
};

namespace PurchaseForm {

// A new line for a pick: the base unit chosen (none without a primary option), the cost as
// the price (empty for 0) and quantity 1.
[[nodiscard]] PurchaseFormLine newLine(const PurchasePick &pick, const QList<UnitOption> &options);
// The picks that have no line yet, in their order.
[[nodiscard]] QList<PurchasePick> picksToAdd(const QList<PurchaseFormLine> &lines,
                                             const QList<PurchasePick> &picks);
// Price times quantity over all lines; none when the sum does not fit in 64 bits.
[[nodiscard]] std::optional<qint64> total(const QList<PurchaseFormLine> &lines);
// "Simpan " and the total; the total left out when it does not fit.
[[nodiscard]] QString saveLabel(const QList<PurchaseFormLine> &lines);
// The values handed to the repository: a line without a unit buys in "unit-pcs", factor 1.
[[nodiscard]] QList<PurchaseLineInput> inputs(const QList<PurchaseFormLine> &lines);
// The first check that fails, in the order the user is told, or none. A line whose quantity is
// below 1, or whose amounts do not fit in 64 bits, fails the quantity check.
[[nodiscard]] std::optional<QString> validate(bool hasSupplier, bool hasAccount,
                                              const QList<PurchaseFormLine> &lines);
// "Dus (dus)", or the name alone without a symbol.
[[nodiscard]] QString unitOptionText(const UnitOption &option);
// "1 Dus = 12 satuan utama" for a factor above 1, else empty.
[[nodiscard]] QString unitNote(const std::optional<UnitOption> &unit);
// The line with the first option of that unit id chosen; the price text stays.
[[nodiscard]] PurchaseFormLine withUnit(PurchaseFormLine line, const QString &unitId);

} // namespace PurchaseForm
