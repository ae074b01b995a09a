#pragma once

#include "data/local/tables/customer_supplier_tables.h"
#include "features/purchase/data/purchase_repository.h"

#include <QByteArray>
#include <QFuture>
#include <QString>

class ProviderContainer;
class SyncRecorder;

namespace PurchaseActions {

inline const QString noteFailedText = QStringLiteral("Gagal membuat dokumen");

// The purchase note of a purchase opened under a local or a cloud id: a cloud id goes through
// the id map before the local reads. Blocking; throws AppException(noteFailedText) when the
// device holds no such purchase, and the store's errors.
[[nodiscard]] QByteArray buildNote(const PurchaseRepository &repository,
                                   const SyncRecorder *recorder, const QString &businessName,
                                   const QString &id);
// Records the purchase of the form off the GUI thread: the supplier is copied to the device
// first when it was picked from a cloud list. Fails with the store's error when nothing was
// booked; a purchase booked but not queued comes back with allQueued false.
[[nodiscard]] QFuture<CreatedPurchase> create(ProviderContainer &container, Supplier supplier,
                                              NewPurchase purchase);
// Every purchase list and summary is read again, whatever its filter.
void refreshLists(ProviderContainer &container);
// After a void: the purchase's detail, every list and summary of purchases and the finance
// views that show its payment are read again.
void refreshAfterVoid(ProviderContainer &container, const QString &id);

} // namespace PurchaseActions
