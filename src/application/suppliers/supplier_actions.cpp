/*
 * Turns supplier writes into futures: each public function pairs its fallback text with a lambda
 * that owns the arguments, and onWorker runs that lambda through runAsync. The repository is read
 * from the container before the worker starts, so the worker never touches the container. Whatever
 * goes wrong, the future ends with an AppException that holds just the fallback; the original
 * error is dropped.
 */
#include "application/suppliers/supplier_actions.h"

#include "application/core/providers/provider_container.h"
#include "foundation/utils/app_exception.h"
#include "foundation/utils/run_async.h"
#include "application/suppliers/supplier_providers.h"

#include <exception>
#include <memory>
#include <utility>

namespace SupplierActions {

namespace {

// Runs write on a worker with the repository of now; a repository that cannot be built fails
// the write like the write itself would. Any failure, a refusal too, says fallback.
template<typename Write>
auto onWorker(ProviderContainer &container, QString fallback, Write write)
{
    std::shared_ptr<SupplierRepository> repository;
    std::exception_ptr unavailable;
    try {
        // The shared pointer is captured below, so the repository lives until the write has ended
        // even if the provider builds a new one meanwhile.
        repository = container.read(supplierRepositoryProvider);
    } catch (...) {
        // Stored instead of thrown, so a caller has one failure path, the returned future, and
        // needs no try around the call.
        unavailable = std::current_exception();
    }
    return runAsync(
        [repository, unavailable, fallback = std::move(fallback), write = std::move(write)] {
            try {
                if (unavailable)
                    std::rethrow_exception(unavailable);
                // The return also fits a write that yields void, so one template serves create as
                // well as update and remove.
                return write(*repository);
            } catch (...) {
                throw AppException(fallback);
            }
        });
}

} // namespace

QFuture<Supplier> create(ProviderContainer &container, QString name, SupplierContact contact)
{
    return onWorker(container, QStringLiteral("Gagal menyimpan supplier"),
                    [name = std::move(name), contact = std::move(contact)](
                        SupplierRepository &store) { return store.create(name, contact); });
}

QFuture<void> update(ProviderContainer &container, QString id, QString name,
                     SupplierContact contact)
{
    return onWorker(container, QStringLiteral("Gagal menyimpan supplier"),
                    [id = std::move(id), name = std::move(name), contact = std::move(contact)](
                        SupplierRepository &store) { store.update(id, name, contact); });
}

QFuture<void> remove(ProviderContainer &container, QString id)
{
    return onWorker(container, QStringLiteral("Gagal menghapus supplier"),
                    [id = std::move(id)](SupplierRepository &store) { store.remove(id); });
}

} // namespace SupplierActions
