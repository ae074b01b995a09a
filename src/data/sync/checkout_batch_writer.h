#pragma once

#include "core/utils/app_exception.h"
#include "core/utils/json.h"
#include "data/sync/sync_write_operation.h"

#include <QList>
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
// server answers: the id pairs of the rows it wrote, whose outbox entries are then finished.
// Payloads go as the repositories built them; the server resolves their local references.
//
// Blocking and unqueued: callers run it as a job of the write-job queue, or from inside one.
class CheckoutBatchWriter final
{
public:
    static constexpr std::chrono::milliseconds defaultTimeLimit{4000};

    CheckoutBatchWriter(DirectusClient &client, SyncStore &store,
                        std::chrono::milliseconds timeLimit = defaultTimeLimit);

    // The order number the server gave the sale, or none. Throws the client's errors,
    // CheckoutTimeoutException when the limit passes first, and AppException for an answer
    // without "data" or "mappings"; nothing is stored then.
    [[nodiscard]] std::optional<QString> write(const QString &checkoutId,
                                               const QList<SyncWriteOperation> &operations);

    [[nodiscard]] static Json requestBody(const QString &checkoutId,
                                          const QList<SyncWriteOperation> &operations);

private:
    [[nodiscard]] Json post(const Json &body);
    void storeMappings(const Json &mappings);

    DirectusClient &m_client;
    SyncStore &m_store;
    std::chrono::milliseconds m_timeLimit;
};
