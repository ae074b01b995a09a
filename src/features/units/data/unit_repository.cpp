/*
 * Writes measurement units to the local store through the DAO and, when a recorder was given,
 * queues each change for synchronization. The DAO call comes first in each write, so one that
 * throws leaves nothing in the queue. Methods that take an id pass it through
 * WriteSupport::localId before using it, so the store and the queued entry name the same row. The
 * two list methods at the end turn DAO rows into the types callers use, keeping their order.
 */
#include "features/units/data/unit_repository.h"

#include "core/utils/id_gen.h"
#include "core/utils/json.h"
#include "data/local/daos/unit_dao.h"
#include "data/sync/sync_recorder.h"
#include "features/products/data/write_support.h"

#include <utility>

namespace {

const QString kUnits = QStringLiteral("Units");

// Blank input becomes no value: "  " gives nullopt and " kg " gives "kg". Both create and update
// rely on this, so a cleared symbol is stored and sent as missing instead of as empty text.
std::optional<QString> emptyToNull(const QString &text)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

} // namespace

UnitInUseException::UnitInUseException()
    : std::runtime_error("unit in use")
{}

// The DAO is held by reference and must outlive the repository. The recorder may be null, in which
// case writes stay local.
UnitRepository::UnitRepository(UnitDao &dao, std::shared_ptr<SyncRecorder> recorder)
    : m_dao(dao)
    , m_recorder(std::move(recorder))
{}

QList<MeasurementUnit> UnitRepository::getAll() const
{
    return m_dao.all();
}

QString UnitRepository::create(const QString &name, const QString &symbol)
{
    const QString trimmedName = name.trimmed();
    const std::optional<QString> trimmedSymbol = emptyToNull(symbol);
    const QString id = IdGen::v4();
    const qint64 sort = m_dao.nextSort();
    MeasurementUnitsCompanion unit;
    unit.id = id;
    unit.name = trimmedName;
    unit.symbol = trimmedSymbol;
    unit.sort = sort;
    // A live unit of the same name is refused by the store's unique index.
    m_dao.upsert(unit);
    if (m_recorder) {
        // The payload states is_default and is_deleted outright, although neither is set on the
        // companion above.
        Json payload = Json::object();
        payload["local_id"] = id;
        payload["name"] = trimmedName;
        payload["symbol"] = WriteSupport::nullable(trimmedSymbol);
        payload["sort"] = sort;
        payload["is_default"] = false;
        payload["is_deleted"] = false;
        m_recorder->enqueue(kUnits, id, QStringLiteral("create"), std::nullopt, payload);
    }
    return id;
}

void UnitRepository::update(const QString &id, const QString &name, const QString &symbol)
{
    const QString unitId = WriteSupport::localId(m_recorder.get(), kUnits, id);
    const QString trimmedName = name.trimmed();
    const std::optional<QString> trimmedSymbol = emptyToNull(symbol);
    // The sort value is left unset here and is absent from the payload too, so an edit carries the
    // name and symbol alone.
    MeasurementUnitsCompanion unit;
    unit.id = unitId;
    unit.name = trimmedName;
    unit.symbol = trimmedSymbol;
    m_dao.upsert(unit);
    if (m_recorder) {
        Json payload = Json::object();
        payload["name"] = trimmedName;
        payload["symbol"] = WriteSupport::nullable(trimmedSymbol);
        m_recorder->enqueue(kUnits, unitId, QStringLiteral("update"), std::nullopt, payload);
    }
}

void UnitRepository::remove(const QString &id)
{
    const QString unitId = WriteSupport::localId(m_recorder.get(), kUnits, id);
    // The fallback unit is refused before the store is asked about use. Both cases throw ahead of
    // the soft delete, so a refused removal changes and queues nothing.
    if (unitId == UnitDao::kFallbackUnit || m_dao.isUsed(unitId))
        throw UnitInUseException();
    m_dao.softDelete(unitId);
    if (m_recorder)
        m_recorder->enqueue(kUnits, unitId, QStringLiteral("delete"));
}

QList<UnitConversionInput> UnitRepository::conversionsOf(const QString &productId) const
{
    QList<UnitConversionInput> conversions;
    // The id is resolved under "Products" here but under "Items" in optionsForItem; the table name
    // has to match the kind of id passed in.
    for (const UnitConversionRow &row : m_dao.conversionsOf(
             WriteSupport::localId(m_recorder.get(), QStringLiteral("Products"), productId)))
        conversions.append({row.id, row.unit, row.factor});
    return conversions;
}

QList<UnitOption> UnitRepository::optionsForItem(const QString &itemId) const
{
    QList<UnitOption> options;
    for (const UnitOptionRow &row : m_dao.optionsForItem(
             WriteSupport::localId(m_recorder.get(), QStringLiteral("Items"), itemId)))
        options.append({row.unitId, row.unitName, row.unitSymbol, row.factor, row.isPrimary});
    return options;
}
