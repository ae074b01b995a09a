#pragma once

#include "data/sync/remote/remote_collection_source.h"

// Mirrors the stock ledger. Local stock rows have integer ids of their own, so a pulled row
// never dictates its id: a row whose key the till keeps (StockSyncKeys: one it sent, one it
// mirrored before, or the cloud id of a pair an earlier version made) is that local row, whether
// the id map holds their pair or not; another row
// updates the local row its cloud id is paired with, or lands under an id no local row, pair, kept
// key or unsent write uses, and its key is kept. A local row with an unsent write is never
// overwritten: a row known by its key keeps what it holds until the write is sent, and a copy of
// a row known only by its pair lands beside it.
class StocksRemoteDataSource final : public RemoteCollectionSource
{
public:
    explicit StocksRemoteDataSource(DirectusClient &client);

    // The id choice and the writes run in one transaction of the app database, so a sale that
    // writes stock rows meanwhile never meets an id chosen here.
    void applyRows(DatabaseContext &db, SyncStore &store, CloudRows rows) override;
    void upsertRow(DatabaseConnection &db, const QString &key, const Json &row) const override;
};
