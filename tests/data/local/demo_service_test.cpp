/*
 * Runs DemoService on test databases under a fixed clock and compares the shop it leaves with
 * exact figures. Both the generator's seed and the time are fixed, so counts, totals, numbers and
 * balances can be written out, and a change in the order of random draws shifts many of them at
 * once. Most tests go through runDemo() and read the result back with small query helpers;
 * snapshot() reduces a database to comparable text for whole-run comparisons. The remaining tests
 * cover what surrounds the demo rows: the wipe, the refusal while a loyalty checkout is open, the
 * business name, the pictures and a write that fails halfway.
 */
#include "data/local/demo_service.h"

#include "foundation/utils/clock.h"
#include "foundation/utils/date_x.h"
#include "data/local/database_connection.h"
#include "data/local/loyalty_pending_exception.h"
#include "data/local/seed_service.h"
#include "support/test_database.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTime>

#include <gtest/gtest.h>

namespace {

// These ids must equal the ones the seeded accounts get, because the expected rows below spell
// them out. The purchases and the qris sale are booked on kBank, the cash sale on kCash.
const QString kCash = QStringLiteral("4n6bfcrgnca0vnhbyztn54y85vl67wi5");
const QString kBank = QStringLiteral("iyv6onxk4xs4bfvwzw01771dqkvn0bxm");

// Local (Jakarta) wall-clock time as unix seconds.
qint64 at(int day, int hour, int minute = 0)
{
    // Takes a day of June 2026 in the process's local time zone, so the expected dates hold only
    // while that zone is the one named above.
    return QDateTime(QDate(2026, 6, day), QTime(hour, minute)).toSecsSinceEpoch();
}

// The clock is fixed only until this function returns. Each call builds its own services, so
// nothing but the database carries over from one run to the next. An empty folder leaves the
// choice of pictures to the service.
void runDemo(TestDatabase &db, qint64 now, const QString &imageFolder = {})
{
    ScopedFixedClock clock(now);
    SeedService seed(db);
    if (imageFolder.isEmpty())
        DemoService(db, seed).resetAndSeedDemo();
    else
        DemoService(db, seed, imageFolder).resetAndSeedDemo();
}

qint64 scalar(TestDatabase &db, const QString &sql, const SqlArgs &args = {})
{
    return db.connection().scalar(sql, args).toInt();
}

// The name is pasted into the SQL, so it may carry a WHERE clause, as one caller below makes use
// of. Pass only literals.
qint64 count(TestDatabase &db, const char *table)
{
    return scalar(db, QStringLiteral("SELECT COUNT(*) FROM ") + QString::fromLatin1(table));
}

// The first column of every row, as text ("NULL" for NULL).
QStringList column(TestDatabase &db, const QString &sql, const SqlArgs &args = {})
{
    QStringList out;
    // Only the first column is read, so the queries join several fields with ||. In SQL, NULL
    // joined to anything is NULL, and one empty field would turn the whole row into "NULL"; hence
    // the IFNULL calls in the queries.
    for (const ResultRow &row : db.connection().select(sql, args))
        out << (row.at(0).isNull() ? QStringLiteral("NULL") : row.at(0).toText());
    return out;
}

// Every row of the demo's tables in insertion order, each UUID replaced by the order of its first
// appearance and the opening stock time by a marker, so that two runs compare as data.
QStringList snapshot(TestDatabase &db, qint64 openingAt)
{
    // Matches lowercase version 4 UUIDs only. Fixed ids such as demo-product-gula do not match and
    // are compared as they are.
    static const QRegularExpression uuid(
        QStringLiteral("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}"));
    QHash<QString, QString> tokens;
    QStringList out;
    for (const char *table :
         {"categories", "products", "items", "customers", "setting_general", "accounts",
          "setting_payment_methods", "measurement_units", "purchase", "purchase_items",
          "account_statements", "orders", "order_items", "stocks"}) {
        const bool stocks = qstrcmp(table, "stocks") == 0;
        const QList<ResultRow> rows = db.connection().select(
            QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(QLatin1StringView(table)));
        for (const ResultRow &row : rows) {
            const QStringList names = row.columnNames();
            QStringList cells{QString::fromLatin1(table)};
            for (int i = 0; i < row.size(); ++i) {
                // The id of a stock row is left out entirely, so two runs may differ in it without
                // failing the comparison.
                if (stocks && names.at(i) == "id")
                    continue;
                QString cell = row.at(i).isNull() ? QStringLiteral("NULL") : row.at(i).toText();
                // Applies to stock rows alone. A time that differs between runs in another table
                // still shows up as a difference.
                if (stocks && names.at(i) == "created_at" && cell == QString::number(openingAt))
                    cell = QStringLiteral("<opening>");
                QRegularExpressionMatch match = uuid.match(cell);
                // A cell may hold more than one UUID, so the search starts again after each
                // replacement. It ends because a token such as <id0> does not match the pattern.
                while (match.hasMatch()) {
                    const QString id = match.captured();
                    // The numbering runs across all tables: an id first seen in one table keeps
                    // its token in every later one. Links between rows are therefore compared too,
                    // not just the rows.
                    if (!tokens.contains(id))
                        tokens.insert(id, QStringLiteral("<id%1>").arg(tokens.size()));
                    cell.replace(id, tokens.value(id));
                    match = uuid.match(cell);
                }
                cells << cell;
            }
            out << cells.join(QLatin1Char('|'));
        }
    }
    return out;
}

// Everything but the state and the commit flag is fixed, including the id req-1, which the refusal
// test expects back in the exception.
void addCheckout(TestDatabase &db, const char *state, bool committed)
{
    db.connection().execute(
        QStringLiteral("INSERT INTO loyalty_checkouts (id, subscription, actor, branch, order_id,"
                       " action, request, local_committed, state, created_at)"
                       " VALUES ('req-1', 't', 'u', 'b', 'o-1', 'checkout', '{}', ?, ?, 1)"),
        {committed, state});
}

} // namespace

