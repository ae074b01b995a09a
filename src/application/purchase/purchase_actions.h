#pragma once

#include "data/local/tables/customer_supplier_tables.h"
#include "data/local/tables/catalogue_tables.h"
#include "application/purchase/purchase_form_rules.h"
#include "application/purchase/data/purchase_repository.h"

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
// first when it was picked from a cloud list. Fails (also when the stores cannot be reached) with
// the store's error when nothing was booked; a purchase booked but not queued comes back with
// allQueued false.
[[nodiscard]] QFuture<CreatedPurchase> create(ProviderContainer &container, Supplier supplier,
                                              NewPurchase purchase);
// Voids the purchase off the GUI thread, reversing its payment and its stock as chosen; true
// when this call voided it, false when it was void already. The lists, the detail and the
// finance views follow the tables it writes.
[[nodiscard]] QFuture<bool> voidPurchase(ProviderContainer &container, QString id,
                                         bool refundPayment, bool restoreStock);
// The note of the purchase as a PDF, built off the GUI thread (see buildNote).
[[nodiscard]] QFuture<QByteArray> note(ProviderContainer &container, QString businessName,
                                       QString id);
// Builds the purchase's note under the business name and hands it to the print dialog. Fails
// with noteFailedText, whatever failed; a cancelled dialog is no failure.
[[nodiscard]] QFuture<void> printNote(ProviderContainer &container, QString id);
// The form lines of newly picked items, each in the units its product is bought in; an item the
// device lacks buys in the fallback unit.
[[nodiscard]] QFuture<QList<PurchaseFormLine>> linesFor(ProviderContainer &container,
                                                        QList<PurchasePick> picks);
// The items of a product the picker offers.
[[nodiscard]] QFuture<QList<Item>> itemsOf(ProviderContainer &container, QString productId);

} // namespace PurchaseActions
