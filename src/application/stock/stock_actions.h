#pragma once

#include "application/stock/data/stock_repository.h"
#include "application/units/data/unit_repository.h"

#include <QFuture>
#include <QList>
#include <QString>

#include <optional>

class ProviderContainer;

// The stock screens' writes and one-off reads, run off the GUI thread. The lists follow the
// ledger's tables, so a write refreshes nothing by hand.
namespace StockActions {

// Fails with the stock that is left when the stored balance no longer covers a removal, else with
// "Gagal menyimpan penyesuaian stok".
[[nodiscard]] QFuture<void> adjust(ProviderContainer &container, StockAdjustment adjustment);
[[nodiscard]] QFuture<QList<UnitOption>> unitOptions(ProviderContainer &container, QString itemId);
// Creates a card with the title as typed; the id to open it by: its cloud id when one is
// already mapped, else the local id.
[[nodiscard]] QFuture<QString> createCard(ProviderContainer &container, QString title);

// The stock screens read the low-stock summary at this threshold.
inline constexpr qint64 lowThreshold = 5;

} // namespace StockActions