TEST(DemoServiceTest, GeneratorStartsFromTheDemoSeed)
{
    DemoService::Rng rng;
    EXPECT_EQ(rng.state(), 20260617u);
    // One sequence, not separate cases: each row starts from the state the row before it left, so
    // the rows cannot be reordered. The drawn numbers agree with the remainder of the new state,
    // as in 796691726 % 4 = 2 and 1373012783 % 3 = 2.
    const struct
    {
        int n;
        quint32 state;
        int drawn;
    } draws[] = {
        {4, 796691726u, 2}, // the first draw: day 30 has three sales
        {3, 1373012783u, 2},
        {0, 430464316u, 0}, // no choice still advances the state
    };
    for (const auto &d : draws) {
        SCOPED_TRACE(d.state);
        // Has to run before the state is compared, as the draw is what advances it.
        EXPECT_EQ(rng.next(d.n), d.drawn);
        EXPECT_EQ(rng.state(), d.state);
    }
    // A negative count is treated like zero instead of giving a negative index.
    EXPECT_EQ(rng.next(-5), 0);
    EXPECT_LT(rng.state(), 1u << 31);
}

TEST(DemoServiceTest, WritesTheDemoShop)
{
    TestDatabase db;
    // All dates below count back from 17 June: the first sales fall on 18 May, 30 days earlier,
    // and the purchases on 26 May and 9 June, 22 and 8 days earlier.
    runDemo(db, at(17, 10, 30));

    EXPECT_EQ(count(db, "categories"), 3);
    EXPECT_EQ(count(db, "products"), 18);
    EXPECT_EQ(count(db, "items"), 18);
    EXPECT_EQ(count(db, "customers"), 6);
    EXPECT_EQ(column(db, "SELECT value FROM setting_general WHERE name = 'business_name'"),
              QStringList{"Toko Demo Brindo"});
    // The defaults came back before the demo rows.
    EXPECT_EQ(count(db, "accounts"), 3);
    EXPECT_EQ(count(db, "setting_payment_methods"), 5);
    EXPECT_EQ(count(db, "measurement_units"), 10);

    // Purchases: fixed products, quantity 15 at cost, paid from the bank.
    EXPECT_EQ(column(db, "SELECT number || ' ' || total || ' ' || pay_from_account FROM purchase"
                         " ORDER BY created_at"),
              (QStringList{"PO/260526/001 1132500 " + kBank, "PO/260609/002 1590000 " + kBank}));
    // At 15 pieces each, the total of 1132500 means the five unit costs add up to 75500, and
    // 1590000 means 106000. A line with another quantity would be filtered out and missing from
    // the list.
    EXPECT_EQ(column(db, "SELECT p.number || ' ' || pi.product FROM purchase_items pi"
                         " JOIN purchase p ON p.id = pi.purchase WHERE pi.qty = 15"
                         " ORDER BY p.created_at, pi.rowid"),
              (QStringList{
                  "PO/260526/001 demo-product-gula", "PO/260526/001 demo-product-margarin",
                  "PO/260526/001 demo-product-cocacola", "PO/260526/001 demo-product-nescafe",
                  "PO/260526/001 demo-product-nugget", "PO/260609/002 demo-product-kecap",
                  "PO/260609/002 demo-product-teh", "PO/260609/002 demo-product-fanta",
                  "PO/260609/002 demo-product-susuultra", "PO/260609/002 demo-product-bellfood"}));

    // The sales, against figures worked out independently from the generator's draw order.
    EXPECT_EQ(count(db, "orders"), 80);
    EXPECT_EQ(count(db, "order_items"), 150);
    EXPECT_EQ(scalar(db, "SELECT SUM(total) FROM orders"), 6743700);
    EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM orders WHERE discount_type = 'amount'"), 19);
    EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM orders WHERE customer IS NOT NULL"), 38);
    // The five groups add up to the 80 orders: 31 + 8 + 5 + 24 + 12.
    EXPECT_EQ(column(db, "SELECT payment_method || ' ' || COUNT(*) FROM orders"
                         " GROUP BY payment_method ORDER BY payment_method"),
              (QStringList{"cash 31", "credit 8", "debit 5", "qris 24", "transfer 12"}));
    // The two oldest sales show both forms of discount. The first has none, so its total equals
    // its subtotal; the second takes 7200, or 5%, off 144000, which leaves 136800. In both, the
    // amount paid is the total.
    EXPECT_EQ(column(db, "SELECT number || ' ' || subtotal || ' ' || IFNULL(discount_type, '-')"
                         " || ' ' || discount_amount || ' ' || total || ' '"
                         " || IFNULL(customer, '-') || ' ' || payment_method || ' '"
                         " || payment_amount || ' ' || status FROM orders"
                         " ORDER BY created_at LIMIT 2"),
              (QStringList{"SO-260518001 147000 - 0 147000 demo-customer-d qris 147000 Completed",
                           "SO-260518002 144000 amount 7200 136800 - cash 136800 Completed"}));
    // The lines of the first sale add up to its subtotal: 12000 + 135000 = 147000.
    EXPECT_EQ(
        column(db, "SELECT oi.product || ' ' || oi.qty || ' ' || oi.subtotal || ' '"
                   " || oi.total_cost FROM order_items oi JOIN orders o ON o.id = oi.orders"
                   " WHERE o.number = 'SO-260518001' ORDER BY oi.rowid"),
        (QStringList{"demo-product-teh 1 12000 10000", "demo-product-kimbo 3 135000 129000"}));
    // The oldest sale gets number 003, as two statements come before it on the shared counter.
    EXPECT_EQ(
        column(db, "SELECT s.number || ' ' || s.account || ' ' || s.amount || ' ' || s.type"
                   " || ' ' || s.entity || ' ' || s.description FROM account_statements s"
                   " JOIN orders o ON o.id = s.entity_id ORDER BY o.created_at LIMIT 2"),
        (QStringList{"TRX/260518/003 " + kBank + " 147000 Debit Orders Penjualan SO-260518001",
                     "TRX/260518/004 " + kCash + " 136800 Debit Orders Penjualan SO-260518002"}));

    // Statements: 2 opening balances, 2 purchases, 2 expenses, 2 transfer legs and one per sale,
    // numbered 001 to 088 on one counter that follows time while the date part follows the day.
    const QList<ResultRow> statements = db.connection().select(
        QStringLiteral("SELECT number, created_at FROM account_statements ORDER BY rowid"));
    // 2 + 2 + 2 + 2 + 80 sales = 88. The loop below relies on reading them in the order they were
    // inserted.
    ASSERT_EQ(statements.size(), 88);
    qint64 previous = 0;
    for (int i = 0; i < statements.size(); ++i) {
        const QString number = statements.at(i).at(0).toText();
        const qint64 createdAt = statements.at(i).at(1).toInt();
        SCOPED_TRACE(number.toStdString());
        // For i = 2 this gives TRX/260518/003. The counter does not restart with a new day, so the
        // position alone decides the last part.
        EXPECT_EQ(number, "TRX/" + DateX::receiptDate(DateX::fromUnix(createdAt)) + "/"
                              + DateX::pad3(i + 1));
        // Equal times are allowed, but a step back would mean that the numbers no longer follow
        // time.
        EXPECT_GE(createdAt, previous);
        previous = createdAt;
    }
    // The purchases sum to the two totals above, 1132500 + 1590000, taken out of the account. The
    // transfer legs cancel to 0, since money only moves between accounts.
    EXPECT_EQ(column(db, "SELECT entity || ' ' || COUNT(*) || ' ' || SUM(amount)"
                         " FROM account_statements WHERE entity != 'Orders'"
                         " GROUP BY entity ORDER BY entity"),
              (QStringList{"Manual 2 -500000", "Purchase 2 -2722500", "Saldo Awal 2 8000000",
                           "Transfer 2 0"}));

    // Stock: 18 opening rows, 10 purchase rows and one per sale line; every row's running
    // balance is the sum so far and never below zero.
    EXPECT_EQ(count(db, "stocks"), 18 + 10 + 150);
    QHash<QString, qint64> running;
    for (const ResultRow &row : db.connection().select(
             QStringLiteral("SELECT item, qty, stock FROM stocks ORDER BY id"))) {
        // An item seen for the first time starts at 0, so its opening row has to bring in the
        // whole first balance. The rows are read by id, which must therefore follow the order of
        // writing for the balances to agree.
        qint64 &balance = running[row.at(0).toText()];
        balance += row.at(1).toInt();
        EXPECT_EQ(row.at(2).toInt(), balance);
        EXPECT_GE(balance, 0);
    }
    EXPECT_EQ(column(db, "SELECT SUM(s.qty) FROM stocks s JOIN items i ON i.id = s.item"
                         " GROUP BY i.product ORDER BY i.rowid"),
              (QStringList{"159", "158", "133", "147", "134", "141", "150", "136", "130", "145",
                           "154", "135", "147", "147", "124", "134", "129", "133"}));

    // Every product has its picture, stored as the Base64 of a JPEG file.
    for (const QString &image : column(db, "SELECT image FROM products")) {
        // A product without an image arrives here as the text "NULL", which does not decode to the
        // JPEG start bytes and so fails as well.
        const QByteArray bytes = QByteArray::fromBase64(image.toLatin1());
        EXPECT_TRUE(bytes.startsWith("\xFF\xD8\xFF")) << image.left(20).toStdString();
    }
}

