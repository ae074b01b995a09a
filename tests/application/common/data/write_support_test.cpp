/*
 * Checks that a change kept in the main database still reaches the sync outbox when queuing it
 * fails at first. Shop keeps its data and the sync queue in two databases, so the queue can fail
 * while the data is stored. Each case writes through a repository with the outbox blocked,
 * unblocks it, then lets PendingSyncWrites repair the gap; a second repair must find nothing left
 * to queue.
 */
#include "application/common/data/write_support.h"

#include "foundation/utils/clock.h"
#include "data/local/daos/account_dao.h"
#include "data/local/daos/customer_dao.h"
#include "data/local/daos/product_dao.h"
#include "data/local/daos/purchase_dao.h"
#include "data/local/daos/setting_dao.h"
#include "data/local/daos/statement_dao.h"
#include "data/local/daos/stock_dao.h"
#include "data/sync/pending_sync_writes.h"
#include "data/sync/sync_database.h"
#include "data/sync/sync_recorder.h"
#include "data/sync/sync_store.h"
#include "application/customers/data/customer_repository.h"
#include "application/finance/data/finance_repository.h"
#include "application/products/data/product_repository.h"
#include "application/purchase/data/purchase_repository.h"
#include "application/stock/data/stock_repository.h"
#include "support/test_database.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// A pro shop whose till queues its writes, with one product, one account and one supplier;
// failOutbox() makes every outbox insert fail as a full disk would.
struct Shop
{
    // Runs once the members below are built, so `main` is ready to be filled. The cases refer to
    // these rows by id.
    Shop()
    {
        main.connection().executeScript(QStringLiteral(
            "INSERT INTO products (id, name) VALUES ('prod-1', 'Kopi');"
            "INSERT INTO items (id, product, cost, price, stock_enabled, item_role) VALUES "
            "('item-1', 'prod-1', 5000, 9000, 1, 'sellable');"
            "INSERT INTO accounts (id, type, name) VALUES ('acc-1', 'Asset', 'Kas'),"
            " ('acc-2', 'Asset', 'Bank');"
            "INSERT INTO suppliers (id, name) VALUES ('sup-1', 'Pemasok');"));
    }

    // The trigger is temporary and belongs to the sync connection, so writes to `main` are
    // untouched. Call with true first, then false: creating it twice or dropping it when absent is
    // an SQL error.
    void failOutbox(bool fail)
    {
        syncDb.connection().executeScript(
            fail ? QStringLiteral("CREATE TEMP TRIGGER full_disk BEFORE INSERT ON sync_outbox "
                                  "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END;")
                 : QStringLiteral("DROP TRIGGER temp.full_disk;"));
    }

    // "collection op" of every outbox entry, in the order queued.
    QStringList outbox()
    {
        return rowTexts(syncDb.connection(),
                        QStringLiteral("SELECT collection, op FROM sync_outbox ORDER BY rowid"));
    }

    // Members are built from top to bottom and destroyed in reverse. The store needs syncDb,
    // `pending` needs main and the store, the recorder needs the store and `pending`, and each
    // repository needs its DAO and the recorder, so a line must not move above what it uses.
    ScopedFixedClock clock{1'750'130'000};
    TestDatabase main;
    SyncDatabase syncDb{std::make_unique<DatabaseConnection>(QStringLiteral(":memory:"))};
    SyncStore store{syncDb};
    PendingSyncWrites pending{main, store};
    // Shared by the five repositories, so their changes meet in one outbox and one list of pending
    // writes.
    std::shared_ptr<SyncRecorder> recorder = std::make_shared<SyncRecorder>(
        store, QStringLiteral("cabang-1"), SyncRecorder::Signals{}, nullptr, true, false, &pending);
    AccountDao accountDao{main};
    StatementDao statementDao{main};
    SettingDao settingDao{main};
    StockDao stockDao{main};
    ProductDao productDao{main};
    CustomerDao customerDao{main};
    PurchaseDao purchaseDao{main};
    FinanceRepository finance{accountDao, statementDao, settingDao, recorder};
    StockRepository stock{stockDao, recorder};
    ProductRepository products{productDao, recorder, StaffRole::Owner};
    CustomerRepository customers{customerDao, recorder, StaffRole::Owner};
    PurchaseRepository purchases{purchaseDao, recorder};
};

} // namespace

