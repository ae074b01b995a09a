#pragma once

#include "foundation/utils/json_fwd.h"
#include "data/sync/sync_source_list.h"

#include <QHash>
#include <QString>
#include <QStringList>

class DatabaseContext;
class DirectusClient;
class SyncStore;

// Copies one held order from the cloud, with its lines and every row they point at, into the
// local tables, so an order held on another device can be opened here. Everything is read
// before anything is written; the rows are then written parents first.
//
// Blocking; runs as a priority mirror of the sync engine. Failures throw AppException with the
// texts the cart shows, or what the client and the database throw.
class HeldOrderMirror final
{
public:
    HeldOrderMirror(DirectusClient &client, DatabaseContext &mainDb, SyncStore &store,
                    const SyncSources &sources, QString tenantId);

    // orderId: the order's local id or its cloud id.
    void mirror(const QString &orderId);

private:
    // Rows kept per collection, by cloud id, in arrival order.
    struct Kept
    {
        QStringList ids;
        QHash<QString, Json> rows;
    };

    [[nodiscard]] RemoteCollectionSource *sourceOf(const QString &collection) const;
    [[nodiscard]] QList<Json> fetch(const QString &collection, const Json &filter) const;
    void keep(const QString &collection, const Json &row);
    [[nodiscard]] bool isKept(const QString &collection, const QString &cloudId) const;

    DirectusClient &m_client;
    DatabaseContext &m_db;
    SyncStore &m_store;
    const SyncSources &m_sources;
    QString m_tenantId;
    QStringList m_keptOrder;
    QHash<QString, Kept> m_kept;
};
