// A sale stored on the till but not queued for sync, against the real local server: the till is
// killed between the sale's commit and its outbox write, the outbox write fails, or the sync
// file is lost or damaged after the sales were queued, and every sale still reaches the cloud
// once, with the cloud's number, before the void made after it. Skipped unless ./scripts/test
// started the server.

#include "foundation/utils/clock.h"
#include "application/transactions/data/transaction_repository.h"
#include "support/test_database.h"
#include "support/till_peer.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <memory>

namespace {

// 10:00 on 15 January 2025 in Jakarta.
constexpr qint64 SaleTime = 1736910000;
// What the killed till's child process exits with once the sale has committed.
constexpr int KilledAfterCommit = 42;

// A till that dies the moment the sale's writes are handed over: the sale has committed in the
// main database and nothing has reached the outbox.
class KilledRecorder final : public SyncRecorder
{
public:
    using SyncRecorder::SyncRecorder;

    std::optional<QString> enqueueCheckoutBatch(const QString &,
                                                const QList<SyncWriteOperation> &) override
    {
        _exit(KilledAfterCommit);
    }
};

// The demo shop's till, its files in a folder of the test's own.
class UnsentSalePeerTest : public TillPeerTest
{
protected:
    UnsentSalePeerTest()
        : TillPeerTest("demo")
    {}

    void SetUp() override
    {
        TillPeerTest::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(m_dir.isValid());
        m_till = std::make_unique<Till>(m_dir.path());
        stock(*m_till);
    }

    void voidSale(Till &till, const QString &orderId)
    {
        TransactionRepository repository({.online = false,
                                          .queries = till.queries,
                                          .orders = till.orders,
                                          .stock = till.stock,
                                          .statements = till.statements,
                                          .production = till.production,
                                          .recorder = offlineRecorder(till),
                                          .canWriteCosts = true});
        ASSERT_TRUE(repository.voidTransaction(orderId).voided);
    }

    // The sale as the cloud holds it: once, under the cloud's number (which the till took),
    // with its line, its stock row and its payment; nothing of it is left waiting or kept.
    void expectSaleInTheCloudOnce(Till &till, const QString &orderId, const char *status)
    {
        const Json order = cloudRows("Orders", {{"local_id", {{"_eq", orderId}}}});
        ASSERT_EQ(order.size(), 1U);
        EXPECT_EQ(order[0]["status"], status);
        const QString number = till.orders.getOrder(orderId)->number;
        EXPECT_EQ(order[0]["number"], Json(number));
        EXPECT_TRUE(
            QRegularExpression(QStringLiteral("^SO-250115[0-9]{3,}$")).match(number).hasMatch())
            << number.toStdString();
        const Json cloudId = order[0]["id"];
        EXPECT_EQ(cloudRows("OrderItems", {{"orders", {{"_eq", cloudId}}}}).size(), 1U);
        const Json sold = cloudRows(
            "Stocks", {{"_and", {{{"orders", {{"_eq", cloudId}}}}, {{"type", {{"_eq", "Out"}}}}}}});
        ASSERT_EQ(sold.size(), 1U);
        EXPECT_EQ(sold[0]["qty"], -2);
        const Json paid = cloudRows(
            "AccountStatements",
            {{"_and", {{{"entity_id", {{"_eq", cloudId}}}}, {{"type", {{"_eq", "Debit"}}}}}}});
        ASSERT_EQ(paid.size(), 1U);
        EXPECT_EQ(paid[0]["amount"], 36000);
        EXPECT_EQ(till.store.pendingCount(), 0);
        EXPECT_TRUE(till.pending.unqueued().isEmpty());
        EXPECT_EQ(till.main.connection()
                      .scalar(QStringLiteral("SELECT COUNT(*) FROM pending_sync_writes"))
                      .toInt(),
                  0);
    }

    ScopedFixedClock m_clock{SaleTime};
    QTemporaryDir m_dir;
    std::unique_ptr<Till> m_till;
};

TEST_F(UnsentSalePeerTest, ASaleKilledBeforeItsQueueingReachesTheCloudOnceAfterTheNextStart)
{
    m_till.reset(); // the files alone, as a till left them
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        try {
            Till till(m_dir.path());
            (void)sell(till, offlineRecorder<KilledRecorder>(till));
        } catch (...) {
        }
        _exit(1); // the sale or its commit failed
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), KilledAfterCommit);

    // The next start: the sale is on the till, its writes in no outbox, and counted as unsent.
    Till till(m_dir.path());
    const QStringList sales = rowTexts(till.main.connection(), QStringLiteral("SELECT id FROM "
                                                                              "orders"));
    ASSERT_EQ(sales.size(), 1);
    const QString orderId = sales.first();
    EXPECT_EQ(till.store.pendingCount(), 0);
    EXPECT_EQ(till.pending.unqueued().size(), 4); // order, line, payment, stock row
    EXPECT_EQ(till.pending.repair(), 4);
    EXPECT_EQ(till.pending.repair(), 0);
    EXPECT_EQ(till.store.pendingCount(), 4);

    push(till);
    expectSaleInTheCloudOnce(till, orderId, "Completed");
    // A second push sends nothing again.
    push(till);
    expectSaleInTheCloudOnce(till, orderId, "Completed");
}

