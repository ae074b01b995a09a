/*
 * Runs unit writes on a worker and turns their failures into texts for the user. Every action goes
 * through onWorker, giving it the write to perform and a function that picks the text for an
 * exception. The repository is looked up on the calling thread, and the write and its error
 * handling happen on the worker.
 */
#include "application/units/unit_actions.h"

#include "application/core/providers/provider_container.h"
#include "foundation/utils/app_exception.h"
#include "foundation/utils/run_async.h"
#include "data/local/daos/unit_dao.h"
#include "application/units/unit_providers.h"
#include "application/units/data/unit_repository.h"

#include <exception>
#include <memory>
#include <utility>

namespace UnitActions {

namespace {

// Runs write on a worker with the repository of now; any failure, also of building the
// repository, becomes the text textOf gives for it.
template<typename Write, typename TextOf>
QFuture<void> onWorker(ProviderContainer &container, Write write, TextOf textOf)
{
    std::shared_ptr<UnitRepository> repository;
    std::exception_ptr unavailable;
    // A failed lookup is kept instead of thrown, so the caller gets it through the future like any
    // other failure and needs no handling of its own.
    try {
        repository = container.read(unitRepositoryProvider);
    } catch (...) {
        unavailable = std::current_exception();
    }
    // Capturing the shared pointer keeps the repository alive until the write ends, even if the
    // provider lets go of it meanwhile.
    return runAsync(
        [repository, unavailable, write = std::move(write), textOf = std::move(textOf)] {
            try {
                // Rethrown inside the try, so that a failed lookup also gets its text from textOf.
                if (unavailable)
                    std::rethrow_exception(unavailable);
                write(*repository);
            } catch (...) {
                throw AppException(textOf(std::current_exception()));
            }
        });
}

QString saveFailure(const std::exception_ptr &)
{
    // The cause is not examined, so the wording covers both a duplicate name and other failures.
    return QStringLiteral("Nama satuan sudah ada atau gagal disimpan");
}

} // namespace

QFuture<void> create(ProviderContainer &container, QString name, QString symbol)
{
    return onWorker(
        container,
        [name = std::move(name), symbol = std::move(symbol)](UnitRepository &units) {
            (void)units.create(name, symbol);
        },
        saveFailure);
}

QFuture<void> update(ProviderContainer &container, QString id, QString name, QString symbol)
{
    return onWorker(
        container,
        [id = std::move(id), name = std::move(name),
         symbol = std::move(symbol)](UnitRepository &units) { units.update(id, name, symbol); },
        saveFailure);
}

QFuture<void> remove(ProviderContainer &container, QString id)
{
    // Must be worked out before the id is moved into the write below. The repository throws the
    // same exception for the fallback unit and for a used one, so this flag tells the texts apart.
    const bool fallback = id == UnitDao::kFallbackUnit;
    return onWorker(
        container, [id = std::move(id)](UnitRepository &units) { units.remove(id); },
        [fallback](const std::exception_ptr &error) {
            // An exception_ptr can't be inspected directly; rethrowing it lets the catch clauses
            // choose by type.
            try {
                std::rethrow_exception(error);
            } catch (const UnitInUseException &) {
                return fallback ? QStringLiteral("Pcs adalah satuan fallback dan tidak dapat "
                                                 "dihapus")
                                : QStringLiteral("Satuan masih dipakai oleh produk");
            } catch (...) {
                return QStringLiteral("Gagal menghapus satuan");
            }
        });
}

} // namespace UnitActions
