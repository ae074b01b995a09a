/*
 * Checks the keys under which stock rows travel to the cloud: how each form is built, which cloud
 * id a paired key points back to, and when a create still needs a key. The forms are told apart by
 * their prefix, and the collection and operation decide together with the payload whether a key is
 * filled in. Both tests meet in one rule: a create whose local_id is merely the row's own local
 * number counts as having no key.
 */
#include "data/sync/sync_keys.h"

#include "foundation/utils/json.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

TEST(SyncKeysTest, EveryFormAStockRowsKeyTakes)
{
    const QString fresh = SyncKeys::newStockKey();
    // The fixed 4 and the [89ab] are the version and variant digits of a random UUID, so a key
    // built from a counter or a time-based id fails here.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^stock:[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-"
                                                  "[89ab][0-9a-f]{3}-[0-9a-f]{12}$"))
                    .match(fresh)
                    .hasMatch())
        << fresh.toStdString();
    EXPECT_NE(SyncKeys::newStockKey(), fresh);
    EXPECT_EQ(SyncKeys::saleStockKey(QStringLiteral("o-1"), QStringLiteral("41")),
              QStringLiteral("checkout:o-1:stock:41"));
    EXPECT_EQ(SyncKeys::queuedStockKey(QStringLiteral("e7")), QStringLiteral("stock:e7"));
    // A row paired by a version that kept no keys goes by its pair's cloud id, which only a
    // stock row's key names.
    const QString paired = SyncKeys::pairedStockKey(QStringLiteral("c-9"));
    EXPECT_EQ(paired, QStringLiteral("cloud:c-9"));
    EXPECT_EQ(SyncKeys::cloudIdOfPairedKey("Stocks", paired), QStringLiteral("c-9"));
    // Near misses: a key with another prefix, the right prefix with nothing after it, and an id
    // with no prefix at all.
    for (const char *key : {"stock:e7", "cloud:", "c-9"})
        EXPECT_EQ(SyncKeys::cloudIdOfPairedKey("Stocks", key), std::nullopt) << key;
    EXPECT_EQ(SyncKeys::cloudIdOfPairedKey("Customers", paired), std::nullopt);
    // A create queued without a key goes with the one of its outbox entry; a keyed one keeps
    // its own.
    EXPECT_EQ(SyncKeys::withOwnKey("Stocks", "create", "5", {{"local_id", "5"}}, "e7"),
              Json({{"local_id", "stock:e7"}}));
    EXPECT_EQ(SyncKeys::withOwnKey("Stocks", "create", "5", {{"local_id", "stock:a"}}, "e7"),
              Json({{"local_id", "stock:a"}}));
}

TEST(SyncKeysTest, OnlyAStockRowsCreateWithoutAKeyOfItsOwnLacksOne)
{
    const struct
    {
        const char *name;
        const char *collection;
        const char *op;
        Json payload;
        bool lacks;
    } cases[] = {
        {"no key", "Stocks", "create", Json::object(), true},
        {"the till's count", "Stocks", "create", {{"local_id", "5"}}, true},
        {"an empty key", "Stocks", "create", {{"local_id", ""}}, true},
        {"a key of its own", "Stocks", "create", {{"local_id", "stock:a"}}, false},
        {"a sale's key", "Stocks", "create", {{"local_id", "checkout:o:stock:5"}}, false},
        {"an update", "Stocks", "update", Json::object(), false},
        {"another collection", "Customers", "create", Json::object(), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The row's local number is passed as 5, which is why a local_id of 5 counts as no key
        // while stock:a and the sale's key do count.
        EXPECT_EQ(SyncKeys::lacksOwnKey(QString::fromLatin1(c.collection),
                                        QString::fromLatin1(c.op), QStringLiteral("5"), c.payload),
                  c.lacks);
    }
}
