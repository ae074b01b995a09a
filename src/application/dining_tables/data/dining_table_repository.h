#pragma once

#include "data/local/tables/dining_job_tables.h"
#include "application/common/data/write_support.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class DiningTableDao;
class SyncRecorder;

// A table name or area label with its ends trimmed and every run of blanks made one space.
[[nodiscard]] QString cleanDiningTableText(const QString &text);
// The cloud's per-branch name key: branch, ":" and the cleaned name in lower case.
[[nodiscard]] QString diningTableUniqueKey(const QString &branch, const QString &name);

// A new table as stored, and whether its sync record reached the queue.
struct CreatedDiningTable
{
    DiningTable table{};
    WriteResult result{};
};

// The restaurant tables of each branch on this device, with their sync records (in pro). Ids
// handed in may be cloud ids. Input errors throw DiningTableValidation, a clash of names
// DiningTableNameTaken, removing a held table DiningTableInUse; none of them writes anything.
// A sync queue that fails after the local write is reported in the result, not thrown: the
// table stands and a retry would make a second one. Blocking.
class DiningTableRepository final
{
public:
    // recorder: none in lite.
    DiningTableRepository(DiningTableDao &dao, std::shared_ptr<SyncRecorder> recorder);

    CreatedDiningTable create(const QString &branch, const QString &name,
                              const std::optional<QString> &area,
                              const std::optional<qint64> &capacity, qint64 sort);
    WriteResult update(const QString &id, const QString &branch, const QString &name,
                       const std::optional<QString> &area, const std::optional<qint64> &capacity,
                       qint64 sort);
    WriteResult remove(const DiningTable &table);
    // Live tables of the branch by area, sort, then name.
    [[nodiscard]] QList<DiningTable> forBranch(const QString &branch) const;
    // The id under which a table (possibly read from the cloud) is stored here: an unknown cloud
    // table is copied once and paired with its cloud id. Queues nothing, moves nothing.
    QString ensureLocalId(const DiningTable &table);

private:
    struct Cleaned
    {
        QString name;
        std::optional<QString> area;
    };
    [[nodiscard]] static Cleaned validated(const QString &branch, const QString &name,
                                           const std::optional<QString> &area,
                                           const std::optional<qint64> &capacity, qint64 sort);
    [[nodiscard]] QString localId(const QString &id) const;
    // Runs write with its one sync write kept beside it, then queues that; false when the
    // queueing failed (the write is queued later).
    bool store(const std::function<void()> &write, const QString &localId, const QString &op,
               const QString &branch, const Json &payload);

    DiningTableDao &m_dao;
    std::shared_ptr<SyncRecorder> m_recorder;
};
