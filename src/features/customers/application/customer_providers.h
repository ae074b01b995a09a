#pragma once

#include "core/providers/future_notifier.h"
#include "core/providers/provider_container.h"
#include "core/utils/change_notifier.h"
#include "data/local/tables/customer_supplier_tables.h"

#include <QList>
#include <QString>

#include <memory>

class CustomerRepository;

// The customer search text; only the customer picker writes it, and it falls back to empty once
// nobody watches it.
extern const NotifierProvider<ValueNotifier<QString>> customerSearchProvider;
// The customers not deleted whose name or phone holds the search text (any case of A-Z), by
// name; every customer for a blank text. Cloud first, else local; read again on data changes.
extern const NotifierProvider<FutureNotifier<QList<Customer>>> customersListProvider;
// Creates customers over the local table and, in pro, the sync recorder.
extern const Provider<std::shared_ptr<CustomerRepository>> customerRepositoryProvider;
