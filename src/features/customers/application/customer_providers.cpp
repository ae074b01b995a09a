/*
 * Supplies the customer list, its search text and the repository that writes customers. The list
 * is loaded on a worker through cloudFirst, which gets both a cloud query and a local search for
 * the same text. It watches the search text, the online state and the revision counters, so a
 * change in one of them loads it again. The repository's bump callback moves the data revision,
 * which ties a write back to the list.
 */
#include "features/customers/application/customer_providers.h"

#include "core/providers/cloud_read_providers.h"
#include "core/providers/connectivity_providers.h"
#include "core/providers/database_providers.h"
#include "core/providers/future_reads.h"
#include "core/providers/revision_providers.h"
#include "core/providers/sync_service_providers.h"
#include "data/cloud_read/cloud_first.h"
#include "data/cloud_read/cloud_read_api.h"
#include "data/local/daos/customer_dao.h"
#include "features/customers/data/customer_repository.h"

#include <QPointer>

#include <algorithm>

namespace {

std::optional<QString> textAt(const Json &row, const char *field)
{
    const auto it = row.find(field);
    if (it == row.end() || it->is_null())
        return std::nullopt;
    // A value that isn't a string is given as its JSON text, so the number 42 becomes "42".
    return it->is_string() ? it->get<QString>() : QString::fromStdString(it->dump());
}

QList<Customer> cloudCustomers(CloudReadApi &api, const QString &text)
{
    // Compares with "not true" instead of "is false". For the text "ani" the full filter reads:
    // not deleted, and either the name or the phone contains "ani" in any letter case.
    Json filter{{"is_deleted", {{"_neq", true}}}};
    if (!text.isEmpty()) {
        filter = Json{
            {"_and", Json::array({filter, Json{{"_or", Json::array({
                                                           Json{{"name", {{"_icontains", text}}}},
                                                           Json{{"phone", {{"_icontains", text}}}},
                                                       })}}})}};
    }
    QList<Customer> customers;
    for (const Json &row : api.list(QStringLiteral("Customers"), QStringLiteral("id,name,phone"),
                                    filter, QStringLiteral("name"), -1)) {
        // A missing id or name becomes an empty text, while a missing phone stays none.
        customers.append(Customer{textAt(row, "id").value_or(QString()),
                                  textAt(row, "name").value_or(QString()), textAt(row, "phone"),
                                  false});
    }
    return customers;
}

} // namespace

const NotifierProvider<ValueNotifier<QString>> customerSearchProvider(
    QStringLiteral("customerSearchProvider"),
    [](ProviderRef &) { return std::make_shared<ValueNotifier<QString>>(); }, true);

const NotifierProvider<FutureNotifier<QList<Customer>>> customersListProvider(
    QStringLiteral("customersListProvider"),
    [](ProviderRef &ref) {
        (void)ref.watch(dataRevisionProvider);
        (void)ref.watch(syncRevisionProvider);
        (void)ref.watch(collectionRevisionProvider(QStringLiteral("Customers")));
        // Trimmed, so a search of only spaces lists everyone. The values are taken here and copied
        // into the worker's function, which then needs no access to ref.
        const QString text = ref.watch(customerSearchProvider)->state().trimmed();
        const std::shared_ptr<CloudReadApi> cloud = ref.watch(cloudReadApiProvider);
        const bool online = ref.watch(isOnlineProvider);
        const std::shared_ptr<CustomerDao> dao = ref.watch(customerDaoProvider);
        return readOnWorker<QList<Customer>>(ref, [cloud, online, dao, text] {
            return cloudFirst(
                cloud.get(), [&text](CloudReadApi &api) { return cloudCustomers(api, text); },
                [&dao, &text] {
                    QList<Customer> rows = dao->search(text);
                    // Ignores case, so "ani" comes before "Budi", where a plain comparison puts
                    // capitals first. Names that compare equal keep the order the search gave
                    // them.
                    std::stable_sort(rows.begin(), rows.end(),
                                     [](const Customer &a, const Customer &b) {
                                         return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
                                     });
                    return rows;
                },
                online);
        });
    },
    true);

const Provider<std::shared_ptr<CustomerRepository>>
    customerRepositoryProvider(QStringLiteral("customerRepositoryProvider"), [](ProviderRef &ref) {
        const std::shared_ptr<CustomerDao> dao = ref.watch(customerDaoProvider);
        const std::shared_ptr<SyncRecorder> recorder = ref.watch(syncRecorderProvider);
        // The bump may be called after the container is gone, so it holds a guarded pointer and
        // posts the change instead of reading the provider directly.
        const QPointer<ProviderContainer> container = &ref.container();
        auto bump = [container] {
            postToContainer(container,
                            [](ProviderContainer &c) { c.read(dataRevisionProvider)->bump(); });
        };
        // The repository is built from *dao, not from the shared pointer. The deleter holds that
        // pointer, so the DAO lives at least until the repository has been deleted.
        return std::shared_ptr<CustomerRepository>(new CustomerRepository(*dao, recorder, bump),
                                                   [dao](CustomerRepository *r) { delete r; });
    });
