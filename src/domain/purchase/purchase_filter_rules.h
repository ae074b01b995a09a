#pragma once

#include "domain/purchase/purchase_models.h"

#include <QDate>
#include <QStringList>

#include <optional>

namespace PurchaseFilterRules {

inline const QString allLabel = QStringLiteral("Semua");

// The period rows of the filter drawer, in order.
[[nodiscard]] const QStringList &presetLabels();
// The filter after a preset row: "Semua" clears the period and keeps the search; another
// preset takes its day bounds and label; an unknown label changes nothing.
[[nodiscard]] PurchaseFilter applyPreset(const PurchaseFilter &current, const QString &label);
// The whole days from `first` to `last` (put in order), labelled "dd/MM/yyyy – dd/MM/yyyy".
[[nodiscard]] PurchaseFilter customRange(const PurchaseFilter &current, const QDate &first,
                                         const QDate &last);
// The filter with another search text, as typed.
[[nodiscard]] PurchaseFilter withSearch(const PurchaseFilter &current, const QString &search);
// Both dates set.
[[nodiscard]] bool hasPeriod(const PurchaseFilter &filter);
// A period label that is none of the preset rows.
[[nodiscard]] bool isCustom(const PurchaseFilter &filter);

} // namespace PurchaseFilterRules
