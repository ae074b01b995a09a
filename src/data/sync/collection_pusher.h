#pragma once

#include "foundation/utils/json_fwd.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class DirectWriter;
class DirectusClient;
class OutboxPusher;
class SyncStore;

// What a collection push did: entries that failed, entries completed, and entries of the
// collection still pending at the end.
struct CollectionPushResult
{
    int failed = 0;
    int ok = 0;
    int pending = 0;

    bool operator==(const CollectionPushResult &) const = default;
};

// Pushes the queued creates of one collection in pages, for the move of a tenant's data to the
// cloud: rows the cloud already holds are found by their local id in one request, the rest are
// created with one bulk request per page, and only what that left unsettled goes alone through
// the single write.
//
// Blocking; meant to run as one job of the write-job queue.
class CollectionPusher final
{
public:
    // Called once per entry completed.
    using Progress = std::function<void()>;

    CollectionPusher(DirectusClient &client, SyncStore &store, DirectWriter &writer,
                     OutboxPusher &pusher, QString tenantId);

    // Throws when the look-up by local ids or the database fails; what was committed stays.
    CollectionPushResult push(const QString &collection, const Progress &progress);

    // local id -> cloud id of the tenant's rows that carry one of the local ids; a stock row's
    // paired key (SyncKeys::pairedStockKey) names the row of that id.
    [[nodiscard]] QHash<QString, QString> findCloudIdsByLocalIds(const QString &collection,
                                                                 const QStringList &localIds);
    // The created rows ("id" and "local_id" each); an answer of another shape gives none.
    [[nodiscard]] QList<Json> bulkCreate(const QString &collection, const QList<Json> &payloads);

private:
    DirectusClient &m_client;
    SyncStore &m_store;
    DirectWriter &m_writer;
    OutboxPusher &m_pusher;
    QString m_tenantId;
};