TEST(DemoServiceTest, TwoRunsOnOneDayDifferOnlyInIdsAndTimes)
{
    TestDatabase db;
    runDemo(db, at(17, 8));
    // The opening stock is dated 35 days before the run, to the second, so it carries the time of
    // day and differs between the two runs. Passing that moment lets snapshot() mask it.
    const QStringList morning = snapshot(db, at(17, 8) - 35 * 86400);
    // Read now, because the next run wipes these rows.
    const QStringList morningOrders = column(db, "SELECT created_at FROM orders ORDER BY rowid");

    // The second run wipes the first one's rows, so the snapshot sees only its own.
    runDemo(db, at(17, 20, 45));
    // Equal although one run is at 08:00 and the other at 20:45, so apart from the masked opening
    // time nothing compared may depend on the hour.
    EXPECT_EQ(snapshot(db, at(17, 20, 45) - 35 * 86400), morning);

    // A day later every date moves by one day.
    runDemo(db, at(18, 8));
    QStringList shifted;
    // Adding 86400 seconds equals one calendar day only where the clock does not change between
    // the two dates.
    for (const QString &createdAt : morningOrders)
        shifted << QString::number(createdAt.toLongLong() + 86400);
    EXPECT_EQ(column(db, "SELECT created_at FROM orders ORDER BY rowid"), shifted);
    EXPECT_EQ(column(db, "SELECT number FROM purchase ORDER BY created_at"),
              (QStringList{"PO/260527/001", "PO/260610/002"}));
}

