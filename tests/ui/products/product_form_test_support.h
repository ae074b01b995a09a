/*
 * Seeds a small catalogue for tests of the product pages and hands them a host window. The
 * constructor sets preferences, the production flag and three units; a test then adds its own
 * products and items with plain SQL before or while a page is open. Results are read back through
 * the snackbar or straight from the tables.
 */
#pragma once

#include "ui/core/navigation/pushed_page.h"
#include "application/core/app/app_providers.h"
#include "foundation/storage/memory_preferences.h"
#include "application/core/sync/sync_service_providers.h"
#include "application/settings/feature_flags.h"
#include "support/fake_sync_recorder.h"
#include "ui/catalogue_page_fixture.h"

#include <QApplication>

// A catalogue with units, and a window to push the product pages onto.
struct ProductPageFixture : CataloguePageFixture
{
    explicit ProductPageFixture(StaffRole role = StaffRole::Owner, bool production = false)
        : CataloguePageFixture(role)
    {
        // Set in the constructor, so a page that a test builds later already reads these values.
        container.overrideWithValue<std::shared_ptr<Preferences>>(
            sharedPrefsProvider, std::make_shared<MemoryPreferences>());
        container.overrideWithValue(featureEnabledProvider(QString(FeatureKeys::Production)),
                                    production);
        // One unit has a symbol, one has NULL and one has a blank.
        sql("INSERT INTO measurement_units (id, name, symbol, sort) VALUES "
            "('unit-pcs', 'Pcs', 'pcs', 0), ('unit-box', 'Box', NULL, 1), "
            "('unit-pack', 'Pack', ' ', 2)");
    }

    QWidget *window(QSize size) { return show(new QWidget, size); }

    void product(const QString &id, const QString &name, const QString &type = "Single",
                 const QString &category = QString())
    {
        // An empty category is stored as NULL, not as ''.
        sql("INSERT INTO products (id, name, type, unit, category) VALUES (?, ?, ?, 'unit-pcs', ?)",
            {id, name, type, category.isEmpty() ? SqlValue() : SqlValue(category)});
    }

    void item(const QString &id, const QString &product, const QString &name, qint64 price,
              double cost = 0, const QString &role = "sellable", const QString &sku = QString())
    {
        // An empty sku becomes NULL too.
        sql("INSERT INTO items (id, product, type, name, price, cost, item_role, sku) "
            "VALUES (?, ?, 'Single', ?, ?, ?, ?, ?)",
            {id, product, name, price, cost, role, sku.isEmpty() ? SqlValue() : SqlValue(sku)});
    }

    // A stored conversion of p1: 12 base units make one Box.
    void conversionRow()
    {
        // Product p1 is not inserted here; the test adds it.
        sql("INSERT INTO product_unit_conversions (id, product, unit, factor) "
            "VALUES ('c1', 'p1', 'unit-box', 12)");
    }

    [[nodiscard]] QString message() const { return snackbar(host.get()); }

    QStringList column(const QString &query, const SqlArgs &args = {})
    {
        QStringList out;
        // The reference captures hold because waitForFinished() blocks until the worker has filled
        // the list.
        runAsync([&] {
            for (const ResultRow &row : db->connection().select(query, args))
                out << (row.at(0).isNull() ? QStringLiteral("NULL") : row.at(0).toText());
        }).waitForFinished();
        return out;
    }
};
