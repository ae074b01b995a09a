/*
 * Runs category changes and lookups on a worker and hands the page a future. The three calls
 * differ only in their work and their failure text; a shared helper fetches the repository, starts
 * the work and turns whatever goes wrong into an AppException with that text.
 */
#include "application/categories/category_actions.h"

#include "application/core/providers/provider_container.h"
#include "foundation/utils/app_exception.h"
#include "foundation/utils/run_async.h"
#include "application/categories/category_providers.h"
#include "application/categories/data/category_repository.h"

#include <exception>
#include <memory>
#include <utility>

namespace CategoryActions {

namespace {

// Runs work on a worker with the repository of now; a repository that cannot be built fails
// the work like the work itself would. Any failure, a refusal too, says fallback.
template<typename Work>
auto onWorker(ProviderContainer &container, QString fallback, Work work)
{
    // Fetched on the calling thread, before the worker starts; the worker then holds a share of
    // the repository and never touches the container.
    std::shared_ptr<CategoryRepository> repository;
    std::exception_ptr unavailable;
    try {
        repository = container.read(categoryRepositoryProvider);
    } catch (...) {
        // Kept rather than thrown here, so the caller gets a failed future and needs no second way
        // of handling errors.
        unavailable = std::current_exception();
    }
    return runAsync(
        [repository, unavailable, fallback = std::move(fallback), work = std::move(work)] {
            try {
                if (unavailable)
                    std::rethrow_exception(unavailable);
                // The future's type follows from what the work returns, which lets one helper
                // serve save, remove and find, including the one with no result.
                return work(*repository);
            } catch (...) {
                // The first error's own text is dropped at this point, so a more precise message
                // thrown by the repository does not reach the page.
                throw AppException(fallback);
            }
        });
}

} // namespace

QFuture<std::optional<QString>> save(ProviderContainer &container, std::optional<QString> id,
                                     QString name)
{
    return onWorker(container, QStringLiteral("Gagal menyimpan kategori"),
                    [id = std::move(id), name = std::move(name)](
                        CategoryRepository &categories) -> std::optional<QString> {
                        // The id alone decides: with one the category is renamed and the answer is
                        // none, without one the answer is the id from create. An empty answer
                        // therefore means renamed, not failed.
                        if (id) {
                            categories.rename(*id, name);
                            return std::nullopt;
                        }
                        return categories.create(name);
                    });
}

QFuture<void> remove(ProviderContainer &container, QString id)
{
    return onWorker(
        container, QStringLiteral("Gagal menghapus kategori"),
        [id = std::move(id)](CategoryRepository &categories) { categories.remove(id); });
}

QFuture<std::optional<Category>> find(ProviderContainer &container, QString id)
{
    return onWorker(
        container, QStringLiteral("Gagal memuat kategori"),
        [id = std::move(id)](CategoryRepository &categories) { return categories.getById(id); });
}

} // namespace CategoryActions
