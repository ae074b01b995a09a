/*
 * Checks the purchase form's rules as plain functions over lists of lines, with no database or
 * provider container behind them. The lines come from one helper and two units, a base unit of
 * factor 1 and a box of factor 12, and hold price and quantity as typed text. From them the
 * functions derive the validation message, the inputs to save, the total and the texts to show.
 */
#include "application/purchase/purchase_form_rules.h"

#include "foundation/utils/money.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

const UnitOption kPcs{"unit-pcs", "Pcs", QStringLiteral("pcs"), 1, true};
// The spaces around the symbol are deliberate: the option text must come out as "Dus (dus)", so
// they have to be trimmed.
const UnitOption kDus{"unit-dus", "Dus", QStringLiteral(" dus "), 12, false};

PurchaseFormLine line(const QString &item, const QString &price, const QString &qty,
                      std::optional<UnitOption> unit = kPcs)
{
    PurchaseFormLine l;
    l.productId = "p-" + item;
    l.itemId = item;
    l.label = "Label " + item;
    l.options = {kPcs, kDus};
    l.unit = unit;
    l.priceText = price;
    l.qtyText = qty;
    return l;
}

TEST(PurchaseFormRulesTest, ChecksInOrderAndRefusesBadQuantities)
{
    const QString qtyMessage = "Jumlah tiap item harus lebih dari 0";
    // Half of the largest qint64, rounded down. Twice this value is still one below the limit, so
    // it takes a third line of this price to overflow the total.
    const QString huge = QString::number(std::numeric_limits<qint64>::max() / 2);
    struct Case
    {
        const char *name;
        bool supplier;
        bool account;
        QList<PurchaseFormLine> lines;
        std::optional<QString> message;
    };
    // The cases follow the order of the checks: supplier, account, number of lines, then
    // quantities. An empty price passes. In the last case the price of 1 keeps the line total in
    // range, but the quantity times 12 base units does not fit.
    const QList<Case> cases{
        {"nothing", false, false, {}, "Pilih supplier"},
        {"no account", true, false, {}, "Pilih akun pembayaran"},
        {"no lines", true, true, {}, "Tambahkan minimal 1 item"},
        {"empty qty", true, true, {line("a", "1.000", "")}, qtyMessage},
        {"zero qty", true, true, {line("a", "1.000", "0")}, qtyMessage},
        {"empty price", true, true, {line("a", "", "2")}, std::nullopt},
        {"line overflows", true, true, {line("a", huge, "3")}, qtyMessage},
        {"total overflows",
         true,
         true,
         {line("a", huge, "1"), line("b", huge, "1"), line("c", huge, "1")},
         qtyMessage},
        {"base units overflow", true, true, {line("a", "1", huge, kDus)}, qtyMessage},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PurchaseForm::validate(c.supplier, c.account, c.lines), c.message) << c.name;
}

TEST(PurchaseFormRulesTest, BoxesPassTheirUnitAndFactorAndTheTotalFollowsTheLines)
{
    // The second line has neither a unit nor a price: it must fall back to the base unit among its
    // options and to a price of 0. The total is therefore 3 x 120000 = 360000.
    QList<PurchaseFormLine> lines{line("a", "120.000", "3", kDus), line("b", "", "5", {})};
    const QList<PurchaseLineInput> inputs = PurchaseForm::inputs(lines);
    EXPECT_EQ(inputs.at(0), (PurchaseLineInput{"p-a", "a", "Label a", 120000, 3, "unit-dus", 12}));
    EXPECT_EQ(inputs.at(1), (PurchaseLineInput{"p-b", "b", "Label b", 0, 5, "unit-pcs", 1}));
    EXPECT_EQ(PurchaseForm::saveLabel(lines), "Simpan " + Money::format(qint64(360000)));
    lines.removeLast();
    lines.removeLast();
    EXPECT_EQ(PurchaseForm::total(lines), 0);
    EXPECT_EQ(PurchaseForm::saveLabel(lines), "Simpan " + Money::format(qint64(0)));
}

TEST(PurchaseFormRulesTest, NewLinesStartAtTheBaseUnitAndSkipItemsAlreadyOnTheForm)
{
    // The box comes first in the options, so the base unit has to be found by its flag and not by
    // its position.
    const PurchaseFormLine fresh = PurchaseForm::newLine({"p", "i", "Kopi", 2501}, {kDus, kPcs});
    EXPECT_EQ(fresh.unit, kPcs);
    EXPECT_EQ(fresh.priceText, Money::plain(qint64(2501)));
    EXPECT_EQ(fresh.qtyText, "1");
    // With no base unit among the options the unit stays empty, and a cost of 0 leaves the price
    // text empty instead of showing a zero.
    EXPECT_EQ(PurchaseForm::newLine({"p", "i", "Kopi", 0}, {kDus}).unit, std::nullopt);
    EXPECT_EQ(PurchaseForm::newLine({"p", "i", "Kopi", 0}, {}).priceText, "");

    // All picks share the product "p", so an item already on the form is recognised by its item
    // id. The remaining picks keep their order.
    const QList<PurchaseFormLine> lines{line("a", "1", "1")};
    const QList<PurchasePick> added = PurchaseForm::picksToAdd(
        lines, {{"p", "a", "A", 0}, {"p", "b", "B", 0}, {"p", "c", "C", 0}});
    ASSERT_EQ(added.size(), 2);
    EXPECT_EQ(added.at(0).itemId, "b");
    EXPECT_EQ(added.at(1).itemId, "c");
}

TEST(PurchaseFormRulesTest, UnitChangesMoveTheNoteNeverThePrice)
{
    PurchaseFormLine l = line("a", "5.000", "1");
    EXPECT_EQ(PurchaseForm::unitNote(l.unit), "");
    l = PurchaseForm::withUnit(l, "unit-dus");
    EXPECT_EQ(l.unit, kDus);
    EXPECT_EQ(l.priceText, "5.000");
    EXPECT_EQ(PurchaseForm::unitNote(l.unit), "1 Dus = 12 satuan utama");
    EXPECT_EQ(PurchaseForm::unitOptionText(kDus), "Dus (dus)");
    // A symbol of blanks counts as no symbol, so no empty brackets follow the name.
    EXPECT_EQ(PurchaseForm::unitOptionText({"u", "Ikat", QStringLiteral("  "), 1, false}), "Ikat");
}

} // namespace
