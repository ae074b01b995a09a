#pragma once

#include "foundation/models/staff_role.h"
#include "foundation/utils/json_fwd.h"
#include "data/sync/sync_write_operation.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class SyncRecorder;

// How a write ended once stored on the device: allQueued is false when its sync records could
// not be handed to the sync queue (the local change stands all the same).
struct WriteResult
{
    bool allQueued = true;

    // The notice the screens show when allQueued is false.
    static const QString notQueuedText;

    bool operator==(const WriteResult &) const = default;
};

// What the catalogue repositories share around their writes.
namespace WriteSupport {

// The local id behind an id that may come from a cloud list; the id itself without a recorder
// or a mapping.
[[nodiscard]] QString localId(const SyncRecorder *recorder, const QString &collection,
                              const QString &id);
// The id under which a row that may come from a cloud list is stored on this device: the id
// itself without a recorder or when storedHere(id), the id it is mapped to, else the new id of a
// copy that insertCopy(newId) writes, paired with the cloud id. Queues nothing: the cloud holds
// the row already.
[[nodiscard]] QString ensureLocalId(SyncRecorder *recorder, const QString &collection,
                                    const QString &id,
                                    const std::function<bool(const QString &)> &storedHere,
                                    const std::function<void(const QString &)> &insertCopy);
// The catalogue is read-only to a cashier: throws AppException "Akses hanya lihat.".
void refuseCashier(StaffRole role);
// Text or JSON null.
[[nodiscard]] Json nullable(const std::optional<QString> &text);
// Runs write, a local change that answers its sync records, with the records kept beside it in
// one transaction of the main database (SyncRecorder::storeWith), ready for the recorder once
// it has committed; without a recorder (lite) write runs alone and nothing is kept.
[[nodiscard]] QList<SyncWriteOperation>
storeWith(SyncRecorder *recorder, const std::function<QList<SyncWriteOperation>()> &write);
// The same for a change of one row with its one write, handed to the recorder once stored; its
// errors reach the caller, after the change has committed.
void storeAndSend(SyncRecorder *recorder, const std::function<void()> &write,
                  const SyncWriteOperation &operation);
// The same, with a failure of the hand-over reported as queueAfterCommit reports it.
[[nodiscard]] bool storeAndQueue(SyncRecorder *recorder, const std::function<void()> &write,
                                 const SyncWriteOperation &operation);
// Runs the enqueue of a write that has committed: false, with a warning logged, when it throws,
// since failing the write now would invite the user to make it twice. Writes kept by storeWith
// are queued later all the same.
[[nodiscard]] bool queueAfterCommit(const QString &collection, const QString &localPk,
                                    const std::function<void()> &enqueue);

} // namespace WriteSupport
