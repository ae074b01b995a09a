/*
 * Checks that TokenStore writes its entries under the right keys and that writes passing through a
 * shared WriteQueue run one after another in call order. The concurrent tests follow one pattern:
 * hold a write inside the fake storage, start further writes on pool threads, wait until the queue
 * counts them, then release. Waiting on the count instead of sleeping makes the order certain. The
 * other tests call the store directly and look at the entries or the getters.
 */
#include "data/remote/token_store.h"

#include "foundation/utils/app_exception.h"
#include "foundation/utils/run_async.h"
#include "data/remote/write_queue.h"
#include "support/fake_secure_storage.h"
#include "support/wait.h"

#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

namespace {

class TokenStoreTest : public ::testing::Test
{
protected:
    FakeSecureStorage storage;
    WriteQueue queue;
    TokenStore tokens{storage, queue};
    // Held writes occupy their threads; a pool of its own keeps the tests independent of how many
    // cores the machine has. Declared last, so it waits for its work before the store goes.
    QThreadPool pool;

    // Up to three writes are in flight at once, each blocking a thread. With fewer than three
    // threads the last would not start, and the wait for three pending writes would fail.
    void SetUp() override { pool.setMaxThreadCount(4); }

    // Runs fn on the fixture's own pool. The caller must wait for the future before checking
    // results.
    template<typename Fn>
    QFuture<void> inBackground(Fn fn)
    {
        return runAsync(std::move(fn), &pool);
    }
};

TEST_F(TokenStoreTest, SaveWritesTheFourEntriesWithTheExpiryInEpochMilliseconds)
{
    // The expiry is kept as decimal text: 1700000000000 plus 900000 ms, which is 15 minutes, gives
    // "1700000900000". A negative time keeps its sign.
    const struct
    {
        const char *name;
        qint64 expiresAtMs;
        const char *stored;
    } cases[] = {
        {"15 minutes after an instant", 1700000000000 + 900000, "1700000900000"},
        {"before 1970", -1500, "-1500"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        tokens.save(QStringLiteral("akses"), c.expiresAtMs, QStringLiteral("segar"),
                    QStringLiteral("u-1"));
        const QHash<QString, QString> entries = storage.entries();
        EXPECT_EQ(entries.value(QStringLiteral("bd_access_token")), QStringLiteral("akses"));
        EXPECT_EQ(entries.value(QStringLiteral("bd_refresh_token")), QStringLiteral("segar"));
        EXPECT_EQ(entries.value(QStringLiteral("bd_token_expiry")), QLatin1String(c.stored));
        EXPECT_EQ(entries.value(QStringLiteral("bd_uid")), QStringLiteral("u-1"));
    }
}

TEST_F(TokenStoreTest, SaveWithoutUidKeepsTheEarlierUid)
{
    tokens.setUid(QStringLiteral("u-lama"));
    // The uid argument is left out, which must not erase the stored one, while the tokens are
    // replaced.
    tokens.save(QStringLiteral("a2"), 1, QStringLiteral("r2"));

    EXPECT_EQ(tokens.uid(), QStringLiteral("u-lama"));
    EXPECT_EQ(tokens.accessToken(), QStringLiteral("a2"));
    EXPECT_EQ(tokens.refreshToken(), QStringLiteral("r2"));
}

TEST_F(TokenStoreTest, ClearQueuedBehindASaveRunsAfterItAndLeavesTheStoreEmpty)
{
    // A key the token store does not own. It goes too, since clear empties the whole storage
    // instead of removing its own entries one by one.
    storage.write(QStringLiteral("kunci_lain"), QStringLiteral("v"));
    // Has to be set before the save starts, or the write could slip past the hold.
    storage.holdNextWriteOf(QStringLiteral("bd_access_token"));

    QFuture<void> save = inBackground(
        [this] { tokens.save(QStringLiteral("a"), 1, QStringLiteral("r"), QStringLiteral("u")); });
    // Makes sure the save is inside the queue before the clear is started; otherwise the threads
    // could enter in either order.
    storage.waitUntilHeld();
    QFuture<void> clear = inBackground([this] { tokens.clear(); });
    // The held save still counts as pending, so 2 means that the clear has joined behind it.
    // Releasing earlier could let the save finish first, and nothing would have been queued.
    EXPECT_TRUE(waitUntil([this] { return queue.pending() == 2; }));
    storage.release();
    save.waitForFinished();
    clear.waitForFinished();

    EXPECT_TRUE(storage.entries().isEmpty());
    EXPECT_EQ(storage.log().last(), QStringLiteral("removeAll"));
}

TEST_F(TokenStoreTest, WritesApplyInCallOrder)
{
    storage.holdNextWriteOf(QStringLiteral("bd_uid"));
    QFuture<void> first = inBackground([this] { tokens.setUid(QStringLiteral("pertama")); });
    storage.waitUntilHeld();
    QFuture<void> second = inBackground([this] { tokens.setUid(QStringLiteral("kedua")); });
    // Each write is counted before the next one starts, which fixes the call order as first,
    // second, third.
    EXPECT_TRUE(waitUntil([this] { return queue.pending() == 2; }));
    QFuture<void> third = inBackground([this] {
        tokens.save(QStringLiteral("a"), 1, QStringLiteral("r"), QStringLiteral("ketiga"));
    });
    EXPECT_TRUE(waitUntil([this] { return queue.pending() == 3; }));
    storage.release();
    for (QFuture<void> write : {first, second, third})
        write.waitForFinished();

    // The last call wins. Had the writes been reordered, an earlier uid would remain.
    EXPECT_EQ(tokens.uid(), QStringLiteral("ketiga"));
    EXPECT_EQ(queue.pending(), 0);
}

TEST_F(TokenStoreTest, AFailingWriteFailsOnlyItsCallerAndKeepsTheEarlierWrites)
{
    // The access token is written before the refresh token, so the save fails halfway. There is no
    // rollback: "a" stays stored without a refresh token. The queue must still drop the failed
    // write and run the next one.
    storage.failNextWritesOf(QStringLiteral("bd_refresh_token"));

    EXPECT_THROW(tokens.save(QStringLiteral("a"), 1, QStringLiteral("r"), QStringLiteral("u")),
                 AppException);
    EXPECT_NO_THROW(tokens.setUid(QStringLiteral("u-baru")));
    EXPECT_EQ(tokens.accessToken(), QStringLiteral("a"));
    EXPECT_EQ(tokens.refreshToken(), std::nullopt);
    EXPECT_EQ(tokens.uid(), QStringLiteral("u-baru"));
    EXPECT_EQ(queue.pending(), 0);
}

TEST_F(TokenStoreTest, IsLoggedInNeedsANonEmptyAccessToken)
{
    EXPECT_FALSE(tokens.isLoggedIn());
    // The entry exists but is empty, which must count as logged out just like no entry.
    tokens.save(QString(), 1, QStringLiteral("r"));
    EXPECT_FALSE(tokens.isLoggedIn());
    tokens.save(QStringLiteral("a"), 1, QStringLiteral("r"));
    EXPECT_TRUE(tokens.isLoggedIn());
}

// The order is kept by the queue and not by the store object, so two stores on the same storage
// must be given the same queue.
TEST(TokenStoreQueueTest, StoresSharingOneQueueNeverInterleave)
{
    FakeSecureStorage storage;
    WriteQueue queue;
    TokenStore refresher(storage, queue);
    TokenStore signOut(storage, queue);
    QThreadPool pool; // destroyed first: it waits for its work
    pool.setMaxThreadCount(4);
    // Holds the save at its second entry, so the clear arrives when one token is written and the
    // others are not. This is the moment at which interleaving would show.
    storage.holdNextWriteOf(QStringLiteral("bd_refresh_token"));

    QFuture<void> save =
        runAsync([&] { refresher.save(QStringLiteral("a"), 1, QStringLiteral("r")); }, &pool);
    storage.waitUntilHeld();
    QFuture<void> clear = runAsync([&] { signOut.clear(); }, &pool);
    EXPECT_TRUE(waitUntil([&] { return queue.pending() == 2; }));
    storage.release();
    save.waitForFinished();
    clear.waitForFinished();

    // The three writes stay together and removeAll follows. There is no write of bd_uid because
    // the save was given no uid.
    EXPECT_EQ(storage.log(),
              QStringList({QStringLiteral("write bd_access_token"),
                           QStringLiteral("write bd_refresh_token"),
                           QStringLiteral("write bd_token_expiry"), QStringLiteral("removeAll")}));
}

} // namespace
