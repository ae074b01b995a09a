#pragma once

#include "foundation/utils/app_exception.h"
#include "foundation/utils/json.h"
#include "data/sync/sync_write_operation.h"

#include <QList>
#include <QPair>
#include <QSet>
#include <QString>

#include <chrono>
#include <optional>

class DirectusClient;
class SyncStore;

// The checkout endpoint did not answer within the writer's limit. The server may still
// complete the checkout; a later send finds its rows by "local_id" and checkout id.
class CheckoutTimeoutException final : public AppException
{
public:
    CheckoutTimeoutException();
};

// Sends every write of one sale to "/brindo-checkout/complete" in one call, and stores what the
// server answers: the id pairs of the rows it wrote, whose outbox entries are then finished, and
// the sale's number, owed to the sale (SyncStore::oweOrderNumber) until it takes it.
// Payloads go as the repositories built them; the server resolves their local references, except
// a reference to a row this till paired with another till's row of the same name (a dining
// table, a unit), which the server knows by the other till's key: that goes as the cloud id.
//
// Blocking and unqueued: callers run it as a job of the write-job queue, or from inside one.
class CheckoutBatchWriter final
{
public:
    static constexpr std::chrono::milliseconds defaultTimeLimit{4000};

    CheckoutBatchWriter(DirectusClient &client, SyncStore &store,
                        std::chrono::milliseconds timeLimit = defaultTimeLimit);

    // What the server answered: the sale's number and the rows it wrote.
    struct Answer
    {
        std::optional<QString> orderNumber;
        // (collection, local pk) of every row paired with its cloud row.
        QSet<QPair<QString, QString>> mapped;
    };

    // The order number the server gave the sale, or none. Throws the client's errors,
    // CheckoutTimeoutException when the limit passes first, and AppException for an answer
    // without "data" or "mappings"; nothing is stored then.
    [[nodiscard]] std::optional<QString> write(const QString &checkoutId,
                                               const QList<SyncWriteOperation> &operations);
    // The same call, for writes taken from the outbox: the pairs are stored, but the queued
    // writes of those rows are left to the caller, which finishes exactly the ones it sent (a
    // later write of the same row, such as a void, must still go).
    [[nodiscard]] Answer writeQueued(const QString &checkoutId,
                                     const QList<SyncWriteOperation> &operations);

    [[nodiscard]] static Json requestBody(const QString &checkoutId,
                                          const QList<SyncWriteOperation> &operations);

private:
    [[nodiscard]] Answer send(const QString &checkoutId,
                              const QList<SyncWriteOperation> &operations, bool finishQueued);
    [[nodiscard]] Json post(const Json &body);
    [[nodiscard]] QList<SyncWriteOperation>
    withPairedReferences(QList<SyncWriteOperation> operations) const;
    // The answer's pairs and the sale's number, owed until the sale takes it, in one
    // transaction.
    [[nodiscard]] QSet<QPair<QString, QString>> storeMappings(const QString &checkoutId,
                                                              const QString &number,
                                                              const Json &mappings,
                                                              bool finishQueued);

    DirectusClient &m_client;
    SyncStore &m_store;
    std::chrono::milliseconds m_timeLimit;
};
