/*
 * Checks the rules the order tables keep in the database itself: one live saved order per dining
 * table, unique document numbers, and the defaults an insert fills in. The order helper builds
 * companions that differ only in id, number, status and table, so a test can step through the
 * combinations that do or do not hold a table. Writes that should fail run inside refusal, and the
 * message is compared with the exact column that must be named. The first test depends on its
 * order of steps, because later inserts rely on which order holds the table at that moment.
 */
#include "data/local/tables/finance_tables.h"
#include "data/local/tables/order_tables.h"

#include "support/test_database.h"

#include <gtest/gtest.h>

namespace {

// The insert form takes the four required fields, and the status and table are set on the
// companion afterwards. Passing std::nullopt as the table stores an order without one.
OrdersCompanion order(const char *id, const char *number, const char *status,
                      std::optional<QString> table)
{
    OrdersCompanion companion =
        OrdersCompanion::insert({.id = id, .number = number, .subtotal = 10000, .total = 10000});
    companion.status = status;
    companion.diningTable = std::move(table);
    return companion;
}

} // namespace

TEST(OrderTablesTest, OneLiveSavedOrderHoldsATable)
{
    // Table t1 is held by o1 first, is freed when o1 is completed, and is then held by o8 until
    // the end of the test.
    auto db = TestDatabase::openConnection();
    const OrdersTable orders;
    orders.insert(*db, order("o1", "SO-240101001", "Saved", QStringLiteral("t1")));

    const QString error = refusal([&] {
        db->transaction([&] {
            // The item is written before the order that fails, so there is something to roll back.
            // The count of 0 below shows that the transaction undid it, and the message shows that
            // the exception still left the transaction.
            OrderItemsTable().insert(*db, OrderItemsCompanion{.id = "l1", .orders = "o2"});
            orders.insert(*db, order("o2", "SO-240101002", "Saved", QStringLiteral("t1")));
        });
    });
    EXPECT_EQ(error, QStringLiteral("UNIQUE constraint failed: orders.dining_table"));
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM order_items")).toInt(), 0);

    // Completed and deleted holders, other tables and orders without a table do not count.
    orders.insert(*db, order("o3", "SO-240101003", "Completed", QStringLiteral("t1")));
    // This order matches the holder o1 in status and table, so only the deleted flag keeps it from
    // colliding.
    OrdersCompanion deleted = order("o4", "SO-240101004", "Saved", QStringLiteral("t1"));
    deleted.isDeleted = true;
    orders.insert(*db, deleted);
    orders.insert(*db, order("o5", "SO-240101005", "Saved", QStringLiteral("t2")));
    // Two saved orders without a table are needed here, as a single one could not show that
    // missing tables do not clash with each other.
    orders.insert(*db, order("o6", "SO-240101006", "Saved", std::nullopt));
    orders.insert(*db, order("o7", "SO-240101007", "Saved", std::nullopt));

    // Once the holder is completed the table can be held again.
    orders.update(*db, OrdersCompanion{.status = "Completed"}, QStringLiteral("id = ?"), {"o1"});
    orders.insert(*db, order("o8", "SO-240101008", "Saved", QStringLiteral("t1")));
    // The rows are o1 and o3 to o8, which makes seven; o2 was rolled back.
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM orders")).toInt(), 7);

    // Turning a second order into a holder is refused the same way.
    EXPECT_EQ(refusal([&] {
                  // The companion sets only the status, and o3 still carries table t1 from its
                  // insert. Since o8 holds t1 by now, the rule must be enforced on updates as well
                  // as on inserts.
                  orders.update(*db, OrdersCompanion{.status = "Saved"}, QStringLiteral("id = ?"),
                                {"o3"});
              }),
              QStringLiteral("UNIQUE constraint failed: orders.dining_table"));
}

TEST(OrderTablesTest, DocumentNumbersAreUnique)
{
    auto db = TestDatabase::openConnection();
    // Both orders are completed and have no table, so the rule about held tables cannot be what
    // refuses the second one.
    OrdersTable().insert(*db, order("o1", "SO-240101001", "Completed", std::nullopt));
    EXPECT_EQ(refusal([&] {
                  OrdersTable().insert(*db, order("o2", "SO-240101001", "Completed", std::nullopt));
              }),
              QStringLiteral("UNIQUE constraint failed: orders.number"));

    const AccountStatementsTable statements;
    statements.insert(*db, AccountStatementsCompanion::insert({.id = "s1", .number = "TRX/1"}));
    EXPECT_EQ(refusal([&] {
                  statements.insert(
                      *db, AccountStatementsCompanion::insert({.id = "s2", .number = "TRX/1"}));
              }),
              QStringLiteral("UNIQUE constraint failed: account_statements.number"));
}

TEST(OrderTablesTest, InsertFormsRequireTheirFieldsAndDefaultTheRest)
{
    auto db = TestDatabase::openConnection();
    OrderAttachmentsTable().insert(*db,
                                   OrderAttachmentsCompanion::insert(
                                       {.id = "a1", .orders = "o1", .path = "attachments/x.jpg"}));
    // kind and isDeleted were not given to the insert form and come back as defaults, while
    // createdAt has no default and stays empty.
    const OrderAttachment attachment = OrderAttachmentsTable().select(*db).value(0);
    EXPECT_EQ(attachment.kind, QStringLiteral("photo"));
    EXPECT_FALSE(attachment.isDeleted);
    EXPECT_FALSE(attachment.createdAt.has_value());

    const OrdersTable orders;
    // The missing fields are id, number, subtotal and total, the same four that the insert form
    // below asks for. A customer alone satisfies none of them.
    EXPECT_EQ(orders.validateIntegrity(OrdersCompanion{.customer = "c1"}, true).size(), 4);
    // Zero amounts count as present; required means that a value was given, not that it is above
    // zero.
    orders.insert(
        *db, OrdersCompanion::insert({.id = "o1", .number = "SO-1", .subtotal = 0, .total = 0}));
    const OrderRow row = orders.select(*db).value(0);
    EXPECT_FALSE(row.isDeleted);
    EXPECT_FALSE(row.paymentMethod.has_value());
    EXPECT_EQ(OrderItemsTable().validateIntegrity(OrderItemsCompanion{}, true).size(), 1);
}
