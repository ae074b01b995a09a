#pragma once

#include "foundation/utils/json_fwd.h"

#include <QLatin1StringView>
#include <QString>

#include <optional>

class ResultRow;

// The rows of the sync database, one struct per table, fields in column order.

// Stored values of sync_outbox.status.
namespace OutboxStatus {
inline constexpr QLatin1StringView Pending{"pending"};
inline constexpr QLatin1StringView Done{"done"};
inline constexpr QLatin1StringView Dead{"dead"};
} // namespace OutboxStatus

// Keys of migration_state; a present key always holds "done".
namespace MigrationKey {
inline constexpr QLatin1StringView StocksBranchV1{"stocks_branch_v1"};
inline constexpr QLatin1StringView ProMigration{"pro_migration"};
inline constexpr QLatin1StringView CloudMirror{"cloud_mirror"};
inline constexpr QLatin1StringView DoneValue{"done"};
} // namespace MigrationKey

// One local write waiting for, or finished with, its trip to the cloud (sync_outbox).
struct SyncOutboxData
{
    QString id;
    QString collection;
    QString op;
    QString localPk;
    QString payload;
    std::optional<QString> branch;
    qint64 createdAt = 0;
    qint64 attempts = 0;
    qint64 nextAttemptAt = 0;
    std::optional<QString> lastError;
    QString status;
    // The sale (its order's local id) whose batch this entry was queued with; none otherwise.
    std::optional<QString> checkoutId;

    [[nodiscard]] static SyncOutboxData fromRow(const ResultRow &row);
    [[nodiscard]] Json toJson() const;
    bool operator==(const SyncOutboxData &) const = default;
};

// The pull watermark of one cloud collection (sync_state).
struct SyncStateData
{
    QString collection;
    std::optional<QString> lastPulledAt;

    [[nodiscard]] static SyncStateData fromRow(const ResultRow &row);
    [[nodiscard]] Json toJson() const;
    bool operator==(const SyncStateData &) const = default;
};

// A local row paired with its cloud row (id_map).
struct IdMapData
{
    QString collection;
    QString localId;
    QString cloudId;

    [[nodiscard]] static IdMapData fromRow(const ResultRow &row);
    [[nodiscard]] Json toJson() const;
    bool operator==(const IdMapData &) const = default;
};

// A marker of one-time work (migration_state).
struct MigrationStateData
{
    QString key;
    std::optional<QString> value;

    [[nodiscard]] static MigrationStateData fromRow(const ResultRow &row);
    [[nodiscard]] Json toJson() const;
    bool operator==(const MigrationStateData &) const = default;
};

// The price and cost of an item in one branch (branch_item_prices).
struct BranchItemPrice
{
    QString id;
    QString branch;
    QString item;
    std::optional<qint64> price;
    std::optional<double> cost;
    bool isDeleted = false;
    qint64 updatedAt = 0;

    [[nodiscard]] static BranchItemPrice fromRow(const ResultRow &row);
    [[nodiscard]] Json toJson() const;
    bool operator==(const BranchItemPrice &) const = default;
};
