#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// The age of a self-order on its inbox card, in whole units rounded down: "-" without a time,
// "Baru saja" under a minute (and for a time ahead of now), then "n mnt", "n jam", "n hari".
[[nodiscard]] QString selfOrderAge(const std::optional<QDateTime> &incomingAt,
                                   const QDateTime &now);
// A line quantity in the order's detail: no decimals when whole, else two with a point.
[[nodiscard]] QString selfOrderQuantity(double qty);
