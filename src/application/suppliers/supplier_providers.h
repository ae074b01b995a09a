#pragma once

#include "application/core/providers/future_notifier.h"
#include "application/core/providers/provider_container.h"
#include "foundation/utils/change_notifier.h"
#include "data/local/tables/customer_supplier_tables.h"

#include <QList>
#include <QString>

#include <memory>

class SupplierRepository;

extern const Provider<std::shared_ptr<SupplierRepository>> supplierRepositoryProvider;
// The supplier page's and picker's search text.
extern const NotifierProvider<ValueNotifier<QString>> supplierSearchProvider;
// The suppliers matching the trimmed search, all of them for a blank one.
extern const NotifierProvider<FutureNotifier<QList<Supplier>>> suppliersListProvider;
