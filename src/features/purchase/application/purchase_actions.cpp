/*
 * Carries out the purchase screens' actions: building the note, recording a purchase and making
 * stale views read again. The refresh functions work by invalidating providers or raising the
 * reload counters that providers watch, and hand no data over themselves.
 */
#include "features/purchase/application/purchase_actions.h"

#include "core/utils/app_constants.h"
#include "core/utils/app_exception.h"
#include "core/utils/run_async.h"
#include "features/finance/application/finance_providers.h"
#include "features/products/data/write_support.h"
#include "features/purchase/application/purchase_providers.h"
#include "features/suppliers/application/supplier_providers.h"
#include "features/suppliers/data/supplier_repository.h"
#include "services/pdf/purchase_pdf_service.h"

namespace PurchaseActions {

QByteArray buildNote(const PurchaseRepository &repository, const SyncRecorder *recorder,
                     const QString &businessName, const QString &id)
{
    const QString localId = WriteSupport::localId(recorder, QString(Collection::Purchase), id);
    const std::optional<PurchaseRow> purchase = repository.getPurchase(localId);
    // Checked before the lines are read, so a missing purchase ends here and no document without a
    // head is built.
    if (!purchase)
        throw AppException(noteFailedText);
    return PurchasePdfService::build(businessName, repository.lines(localId), *purchase);
}

QFuture<CreatedPurchase> create(ProviderContainer &container, Supplier supplier,
                                NewPurchase purchase)
{
    // The repositories are read from the container before the task starts, so the task itself
    // never touches the container. It owns the supplier and the purchase, and is mutable because
    // it fills in the supplier id.
    return runAsync([suppliers = container.read(supplierRepositoryProvider),
                     purchases = container.read(purchaseRepositoryProvider),
                     supplier = std::move(supplier), purchase = std::move(purchase)]() mutable {
        // Must precede create(), which needs the id as the device knows it; if this throws, no
        // purchase is recorded.
        purchase.supplierId = suppliers->ensureLocalId(supplier);
        return purchases->create(purchase);
    });
}

void refreshLists(ProviderContainer &container)
{
    // Only the change of the number counts: the list and the summary providers watch it, under
    // every filter.
    const auto reload = container.read(purchasesReloadProvider);
    reload->set(reload->state() + 1);
}

void refreshAfterVoid(ProviderContainer &container, const QString &id)
{
    // The detail does not watch the reload counter, so refreshLists() alone would leave it showing
    // the state before the void.
    container.invalidate(purchaseDetailProvider(id));
    refreshLists(container);
    container.invalidate(accountsBalanceProvider);
    container.invalidate(totalCashBankProvider);
    const auto statements = container.read(statementsReloadProvider);
    statements->set(statements->state() + 1);
}

} // namespace PurchaseActions
