#pragma once

#include "data/local/tables/unit_tables.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

class SyncRecorder;
class UnitDao;

// One unit an item can be counted in: factor base units make one of it.
struct UnitOption
{
    QString unitId{};
    QString name{};
    std::optional<QString> symbol{};
    qint64 factor = 1;
    bool isPrimary = false; // the product's base unit

    bool operator==(const UnitOption &) const = default;
};

// One stored extra unit of a product.
struct UnitConversionInput
{
    QString id{};
    QString unitId{};
    qint64 factor = 0;

    bool operator==(const UnitConversionInput &) const = default;
};

// The unit may not be deleted: it is the fallback unit, or a live product or conversion uses it.
class UnitInUseException final : public std::runtime_error
{
public:
    UnitInUseException();
};

// Measurement units: the list, their writes with their sync entries, and the units of a product
// or an item. Ids handed in may be cloud ids. Store failures (a second live unit of the same
// name among them) reach the caller. Blocking.
class UnitRepository final
{
public:
    // recorder: none in lite.
    UnitRepository(UnitDao &dao, std::shared_ptr<SyncRecorder> recorder);

    [[nodiscard]] QList<MeasurementUnit> getAll() const;
    // The texts as typed: the name is trimmed, a blank symbol becomes none.
    QString create(const QString &name, const QString &symbol);
    void update(const QString &id, const QString &name, const QString &symbol);
    // Throws UnitInUseException before writing anything.
    void remove(const QString &id);
    [[nodiscard]] QList<UnitConversionInput> conversionsOf(const QString &productId) const;
    [[nodiscard]] QList<UnitOption> optionsForItem(const QString &itemId) const;

private:
    UnitDao &m_dao;
    std::shared_ptr<SyncRecorder> m_recorder;
};
