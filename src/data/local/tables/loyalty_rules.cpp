/*
 * Converts checkout states to and from their stored text by scanning one table in both directions,
 * so a name that storageName takes from it reads back as the same state.
 */
#include "data/local/tables/loyalty_rules.h"

#include <array>
#include <utility>

namespace {

constexpr std::array<std::pair<LoyaltyCheckoutState, const char *>, 5> kNames{{
    {LoyaltyCheckoutState::Pending, "pending"},
    {LoyaltyCheckoutState::Committed, "committed"},
    {LoyaltyCheckoutState::Done, "done"},
    {LoyaltyCheckoutState::Failed, "failed"},
    {LoyaltyCheckoutState::Superseded, "superseded"},
}};

} // namespace

QString LoyaltyCheckoutStateX::storageName(LoyaltyCheckoutState state)
{
    for (const auto &[known, name] : kNames) {
        if (known == state)
            return QString::fromLatin1(name);
    }
    // Reached only by a value with no entry in kNames, such as an enumerator added without its
    // pair.
    return QStringLiteral("pending");
}

std::optional<LoyaltyCheckoutState> LoyaltyCheckoutStateX::fromStorage(const QString &stored)
{
    for (const auto &[state, name] : kNames) {
        if (stored == QLatin1StringView(name))
            return state;
    }
    // Matching is exact and case-sensitive, so "Done" gives nullopt.
    return std::nullopt;
}
