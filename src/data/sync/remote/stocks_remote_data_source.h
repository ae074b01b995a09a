#pragma once

#include "data/sync/remote/remote_collection_source.h"

// Mirrors the stock ledger. Local stock rows have integer ids of their own, so a pulled row
// never dictates its id: it updates the local row its cloud id is paired with, or lands under
// an id no local row, pair or unsent write uses. A local row with an unsent write is never
// overwritten; the pulled copy lands beside it.
class StocksRemoteDataSource final : public RemoteCollectionSource
{
public:
    explicit StocksRemoteDataSource(DirectusClient &client);

    // The id choice and the writes run in one transaction of the app database, so a sale that
    // writes stock rows meanwhile never meets an id chosen here.
    void applyRows(DatabaseContext &db, SyncStore &store, CloudRows rows) override;
    void upsertRow(DatabaseConnection &db, const QString &key, const Json &row) const override;

    // The id a pair names when it is a whole decimal number.
    [[nodiscard]] static std::optional<qint64> integerId(const QString &localId);
};
