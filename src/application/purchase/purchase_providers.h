#pragma once

#include "application/core/pagination/loaded_paged_notifier.h"
#include "application/core/providers/future_notifier.h"
#include "application/core/providers/provider_container.h"
#include "foundation/utils/change_notifier.h"
#include "application/purchase/data/purchase_repository.h"
#include "domain/purchase/purchase_models.h"

#include <QString>

#include <memory>

class PurchaseRepository;

// The purchase list of one filter, 50 rows a page, from the cloud when it can be read.
class PurchasesPaged final : public LoadedPagedNotifier<PurchaseListItem, PurchaseFilter>
{
public:
    using LoadedPagedNotifier::LoadedPagedNotifier;
};

extern const Provider<std::shared_ptr<PurchaseRepository>> purchaseRepositoryProvider;
// The list page's filter; it starts at the default each time the list is opened.
extern const NotifierProvider<ValueNotifier<PurchaseFilter>> purchaseFilterProvider;
// The three reads follow the purchase tables and the cloud read API with its branch.
extern const ProviderFamily<std::shared_ptr<PurchasesPaged>, PurchaseFilter> purchasesProvider;
extern const ProviderFamily<std::shared_ptr<FutureNotifier<PurchaseListSummary>>, PurchaseFilter>
    purchasesSummaryProvider;
extern const ProviderFamily<std::shared_ptr<FutureNotifier<PurchaseDetail>>, QString>
    purchaseDetailProvider;
