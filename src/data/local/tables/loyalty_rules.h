#pragma once

#include <QString>

#include <optional>

// Where a request of the loyalty checkout journal stands (loyalty_checkouts.state).
enum class LoyaltyCheckoutState { Pending, Committed, Done, Failed, Superseded };

namespace LoyaltyCheckoutStateX {

// "pending", "committed", "done", "failed" or "superseded".
[[nodiscard]] QString storageName(LoyaltyCheckoutState state);
[[nodiscard]] std::optional<LoyaltyCheckoutState> fromStorage(const QString &stored);

} // namespace LoyaltyCheckoutStateX
