#include "data/sync/pending_sync_writes.h"

#include "foundation/utils/app_exception.h"
#include "foundation/utils/clock.h"
#include "foundation/utils/json.h"
#include "data/local/schema_upkeep.h"
#include "data/sync/stock_sync_keys.h"
#include "data/sync/sync_database.h"
#include "data/sync/sync_recorder.h"
#include "data/sync/sync_store.h"
#include "support/test_database.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr qint64 Now = 1'750'130'000;
const QString SaleId = QStringLiteral("sale-1");

// An offline till of a shop moved to the cloud, which queues its writes, over a main and a sync
// database of its own; failOutbox() makes every outbox insert fail as a full disk would.
class PendingSyncWritesTest : public ::testing::Test
{
protected:
    void failOutbox(bool fail)
    {
        m_syncDb.connection().executeScript(
            fail ? QStringLiteral("CREATE TEMP TRIGGER full_disk BEFORE INSERT ON sync_outbox "
                                  "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END;")
                 : QStringLiteral("DROP TRIGGER temp.full_disk;"));
    }

    // A sale of one line with its stock row: its rows and its writes, stored together.
    QList<SyncWriteOperation> storeSale()
    {
        return m_main.connection().transaction([&] {
            m_main.connection().execute(
                QStringLiteral("INSERT INTO orders (id, number, subtotal, total, status, "
                               "created_at) VALUES (?, 'SO-250617001', 0, 0, 'Completed', ?)"),
                {SaleId, Now});
            return m_recorder.stageCheckoutBatch(
                SaleId, {{QStringLiteral("Orders"), QStringLiteral("create"), SaleId,
                          Json{{"local_id", SaleId}, {"status", "Completed"}}, std::nullopt},
                         {QStringLiteral("Stocks"), QStringLiteral("create"), QStringLiteral("7"),
                          Json{{"qty", -2}}, std::nullopt}});
        });
    }

    // The void of that sale, stored and handed over as the repositories do.
    void voidSale()
    {
        m_recorder.enqueueAll(m_recorder.storeWith([&] {
            m_main.connection().execute(
                QStringLiteral("UPDATE orders SET status = 'Void' WHERE id = ?"), {SaleId});
            return QList<SyncWriteOperation>{{QStringLiteral("Orders"), QStringLiteral("update"),
                                              SaleId, Json{{"status", "Void"}}, std::nullopt}};
        }));
    }

    // "collection op local_pk checkout" of every outbox entry, in the order queued.
    QStringList outbox()
    {
        return rowTexts(m_syncDb.connection(),
                        QStringLiteral("SELECT collection, op, local_pk, "
                                       "COALESCE(checkout_id, '-'), status FROM sync_outbox "
                                       "ORDER BY created_at, rowid"));
    }

    qint64 marks()
    {
        return m_main.connection()
            .scalar(QStringLiteral("SELECT COUNT(*) FROM pending_sync_writes"))
            .toInt();
    }

    ScopedFixedClock m_clock{Now};
    TestDatabase m_main;
    SyncDatabase m_syncDb{std::make_unique<DatabaseConnection>(QStringLiteral(":memory:"))};
    SyncStore m_store{m_syncDb};
    PendingSyncWrites m_pending{m_main, m_store};
    SyncRecorder m_recorder{m_store,   QStringLiteral("cabang-1"), {}, nullptr, true, false,
                            &m_pending};
};

const QStringList SaleEntries = {QStringLiteral("Orders create sale-1 sale-1 pending"),
                                 QStringLiteral("Stocks create 7 sale-1 pending")};

TEST_F(PendingSyncWritesTest, ASaleWhoseQueueWriteFailedIsQueuedOnceByTheNextRepair)
{
    failOutbox(true);
    const QList<SyncWriteOperation> sale = storeSale();
    EXPECT_THROW((void)m_recorder.enqueueCheckoutBatch(SaleId, sale), DatabaseException);
    failOutbox(false);

    // Stored, not queued: counted as unsent until the repair.
    EXPECT_TRUE(outbox().isEmpty());
    ASSERT_EQ(m_pending.unqueued().size(), 2);
    EXPECT_TRUE(m_pending.needsRepair());

    EXPECT_EQ(m_pending.repair(), 2);
    EXPECT_EQ(outbox(), SaleEntries);
    EXPECT_EQ(marks(), 2); // until the cloud has them
    EXPECT_TRUE(m_pending.unqueued().isEmpty());
    // The entries are the ones the sale would have queued, under the ids it was given.
    EXPECT_EQ(m_store.pendingOfCheckout(SaleId).first().id, *sale.first().outboxId);
    const Json stock = Json::parse(m_store.pendingOfCheckout(SaleId).last().payload.toStdString());
    EXPECT_EQ(stock["local_id"], "checkout:sale-1:stock:7");
    EXPECT_EQ(m_store.pendingOfCheckout(SaleId).last().branch, QStringLiteral("cabang-1"));

    EXPECT_EQ(m_pending.repair(), 0);
    EXPECT_EQ(outbox(), SaleEntries);
}

