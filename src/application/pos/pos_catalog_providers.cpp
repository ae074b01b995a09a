/*
 * Holds the cashier page's view switches and derives the catalogue's filter from them. The stock
 * wish passes through the effective provider, which can turn it off but never on, and the outcome
 * replaces that one setting in a copy of the shared product filter.
 */
#include "application/pos/pos_catalog_providers.h"

#include "application/core/providers/future_notifier.h"
#include "application/products/product_providers.h"

const NotifierProvider<ValueNotifier<bool>>
    posStockOnlyProvider(QStringLiteral("posStockOnlyProvider"),
                         [](ProviderRef &) { return std::make_shared<ValueNotifier<bool>>(true); });

const Provider<bool> posStockOnlyEffectiveProvider(
    QStringLiteral("posStockOnlyEffectiveProvider"), [](ProviderRef &ref) {
        const auto &available = ref.watch(stockFilterAvailableProvider)->state();
        const bool wish = ref.watch(posStockOnlyProvider)->state();
        // Only a known false overrides the wish. While the availability has no value yet, the
        // cashier's own choice stands.
        if (available.hasValue() && !available.value())
            return false;
        return wish;
    });

const NotifierProvider<ValueNotifier<bool>>
    posCatalogListViewProvider(QStringLiteral("posCatalogListViewProvider"), [](ProviderRef &) {
        return std::make_shared<ValueNotifier<bool>>(true);
    });

const Provider<ProductFilter> posCatalogFilterProvider(
    QStringLiteral("posCatalogFilterProvider"),
    [](ProviderRef &ref) {
        return ref.watch(productFilterProvider).copyWith(ref.watch(posStockOnlyEffectiveProvider));
    },
    true);

const NotifierProvider<ValueNotifier<bool>>
    posRetailModeProvider(QStringLiteral("posRetailModeProvider"), [](ProviderRef &) {
        return std::make_shared<ValueNotifier<bool>>(true);
    });