TEST(DemoServiceTest, RefusesWhileALoyaltyCheckoutIsUnsettled)
{
    TestDatabase db;
    // Stands for a sale already recorded locally while its loyalty result is still open.
    db.connection().executeScript(
        QStringLiteral("INSERT INTO orders (id, number, subtotal, total, status, loyalty_state)"
                       " VALUES ('o-1', 'SO-260617001', 5000, 5000, 'Completed', 'pending');"));
    addCheckout(db, "committed", true);

    try {
        runDemo(db, at(17, 10));
        FAIL() << "the demo replaced a sale whose loyalty result is unknown";
    } catch (const LoyaltyPendingException &error) {
        EXPECT_EQ(error.requestId(), "req-1");
    }
    // The refusal has to come before the wipe: the sale and its checkout are still there, and no
    // demo product was written.
    EXPECT_EQ(count(db, "orders"), 1);
    EXPECT_EQ(count(db, "loyalty_checkouts"), 1);
    EXPECT_EQ(count(db, "products"), 0);

    // Once the request has failed without a local commit, it no longer holds the demo back.
    db.connection().execute(
        QStringLiteral("UPDATE loyalty_checkouts SET state = 'failed', local_committed = 0"));
    runDemo(db, at(17, 10));
    // The failed checkout is wiped with the rest; it neither blocks the demo nor outlives it.
    EXPECT_EQ(count(db, "loyalty_checkouts"), 0);
    EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM orders WHERE id = 'o-1'"), 0);
    EXPECT_EQ(count(db, "products"), 18);
}