TEST_F(PendingSyncWritesTest, AVoidAfterAnUnqueuedSaleIsQueuedAfterIt)
{
    failOutbox(true);
    EXPECT_THROW((void)m_recorder.enqueueCheckoutBatch(SaleId, storeSale()), DatabaseException);
    failOutbox(false);

    voidSale();
    EXPECT_EQ(outbox(),
              SaleEntries + QStringList{QStringLiteral("Orders update sale-1 - pending")});
    EXPECT_EQ(marks(), 3);
    EXPECT_TRUE(m_pending.unqueued().isEmpty());
}

TEST_F(PendingSyncWritesTest, AQueuedWriteIsKeptUntilTheCloudHasItAndNeverQueuedAgain)
{
    (void)m_recorder.enqueueCheckoutBatch(SaleId, storeSale());
    voidSale();
    EXPECT_EQ(outbox().size(), 3);
    EXPECT_TRUE(m_pending.unqueued().isEmpty());
    EXPECT_EQ(marks(), 3);
    EXPECT_EQ(m_pending.repair(), 0);
    EXPECT_EQ(outbox().size(), 3);

    // Done in the outbox: a repair lets its copy go; the push tells the others at once.
    const QList<SyncOutboxData> queued = m_store.pending(Now);
    m_store.markDone(queued.at(0).id);
    m_store.markDead(queued.at(1).id, QStringLiteral("HTTP 400"));
    EXPECT_EQ(m_pending.repair(), 0);
    EXPECT_EQ(marks(), 2); // a refused write is kept too
    m_pending.confirmed({queued.at(1).id, queued.at(2).id});
    EXPECT_EQ(marks(), 0);
    EXPECT_EQ(outbox().size(), 3);
}

TEST_F(PendingSyncWritesTest, AnOutboxThatLostItsEntriesIsRefilledInTheirOrder)
{
    failOutbox(true);
    EXPECT_THROW((void)m_recorder.enqueueCheckoutBatch(SaleId, storeSale()), DatabaseException);
    failOutbox(false);
    voidSale(); // queues the sale first, then itself
    const QString sent = m_store.pending(Now).first().id;
    m_store.markDone(sent);
    m_pending.confirmed({sent}); // as the push does
    const QStringList before = outbox();

    // The next start finds the sync database made anew: everything the cloud does not have
    // comes back, in order.
    m_syncDb.connection().execute(QStringLiteral("DELETE FROM sync_outbox"));
    PendingSyncWrites started(m_main, m_store);
    EXPECT_EQ(started.unqueued().size(), 2);
    EXPECT_EQ(started.repair(), 2);
    EXPECT_EQ(outbox(), before.mid(1));
    EXPECT_EQ(started.repair(), 0);
}

// A file of a version that kept no stock keys, opened with its sync file lost: the start's
// repair keeps the key of the stock row it left among its kept writes, then queues the write.
TEST_F(PendingSyncWritesTest, TheStartKeepsTheStockKeysAnEarlierVersionsFileOwes)
{
    const QString key = QStringLiteral("checkout:sale-1:stock:7");
    m_main.connection().execute(
        QStringLiteral("INSERT INTO pending_sync_writes (id, collection, op, local_pk, payload, "
                       "checkout_id, created_at) VALUES ('m1', 'Stocks', 'create', '7', ?, ?, ?)"),
        {QString::fromStdString(Json({{"local_id", key}, {"qty", -2}}).dump()), SaleId, Now});
    m_main.connection().execute(QStringLiteral("DELETE FROM upkeep_done WHERE step = ?"),
                                {QString::fromLatin1(SchemaUpkeep::stockKeysStep)});

    EXPECT_EQ(m_pending.repair(), 1);
    EXPECT_EQ(StockSyncKeys(m_main.connection()).keyOf(7), key);
    EXPECT_FALSE(SchemaUpkeep::owes(m_main.connection(), SchemaUpkeep::stockKeysStep));
    EXPECT_EQ(outbox(), QStringList({"Stocks create 7 sale-1 pending"}));
}

// A till whose sync database lives in a folder, so that a damaged file can be set aside;
// reopen() starts it again over the same files.
class DamagedSyncFileTest : public ::testing::Test
{
protected:
    struct SyncSide
    {
        explicit SyncSide(const QString &folder, TestDatabase &main)
            : db(folder)
            , pending(main, store)
        {}
        SyncDatabase db;
        SyncStore store{db};
        PendingSyncWrites pending;
        SyncRecorder recorder{store,   QStringLiteral("cabang-1"), {}, nullptr, true, false,
                              &pending};
    };

