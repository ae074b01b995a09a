/*
 * Sends staff and branch-access writes to the cloud and returns each result as a future. Every
 * action takes its API from the container first, then hands a task that owns copies of its
 * arguments to runAsync. The two writes also pass through thenMoved, which signals their
 * collection after success, so providers that follow it read again. Reading the assignments skips
 * that step because it changes nothing.
 */
#include "application/staff/staff_actions.h"

#include "data/local/cloud_collections.h"
#include "application/branches/branch_providers.h"
#include "application/staff/staff_providers.h"
#include "application/core/providers/revision_providers.h"
#include "foundation/utils/run_async.h"
#include "data/remote/branch_access_api.h"

#include <QPointer>

#include <memory>
#include <utility>

namespace {

QHash<QString, QString> assignmentsOf(BranchAccessApi &api, const QString &userId)
{
    // Keyed by branch, so if a member has two assignments to one branch, the later one in the list
    // wins.
    QHash<QString, QString> map;
    for (const BranchAssignment &assignment : api.assignmentsFor(userId))
        map.insert(assignment.branch, assignment.id);
    return map;
}

// Moves the collection's signal once the write has gone through.
template<typename T>
QFuture<T> thenMoved(ProviderContainer &container, QFuture<T> running, QString collection)
{
    // The callback holds the container through a QPointer, which turns null if the container is
    // destroyed before the write ends.
    const QPointer<ProviderContainer> owner = &container;
    whenFinished(running, &container, [owner, collection = std::move(collection)](QFuture<T> done) {
        try {
            done.waitForFinished();
        } catch (const std::exception &) {
            // A failed write leaves the signal alone. The error is not lost: the caller holds the
            // same future and meets the exception there.
            return;
        }
        // Waiting on a cancelled future does not throw, so cancellation needs its own test.
        if (!done.isCanceled())
            collectionsChanged(owner, {collection});
    });
    return running;
}

} // namespace

namespace StaffActions {

QFuture<QString> invite(ProviderContainer &container, QString email, QString name, QString password,
                        StaffRole role)
{
    const std::shared_ptr<StaffApi> api = container.read(staffApiProvider);
    return thenMoved(container,
                     runAsync([api, email = std::move(email), name = std::move(name),
                               password = std::move(password),
                               role] { return api->invite(email, name, password, role); }),
                     QString(staffCollection));
}

QFuture<QHash<QString, QString>> branchAssignments(ProviderContainer &container, QString userId)
{
    // The task captures the shared pointer, so the API outlives a provider rebuild while the call
    // is running.
    const std::shared_ptr<BranchAccessApi> api = container.read(branchAccessApiProvider);
    return runAsync([api, userId = std::move(userId)] { return assignmentsOf(*api, userId); });
}

QFuture<QHash<QString, QString>> setBranchAccess(ProviderContainer &container, QString userId,
                                                 QString branchId, bool checked,
                                                 std::optional<QString> assignment)
{
    const std::shared_ptr<BranchAccessApi> api = container.read(branchAccessApiProvider);
    return thenMoved(container,
                     runAsync([api, userId = std::move(userId), branchId = std::move(branchId),
                               checked, assignment = std::move(assignment)] {
                         // Unchecking without a known assignment writes nothing, yet the
                         // assignments are still read back and the signal still moves.
                         if (checked)
                             api->assign(branchId, userId);
                         else if (assignment)
                             api->unassign(*assignment);
                         // Read again after the write, so the caller gets the new assignment's id
                         // and can later take the access away with it.
                         return assignmentsOf(*api, userId);
                     }),
                     QString(Collection::BranchAccess));
}

} // namespace StaffActions