TEST(DemoServiceTest, WipeKeepsJobStagesAndHelpOnly)
{
    TestDatabase db;
    // Every table in the two lists below gets one row here, so afterwards a count of 1 means the
    // row was kept and 0 that it was wiped.
    db.connection().executeScript(QStringLiteral(
        "INSERT INTO job_statuses (id, name) VALUES ('js-1', 'Antri');"
        "INSERT INTO help_categories (slug, title) VALUES ('mulai', 'Mulai');"
        "INSERT INTO help_articles (slug, category, title) VALUES ('a', 'mulai', 'A');"
        "INSERT INTO dining_tables (id, branch, name) VALUES ('t-1', 'b', 'Meja 1');"
        "INSERT INTO suppliers (id, name) VALUES ('s-1', 'Pemasok');"
        "INSERT INTO stock_cards (id, number) VALUES ('c-1', 'SC-260617001');"
        "INSERT INTO subscription (id, business_name) VALUES ('sub', 'Toko Lama');"
        "INSERT INTO setting_general (name, value) VALUES ('business_name', 'Toko Lama');"
        "INSERT INTO orders (id, number, subtotal, total) VALUES ('o-1', 'SO-1', 1, 1);"
        "INSERT INTO order_attachments (id, orders, path) VALUES ('a-1', 'o-1', 'x.jpg');"
        "INSERT INTO job_status_logs (id, orders, status_to, at, by_user_name)"
        " VALUES ('l-1', 'o-1', 'js-1', 1, 'Ani');"
        "INSERT INTO loyalty_programs (id, subscription, version, payload)"
        " VALUES ('p-1', 'sub', 1, '{}');"
        "INSERT INTO measurement_units (id, name) VALUES ('unit-own', 'Ikat');"));

    runDemo(db, at(17, 10));

    for (const char *kept : {"job_statuses", "help_categories", "help_articles"}) {
        SCOPED_TRACE(kept);
        EXPECT_EQ(count(db, kept), 1);
    }
    // The demo writes nothing to these tables, so they must end up empty. Orders and measurement
    // units are filled again, which is why those are checked by id further down.
    for (const char *emptied : {"dining_tables", "suppliers", "stock_cards", "subscription",
                                "order_attachments", "job_status_logs", "loyalty_programs"}) {
        SCOPED_TRACE(emptied);
        EXPECT_EQ(count(db, emptied), 0);
    }
    EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM orders WHERE id = 'o-1'"), 0);
    EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM measurement_units WHERE id = 'unit-own'"), 0);
    // The old shop's name was stored under the same key, so a single row with the demo name shows
    // that it was replaced and not added to.
    EXPECT_EQ(column(db, "SELECT value FROM setting_general WHERE name = 'business_name'"),
              QStringList{"Toko Demo Brindo"});
}

