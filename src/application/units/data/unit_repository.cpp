/*
 * Reads measurement units through the DAO and writes them together with an entry for the sync
 * recorder. Each write resolves the id where one is handed in, prepares the local change and a
 * JSON payload, and passes both to storeAndSend. Reads for products and items resolve their id the
 * same way and copy the DAO rows into the types callers use.
 */
#include "application/units/data/unit_repository.h"

#include "foundation/utils/id_gen.h"
#include "foundation/utils/json.h"
#include "data/local/cloud_collections.h"
#include "data/local/daos/unit_dao.h"
#include "data/sync/sync_recorder.h"
#include "application/common/data/write_support.h"

#include <utility>

namespace {

const QString kUnits = QString(Collection::Units);

std::optional<QString> emptyToNull(const QString &text)
{
    // A symbol of blanks only becomes none, while " kg " becomes "kg".
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

} // namespace

UnitInUseException::UnitInUseException()
    : std::runtime_error("unit in use")
{}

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
    // The id is made here rather than by the store, so the local row, the sync entry and the
    // caller all get the same one.
    const QString id = IdGen::v4();
    const qint64 sort = m_dao.nextSort();
    MeasurementUnitsCompanion unit;
    unit.id = id;
    unit.name = trimmedName;
    unit.symbol = trimmedSymbol;
    unit.sort = sort;
    // A live unit of the same name is refused by the store's unique index.
    Json payload = Json::object();
    // The payload uses the same trimmed values as the row and spells out the two flags, which the
    // local companion leaves unset.
    payload["local_id"] = id;
    payload["name"] = trimmedName;
    payload["symbol"] = WriteSupport::nullable(trimmedSymbol);
    payload["sort"] = sort;
    payload["is_default"] = false;
    payload["is_deleted"] = false;
    // The local write is passed as a callback so that it and its sync entry are handled in one
    // place. The recorder pointer may be null.
    WriteSupport::storeAndSend(m_recorder.get(), [&] { m_dao.upsert(unit); },
                               {kUnits, QStringLiteral("create"), id, payload, std::nullopt});
    return id;
}

void UnitRepository::update(const QString &id, const QString &name, const QString &symbol)
{
    // Resolved once, so the row and the sync entry name the same unit even when a cloud id came
    // in.
    const QString unitId = WriteSupport::localId(m_recorder.get(), kUnits, id);
    const QString trimmedName = name.trimmed();
    const std::optional<QString> trimmedSymbol = emptyToNull(symbol);
    MeasurementUnitsCompanion unit;
    unit.id = unitId;
    unit.name = trimmedName;
    unit.symbol = trimmedSymbol;
    // Only the name and symbol are sent; the sort position is set neither here nor in the
    // companion, as an edit does not move the unit.
    Json payload = Json::object();
    payload["name"] = trimmedName;
    payload["symbol"] = WriteSupport::nullable(trimmedSymbol);
    WriteSupport::storeAndSend(m_recorder.get(), [&] { m_dao.upsert(unit); },
                               {kUnits, QStringLiteral("update"), unitId, payload, std::nullopt});
}

void UnitRepository::remove(const QString &id)
{
    const QString unitId = WriteSupport::localId(m_recorder.get(), kUnits, id);
    // Tested on the local id and before any write, so a refused removal leaves neither a changed
    // row nor a sync entry. The fallback unit is refused without asking whether it is used.
    if (unitId == UnitDao::kFallbackUnit || m_dao.isUsed(unitId))
        throw UnitInUseException();
    // The row is only soft-deleted locally, while the sync entry is a delete that needs no fields
    // beyond the id.
    WriteSupport::storeAndSend(
        m_recorder.get(), [&] { m_dao.softDelete(unitId); },
        {kUnits, QStringLiteral("delete"), unitId, Json::object(), std::nullopt});
}

QList<UnitConversionInput> UnitRepository::conversionsOf(const QString &productId) const
{
    QList<UnitConversionInput> conversions;
    // The id is resolved against the products collection, not units, because it names a product.
    for (const UnitConversionRow &row : m_dao.conversionsOf(
             WriteSupport::localId(m_recorder.get(), QString(Collection::Products), productId)))
        conversions.append({row.id, row.unit, row.factor});
    return conversions;
}

QList<UnitOption> UnitRepository::optionsForItem(const QString &itemId) const
{
    QList<UnitOption> options;
    // Here the id names an item, so the items collection is the one to resolve against.
    for (const UnitOptionRow &row : m_dao.optionsForItem(
             WriteSupport::localId(m_recorder.get(), QString(Collection::Items), itemId)))
        options.append({row.unitId, row.unitName, row.unitSymbol, row.factor, row.isPrimary});
    return options;
}
