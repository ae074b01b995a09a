#pragma once

#include "data/local/tables/unit_tables.h"

#include <QLatin1StringView>
#include <QList>
#include <QString>

#include <optional>

class DatabaseContext;

// A live conversion of a product with its live unit's name and symbol.
struct UnitConversionRow
{
    QString id;
    QString product;
    QString unit;
    qint64 factor = 0;
    QString unitName;
    std::optional<QString> unitSymbol;

    bool operator==(const UnitConversionRow &) const = default;
};

// A unit an item can be counted in: factor base units make one of it.
struct UnitOptionRow
{
    QString unitId;
    QString unitName;
    std::optional<QString> unitSymbol;
    qint64 factor = 1;
    bool isPrimary = false; // the product's base unit

    bool operator==(const UnitOptionRow &) const = default;
};

// Measurement units and the units an item can be counted in. None of the reads fails on
// missing data; writes throw the database's error (a live unit's name clash among them).
class UnitDao final
{
public:
    // The base unit of a product whose unit is empty.
    static constexpr QLatin1StringView kFallbackUnit{"unit-pcs"};

    explicit UnitDao(DatabaseContext &db);

    // Units not deleted, by sort, then name.
    [[nodiscard]] QList<MeasurementUnit> all() const;
    // Inserts the unit, or updates the present columns of the unit with that id.
    void upsert(const MeasurementUnitsCompanion &unit);
    // One more than the highest sort of all units, deleted ones included; 1 for none.
    [[nodiscard]] qint64 nextSort() const;
    // Marks the unit deleted; returns the rows changed.
    int softDelete(const QString &id);
    // A live product has it as base unit, or a live conversion uses it.
    [[nodiscard]] bool isUsed(const QString &id) const;
    // The product's live conversions whose unit is live, by the unit's sort, then name.
    [[nodiscard]] QList<UnitConversionRow> conversionsOf(const QString &productId) const;
    // For a live item: its base unit first (factor 1), then its product's live extra units
    // by name. Units that are deleted are left out.
    [[nodiscard]] QList<UnitOptionRow> optionsForItem(const QString &itemId) const;

private:
    DatabaseContext &m_db;
};
