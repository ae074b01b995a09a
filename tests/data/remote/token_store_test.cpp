#include "data/remote/token_store.h"

#include "core/utils/app_exception.h"
#include "data/remote/write_queue.h"
#include "support/fake_secure_storage.h"

#include <gtest/gtest.h>

namespace {

class TokenStoreTest : public ::testing::Test
{
protected:
    FakeSecureStorage storage;
    WriteQueue queue;
    TokenStore tokens{storage, queue};
};

TEST_F(TokenStoreTest, SaveWritesTheFourEntriesWithTheExpiryInEpochMilliseconds)
{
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
        tokens
            .save(QStringLiteral("akses"), c.expiresAtMs, QStringLiteral("segar"),
                  QStringLiteral("u-1"))
            .waitForFinished();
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
    tokens.save(QStringLiteral("a2"), 1, QStringLiteral("r2")).waitForFinished();

    EXPECT_EQ(tokens.uid(), QStringLiteral("u-lama"));
    EXPECT_EQ(tokens.accessToken(), QStringLiteral("a2"));
    EXPECT_EQ(tokens.refreshToken(), QStringLiteral("r2"));
}

TEST_F(TokenStoreTest, ClearQueuedBehindASaveRunsAfterItAndLeavesTheStoreEmpty)
{
    storage.write(QStringLiteral("kunci_lain"), QStringLiteral("v"));
    storage.holdNextWriteOf(QStringLiteral("bd_access_token"));

    QFuture<void> save =
        tokens.save(QStringLiteral("a"), 1, QStringLiteral("r"), QStringLiteral("u"));
    storage.waitUntilHeld();
    QFuture<void> clear = tokens.clear();
    storage.release();
    save.waitForFinished();
    clear.waitForFinished();

    EXPECT_TRUE(storage.entries().isEmpty());
    EXPECT_EQ(storage.log().last(), QStringLiteral("removeAll"));
}

TEST_F(TokenStoreTest, WritesApplyInCallOrder)
{
    storage.holdNextWriteOf(QStringLiteral("bd_uid"));
    QFuture<void> first = tokens.setUid(QStringLiteral("pertama"));
    storage.waitUntilHeld();
    QFuture<void> second = tokens.setUid(QStringLiteral("kedua"));
    QFuture<void> third =
        tokens.save(QStringLiteral("a"), 1, QStringLiteral("r"), QStringLiteral("ketiga"));
    storage.release();
    third.waitForFinished();

    EXPECT_TRUE(first.isFinished());
    EXPECT_TRUE(second.isFinished());
    EXPECT_EQ(tokens.uid(), QStringLiteral("ketiga"));
}

TEST_F(TokenStoreTest, AFailingWriteFailsOnlyItsCallerAndKeepsTheEarlierWrites)
{
    storage.failNextWritesOf(QStringLiteral("bd_refresh_token"));

    QFuture<void> failing =
        tokens.save(QStringLiteral("a"), 1, QStringLiteral("r"), QStringLiteral("u"));
    QFuture<void> next = tokens.setUid(QStringLiteral("u-baru"));

    EXPECT_THROW(failing.waitForFinished(), AppException);
    EXPECT_NO_THROW(next.waitForFinished());
    EXPECT_EQ(tokens.accessToken(), QStringLiteral("a"));
    EXPECT_EQ(tokens.refreshToken(), std::nullopt);
    EXPECT_EQ(tokens.uid(), QStringLiteral("u-baru"));
}

TEST_F(TokenStoreTest, IsLoggedInNeedsANonEmptyAccessToken)
{
    EXPECT_FALSE(tokens.isLoggedIn());
    tokens.save(QString(), 1, QStringLiteral("r")).waitForFinished();
    EXPECT_FALSE(tokens.isLoggedIn());
    tokens.save(QStringLiteral("a"), 1, QStringLiteral("r")).waitForFinished();
    EXPECT_TRUE(tokens.isLoggedIn());
}

TEST(TokenStoreQueueTest, StoresSharingOneQueueNeverInterleave)
{
    FakeSecureStorage storage;
    WriteQueue queue;
    TokenStore refresher(storage, queue);
    TokenStore signOut(storage, queue);
    storage.holdNextWriteOf(QStringLiteral("bd_refresh_token"));

    QFuture<void> save = refresher.save(QStringLiteral("a"), 1, QStringLiteral("r"));
    storage.waitUntilHeld();
    QFuture<void> clear = signOut.clear();
    storage.release();
    clear.waitForFinished();

    EXPECT_TRUE(save.isFinished());
    EXPECT_EQ(storage.log(),
              QStringList({QStringLiteral("write bd_access_token"),
                           QStringLiteral("write bd_refresh_token"),
                           QStringLiteral("write bd_token_expiry"), QStringLiteral("removeAll")}));
}

} // namespace
