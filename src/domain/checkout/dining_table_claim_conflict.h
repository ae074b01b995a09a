#pragma once

#include "foundation/utils/app_exception.h"

#include <QString>

#include <optional>

// Another pending order already holds the dining table, on this device or in the cloud.
class DiningTableClaimConflict final : public AppException
{
public:
    explicit DiningTableClaimConflict(std::optional<QString> tableName);

    // The table's name as the cart had it; none when the cart knew no name.
    [[nodiscard]] const std::optional<QString> &tableName() const { return m_tableName; }

private:
    std::optional<QString> m_tableName;
};
