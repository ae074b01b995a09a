#pragma once

#include "foundation/utils/json.h"
#include "application/loyalty/data/loyalty_requests_repository.h"

#include <QFuture>
#include <QList>
#include <QString>

#include <optional>

class ProviderContainer;

// What one load of a member card read from the server (or the cache offline).
struct LoyaltyMemberCardData
{
    std::optional<Json> program;
    std::optional<Json> account;
    QList<Json> history;
};

// The loyalty screens' reads from the server and their writes, run off the GUI thread with the
// repositories of now; a failure comes back as the future's exception. Each screen reads the
// loyalty repository it shows for again when a change of it matters.
namespace LoyaltyActions {

// The programme and, when it is on, the customer's account; outside checkout and online also
// the account's recent history. At checkout online the branch's products are brought up to date
// first, since the server prices a loyalty sale from them.
[[nodiscard]] QFuture<LoyaltyMemberCardData> loadCard(ProviderContainer &container,
                                                      QString customerId, bool checkout);
// Enrols the customer at the operational branch; fails without a repository or branch.
[[nodiscard]] QFuture<void> enroll(ProviderContainer &container, QString customerId);
// One page of members matching the search; throws LoyaltyTypeError when the answer is no list.
[[nodiscard]] QFuture<Json> members(ProviderContainer &container, QString search, int limit,
                                    int offset);
// The programme as the server has it now.
[[nodiscard]] QFuture<std::optional<Json>> program(ProviderContainer &container);
// Sends the new rules ("configure"); body carries the version they were read at.
[[nodiscard]] QFuture<void> configure(ProviderContainer &container, Json body);
// Settles the loyalty sales whose outcome is not known yet.
[[nodiscard]] QFuture<void> recover(ProviderContainer &container);
// Takes a settled request off the list.
[[nodiscard]] QFuture<void> dismiss(ProviderContainer &container, QString id);
// The recovered sale of a completed request (none for another action), then the request taken
// off the list; a failed read leaves it listed.
[[nodiscard]] QFuture<std::optional<LoyaltyRecoveredSale>>
takeRecovered(ProviderContainer &container, QString id, QString orderId, bool sale);

} // namespace LoyaltyActions
