#pragma once

#include "data/sync/sync_database.h"
#include "data/sync/sync_recorder.h"
#include "data/sync/sync_store.h"

#include <QList>

#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

// The id map a FakeSyncRecorder answers lookups from: a real store over a private database.
struct FakeSyncRecorderStore
{
    SyncDatabase db{std::make_unique<DatabaseConnection>(QStringLiteral(":memory:"))};
    SyncStore store{db};
};

// A recorder that sends nothing: it records every write handed to it, in order, and answers as
// told. Id-map lookups and putMapping work on its own in-memory store (`store`).
class FakeSyncRecorder final : private FakeSyncRecorderStore, public SyncRecorder
{
public:
    // One call: enqueue (no checkout id, one operation with the arguments as given),
    // enqueueAll (no checkout id, its operations) or enqueueCheckoutBatch (its checkout id and
    // operations).
    struct Call
    {
        std::optional<QString> checkoutId;
        QList<SyncWriteOperation> operations;

        bool operator==(const Call &) const = default;
    };

    // branch: what branch() answers, the operational branch the recorder was built with.
    // online: what isOnline() answers.
    explicit FakeSyncRecorder(std::optional<QString> branch = std::nullopt, bool online = false)
        : SyncRecorder(FakeSyncRecorderStore::store, std::move(branch), {}, nullptr, false, online)
    {}

    void enqueue(const QString &collection, const QString &localPk, const QString &op,
                 const std::optional<QString> &branch, const Json &payload) override
    {
        record({std::nullopt, {{collection, op, localPk, payload, branch}}});
    }

    void enqueueAll(const QList<SyncWriteOperation> &operations) override
    {
        record({std::nullopt, operations});
    }

    std::optional<QString>
    enqueueCheckoutBatch(const QString &checkoutId,
                         const QList<SyncWriteOperation> &operations) override
    {
        record({checkoutId, operations});
        const std::lock_guard lock(m_mutex);
        return m_orderNumber;
    }

    // Every later call is recorded, then throws this (a DirectWriteConflict, say); none to stop.
    void failWith(std::exception_ptr error)
    {
        const std::lock_guard lock(m_mutex);
        m_error = std::move(error);
    }
    // What enqueueCheckoutBatch answers from now on.
    void answerOrderNumber(std::optional<QString> number)
    {
        const std::lock_guard lock(m_mutex);
        m_orderNumber = std::move(number);
    }

    [[nodiscard]] QList<Call> calls() const
    {
        const std::lock_guard lock(m_mutex);
        return m_calls;
    }
    // The operations of every call, flattened in order.
    [[nodiscard]] QList<SyncWriteOperation> writes() const
    {
        QList<SyncWriteOperation> all;
        for (const Call &call : calls())
            all.append(call.operations);
        return all;
    }

    using FakeSyncRecorderStore::store;

private:
    void record(Call call)
    {
        std::exception_ptr error;
        {
            const std::lock_guard lock(m_mutex);
            m_calls.append(std::move(call));
            error = m_error;
        }
        if (error)
            std::rethrow_exception(error);
    }

    mutable std::mutex m_mutex;
    QList<Call> m_calls;
    std::exception_ptr m_error;
    std::optional<QString> m_orderNumber;
};
