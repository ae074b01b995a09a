/*
 * Starts the repository's work as background jobs and turns its exceptions into texts for the
 * user. The repository is read from the container before the job starts, and the job holds the
 * shared pointer and its own copies of the arguments, so it needs neither the container nor the
 * caller's objects. Saving and removing pass runRefusing a second function that picks the text for
 * an error; ensureLocalId uses runAsync and picks none.
 */
#include "application/dining_tables/dining_table_actions.h"

#include "application/common/run_refusing.h"
#include "application/dining_tables/dining_table_providers.h"
#include "application/dining_tables/data/dining_table_errors.h"
#include "application/dining_tables/data/dining_table_repository.h"

#include <memory>
#include <utility>

namespace DiningTableActions {

QFuture<WriteResult> save(ProviderContainer &container, QString branch,
                          std::optional<QString> editedId, DiningTableFormCheck check,
                          std::optional<QString> area)
{
    const std::shared_ptr<DiningTableRepository> repository =
        container.read(diningTableRepositoryProvider);
    // Copied before check is moved into the job, because the error function still needs the name.
    const QString name = check.name;
    return runRefusing(
        [repository, branch = std::move(branch), editedId = std::move(editedId),
         check = std::move(check), area = std::move(area)] {
            // An id means an edit. Creating returns the table as well, but only its result is
            // passed on, so both branches yield a WriteResult.
            if (editedId)
                return repository->update(*editedId, branch, check.name, area, check.capacity,
                                          check.sort);
            return repository->create(branch, check.name, area, check.capacity, check.sort).result;
        },
        [name](const std::exception_ptr &error) {
            // Rethrowing is how the type behind an exception_ptr is found. The specific handlers
            // must stand before the catch-all, which has to be last.
            try {
                std::rethrow_exception(error);
            } catch (const DiningTableNameTaken &) {
                return diningTableNameTakenText(name);
            } catch (const DiningTableValidation &invalid) {
                // The repository repeats the form's rules and adds some, such as the length
                // limits, so its own message is shown.
                return invalid.message();
            } catch (...) {
                return QStringLiteral("Gagal menyimpan meja");
            }
        });
}

QFuture<WriteResult> remove(ProviderContainer &container, DiningTable table)
{
    const std::shared_ptr<DiningTableRepository> repository =
        container.read(diningTableRepositoryProvider);
    return runRefusing([repository, table = std::move(table)] { return repository->remove(table); },
                       [](const std::exception_ptr &error) {
                           // Only the open-order refusal keeps its own text; other errors become
                           // one general message.
                           try {
                               std::rethrow_exception(error);
                           } catch (const DiningTableInUse &inUse) {
                               return inUse.userText();
                           } catch (...) {
                               return QStringLiteral("Gagal menghapus meja");
                           }
                       });
}

QFuture<QString> ensureLocalId(ProviderContainer &container, DiningTable table)
{
    const std::shared_ptr<DiningTableRepository> repository =
        container.read(diningTableRepositoryProvider);
    // The job owns its copy of the table, so the reference the repository works with stays valid
    // while it runs.
    return runAsync(
        [repository, table = std::move(table)] { return repository->ensureLocalId(table); });
}

} // namespace DiningTableActions