TEST_F(UnsentSalePeerTest, ASaleWhoseQueueWriteFailedGoesOutBeforeItsVoid)
{
    DatabaseConnection &sync = m_till->syncDb.connection();
    sync.executeScript(QStringLiteral("CREATE TEMP TRIGGER full_disk BEFORE INSERT ON "
                                      "sync_outbox BEGIN SELECT RAISE(ABORT, 'database or disk "
                                      "is full'); END;"));
    const QString orderId = sell(*m_till, offlineRecorder(*m_till));
    EXPECT_EQ(m_till->store.pendingCount(), 0);
    EXPECT_EQ(m_till->pending.unqueued().size(), 4);
    sync.executeScript(QStringLiteral("DROP TRIGGER temp.full_disk;"));

    // The void's hand-over queues the sale first.
    voidSale(*m_till, orderId);
    const QStringList queued = rowTexts(
        sync, QStringLiteral("SELECT collection || ' ' || op FROM sync_outbox ORDER BY rowid"));
    ASSERT_GE(queued.size(), 5);
    EXPECT_EQ(
        queued.mid(0, 4),
        (QStringList{QStringLiteral("Orders create"), QStringLiteral("OrderItems create"),
                     QStringLiteral("AccountStatements create"), QStringLiteral("Stocks create")}));
    EXPECT_EQ(queued.at(4), QStringLiteral("Orders update"));

    push(*m_till);
    expectSaleInTheCloudOnce(*m_till, orderId, "Void");
    const Json order = cloudRows("Orders", {{"local_id", {{"_eq", orderId}}}});
    EXPECT_EQ(cloudRows("Stocks",
                        {{"_and",
                          {{{"orders", {{"_eq", order[0]["id"]}}}}, {{"type", {{"_eq", "In"}}}}}}})
                  .size(),
              1U);
}

TEST_F(UnsentSalePeerTest, WritesQueuedBeforeTheSyncFileWasLostOrDamagedReachTheCloudOnce)
{
    const QString syncFile = QDir(m_dir.path()).filePath(QStringLiteral("brindo_sync.db"));
    const struct
    {
        const char *name;
        std::function<void()> loss;
        bool keptAside;
    } cases[] = {
        {"deleted",
         [&] {
             for (const char *suffix : {"", "-wal", "-shm"})
                 QFile::remove(syncFile + QLatin1String(suffix));
         },
         false},
        {"its first pages zeroed",
         [&] {
             QFile file(syncFile);
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             ASSERT_EQ(file.write(QByteArray(8192, '\0')), 8192);
         },
         true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Offline: three sales and the void of the first, each queued in the outbox.
        QStringList sales;
        sales << sell(*m_till, offlineRecorder(*m_till));
        sales << sell(*m_till, offlineRecorder(*m_till));
        voidSale(*m_till, sales.first());
        sales << sell(*m_till, offlineRecorder(*m_till));
        const int queued = m_till->store.pendingCount();
        ASSERT_GT(queued, 4 * 3);
        ASSERT_TRUE(m_till->pending.unqueued().isEmpty());
        m_till.reset(); // closed, the logs folded in
        c.loss();

        // The next start counts them as unsent, and its repair queues them again in order.
        m_till = std::make_unique<Till>(m_dir.path());
        EXPECT_EQ(m_till->pending.unqueued().size(), queued);
        EXPECT_EQ(m_till->pending.repair(), queued);
        EXPECT_EQ(m_till->pending.repair(), 0);
        EXPECT_EQ(m_till->syncDb.newestSetAside().has_value(), c.keptAside);

        push(*m_till);
        expectSaleInTheCloudOnce(*m_till, sales.at(0), "Void");
        expectSaleInTheCloudOnce(*m_till, sales.at(1), "Completed");
        expectSaleInTheCloudOnce(*m_till, sales.at(2), "Completed");
    }
}

} // namespace
