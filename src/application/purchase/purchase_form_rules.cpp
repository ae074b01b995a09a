/*
 * Turns picked items into editable form lines, and those lines into the values a purchase is
 * booked with. Price and quantity stay text in the line and are parsed anew on each use, so no
 * parsed figure can fall out of step with what the user typed. validate checks the output of
 * inputs, the same conversion that feeds the repository.
 */
#include "application/purchase/purchase_form_rules.h"

#include "foundation/utils/money.h"

#include <limits>

namespace {

const QString fallbackUnit = QStringLiteral("unit-pcs");

// a × b, none when it does not fit.
std::optional<qint64> times(qint64 a, qint64 b)
{
    qint64 product = 0;
    // The builtin returns true on overflow. 5,000,000,000 × 5,000,000,000 is 2.5e19, above the
    // 64-bit limit of about 9.22e18, so it yields none.
    if (__builtin_mul_overflow(a, b, &product))
        return std::nullopt;
    return product;
}

} // namespace

namespace PurchaseForm {

PurchaseFormLine newLine(const PurchasePick &pick, const QList<UnitOption> &options)
{
    PurchaseFormLine line;
    line.productId = pick.productId;
    line.itemId = pick.itemId;
    line.label = pick.label;
    line.options = options;
    for (const UnitOption &option : options) {
        if (option.isPrimary) {
            line.unit = option;
            break;
        }
    }
    line.priceText = pick.cost == 0 ? QString() : Money::plain(pick.cost);
    line.qtyText = QStringLiteral("1");
    return line;
}

QList<PurchasePick> picksToAdd(const QList<PurchaseFormLine> &lines,
                               const QList<PurchasePick> &picks)
{
    QList<PurchasePick> added;
    for (const PurchasePick &pick : picks) {
        bool present = false;
        for (const PurchaseFormLine &line : lines)
            present = present || line.itemId == pick.itemId;
        // The picks can repeat an item among themselves, so those already accepted are checked
        // too: with a line for A, the picks B, A, B add a single B.
        for (const PurchasePick &other : added)
            present = present || other.itemId == pick.itemId;
        if (!present)
            added << pick;
    }
    return added;
}

std::optional<qint64> total(const QList<PurchaseFormLine> &lines)
{
    qint64 sum = 0;
    for (const PurchaseFormLine &line : lines) {
        const std::optional<qint64> amount =
            times(Money::parse(line.priceText), Money::parse(line.qtyText));
        // The sum is touched only once the line's product is known to fit. Lines of 15000 × 2 and
        // 4000 × 3 give 30000 + 12000 = 42000; no lines give 0.
        if (!amount || __builtin_add_overflow(sum, *amount, &sum))
            return std::nullopt;
    }
    return sum;
}

QString saveLabel(const QList<PurchaseFormLine> &lines)
{
    const std::optional<qint64> sum = total(lines);
    return sum ? QStringLiteral("Simpan ") + Money::format(*sum) : QStringLiteral("Simpan");
}

QList<PurchaseLineInput> inputs(const QList<PurchaseFormLine> &lines)
{
    QList<PurchaseLineInput> out;
    for (const PurchaseFormLine &line : lines) {
        PurchaseLineInput input;
        input.product = line.productId;
        input.item = line.itemId;
        input.label = line.label;
        input.price = Money::parse(line.priceText);
        input.qty = Money::parse(line.qtyText);
        // Unit and factor come from the same option or both from the fallback; mixing them would
        // book a wrong stock quantity.
        input.unit = line.unit ? line.unit->unitId : fallbackUnit;
        input.conversionFactor = line.unit ? line.unit->factor : 1;
        out << input;
    }
    return out;
}

std::optional<QString> validate(bool hasSupplier, bool hasAccount,
                                const QList<PurchaseFormLine> &lines)
{
    if (!hasSupplier)
        return QStringLiteral("Pilih supplier");
    if (!hasAccount)
        return QStringLiteral("Pilih akun pembayaran");
    if (lines.isEmpty())
        return QStringLiteral("Tambahkan minimal 1 item");
    const QString badQty = QStringLiteral("Jumlah tiap item harus lebih dari 0");
    for (const PurchaseLineInput &input : inputs(lines)) {
        if (input.qty < 1)
            return badQty;
        // The repository multiplies price, quantity and factor; refuse what cannot be stored.
        const std::optional<qint64> subtotal = times(input.price, input.qty);
        // Two products are checked: price 1000, quantity 5 and factor 12 need both 5000 and 60 to
        // fit.
        if (!subtotal || !times(input.qty, input.conversionFactor))
            return badQty;
    }
    // Lines that fit one by one can still overflow together: two of 5e18 each pass the loop, but
    // their sum of 1e19 does not fit.
    if (!total(lines))
        return badQty;
    return std::nullopt;
}

QString unitOptionText(const UnitOption &option)
{
    const QString symbol = option.symbol.value_or(QString()).trimmed();
    // The two-argument arg fills both places in one pass, so a "%2" inside the name is left as it
    // is.
    return symbol.isEmpty() ? option.name : QStringLiteral("%1 (%2)").arg(option.name, symbol);
}

QString unitNote(const std::optional<UnitOption> &unit)
{
    if (!unit || unit->factor <= 1)
        return QString();
    return QStringLiteral("1 %1 = %2 satuan utama").arg(unit->name).arg(unit->factor);
}

// Works on a copy, and an id that matches no option returns the line with its former unit.
PurchaseFormLine withUnit(PurchaseFormLine line, const QString &unitId)
{
    for (const UnitOption &option : line.options) {
        if (option.unitId == unitId) {
            line.unit = option;
            break;
        }
    }
    return line;
}

} // namespace PurchaseForm
