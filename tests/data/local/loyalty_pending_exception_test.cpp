/*
 * Runs assertLoyaltySettled over checkout rows written straight into loyalty_checkouts, and checks
 * when it throws LoyaltyPendingException and which checkout the exception names. The first test
 * walks combinations of state and local commit flag; the second mixes several rows to see which
 * one is picked.
 */
#include "data/local/loyalty_pending_exception.h"

#include "data/local/database_connection.h"
#include "support/test_database.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Only the id, the state, the commit flag and the time vary; the other columns get fixed text that
// satisfies their NOT NULL rules.
void addCheckout(TestDatabase &db, const char *id, const char *state, bool committed,
                 qint64 createdAt)
{
    db.connection().execute(
        QStringLiteral("INSERT INTO loyalty_checkouts (id, subscription, actor, branch, order_id,"
                       " action, request, local_committed, state, created_at)"
                       " VALUES (?, 't', 'u', 'b', 'o', 'checkout', '{}', ?, ?, ?)"),
        {id, committed, state, createdAt});
}

} // namespace

TEST(LoyaltyPendingExceptionTest, OnlyDoneAndUncommittedFailuresAreSettled)
{
    const struct
    {
        const char *state;
        bool committed;
        bool settled;
    } cases[] = {
        {"done", true, true},       {"done", false, true},        {"failed", false, true},
        {"failed", true, false},    {"pending", false, false},    {"pending", true, false},
        {"committed", true, false}, {"superseded", false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.state) + (c.committed ? " committed" : " not committed"));
        // A fresh database per case, so a row that throws can't affect the next case.
        TestDatabase db;
        addCheckout(db, "req-1", c.state, c.committed, 100);
        if (c.settled) {
            EXPECT_NO_THROW(assertLoyaltySettled(db));
        } else {
            EXPECT_THROW(assertLoyaltySettled(db), LoyaltyPendingException);
        }
    }
}

TEST(LoyaltyPendingExceptionTest, NamesTheOldestUnsettledCheckout)
{
    TestDatabase db;
    EXPECT_NO_THROW(assertLoyaltySettled(db));

    // Times 300, 100 and 200 are inserted out of order. The row at 100 is settled, so the answer
    // is the one at 200, neither the first inserted nor the earliest overall.
    addCheckout(db, "newer", "pending", false, 300);
    addCheckout(db, "settled", "done", true, 100);
    addCheckout(db, "older", "committed", true, 200);
    try {
        assertLoyaltySettled(db);
        FAIL() << "an unsettled checkout passed";
    } catch (const LoyaltyPendingException &error) {
        EXPECT_EQ(error.requestId(), "older");
        EXPECT_EQ(error.userText(), QStringLiteral("Hasil pembayaran belum pasti. Pulihkan"
                                                   " transaksi older sebelum membuat pembayaran"
                                                   " baru."));
    }
}
