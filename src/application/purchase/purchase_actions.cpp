/*
 * Runs the purchase page's actions and hands each result back as a future. Repositories are read
 * from the container on the calling thread first; the worker then gets shared pointers and its own
 * copies of the arguments, so it never reaches into the container. Printing is the longest path:
 * it chains the business name, the built note and the print dialog as steps that pass their
 * results through shared holders. buildNote is the blocking core that note wraps for the worker.
 */
#include "application/purchase/purchase_actions.h"

#include "foundation/utils/app_exception.h"
#include "data/local/cloud_collections.h"
#include "application/core/sync/sync_service_providers.h"
#include "foundation/utils/run_async.h"
#include "application/products/product_providers.h"
#include "application/products/data/product_repository.h"
#include "application/common/data/write_support.h"
#include "application/purchase/purchase_providers.h"
#include "application/suppliers/supplier_providers.h"
#include "application/suppliers/data/supplier_repository.h"
#include "application/units/unit_providers.h"
#include "application/units/data/unit_repository.h"
#include "application/services/pdf/pdf_output_providers.h"
#include "application/services/pdf/purchase_pdf_service.h"
#include "application/settings/settings_providers.h"

#include <exception>
#include <memory>

namespace PurchaseActions {

QByteArray buildNote(const PurchaseRepository &repository, const SyncRecorder *recorder,
                     const QString &businessName, const QString &id)
{
    // Purchase and lines are both read under this one mapped id, so the note cannot pair one
    // purchase with the lines of another.
    const QString localId = WriteSupport::localId(recorder, QString(Collection::Purchase), id);
    const std::optional<PurchaseRow> purchase = repository.getPurchase(localId);
    if (!purchase)
        throw AppException(noteFailedText);
    return PurchasePdfService::build(businessName, repository.lines(localId), *purchase);
}

QFuture<CreatedPurchase> create(ProviderContainer &container, Supplier supplier,
                                NewPurchase purchase)
{
    std::shared_ptr<SupplierRepository> suppliers;
    std::shared_ptr<PurchaseRepository> purchases;
    // A provider that throws while it is read becomes a failed future, so the caller meets one
    // error path for setup and for the booking itself.
    try {
        suppliers = container.read(supplierRepositoryProvider);
        purchases = container.read(purchaseRepositoryProvider);
    } catch (...) {
        return QtFuture::makeExceptionalFuture<CreatedPurchase>(std::current_exception());
    }
    // Mutable because the worker writes the supplier id into its own copy of the purchase.
    return runAsync([suppliers, purchases, supplier = std::move(supplier),
                     purchase = std::move(purchase)]() mutable {
        // This has to come before create, which books the purchase under this id. If it throws,
        // create is not reached and nothing is booked.
        purchase.supplierId = suppliers->ensureLocalId(supplier);
        return purchases->create(purchase);
    });
}

QFuture<bool> voidPurchase(ProviderContainer &container, QString id, bool refundPayment,
                           bool restoreStock)
{
    std::shared_ptr<PurchaseRepository> repository;
    try {
        repository = container.read(purchaseRepositoryProvider);
    } catch (...) {
        return QtFuture::makeExceptionalFuture<bool>(std::current_exception());
    }
    return runAsync([repository, id = std::move(id), refundPayment, restoreStock] {
        return repository->voidPurchase(id, refundPayment, restoreStock);
    });
}

QFuture<QByteArray> note(ProviderContainer &container, QString businessName, QString id)
{
    return runAsync(
        [repository = container.read(purchaseRepositoryProvider),
         recorder = container.read(syncRecorderProvider), businessName = std::move(businessName),
         id = std::move(id)] { return buildNote(*repository, recorder.get(), businessName, id); });
}

QFuture<void> printNote(ProviderContainer &container, QString id)
{
    // The steps can run after this function has returned, so name and pdf live in shared holders:
    // one step fills them, a later one reads them.
    auto name = std::make_shared<QString>();
    auto pdf = std::make_shared<QByteArray>();
    // Only a plain pointer is kept: the chain does not extend the container's life.
    ProviderContainer *owner = &container;
    const QList<Step> steps{
        [owner, name] {
            return thenOn(owner, businessNameOrDefault(*owner),
                          [name](const QFuture<QString> &named) { *name = resultOf(named); });
        },
        [owner, name, pdf, id] {
            // The name is dereferenced when this step runs, not when the list is built, so the
            // step must stay behind the one that fills it.
            return thenOn(owner, note(*owner, *name, id),
                          [pdf](const QFuture<QByteArray> &built) { *pdf = resultOf(built); });
        },
        // The print dialog belongs on this thread.
        [owner, pdf] {
            (void)PurchasePdfService::printPdf(*owner->read(pdfPrinterProvider), *pdf);
            return QFuture<void>(QtFuture::makeReadyFuture());
        },
    };
    return thenOn(owner, runSteps(owner, steps), [](QFuture<void> done) {
        try {
            // Waiting rethrows the exception a failed step stored. Without this call a failed
            // chain would end here as a success.
            done.waitForFinished();
        } catch (...) {
            throw AppException(noteFailedText);
        }
    });
}

QFuture<QList<PurchaseFormLine>> linesFor(ProviderContainer &container, QList<PurchasePick> picks)
{
    std::shared_ptr<UnitRepository> units;
    try {
        units = container.read(unitRepositoryProvider);
    } catch (const std::exception &) {
        // Without a unit repository the form still opens: each pick then gets an empty option
        // list.
        units = nullptr;
    }
    return runAsync([units, picks = std::move(picks)] {
        QList<PurchaseFormLine> built;
        for (const PurchasePick &pick : picks) {
            QList<UnitOption> options;
            // The catch sits inside the loop so that one failing item does not cost the other
            // picks their lines. Its options stay empty, newLine leaves the unit unset, and
            // PurchaseForm::inputs later fills in the fallback unit.
            try {
                if (units)
                    options = units->optionsForItem(pick.itemId);
            } catch (const std::exception &) {
                // An item the device lacks buys in the fallback unit.
            }
            built << PurchaseForm::newLine(pick, options);
        }
        return built;
    });
}

QFuture<QList<Item>> itemsOf(ProviderContainer &container, QString productId)
{
    return runAsync([repository = container.read(productRepositoryProvider),
                     productId = std::move(productId)] { return repository->itemsOf(productId); });
}

} // namespace PurchaseActions
