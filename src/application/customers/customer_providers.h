#pragma once

#include "application/core/pagination/loaded_paged_notifier.h"
#include "application/core/providers/future_notifier.h"
#include "application/core/providers/provider_container.h"
#include "foundation/utils/change_notifier.h"
#include "data/local/daos/customer_dao.h"
#include "data/local/tables/customer_supplier_tables.h"

#include <QList>
#include <QString>

#include <memory>

class CustomerRepository;

// The customers page's list for one search text, 50 a page, by name.
class CustomersPaged final : public LoadedPagedNotifier<Customer, QString>
{
public:
    using LoadedPagedNotifier::LoadedPagedNotifier;
};

extern const Provider<std::shared_ptr<CustomerRepository>> customerRepositoryProvider;
// The point-of-sale picker's search text.
extern const NotifierProvider<ValueNotifier<QString>> customerSearchProvider;
// The customers page's search text.
extern const NotifierProvider<ValueNotifier<QString>> customersQueryProvider;
// The customers matching the picker's search, all of them for a blank one.
extern const NotifierProvider<FutureNotifier<QList<Customer>>> customersListProvider;
extern const ProviderFamily<std::shared_ptr<CustomersPaged>, QString> allCustomersProvider;
extern const ProviderFamily<std::shared_ptr<FutureNotifier<CustomerSummary>>, QString>
    customersSummaryProvider;
