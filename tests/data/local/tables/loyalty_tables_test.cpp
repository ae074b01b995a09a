/*
 * Checks that the loyalty tables enforce their unique keys, fill in defaults on insert, and
 * translate checkout states to and from their stored text. The database tests open a connection of
 * their own, write rows built by companions or as a whole row object, and judge either the message
 * that refusal returns or the row read back with select. A duplicate differs from the accepted row
 * in as little as its id, so the constraint named in the message is the one being tested.
 */
#include "data/local/tables/loyalty_rules.h"
#include "data/local/tables/loyalty_tables.h"

#include "support/test_database.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

// refusal runs the write and hands back the database's message, or an empty text when the write
// went through. For programs and accounts the refused duplicate is followed by the same data under
// another tenant, which shows that the rule is bound to one tenant.
TEST(LoyaltyTablesTest, UniqueKeysRefuseDuplicatesWithinATenant)
{
    auto db = TestDatabase::openConnection();
    const LoyaltyProgramsTable programs;
    const auto program = [](const char *id, const char *tenant) {
        return LoyaltyProgramsCompanion::insert(
            {.id = id, .subscription = tenant, .version = 1, .payload = "{}"});
    };
    programs.insert(*db, program("prog-1", "t1"));
    EXPECT_EQ(refusal([&] { programs.insert(*db, program("prog-2", "t1")); }),
              QStringLiteral("UNIQUE constraint failed: loyalty_programs.subscription"));
    // The id prog-2 can be tried again because the refused insert left no row behind.
    EXPECT_EQ(refusal([&] { programs.insert(*db, program("prog-2", "t2")); }), QString());
    // The program helper never sets enabled, so this is the default of the insert form.
    EXPECT_FALSE(programs.select(*db).value(0).enabled);

    const LoyaltyAccountsTable accounts;
    const auto account = [](const char *id, const char *tenant, const char *customer) {
        return LoyaltyAccountsCompanion::insert({.id = id,
                                                 .subscription = tenant,
                                                 .customer = customer,
                                                 .status = "active",
                                                 .balance = 120,
                                                 .confirmedAt = 1700000000,
                                                 .payload = "{}"});
    };
    accounts.insert(*db, account("a1", "t1", "c1"));
    // Only the pair of tenant and customer repeats here, since a2 is a new id. The same customer
    // under t2 makes a different pair and is accepted below.
    EXPECT_EQ(refusal([&] { accounts.insert(*db, account("a2", "t1", "c1")); }),
              QStringLiteral("UNIQUE constraint failed: loyalty_accounts.subscription, "
                             "loyalty_accounts.customer"));
    EXPECT_EQ(refusal([&] { accounts.insert(*db, account("a2", "t2", "c1")); }), QString());

    // The ledger table has no companion in use; a whole row goes in as a row object.
    const LoyaltyTransactionsTable ledger;
    // The values are positional and must follow the field order of LoyaltyTransaction. The fifth
    // one, earn:o1, is the event key that collides further down.
    const LoyaltyTransaction event{"e1",   "t1", "a1", std::nullopt, "earn:o1",
                                   "earn", 10,   130,  "{}"};
    ledger.insert(*db, event);
    LoyaltyTransaction again = event;
    // With a fresh id the copy can only clash on tenant and event key, so one event cannot be
    // booked twice under two ids.
    again.id = QStringLiteral("e2");
    EXPECT_EQ(refusal([&] { ledger.insert(*db, again); }),
              QStringLiteral("UNIQUE constraint failed: loyalty_transactions.subscription, "
                             "loyalty_transactions.event_key"));
}

TEST(LoyaltyTablesTest, StagedCheckoutStartsPendingAndUnacknowledged)
{
    auto db = TestDatabase::openConnection();
    const LoyaltyCheckoutsTable checkouts;
    // state, acknowledged and response are left out on purpose of the form, so the checks below
    // read what an insert gives them by default.
    checkouts.insert(*db, LoyaltyCheckoutsCompanion::insert({.id = "o1",
                                                             .subscription = "t1",
                                                             .actor = "u1",
                                                             .branch = "b1",
                                                             .orderId = "o1",
                                                             .action = "complete",
                                                             .request = "{}",
                                                             .localCommitted = true,
                                                             .createdAt = 1700000000}));
    const LoyaltyCheckout row = checkouts.select(*db).value(0);
    EXPECT_EQ(row.state, QStringLiteral("pending"));
    EXPECT_EQ(LoyaltyCheckoutStateX::fromStorage(row.state), LoyaltyCheckoutState::Pending);
    EXPECT_FALSE(row.acknowledged);
    EXPECT_TRUE(row.localCommitted);
    EXPECT_FALSE(row.response.has_value());
    // A plain nlohmann::json sorts its keys by name, which would put a key such as action before
    // id. This check holds only while the row's own field order is kept.
    EXPECT_EQ(row.toJson().begin().key(), "id");
    EXPECT_TRUE(row.toJson().contains("localCommitted"));

    // The insert form above names nine required fields. With only id present, validation for an
    // insert reports the other eight.
    EXPECT_EQ(checkouts.validateIntegrity(LoyaltyCheckoutsCompanion{.id = "x"}, true).size(), 8);
}

TEST(LoyaltyTablesTest, CheckoutStateTextsMapBothWays)
{
    const struct
    {
        LoyaltyCheckoutState state;
        const char *text;
    } cases[] = {
        {LoyaltyCheckoutState::Pending, "pending"},
        {LoyaltyCheckoutState::Committed, "committed"},
        {LoyaltyCheckoutState::Done, "done"},
        {LoyaltyCheckoutState::Failed, "failed"},
        {LoyaltyCheckoutState::Superseded, "superseded"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(LoyaltyCheckoutStateX::storageName(c.state), QString::fromUtf8(c.text));
        EXPECT_EQ(LoyaltyCheckoutStateX::fromStorage(QString::fromUtf8(c.text)), c.state);
    }
    // Matching is case-sensitive, and an unknown text gives no state instead of falling back to
    // Pending.
    EXPECT_EQ(LoyaltyCheckoutStateX::fromStorage(QStringLiteral("Pending")), std::nullopt);
}
