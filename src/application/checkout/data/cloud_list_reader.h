#pragma once

#include "foundation/utils/json_fwd.h"

#include <QString>

#include <optional>

// A read of one cloud collection: the rows (a JSON array) that match the filter, with the
// tenant and branch scope added by the reader. No limit reads every row. Throws the HTTP
// client's error.
class CloudListReader
{
public:
    virtual ~CloudListReader() = default;
    [[nodiscard]] virtual Json list(const QString &collection, const QString &fields,
                                    const Json &filter, std::optional<int> limit) = 0;
};
