/*
 * Splits a write into a local commit and a later hand-over of its sync records to the queue, in
 * that order. A failure before the commit reaches the caller as an exception; one in the hand-over
 * is passed on by storeAndSend but turned into false by storeAndQueue. Without a recorder the
 * change is just made locally, and ids pass through untouched.
 */
#include "application/common/data/write_support.h"

#include "foundation/utils/app_exception.h"
#include "foundation/utils/id_gen.h"
#include "foundation/utils/json.h"
#include "data/sync/sync_recorder.h"

#include <QtDebug>

#include <exception>

const QString WriteResult::notQueuedText =
    QStringLiteral("Data tersimpan di perangkat, tetapi belum masuk antrean sinkronisasi.");

namespace WriteSupport {

QString localId(const SyncRecorder *recorder, const QString &collection, const QString &id)
{
    if (!recorder)
        return id;
    return recorder->localIdFor(collection, id).value_or(id);
}

QString ensureLocalId(SyncRecorder *recorder, const QString &collection, const QString &id,
                      const std::function<bool(const QString &)> &storedHere,
                      const std::function<void(const QString &)> &insertCopy)
{
    if (!recorder)
        return id;
    // The mapping is asked first: once a copy was made for cloud id "c1", a second call finds its
    // local id here and makes no second copy.
    if (const std::optional<QString> mapped = recorder->localIdFor(collection, id))
        return *mapped;
    if (storedHere(id))
        return id;
    const QString localId = IdGen::v4();
    // The copy comes before the mapping, so an insertCopy that throws leaves no mapping to a row
    // that was never written.
    insertCopy(localId);
    recorder->putMapping(collection, localId, id);
    return localId;
}

void refuseCashier(StaffRole role)
{
    if (role == StaffRole::Kasir)
        throw AppException(QStringLiteral("Akses hanya lihat."));
}

Json nullable(const std::optional<QString> &text)
{
    return text ? Json(*text) : Json(nullptr);
}

QList<SyncWriteOperation> storeWith(SyncRecorder *recorder,
                                    const std::function<QList<SyncWriteOperation>()> &write)
{
    if (!recorder) {
        (void)write();
        return {};
    }
    return recorder->storeWith(write);
}

void storeAndSend(SyncRecorder *recorder, const std::function<void()> &write,
                  const SyncWriteOperation &operation)
{
    if (!recorder) {
        write();
        return;
    }
    // The inner storeWith is an argument, so it finishes before enqueueAll starts; if write
    // throws, nothing is queued.
    recorder->enqueueAll(recorder->storeWith([&] {
        write();
        return QList<SyncWriteOperation>{operation};
    }));
}

bool storeAndQueue(SyncRecorder *recorder, const std::function<void()> &write,
                   const SyncWriteOperation &operation)
{
    if (!recorder) {
        write();
        return true;
    }
    // Kept outside queueAfterCommit, so a write that fails still throws: false means stored but
    // not queued.
    const QList<SyncWriteOperation> records = recorder->storeWith([&] {
        write();
        return QList<SyncWriteOperation>{operation};
    });
    return queueAfterCommit(operation.collection, operation.localPk,
                            [&] { recorder->enqueueAll(records); });
}

bool queueAfterCommit(const QString &collection, const QString &localPk,
                      const std::function<void()> &enqueue)
{
    try {
        enqueue();
        return true;
    } catch (const std::exception &error) {
        qWarning("Write stored but not queued for sync (%s %s): %s", qUtf8Printable(collection),
                 qUtf8Printable(localPk), error.what());
        return false;
    }
}

} // namespace WriteSupport
