#pragma once

#include "data/local/tables/dining_job_tables.h"

#include <QString>

#include <optional>

// One table of the board with the open ("Saved") order on it, if any.
struct DiningTableBoardEntry
{
    DiningTable table{};
    std::optional<QString> orderId{};
    std::optional<QString> orderNumber{};
    std::optional<qint64> orderTotal{};
    std::optional<qint64> orderCreatedAt{}; // unix seconds

    [[nodiscard]] bool occupied() const { return orderId && !orderId->isEmpty(); }
    bool operator==(const DiningTableBoardEntry &) const = default;
};