    void reopen()
    {
        m_sync.reset();
        m_sync = std::make_unique<SyncSide>(m_dir.path(), m_main);
    }

    // A new customer, stored and handed over as the repositories do.
    void addCustomer(const QString &id)
    {
        m_sync->recorder.enqueueAll(m_sync->recorder.storeWith([&] {
            return QList<SyncWriteOperation>{{QStringLiteral("Customers"), QStringLiteral("create"),
                                              id, Json{{"name", id}}, std::nullopt}};
        }));
    }

    QStringList outbox()
    {
        return rowTexts(m_sync->db.connection(),
                        QStringLiteral("SELECT local_pk FROM sync_outbox ORDER BY created_at, "
                                       "rowid"));
    }

    QTemporaryDir m_dir;
    ScopedFixedClock m_clock{Now};
    TestDatabase m_main;
    std::unique_ptr<SyncSide> m_sync = std::make_unique<SyncSide>(m_dir.path(), m_main);
};

TEST_F(DamagedSyncFileTest, AFileFoundDamagedByAWriteIsSetAsideAndRefilledBeforeTheNextWrite)
{
    addCustomer(QStringLiteral("c1"));
    addCustomer(QStringLiteral("c2"));

    // The outbox's first page damaged while the till was closed: the file still opens.
    DatabaseConnection &sync = m_sync->db.connection();
    const qint64 root =
        sync.scalar(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = 'sync_outbox'"))
            .toInt();
    const qint64 pageSize = sync.scalar(QStringLiteral("PRAGMA page_size")).toInt();
    m_sync.reset();
    {
        QFile file(QDir(m_dir.path()).filePath(QStringLiteral("brindo_sync.db")));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.seek((root - 1) * pageSize));
        ASSERT_EQ(file.write(QByteArray(pageSize, '\0')), pageSize);
    }
    reopen();
    // The change is stored; only its queue write fails on the damaged page.
    EXPECT_THROW(addCustomer(QStringLiteral("c3")), DatabaseException);
    EXPECT_TRUE(m_sync->pending.needsRepair());

    // The next change sets the file aside, refills a new one and goes behind what it held.
    addCustomer(QStringLiteral("c4"));
    EXPECT_EQ(outbox(), (QStringList{"c1", "c2", "c3", "c4"}));
    EXPECT_TRUE(m_sync->db.newestSetAside());
    EXPECT_TRUE(m_sync->pending.unqueued().isEmpty());
}

TEST_F(PendingSyncWritesTest, AChangeNotHandedOverYetCountsAsUnsent)
{
    ASSERT_EQ(m_pending.repair(), 0); // from here on only writes in flight are looked at
    const QList<SyncWriteOperation> sale = storeSale();
    EXPECT_EQ(m_pending.unqueued().size(), 2);
    (void)m_recorder.enqueueCheckoutBatch(SaleId, sale);
    EXPECT_TRUE(m_pending.unqueued().isEmpty());
    EXPECT_EQ(outbox(), SaleEntries);
}

TEST_F(PendingSyncWritesTest, ADiscardedEntryIsNotQueuedAgain)
{
    (void)m_recorder.enqueueCheckoutBatch(SaleId, storeSale());
    for (const SyncOutboxData &entry : m_store.pending(Now)) {
        m_pending.forget({entry.id});
        m_store.discard(entry.id);
    }
    EXPECT_EQ(m_pending.repair(), 0);
    EXPECT_TRUE(outbox().isEmpty());
}

TEST_F(PendingSyncWritesTest, AWriteOutsideItsChangesTransactionIsRefused)
{
    EXPECT_THROW((void)m_recorder.stage({{QStringLiteral("Orders"), QStringLiteral("update"),
                                          SaleId, Json::object(), std::nullopt}}),
                 std::logic_error);
    EXPECT_EQ(marks(), 0);
}

TEST_F(PendingSyncWritesTest, AChangeThatRollsBackKeepsNoWrite)
{
    EXPECT_THROW((void)m_recorder.storeWith([&]() -> QList<SyncWriteOperation> {
        (void)m_recorder.stage({{QStringLiteral("Orders"), QStringLiteral("create"), SaleId,
                                 Json::object(), std::nullopt}});
        throw AppException(QStringLiteral("stok kurang"));
    }),
                 AppException);
    EXPECT_EQ(marks(), 0);
    EXPECT_TRUE(m_pending.unqueued().isEmpty());
    EXPECT_EQ(m_pending.repair(), 0);
}

} // namespace
