#pragma once

#include "data/sync/sync_tables.h"
#include "data/sync/sync_write_operation.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

class BranchPriceStore;
class CloudReadApi;
class SyncRecorder;

// The prices and costs one branch uses instead of an item's own. The local store is the cache;
// every write goes to it, then, with a recorder, to the cloud or the outbox. Item ids
// handed in may be cloud ids. Reads then writes without a transaction; each store call is one
// statement. The store's and the recorder's errors reach the caller. Blocking.
class BranchPriceRepository final
{
public:
    // recorder: none sends nothing. reader: none reads the local store only. includeCost: false
    // for a cashier, whose reads ask for no cost.
    BranchPriceRepository(std::shared_ptr<BranchPriceStore> store,
                          std::shared_ptr<SyncRecorder> recorder,
                          std::shared_ptr<CloudReadApi> reader, bool online, QString branch,
                          bool includeCost = true);

    [[nodiscard]] const QString &branch() const { return m_branch; }

    // The live price of the item at this branch: the cloud's record when the cloud can be read;
    // where it holds none, the local row only while a write of it is still on its way there (a
    // price set here offline), else none. Without the cloud, the local row.
    [[nodiscard]] std::optional<BranchItemPrice> priceFor(const QString &itemId) const;
    // Stores the price and cost (either may be none: the item's own applies). A cleared record
    // of the item comes back to life under its old id, so the (branch, item) pair stays unique.
    void setPrice(const QString &itemId, std::optional<qint64> price, std::optional<double> cost);
    // Marks the live record cleared; without one nothing is written or sent.
    void clear(const QString &itemId);
    // Every live local row of the branch.
    [[nodiscard]] QList<BranchItemPrice> cachedAll() const;

private:
    // Stores the row and hands its write to the recorder.
    void write(const BranchItemPrice &row, const SyncWriteOperation &operation);
    [[nodiscard]] QString localItemId(const QString &itemId) const;
    [[nodiscard]] std::optional<BranchItemPrice> cloudPrice(CloudReadApi &api,
                                                            const QString &itemId) const;

    std::shared_ptr<BranchPriceStore> m_store;
    std::shared_ptr<SyncRecorder> m_recorder;
    std::shared_ptr<CloudReadApi> m_reader;
    bool m_online;
    QString m_branch;
    bool m_includeCost;
};