// Whatever the repository, a change stored while its writes cannot be queued is counted as
// unsent and queued, in full and once, by the next repair.
TEST(WriteSupportTest, AChangeStoredWhileTheOutboxFailsIsQueuedOnceLater)
{
    const struct
    {
        const char *name;
        std::function<void(Shop &)> write;
        QStringList queued; // the first entries, in order
        // May be larger than the list above: the purchase names its first two entries but expects
        // five.
        qsizetype count;
    } cases[] = {
        {"income",
         [](Shop &s) { (void)s.finance.record(QStringLiteral("acc-1"), 5000, {}, true); },
         {QStringLiteral("AccountStatements create")},
         1},
        {"transfer",
         [](Shop &s) {
             (void)s.finance.transfer(5000, QStringLiteral("acc-1"), {}, QStringLiteral("acc-2"));
         },
         {QStringLiteral("AccountStatements create"), QStringLiteral("AccountStatements create")},
         2},
        {"purchase",
         [](Shop &s) {
             (void)s.purchases.create({.supplierId = QStringLiteral("sup-1"),
                                       .supplierName = QStringLiteral("Pemasok"),
                                       .payFromAccount = QStringLiteral("acc-1"),
                                       .lines = {{.product = QStringLiteral("prod-1"),
                                                  .item = QStringLiteral("item-1"),
                                                  .label = QStringLiteral("Kopi"),
                                                  .price = 6000,
                                                  .qty = 2,
                                                  .unit = QStringLiteral("unit-pcs")}}});
         },
         {QStringLiteral("Purchase create"), QStringLiteral("PurchaseItems create")},
         5},
        {"stock adjustment",
         [](Shop &s) { s.stock.adjust({.itemId = QStringLiteral("item-1"), .qty = 5}); },
         {QStringLiteral("Stocks create")},
         1},
        {"product",
         [](Shop &s) {
             (void)s.products.create({}, {}, {{.name = QStringLiteral("Teh"), .price = 7000}},
                                     QStringLiteral("Teh"), QStringLiteral("single"), {}, {});
         },
         {QStringLiteral("Products create"), QStringLiteral("Items create")},
         2},
        {"customer",
         [](Shop &s) { (void)s.customers.create(QStringLiteral("Sari"), {}); },
         {QStringLiteral("Customers create")},
         1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new shop for each case, so what one case leaves queued or pending cannot count towards
        // the next.
        Shop shop;
        shop.failOutbox(true);
        try {
            c.write(shop);
        } catch (const std::exception &) {
            // Some report the failed hand-over; the change is stored either way.
        }
        // Reached even when the write threw, since the catch swallows it. The outbox must accept
        // inserts again before repair() runs.
        shop.failOutbox(false);
        // An empty outbox and the full count of unqueued writes together show that no change was
        // queued in part.
        EXPECT_TRUE(shop.outbox().isEmpty());
        EXPECT_EQ(shop.pending.unqueued().size(), c.count);

        // repair() returns how many entries it queued, so the purchase must give 5.
        EXPECT_EQ(shop.pending.repair(), int(c.count));
        const QStringList queued = shop.outbox();
        ASSERT_EQ(queued.size(), c.count);
        EXPECT_EQ(queued.mid(0, c.queued.size()), c.queued);
        // Queued changes are no longer pending: the second run returns 0 and the outbox keeps its
        // size, so no entry is doubled.
        EXPECT_EQ(shop.pending.repair(), 0);
        EXPECT_EQ(shop.outbox().size(), c.count);
    }
}
