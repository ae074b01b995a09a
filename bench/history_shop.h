/*
 * Generates sales data by arithmetic alone: item, quantity, price and time all follow from loop
 * counters and today's date, with no random numbers. A benchmark calls ensure(), which hands the
 * folder, the marker and build() to BenchFixture. build() installs the template file before
 * opening it, then writes items, the cash account, the sales and the opening stock, and the marker
 * last. folder() and marker() are shared by both paths, so the size asked for and the size built
 * cannot drift apart.
 */
#pragma once

// A shop with a history, made from the application's template database: 20,000 items (1,000 of
// them raw materials), and `orders` completed sales at 275 a day up to today, each with five
// lines, five stock-out rows, its payment statement and, every fifth sale, a purchase whose five
// stock-in rows keep the balances up (about ten ledger rows a sale). Kept in the temp folder per
// size and found again by its marker, so that only the first run of a size pays for it.

#include "bench_fixture.h"
#include "bench_size.h"
#include "foundation/utils/date_x.h"
#include "data/local/database_connection.h"
#include "data/local/open_connection.h"

#include <QDateTime>
#include <QDir>
#include <QString>
#include <QStringList>

#include <cstdio>

namespace HistoryShop {

inline const int kItems = BenchSize::of(20'000, 200);
// Must stay below kItems, because sellableItem() takes a remainder by their difference; the best
// seller's index, kRawMaterials + kBestSeller, has to fit below kItems too.
inline const int kRawMaterials = BenchSize::of(1'000, 10);
inline constexpr int kOrdersPerDay = 275;
inline constexpr int kLinesPerOrder = 5;
// The item every fortieth line sells: the best seller, with the longest ledger.
inline constexpr int kBestSeller = 7;

inline QString folder(int orders)
{
    return QDir(QDir::tempPath()).filePath(QStringLiteral("brindo_bench_history_%1").arg(orders));
}

// Names the contents as well as the size. Changing the lines per order, the orders a day or the
// row values leaves this text as it is, so raise v1 with such a change or an older database still
// matches.
inline QString marker(int orders)
{
    return QStringLiteral("history: %1 orders, %2 items, v1").arg(orders).arg(kItems);
}

// Items from kRawMaterials on are sellable; those below are raw materials.
inline QString sellableItem(qint64 n)
{
    // The remainder is taken in 64 bits before the cast, so large n still fits an int. With 20,000
    // items and 1,000 raw materials, n = 23757 leaves 4757 and gives item 5757.
    return BenchFixture::itemId(kRawMaterials + int(n % (kItems - kRawMaterials)));
}

inline void build(int orders)
{
    const QString path = BenchFixture::databasePath(folder(orders));
    QDir().mkpath(folder(orders));
    AppDatabaseFile::installTemplate(path);
    DatabaseConnection c(path);
    // Indexes on the tables filled in bulk; building one after the load costs SQLite far less than
    // updating it at every insert. The names have to match the template's schema.
    const QStringList indexes = {QStringLiteral("idx_stocks_order_active"),
                                 QStringLiteral("idx_stocks_production_active"),
                                 QStringLiteral("idx_stocks_item_active"),
                                 QStringLiteral("idx_stocks_item_branch_active"),
                                 QStringLiteral("idx_stocks_note"),
                                 QStringLiteral("idx_order_items_order"),
                                 QStringLiteral("idx_orders_branch_status"),
                                 QStringLiteral("idx_orders_status_created"),
                                 QStringLiteral("idx_orders_order_type_status"),
                                 QStringLiteral("idx_account_statements_created"),
                                 QStringLiteral("idx_account_statements_account")};
    BenchFixture::fillWithoutIndexes(c, indexes, [&] {
        // One transaction around the whole load, since SQLite would otherwise commit every insert
        // by itself.
        c.transaction([&] {
            Statement product =
                c.prepare(QStringLiteral("INSERT INTO products (id, name) VALUES (?, ?)"));
            Statement item = c.prepare(QStringLiteral(
                "INSERT INTO items (id, product, name, cost, price, stock_enabled, item_role)"
                " VALUES (?, ?, ?, ?, ?, 1, ?)"));
            for (int i = 0; i < kItems; ++i) {
                const QString id = BenchFixture::itemId(i);
                // SQLite rejects new bindings on a statement that has run and was not reset, hence
                // the reset before each round of binds here and below.
                product.reset();
                product.bind(1, QStringLiteral("p-") + id).bind(2, QStringLiteral("Produk ") + id);
                product.exec();
                item.reset();
                item.bind(1, id)
                    .bind(2, QStringLiteral("p-") + id)
                    .bind(3, QStringLiteral("Varian ") + id)
                    .bind(4, 1000.5 + i % 700)
                    .bind(5, qint64(5000 + i % 50 * 500))
                    .bind(6, i < kRawMaterials ? QStringLiteral("raw_material")
                                               : QStringLiteral("sellable"));
                item.exec();
            }
            // The template may already hold these keys: an existing account is kept, while the
            // payment method is replaced so that its receipts go to acc-cash.
            c.execute(QStringLiteral("INSERT OR IGNORE INTO accounts (id, type, name) VALUES"
                                     " ('acc-cash', 'cash', 'Kas')"));
            c.execute(QStringLiteral(
                "INSERT OR REPLACE INTO setting_payment_methods (name, label, type, status,"
                " receipt_account) VALUES ('cash', 'Tunai', 'cash', 'Active', 'acc-cash')"));

            Statement order = c.prepare(QStringLiteral(
                "INSERT INTO orders (id, number, subtotal, total, payment_method, payment_amount,"
                " status, created_at, order_type, discount_percentage, discount_amount,"
                " additional_cost_percentage, additional_cost_amount, tax_percentage, tax_amount,"
                " service_charge_percentage, service_charge_amount) VALUES (?, ?, ?, ?, 'cash',"
                " ?, 'Completed', ?, 'Takeaway', 0, 0, 0, 0, 0, 0, 0, 0)"));
            Statement line = c.prepare(QStringLiteral(
                "INSERT INTO order_items (id, orders, product, item, cost, price, qty, total_cost,"
                " subtotal) VALUES (?, ?, ?, ?, 1000, ?, ?, ?, ?)"));
            Statement stock = c.prepare(QStringLiteral(
                "INSERT INTO stocks (item, type, qty, stock, note, created_at, orders)"
                " VALUES (?, ?, ?, 0, ?, ?, ?)"));
            Statement statement = c.prepare(QStringLiteral(
                "INSERT INTO account_statements (id, number, type, account, amount, created_at,"
                " entity, entity_id, description) VALUES (?, ?, 'Debit', 'acc-cash', ?, ?,"
                " 'Orders', ?, ?)"));
            const qint64 today = DateX::todayStart();
            // Rounded up so that a part-filled day counts: 1,000 orders at 275 a day need 4 days.
            const qint64 days = (orders + kOrdersPerDay - 1) / kOrdersPerDay;
            for (qint64 n = 0; n < orders; ++n) {
                // Runs from the oldest day down to 0. With 1,000 orders, sale 0 falls 3 days back
                // and sale 999 today.
                const qint64 day = days - 1 - n / kOrdersPerDay; // days before today
                const qint64 running = n % kOrdersPerDay + 1;
                // Sales are two minutes apart from 08:02; the 275th of a day is at 17:10.
                const qint64 at = today - day * 86400 + 8 * 3600 + running * 120;
                const QString date = DateX::receiptDate(DateX::fromUnix(at));
                const QString id = QStringLiteral("order-%1").arg(n, 8, 10, QLatin1Char('0'));
                // The running number restarts each day, so the date is what keeps sale numbers
                // unique.
                const QString number = QStringLiteral("SO-") + date + DateX::pad3(running);
                const QString note = QStringLiteral("Penjualan ") + number;
                qint64 total = 0;
                for (int l = 0; l < kLinesPerOrder; ++l) {
                    const qint64 pick = n * kLinesPerOrder + l;
                    // With five lines a sale, the best seller is the first line of every eighth
                    // sale. The factor 7919 shares no divisor with 19,000, so neighbouring lines
                    // land on scattered items and the other picks cover the range evenly.
                    const QString itemId = pick % 40 == 0
                                               ? BenchFixture::itemId(kBestSeller + kRawMaterials)
                                               : sellableItem(pick * 7919);
                    const qint64 qty = 1 + pick % 3;
                    // Follows the line number, not the item's own price. Sale 0 has quantities 1,
                    // 2, 3, 1, 2 at 5000 to 7000, a total of 54500.
                    const qint64 price = 5000 + pick % 50 * 500;
                    total += qty * price;
                    line.reset();
                    line.bind(1, id + QStringLiteral("-%1").arg(l))
                        .bind(2, id)
                        .bind(3, QStringLiteral("p-") + itemId)
                        .bind(4, itemId)
                        .bind(5, price)
                        .bind(6, qty)
                        .bind(7, qty * 1000)
                        .bind(8, qty * price);
                    line.exec();
                    stock.reset();
                    // Sales are stored as negative quantities, purchases as positive ones.
                    stock.bind(1, itemId)
                        .bind(2, QStringLiteral("Out"))
                        .bind(3, -qty)
                        .bind(4, note)
                        .bind(5, at)
                        .bind(6, id);
                    stock.exec();
                    // Restocks the same item at the same time; no order is bound, as a purchase
                    // belongs to no sale.
                    if (n % 5 == 0) {
                        stock.reset();
                        stock.bind(1, itemId)
                            .bind(2, QStringLiteral("In"))
                            .bind(3, qint64(60))
                            .bind(4, QStringLiteral("Pembelian PO/") + date)
                            .bind(5, at)
                            .bind(6, SqlValue());
                        stock.exec();
                    }
                }
                // The order row follows its lines because they add up its total.
                order.reset();
                order.bind(1, id).bind(2, number).bind(3, total).bind(4, total).bind(5, total).bind(
                    6, at);
                order.exec();
                statement.reset();
                statement.bind(1, QStringLiteral("stmt-") + id)
                    .bind(2,
                          QStringLiteral("TRX/") + date + QLatin1Char('/') + DateX::pad3(running))
                    .bind(3, total)
                    .bind(4, at)
                    .bind(5, id)
                    .bind(6, note);
                statement.exec();
            }
            // Opening stock for every item, so that sales never run out.
            Statement opening = c.prepare(
                QStringLiteral("INSERT INTO stocks (item, type, qty, stock, note, created_at)"
                               " VALUES (?, 'In', 100000000, 0, 'Stok awal', ?)"));
            for (int i = 0; i < kItems; ++i) {
                opening.reset();
                // Dated one day before the oldest sale's day, so the opening row comes first by
                // time though it is inserted last.
                opening.bind(1, BenchFixture::itemId(i)).bind(2, today - days * 86400);
                opening.exec();
            }
            // Written last and in the same transaction as the rows, so a load that stops halfway
            // does not leave a marker behind.
            BenchFixture::markReady(c, marker(orders));
        });
    });
}

// The shop's database file, built on first use.
inline QString ensure(int orders)
{
    return BenchFixture::ensure(folder(orders), marker(orders), [orders] { build(orders); });
}

} // namespace HistoryShop
