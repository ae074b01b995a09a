/*
 * Wires the attachment reads into providers that run again when their data changes. A reader names
 * the table it depends on, takes its repository or recorder from ref, and leaves the query to a
 * worker. Reads by order id first map that id to a local one, since the caller may hold a cloud
 * id. The views are derived from the row provider instead of querying again.
 */
#include "application/attachments/attachment_providers.h"

#include "data/local/cloud_collections.h"
#include "application/core/cloud/cloud_read_providers.h"
#include "application/core/database/database_providers.h"
#include "application/core/providers/future_reads.h"
#include "application/core/sync/mirror_providers.h"
#include "application/core/sync/sync_service_providers.h"
#include "application/core/providers/table_watch.h"
#include "data/sync/sync_recorder.h"
#include "application/settings/settings_providers.h"

namespace {

// What localOrderIdProvider maps with: the recorder when the data lives in the cloud.
std::shared_ptr<SyncRecorder> idMapOf(ProviderRef &ref)
{
    // Watched, so that moving between local and cloud data builds the readers again. The recorder
    // itself is only read, and null tells mapOrderId to map nothing.
    if (!ref.watch(cloudReadApiProvider))
        return nullptr;
    return ref.read(syncRecorderProvider);
}

// Runs inside the worker jobs, so it takes the recorder as an argument and needs no ref.
QString mapOrderId(const std::shared_ptr<SyncRecorder> &recorder, const QString &orderId)
{
    if (!recorder)
        return orderId;
    // An id the recorder cannot map comes back unchanged, so a lookup always has an id to work
    // with.
    return recorder->localIdFor(QString(Collection::Orders), orderId).value_or(orderId);
}

} // namespace

const Provider<std::shared_ptr<AttachmentRepository>> attachmentRepositoryProvider(
    QStringLiteral("attachmentRepositoryProvider"), [](ProviderRef &ref) {
        // The value is dropped on purpose: watching alone makes a new repository when the recorder
        // changes.
        ref.watch(syncRecorderProvider);
        return std::make_shared<AttachmentRepository>(ref.watch(orderAttachmentDaoProvider),
                                                      ref.watch(attachmentStorageProvider),
                                                      ref.watch(settingsRepositoryProvider));
    });

const NotifierProvider<FutureNotifier<AttachmentSettings>> attachmentSettingsProvider(
    QStringLiteral("attachmentSettingsProvider"),
    [](ProviderRef &ref) {
        // Makes a stored limit show up here without the writer having to refresh anything.
        readsTables(ref, {Tables::SettingGeneral});
        const auto repository = ref.watch(attachmentRepositoryProvider);
        // The job captures the repository and not ref, which belongs to this build and not to the
        // worker.
        return readOnWorker<AttachmentSettings>(ref,
                                                [repository] { return repository->settings(); });
    },
    true);

const NotifierProvider<FutureNotifier<qint64>> attachmentUsageProvider(
    QStringLiteral("attachmentUsageProvider"),
    [](ProviderRef &ref) {
        // The folder's files come and go with the rows.
        readsTables(ref, {Tables::OrderAttachments});
        const auto repository = ref.watch(attachmentRepositoryProvider);
        // The total is taken anew on each run, not adjusted by the size of the photo added or
        // removed.
        return readOnWorker<qint64>(ref, [repository] { return repository->totalBytes(); });
    },
    true);

const ProviderFamily<std::shared_ptr<FutureNotifier<QString>>, QString> localOrderIdProvider(
    QStringLiteral("localOrderIdProvider"),
    [](ProviderRef &ref, const QString &orderId) {
        // A cloud order's local id is known once the mirror has stored the order.
        readsTables(ref, {Tables::Orders});
        // Resolved before the job starts, as it needs ref; only the lookup itself goes to the
        // worker.
        const std::shared_ptr<SyncRecorder> recorder = idMapOf(ref);
        return readOnWorker<QString>(ref,
                                     [recorder, orderId] { return mapOrderId(recorder, orderId); });
    },
    true);

const ProviderFamily<std::shared_ptr<FutureNotifier<QList<OrderAttachment>>>, QString>
    orderAttachmentsProvider(
        QStringLiteral("orderAttachmentsProvider"),
        [](ProviderRef &ref, const QString &orderId) {
            readsTables(ref, {Tables::OrderAttachments});
            const std::shared_ptr<SyncRecorder> recorder = idMapOf(ref);
            const auto repository = ref.watch(attachmentRepositoryProvider);
            return readOnWorker<QList<OrderAttachment>>(ref, [recorder, repository, orderId] {
                // Mapping and query share one job, so the rows are asked for under the id mapped
                // in that same run.
                return repository->forOrder(mapOrderId(recorder, orderId));
            });
        },
        true);

const ProviderFamily<std::shared_ptr<FutureNotifier<QList<OrderAttachmentView>>>, QString>
    orderAttachmentViewsProvider(
        QStringLiteral("orderAttachmentViewsProvider"),
        [](ProviderRef &ref, const QString &orderId) {
            // Follows the rows, and through them their table.
            const auto repository = ref.watch(attachmentRepositoryProvider);
            const auto rows = ref.watch(orderAttachmentsProvider(orderId));
            // Maps the state of the row notifier, so the views have no query of their own.
            return derivedNotifier<QList<OrderAttachmentView>>(
                rows->state(), [repository](const QList<OrderAttachment> &list) {
                    QList<OrderAttachmentView> views;
                    // Keeps the order of the rows, and each view carries its whole row beside the
                    // resolved path.
                    for (const OrderAttachment &row : list)
                        views << OrderAttachmentView{repository->absolutePathOf(row.path), row};
                    return views;
                });
        },
        true);

const Provider<std::shared_ptr<AttachmentSweepFlag>>
    attachmentSweepFlagProvider(QStringLiteral("attachmentSweepFlagProvider"), [](ProviderRef &) {
        // Watches nothing, so no change elsewhere replaces the flag and forgets a finished sweep.
        // It is shared by pointer, which lets sweepOnce set it after its caller has gone.
        return std::make_shared<AttachmentSweepFlag>();
    });

const ProviderFamily<std::shared_ptr<FutureNotifier<QStringList>>, QString>
    jobLogAttachmentsProvider(
        QStringLiteral("jobLogAttachmentsProvider"),
        [](ProviderRef &ref, const QString &logId) {
            // Photos of a log entry are rows of the same table, so they follow it too. The log id
            // is used as given, without the mapping order ids go through.
            readsTables(ref, {Tables::OrderAttachments});
            const auto repository = ref.watch(attachmentRepositoryProvider);
            return readOnWorker<QStringList>(
                ref, [repository, logId] { return repository->pathsForJobStatusLog(logId); });
        },
        true);
