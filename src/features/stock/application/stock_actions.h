#pragma once

#include "features/stock/data/stock_repository.h"
#include "features/units/data/unit_repository.h"

#include <QFuture>
#include <QList>
#include <QString>

#include <optional>

class ProviderContainer;

// The stock screens' writes and one-off reads, run off the GUI thread, and what each screen
// refreshes after a write.
namespace StockActions {

// Throws InsufficientStockException when the stored balance no longer covers a removal.
[[nodiscard]] QFuture<void> adjust(ProviderContainer &container, StockAdjustment adjustment);
[[nodiscard]] QFuture<QList<UnitOption>> unitOptions(ProviderContainer &container, QString itemId);
// Creates a card with the title as typed; the id to open it by: its cloud id when one is
// already mapped, else the local id.
[[nodiscard]] QFuture<QString> createCard(ProviderContainer &container, QString title);

// The stock screens read the low-stock summary at this threshold.
inline constexpr qint64 lowThreshold = 5;

// After an adjustment from the stock page: the balance list of the search on show, the
// summary, all balances, all movements and the item's own history. The lists of other search
// texts and thresholds are disposed while unwatched, so these are all there are to refresh.
void refreshAfterAdjustment(ProviderContainer &container, const QString &search,
                            const QString &itemId);
// After an adjustment from a card: the card's movements and the stock page's lists, not the
// item's history.
void refreshAfterCardAdjustment(ProviderContainer &container, const QString &search,
                                const QString &cardId);

} // namespace StockActions