// The shop shows and prints the business name of the tenant the demo account belongs to.
TEST(DemoServiceTest, TheShopTakesTheTenantsBusinessName)
{
    // A name counts only if something is left after trimming; a blank one is handled like a
    // missing one and gives the demo name.
    const struct
    {
        const char *name;
        std::optional<QString> given;
        QString stored;
    } cases[] = {
        {"the tenant's name, trimmed", QStringLiteral(" Toko Contoh Lite "), "Toko Contoh Lite"},
        {"no name", std::nullopt, "Toko Demo Brindo"},
        {"a blank name", QStringLiteral("  "), "Toko Demo Brindo"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new database for each case, so that the name stored by one cannot pass for the result
        // of the next.
        TestDatabase db;
        // runDemo() cannot pass a business name, so this test fixes the clock and calls the
        // service itself.
        ScopedFixedClock clock(at(17, 10));
        SeedService seed(db);
        DemoService(db, seed).resetAndSeedDemo(c.given);
        EXPECT_EQ(column(db, "SELECT value FROM setting_general WHERE name = 'business_name'"),
                  QStringList{c.stored});
    }
}

TEST(DemoServiceTest, AProductWithoutPictureHasNoImage)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // A picture is found by the product's id plus .jpg, so this folder serves one product only.
    QFile picture(folder.filePath(QStringLiteral("demo-product-kopi.jpg")));
    ASSERT_TRUE(picture.open(QIODevice::WriteOnly));
    // Not a JPEG on purpose: the bytes are encoded as they are, and "abc" becomes YWJj.
    picture.write("abc");
    // Closing writes the buffered bytes to disk before the demo reads the file.
    picture.close();

    TestDatabase db;
    runDemo(db, at(17, 10), folder.path());

    EXPECT_EQ(column(db, "SELECT id || ' ' || image FROM products WHERE image IS NOT NULL"),
              QStringList{"demo-product-kopi YWJj"});
    // The other 17 of the 18 products must hold NULL, not an empty string, which this query would
    // not count.
    EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM products WHERE image IS NULL"), 17);
}

TEST(DemoServiceTest, AFailedDemoWriteLeavesTheWipedSeededDatabase)
{
    TestDatabase db;
    // The trigger makes the first order insert fail, after the wipe and in the middle of the
    // demo's own writes. The old customer is there to show whether the wipe was kept.
    db.connection().executeScript(
        QStringLiteral("INSERT INTO customers (id, name) VALUES ('c-old', 'Lama');"
                       "CREATE TRIGGER refuse_orders BEFORE INSERT ON orders"
                       " BEGIN SELECT RAISE(ABORT, 'refused'); END;"));

    EXPECT_THROW(runDemo(db, at(17, 10)), DatabaseException);

    // The wipe stands although the demo failed, so it is committed apart from the demo rows.
    EXPECT_EQ(count(db, "customers"), 0);
    // Whatever the demo had written before the refused order is rolled back as one. The last entry
    // carries a WHERE clause because only that setting belongs to the demo.
    for (const char *demo : {"categories", "products", "items", "stocks", "account_statements",
                             "purchase", "setting_general WHERE name = 'business_name'"}) {
        SCOPED_TRACE(demo);
        EXPECT_EQ(count(db, demo), 0);
    }
    // The defaults are seeded before the demo rows and survive the failure, which leaves an empty
    // but usable shop.
    EXPECT_EQ(count(db, "accounts"), 3);
    EXPECT_EQ(count(db, "setting_payment_methods"), 5);
}
