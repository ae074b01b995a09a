/*
 * Keeps an adjustment's quantity and resulting stock in step, whichever of the two the user types.
 * Editing the quantity, direction or unit recomputes the final-stock text, while editing the final
 * stock works back to a direction and quantity. The numbers are not stored: they are derived again
 * from the texts, the chosen unit and the current stock on each call. submit runs the same
 * derivation and turns it into a movement or an error.
 */
#include "application/stock/adjust_stock_form.h"

#include "foundation/utils/money.h"

namespace {

int firstPrimary(const QList<UnitOption> &units)
{
    for (int i = 0; i < units.size(); ++i) {
        if (units.at(i).isPrimary)
            return i;
    }
    return -1;
}

} // namespace

AdjustStockForm::AdjustStockForm(qint64 currentStock, std::optional<QString> stockCardId)
    : m_current(currentStock)
    , m_stockCardId(std::move(stockCardId))
    , m_finalText(QString::number(currentStock))
{}

std::optional<UnitOption> AdjustStockForm::chosenUnit() const
{
    // The index is -1 until units arrive, and callers then count with a factor of 1.
    if (m_chosen < 0 || m_chosen >= m_units.size())
        return std::nullopt;
    return m_units.at(m_chosen);
}

qint64 AdjustStockForm::quantityValue() const
{
    return Money::parse(m_quantityText);
}

std::optional<qint64> AdjustStockForm::baseQuantity() const
{
    const auto unit = chosenUnit();
    qint64 out = 0;
    // Three of a unit with factor 12 give 36 base units.
    if (__builtin_mul_overflow(quantityValue(), unit ? unit->factor : 1, &out))
        return std::nullopt;
    return out;
}

std::optional<qint64> AdjustStockForm::finalStock() const
{
    const auto base = baseQuantity();
    if (!base)
        return std::nullopt;
    qint64 out = 0;
    // The result may be negative: 10 in stock less 36 gives -26, which is shown as it is and
    // refused only in submit.
    const bool overflow = m_direction == StockDirection::In
                              ? __builtin_add_overflow(m_current, *base, &out)
                              : __builtin_sub_overflow(m_current, *base, &out);
    if (overflow)
        return std::nullopt;
    return out;
}

QString AdjustStockForm::factorHint() const
{
    const auto unit = chosenUnit();
    if (!unit || unit->factor <= 1)
        return {};
    return QStringLiteral("1 %1 = %2 satuan utama").arg(unit->name).arg(unit->factor);
}

void AdjustStockForm::rewriteFinal()
{
    const auto final = finalStock();
    // An overflow empties the text, so no wrapped number is shown.
    m_finalText = final ? QString::number(*final) : QString();
}

void AdjustStockForm::editQuantity(const QString &text)
{
    m_quantityText = text;
    m_error.reset();
    rewriteFinal();
}

void AdjustStockForm::setDirection(StockDirection direction)
{
    m_direction = direction;
    m_error.reset();
    rewriteFinal();
}

void AdjustStockForm::chooseUnit(const QString &unitId)
{
    // An id that is not in the list leaves the choice as it was.
    for (int i = 0; i < m_units.size(); ++i) {
        if (m_units.at(i).unitId == unitId) {
            m_chosen = i;
            break;
        }
    }
    m_error.reset();
    rewriteFinal();
}

void AdjustStockForm::editFinal(const QString &text)
{
    m_finalText = text;
    m_error.reset();
    // An emptied field clears the quantity but keeps the direction and unit.
    if (text.trimmed().isEmpty()) {
        m_quantityText.clear();
        return;
    }
    // 128 bits: the difference of two 64-bit numbers always fits.
    const __int128 delta = __int128(parseSignedStock(text)) - __int128(m_current);
    m_direction = delta < 0 ? StockDirection::Out : StockDirection::In;
    // The difference is counted in base units, so the choice moves to the primary option.
    if (const int primary = firstPrimary(m_units); primary >= 0)
        m_chosen = primary;
    const unsigned __int128 magnitude = delta < 0 ? -delta : delta;
    // At most 2^64 - 1; a magnitude past 64 signed bits parses as 0 and is refused on save.
    m_quantityText = magnitude == 0 ? QString() : QString::number(quint64(magnitude));
}

void AdjustStockForm::editNote(const QString &text)
{
    m_note = text;
}

void AdjustStockForm::setUnits(const QList<UnitOption> &units)
{
    if (units.isEmpty())
        return;
    m_units = units;
    const int primary = firstPrimary(units);
    m_chosen = primary >= 0 ? primary : 0;
}

std::variant<StockAdjustment, QString> AdjustStockForm::submit(const QString &itemId)
{
    const auto base = baseQuantity();
    const auto final = finalStock();
    // The zero test also catches text without digits, which parses as 0.
    if (quantityValue() == 0 || !base || !final) {
        m_error = QString::fromUtf8(quantityError);
        return *m_error;
    }
    if (*final < 0) {
        m_error = insufficientText(m_current, *base);
        return *m_error;
    }
    const auto unit = chosenUnit();
    StockAdjustment adjustment;
    adjustment.itemId = itemId;
    // qty is signed and in base units, while sourceQty stays as typed: 3 out with factor 12 stores
    // -36, 3 and 12.
    adjustment.qty = m_direction == StockDirection::In ? *base : -*base;
    adjustment.sourceQty = quantityValue();
    if (unit)
        adjustment.unitId = unit->unitId;
    adjustment.conversionFactor = unit ? unit->factor : 1;
    if (!m_note.trimmed().isEmpty())
        adjustment.note = m_note.trimmed();
    adjustment.stockCardId = m_stockCardId;
    return adjustment;
}

QString AdjustStockForm::insufficientText(qint64 available, qint64 requested)
{
    return QStringLiteral("Stok tidak mencukupi. Tersedia %1, diminta %2.")
        .arg(available)
        .arg(requested);
}

qint64 AdjustStockForm::parseSignedStock(const QString &text)
{
    QString rest = text.trimmed();
    bool negative = false;
    // One sign is taken off here and put back after parsing, so " -12 " gives -12.
    if (rest.startsWith(QLatin1Char('-'))) {
        negative = true;
        rest.remove(0, 1);
    } else if (rest.startsWith(QLatin1Char('+'))) {
        rest.remove(0, 1);
    }
    const qint64 value = Money::parse(rest);
    return negative ? -value : value;
}
