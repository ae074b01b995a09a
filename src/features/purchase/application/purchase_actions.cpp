#include "features/purchase/application/purchase_actions.h"

#include "core/utils/app_constants.h"
#include "core/utils/app_exception.h"
#include "features/finance/application/finance_providers.h"
#include "features/products/data/write_support.h"
#include "features/purchase/application/purchase_providers.h"
#include "features/purchase/data/purchase_repository.h"
#include "services/pdf/purchase_pdf_service.h"

namespace PurchaseActions {

QByteArray buildNote(const PurchaseRepository &repository, const SyncRecorder *recorder,
                     const QString &businessName, const QString &id)
{
    const QString localId = WriteSupport::localId(recorder, QString(Collection::Purchase), id);
    const std::optional<PurchaseRow> purchase = repository.getPurchase(localId);
    if (!purchase)
        throw AppException(noteFailedText);
    return PurchasePdfService::build(businessName, repository.lines(localId), *purchase);
}

void refreshLists(ProviderContainer &container)
{
    const auto reload = container.read(purchasesReloadProvider);
    reload->set(reload->state() + 1);
}

void refreshAfterVoid(ProviderContainer &container, const QString &id)
{
    container.invalidate(purchaseDetailProvider(id));
    refreshLists(container);
    container.invalidate(accountsBalanceProvider);
    container.invalidate(totalCashBankProvider);
    const auto statements = container.read(statementsReloadProvider);
    statements->set(statements->state() + 1);
}

} // namespace PurchaseActions
