#pragma once

#include "application/core/providers/provider_container.h"
#include "foundation/utils/change_notifier.h"
#include "domain/products/product_models.h"

// The cashier's wish to see only products in stock; true at every start.
extern const NotifierProvider<ValueNotifier<bool>> posStockOnlyProvider;
// The wish, but off while stock figures are known to be unavailable (before the first stock
// sync in pro), so that every sellable product still shows.
extern const Provider<bool> posStockOnlyEffectiveProvider;
// List rows (true) or grid cells on a phone; tablets always show the grid.
extern const NotifierProvider<ValueNotifier<bool>> posCatalogListViewProvider;
// The retail face (true) or the catalogue on the cashier page; true at every start and not
// saved.
extern const NotifierProvider<ValueNotifier<bool>> posRetailModeProvider;
// The product filter of the catalogue: sellable items only, in stock when the filter holds.
extern const Provider<ProductFilter> posCatalogFilterProvider;
