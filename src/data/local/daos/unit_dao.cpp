/*
 * Reads and writes measurement units, and works out which units a product or an item can be
 * counted in. Units are soft-deleted, so the lists filter on is_deleted for the unit as well as
 * for the rows that point at it. The joined reads fetch generic rows first and then copy them
 * field by field into plain structs, matching columns by their SQL aliases.
 */
#include "data/local/daos/unit_dao.h"

#include "data/local/daos/dao_reads.h"
#include "data/local/daos/dao_writes.h"
#include "data/local/database_connection.h"
#include "data/local/database_context.h"

using DaoReads::boolOf;
using DaoReads::intOf;
using DaoReads::optionalText;
using DaoReads::textOf;

UnitDao::UnitDao(DatabaseContext &db)
    : m_db(db)
{}

QList<MeasurementUnit> UnitDao::all() const
{
    return MeasurementUnitsTable().select(
        m_db.connection(), QStringLiteral("is_deleted = 0 ORDER BY sort ASC, name ASC"));
}

void UnitDao::upsert(const MeasurementUnitsCompanion &unit)
{
    MeasurementUnitsTable().upsert(m_db.connection(), unit);
}

// Only reads the number and reserves nothing: two calls with no write between them return the same
// value. Sorts 1, 2 and a deleted 5 give 6; on an empty table MAX is NULL, which COALESCE turns
// into 0, giving 1.
qint64 UnitDao::nextSort() const
{
    // Deleted units count too, so a sort number is never handed out twice.
    return m_db.connection()
        .scalar(QStringLiteral("SELECT COALESCE(MAX(sort), 0) + 1 FROM measurement_units"))
        .toInt();
}

int UnitDao::softDelete(const QString &id)
{
    return DaoWrites::softDeleteById<MeasurementUnitsTable>(m_db.connection(), id);
}

// Adds two counts, so the id is bound once for each. A live conversion counts even when its
// product is deleted. softDelete() does not call this itself.
bool UnitDao::isUsed(const QString &id) const
{
    const SqlValue uses = m_db.connection().scalar(
        QStringLiteral("SELECT (SELECT COUNT(*) FROM products WHERE unit = ? AND is_deleted = 0)"
                       " + (SELECT COUNT(*) FROM product_unit_conversions"
                       " WHERE unit = ? AND is_deleted = 0)"),
        {id, id});
    return uses.toInt() > 0;
}

QList<UnitConversionRow> UnitDao::conversionsOf(const QString &productId) const
{
    const QList<ResultRow> rows = m_db.connection().select(
        QStringLiteral("SELECT c.id AS id, c.product AS product, c.unit AS unit,"
                       " c.factor AS factor, u.name AS unit_name,"
                       " u.symbol AS unit_symbol"
                       " FROM product_unit_conversions c"
                       " JOIN measurement_units u ON u.id = c.unit AND u.is_deleted = 0"
                       " WHERE c.product = ? AND c.is_deleted = 0"
                       " ORDER BY u.sort ASC, u.name ASC"),
        {productId});
    // The names read here are the aliases of the SELECT, so the two must change together.
    QList<UnitConversionRow> out;
    out.reserve(rows.size());
    for (const ResultRow &row : rows) {
        UnitConversionRow conversion;
        conversion.id = textOf(row, "id");
        conversion.product = textOf(row, "product");
        conversion.unit = textOf(row, "unit");
        conversion.factor = intOf(row, "factor");
        conversion.unitName = textOf(row, "unit_name");
        conversion.unitSymbol = optionalText(row, "unit_symbol");
        out << conversion;
    }
    return out;
}

// The first half yields the base unit, the second the conversions. The LEFT JOIN keeps an item
// without a product, whose NULL unit then falls back to kFallbackUnit; if that unit is deleted,
// the half gives no row. A base unit that also has a conversion appears twice, because is_primary
// differs and UNION drops only identical rows. Base pcs with a box of 12 gives pcs, 1, primary,
// then box, 12.
QList<UnitOptionRow> UnitDao::optionsForItem(const QString &itemId) const
{
    // A blank base unit counts as none, as the seed's repair treats it.
    const QList<ResultRow> rows = m_db.connection().select(
        QStringLiteral(
            "SELECT u.id AS unit_id, u.name AS unit_name, u.symbol AS unit_symbol,"
            " 1 AS factor, 1 AS is_primary"
            " FROM items i"
            " LEFT JOIN products p ON p.id = i.product"
            " JOIN measurement_units u"
            "   ON u.id = CASE WHEN TRIM(COALESCE(p.unit, '')) = '' THEN ? ELSE p.unit END"
            "   AND u.is_deleted = 0"
            " WHERE i.id = ? AND i.is_deleted = 0"
            " UNION"
            " SELECT u.id AS unit_id, u.name AS unit_name, u.symbol AS unit_symbol,"
            " c.factor AS factor, 0 AS is_primary"
            " FROM items i"
            " JOIN product_unit_conversions c ON c.product = i.product AND c.is_deleted = 0"
            " JOIN measurement_units u ON u.id = c.unit AND u.is_deleted = 0"
            " WHERE i.id = ? AND i.is_deleted = 0"
            " ORDER BY is_primary DESC, unit_name ASC"),
        {QString(kFallbackUnit), itemId, itemId});
    QList<UnitOptionRow> out;
    out.reserve(rows.size());
    for (const ResultRow &row : rows) {
        UnitOptionRow option;
        // A UNION takes its column names from its first SELECT, so these aliases are the ones set
        // there.
        option.unitId = textOf(row, "unit_id");
        option.unitName = textOf(row, "unit_name");
        option.unitSymbol = optionalText(row, "unit_symbol");
        option.factor = intOf(row, "factor");
        option.isPrimary = boolOf(row, "is_primary");
        out << option;
    }
    return out;
}
