/*
 * Lays catalogue rows straight into a test database with plain inserts and reads them back as text
 * to compare. The code under test is given the same connection and the recorder. Rows laid here
 * bypass the recorder, so the list of queued writes holds what that code recorded and none of the
 * setup. A test typically takes a snapshot, runs the code, then compares the snapshot and the
 * queue.
 */
#pragma once

#include "data/local/database_connection.h"
#include "support/fake_sync_recorder.h"
#include "support/test_database.h"

#include <QStringList>
#include <QThreadPool>

#include <functional>
#include <memory>

// A fresh catalogue database with a recording sync queue, and short ways to lay rows in it.
struct CatalogueFixture
{
    // Reads and writes still running on workers use the database: they end before it closes.
    ~CatalogueFixture() { QThreadPool::globalInstance()->waitForDone(); }

    TestDatabase db;
    std::shared_ptr<FakeSyncRecorder> recorder = std::make_shared<FakeSyncRecorder>();

    void sql(const QString &statement, const SqlArgs &args = {})
    {
        db.connection().execute(statement, args);
    }

    void product(const QString &id, const QString &name, const QString &type = "Single",
                 const SqlValue &unit = SqlValue(), const SqlValue &image = SqlValue())
    {
        // Values are bound in the order of the column list, so a new column needs its place in
        // both.
        sql("INSERT INTO products (id, name, type, unit, image) VALUES (?, ?, ?, ?, ?)",
            {id, name, type, unit, image});
    }

    void item(const QString &id, const QString &product, qint64 price = 1000,
              const QString &role = "sellable", const SqlValue &sku = SqlValue())
    {
        // The id doubles as the name, so an item "i1" is also named "i1"; the cost is fixed at
        // 500.0 whatever the price.
        sql("INSERT INTO items (id, product, type, name, price, cost, item_role, sku) "
            "VALUES (?, ?, 'Single', ?, ?, 500.0, ?, ?)",
            {id, product, id, price, role, sku});
    }

    // An active stock-mode recipe making output from the materials, lines "<id>-<n>".
    void recipe(const QString &id, const QString &output, const QStringList &materials)
    {
        sql("INSERT INTO production_recipes (id, item, mode) VALUES (?, ?, 'stock')", {id, output});
        int line = 0;
        for (const QString &material : materials) {
            // The line number rises before use: recipe "r1" with materials a and b gets lines
            // "r1-1" and "r1-2", each of quantity 1. No materials leaves a recipe without lines.
            sql("INSERT INTO production_recipe_items (id, recipe, material_item, qty) "
                "VALUES (?, ?, ?, 1)",
                {QStringLiteral("%1-%2").arg(id).arg(++line), id, material});
        }
    }

    void conversion(const QString &id, const QString &product, const QString &unit,
                    qint64 factor = 12)
    {
        sql("INSERT INTO product_unit_conversions (id, product, unit, factor) VALUES (?, ?, ?, ?)",
            {id, product, unit, factor});
    }

    void stock(const QString &item, qint64 qty, bool deleted = false)
    {
        // Quantity and stock start equal, as for a batch nothing was taken from. Each call adds a
        // row, and all share one created_at, so time does not order them.
        sql("INSERT INTO stocks (item, type, qty, stock, created_at, is_deleted) "
            "VALUES (?, 'In', ?, ?, 1700000000, ?)",
            {item, qty, qty, deleted ? 1 : 0});
    }

    // Every row of the table as text, in id order: what "nothing changed" compares.
    QStringList rows(const QString &table)
    {
        QStringList out;
        // A table name cannot be a bound parameter, hence the text substitution. The fixed order
        // makes two snapshots comparable.
        for (const ResultRow &row :
             db.connection().select(QStringLiteral("SELECT * FROM %1 ORDER BY id").arg(table))) {
            QStringList values;
            for (int i = 0; i < row.size(); ++i)
                values << (row.at(i).isNull() ? QStringLiteral("NULL") : row.at(i).toText());
            out << values.join(QLatin1Char('|'));
        }
        return out;
    }

    QStringList catalogue()
    {
        QStringList all;
        // Each table's name precedes its rows, so an empty table still leaves a line. Stocks are
        // not among them; compare those with rows("stocks").
        for (const char *table :
             {"products", "items", "product_unit_conversions", "production_recipes",
              "production_recipe_items", "categories", "measurement_units"})
            all << QString::fromLatin1(table) << rows(QString::fromLatin1(table));
        return all;
    }

    // "collection op id" of every queued write, in order.
    QStringList queued() const
    {
        QStringList out;
        for (const SyncWriteOperation &write : recorder->writes())
            out << QStringLiteral("%1 %2 %3").arg(write.collection, write.op, write.localPk);
        return out;
    }
};
