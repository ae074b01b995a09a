#pragma once

#include "foundation/utils/json_fwd.h"
#include "data/sync/sync_source_list.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

class DatabaseContext;
class DirectusClient;
class SyncStore;

// One local write (collection, local primary key, op, payload) sent as one REST call on the
// cloud's item collections: a create is a POST, or a PATCH of the row an earlier send created;
// an update is a PATCH; a delete is a PATCH of "is_deleted". Local references are translated to
// cloud ids through the id map, and every pair found or created is stored there.
//
// Blocking; meant for the sync engine's write worker. It keeps no state of its own, so calls
// from several threads are as safe as the client and the two databases are.
class DirectWriter final
{
public:
    // Sends one order as a checkout batch (checkout id = order id, the order's payload without
    // "branch", the branch); answers the order number the cloud gave it, if any.
    using CheckoutSender = std::function<std::optional<QString>(
        const QString &orderId, const Json &payload, const QString &branch)>;

    // foreignKeys: per collection, the payload fields that hold ids of other collections' rows.
    DirectWriter(DirectusClient &client, SyncStore &store, DatabaseContext &mainDb,
                 QString tenantId, ForeignKeyTable foreignKeys, CheckoutSender checkout);

    // True when the cloud holds the write or nothing was left to do; false when it cannot be
    // sent yet (its row, or a row it refers to, is not in the cloud). Failed calls throw.
    [[nodiscard]] bool writeOne(const QString &collection, const QString &localPk,
                                const QString &op, const Json &payload);

    // The payload with "branch" added for a branch-scoped collection that lacks the key.
    [[nodiscard]] static Json withBranch(const QString &collection, const Json &payload,
                                         const std::optional<QString> &branch);

    // The cloud id of a local row: the id map, then the row the mirror merged it into, then the
    // cloud by "local_id" (lookupLocalId, else the local pk where that is the row's cloud key),
    // then (when acceptCloudId) the local pk itself as a cloud id of this tenant. A find in the
    // cloud is stored.
    [[nodiscard]] std::optional<QString>
    resolveCloudId(const QString &collection, const QString &localPk, bool acceptCloudId = false,
                   const std::optional<QString> &lookupLocalId = std::nullopt);

    // Keeps, for a stock row, the key its cloud row carries once a send made or found that row
    // by it (local pk and key each); nothing for another collection.
    void keepSentKeys(const QString &collection, const QList<std::pair<QString, QString>> &sent);

    // The payload as the cloud takes it; none while a row it refers to is not in the cloud.
    // Throws when its picture could not be uploaded for a passing reason.
    [[nodiscard]] std::optional<Json> preparePayload(const QString &collection,
                                                     const Json &payload);

    // Uploads the decoded bytes as "product.jpg" and answers the file id. None for text that is
    // not Base64 and for a server refusal (a 4xx other than 401, 408, 429): the row goes
    // without a new picture. Every other failure throws, so that the write is tried again.
    [[nodiscard]] std::optional<QString> uploadFileBase64(const QString &base64);

    [[nodiscard]] static bool isBranchScoped(const QString &collection);

private:
    [[nodiscard]] bool create(const QString &collection, const QString &localPk,
                              const Json &payload);
    // The cloud id the id map gives the local row, or the row the mirror merged it into.
    [[nodiscard]] std::optional<QString> pairedCloudId(const QString &collection,
                                                       const QString &localPk) const;
    // resolveCloudId past the id map, in the cloud; stores nothing.
    [[nodiscard]] std::optional<QString> findCloudId(const QString &collection,
                                                     const QString &localPk, bool acceptCloudId,
                                                     const std::optional<QString> &lookupLocalId);
    // The tenant's row of a key: by "local_id", or by id for a stock row's paired key.
    [[nodiscard]] std::optional<QString> lookUpByKey(const QString &collection, const QString &key);
    void reconcileSaleReference(const QString &collection, Json &payload);
    [[nodiscard]] bool translateForeignKeys(const QString &collection, Json &payload);
    [[nodiscard]] std::optional<QString> lookUpByLocalId(const QString &collection,
                                                         const QString &localId);
    // The live row of the tenant that holds what the payload's unique rule names (a unit's
    // name, an item's recipe...), if any.
    [[nodiscard]] std::optional<QString> lookUpByRule(const QString &collection,
                                                      const Json &payload);
    [[nodiscard]] std::optional<QString> lookUpById(const QString &collection, const QString &id);

    DirectusClient &m_client;
    SyncStore &m_store;
    DatabaseContext &m_mainDb;
    QString m_tenantId;
    ForeignKeyTable m_foreignKeys;
    CheckoutSender m_checkout;
};
