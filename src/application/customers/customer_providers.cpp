/*
 * Supplies the customer repository, the search texts and the three customer reads: the picker's
 * list, the paged list and the summary. Each read registers what it follows, collects the cloud
 * reader, the online flag and the local repository, and then passes a cloud and a local variant of
 * the same query to cloudFirst. The watching is done while the provider builds; the later work
 * uses only the captured values, so a changed reader, flag or repository leads to a rebuild.
 */
#include "application/customers/customer_providers.h"

#include "data/local/cloud_collections.h"
#include "application/core/app_mode/app_mode_providers.h"
#include "application/core/cloud/cloud_read_providers.h"
#include "application/core/connectivity/connectivity_providers.h"
#include "application/core/database/database_providers.h"
#include "application/core/providers/future_reads.h"
#include "application/core/providers/revision_providers.h"
#include "application/core/sync/sync_service_providers.h"
#include "application/core/providers/table_watch.h"
#include "data/cloud_read/cloud_first.h"
#include "data/cloud_read/cloud_read_api.h"
#include "application/customers/data/customer_cloud_repository.h"
#include "application/customers/data/customer_repository.h"

namespace {

// The customer reads follow the customers table (every commit, the mirror's too) and, for a
// cloud-direct write that never touches it, the sync and collection revisions.
void followCustomers(ProviderRef &ref)
{
    (void)ref.watch(syncRevisionProvider);
    // A cloud-direct write leaves the local table unchanged, so the table watch below would miss
    // it; this line and the sync revision cover that case.
    followsCollections(ref, {QString(Collection::Customers)});
    readsTables(ref, {Tables::Customers});
}

} // namespace

const Provider<std::shared_ptr<CustomerRepository>>
    customerRepositoryProvider(QStringLiteral("customerRepositoryProvider"), [](ProviderRef &ref) {
        // The repository takes the DAO by reference, so the deleter holds the shared pointer to
        // keep it valid for as long as any user has the repository.
        const std::shared_ptr<CustomerDao> dao = ref.watch(customerDaoProvider);
        return std::shared_ptr<CustomerRepository>(
            new CustomerRepository(*dao, ref.watch(syncRecorderProvider),
                                   ref.watch(effectiveRoleProvider)),
            [dao](CustomerRepository *repository) { delete repository; });
    });

// The picker's text is separate from the page's text below, so typing in one does not filter the
// other.
const NotifierProvider<ValueNotifier<QString>> customerSearchProvider(
    QStringLiteral("customerSearchProvider"),
    [](ProviderRef &) { return std::make_shared<ValueNotifier<QString>>(); }, true);

const NotifierProvider<ValueNotifier<QString>> customersQueryProvider(
    QStringLiteral("customersQueryProvider"),
    [](ProviderRef &) { return std::make_shared<ValueNotifier<QString>>(); }, true);

const NotifierProvider<FutureNotifier<QList<Customer>>> customersListProvider(
    QStringLiteral("customersListProvider"),
    [](ProviderRef &ref) {
        followCustomers(ref);
        // Trimmed before the choice between getAll and search, so a text of spaces lists
        // everybody: "  " becomes empty, and " ana " searches for "ana".
        const QString text = ref.watch(customerSearchProvider)->state().trimmed();
        const std::shared_ptr<CloudReadApi> reader = ref.watch(cloudReadApiProvider);
        const bool online = ref.watch(isOnlineProvider);
        const std::shared_ptr<CustomerRepository> repository =
            ref.watch(customerRepositoryProvider);
        // Reader and repository are captured as shared pointers, so they outlive a rebuild that
        // happens while the worker is busy. The inner lambdas may capture by reference because
        // cloudFirst returns the finished result, and so has called them before these locals go
        // away.
        return readOnWorker<QList<Customer>>(ref, [reader, online, repository, text] {
            return cloudFirst(
                reader.get(),
                [&](CloudReadApi &api) {
                    // Lives for this one call, as it only wraps a reference to the API it was
                    // given.
                    const CustomerCloudRepository cloud(api);
                    return text.isEmpty() ? cloud.getAll() : cloud.search(text);
                },
                [&] { return text.isEmpty() ? repository->getAll() : repository->search(text); },
                online);
        });
    },
    true);

// One notifier per search text. The text is used as given, without trimming, so "ana" and "ana "
// are different keys with pages of their own.
const ProviderFamily<std::shared_ptr<CustomersPaged>, QString> allCustomersProvider(
    QStringLiteral("allCustomersProvider"),
    [](ProviderRef &ref, const QString &text) {
        followCustomers(ref);
        const bool online = ref.watch(isOnlineProvider);
        const std::shared_ptr<CloudReadApi> reader = ref.watch(cloudReadApiProvider);
        const std::shared_ptr<CustomerRepository> repository =
            ref.watch(customerRepositoryProvider);
        // The loader is called with a search and an offset for each page. Both branches receive
        // the same offset, but each call makes its own choice between cloud and local, so one list
        // can hold pages from either.
        return buildLoadedPagedNotifier<CustomersPaged>(
            ref, text, [reader, online, repository](const QString &search, int offset) {
                return cloudFirst(
                    reader.get(),
                    [&](CloudReadApi &api) {
                        return CustomerCloudRepository(api).list(offset, search);
                    },
                    [&] { return repository->list(offset, search); }, online);
            });
    },
    true);

// Keyed by search text like the paged list and given the same text for both sources, so with equal
// keys the counts and the rows describe the same search.
const ProviderFamily<std::shared_ptr<FutureNotifier<CustomerSummary>>, QString>
    customersSummaryProvider(
        QStringLiteral("customersSummaryProvider"),
        [](ProviderRef &ref, const QString &text) {
            followCustomers(ref);
            const std::shared_ptr<CloudReadApi> reader = ref.watch(cloudReadApiProvider);
            const bool online = ref.watch(isOnlineProvider);
            const std::shared_ptr<CustomerRepository> repository =
                ref.watch(customerRepositoryProvider);
            // Counting goes to the worker as well, since the cloud variant fetches rows to count
            // them.
            return readOnWorker<CustomerSummary>(ref, [reader, online, repository, text] {
                return cloudFirst(
                    reader.get(),
                    [&](CloudReadApi &api) { return CustomerCloudRepository(api).summary(text); },
                    [&] { return repository->summary(text); }, online);
            });
        },
        true);
