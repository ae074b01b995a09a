#pragma once

#include "data/sync/remote/remote_collection_source.h"

class BranchPriceStore;

// Mirrors "BranchItemPrice" into the branch prices of the sync database, row by row; the app
// database is not touched. A price of an item that is not on this device is skipped.
class BranchItemPriceRemoteSource final : public RemoteCollectionSource
{
public:
    // includeCost false (cashiers' devices): cost is neither requested nor kept.
    BranchItemPriceRemoteSource(DirectusClient &client, BranchPriceStore &prices, bool includeCost);

    // Writes the prices into the sync database, pairing each with its item's local id from the
    // id map; db is not used.
    void applyRows(DatabaseContext &db, SyncStore &store, CloudRows rows) override;
    // Its rows never go through the app database: throws.
    void upsertRow(DatabaseConnection &db, const QString &key, const Json &row) const override;

private:
    BranchPriceStore &m_prices;
};
