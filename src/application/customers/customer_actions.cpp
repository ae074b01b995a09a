/*
 * Runs customer writes on a worker and turns whatever goes wrong into an AppException with text
 * for the page. Each action supplies a fallback text and a write, and the shared helper fetches
 * the repository on the calling thread before handing both to the worker. Callers thus get one way
 * of failing, through the future, even when the repository could not be built.
 */
#include "application/customers/customer_actions.h"

#include "application/core/providers/provider_container.h"
#include "foundation/utils/app_exception.h"
#include "foundation/utils/refusal_text.h"
#include "foundation/utils/run_async.h"
#include "application/customers/customer_providers.h"
#include "application/customers/data/customer_repository.h"

#include <exception>
#include <memory>
#include <utility>

namespace CustomerActions {

namespace {

// Runs write on a worker with the repository of now; a repository that cannot be built fails
// the write like the write itself would.
// A refusal's own text is shown unless plainText: then every failure says fallback.
template<typename Write>
auto onWorker(ProviderContainer &container, QString fallback, Write write, bool plainText = false)
{
    // The container is used only here, on the caller's thread. The worker receives a shared
    // pointer, so the repository survives a provider rebuild during the write.
    std::shared_ptr<CustomerRepository> repository;
    std::exception_ptr unavailable;
    try {
        repository = container.read(customerRepositoryProvider);
    } catch (...) {
        // Kept and not thrown, since throwing here would reach the caller directly and bypass the
        // future.
        unavailable = std::current_exception();
    }
    return runAsync([repository, unavailable, fallback = std::move(fallback),
                     write = std::move(write), plainText] {
        try {
            // Must come before the write: when an exception was kept, repository is null and may
            // not be dereferenced.
            if (unavailable)
                std::rethrow_exception(unavailable);
            return write(*repository);
        } catch (...) {
            throw AppException(plainText ? fallback
                                         : refusalTextOr(std::current_exception(), fallback));
        }
    });
}

} // namespace

QFuture<Customer> create(ProviderContainer &container, QString name, std::optional<QString> phone)
{
    // The closing true sets plainText, so even a refusal with its own text is reported as the
    // fallback; update and remove leave it false and let that text through.
    return onWorker(
        container, QStringLiteral("Gagal menyimpan pelanggan"),
        [name = std::move(name), phone = std::move(phone)](CustomerRepository &store) {
            return store.create(name, phone);
        },
        true);
}

QFuture<void> update(ProviderContainer &container, QString id, QString name,
                     std::optional<QString> phone)
{
    return onWorker(container, QStringLiteral("Gagal menyimpan perubahan"),
                    [id = std::move(id), name = std::move(name), phone = std::move(phone)](
                        CustomerRepository &store) { store.update(id, name, phone); });
}

QFuture<void> remove(ProviderContainer &container, QString id)
{
    return onWorker(container, QStringLiteral("Gagal menghapus pelanggan"),
                    [id = std::move(id)](CustomerRepository &store) { store.remove(id); });
}

} // namespace CustomerActions
