/*
 * Drives AdjustStockForm through edits and compares its visible fields, and then the result of
 * submit, with expected values. Quantity and final stock describe the same change, so an edit to
 * one rewrites the other, and a typed final stock also picks the direction. Submitting gives
 * either a StockAdjustment or an error text, and the form keeps that error until a later edit
 * clears it. Units go in before the edits, because the edits choose them by id.
 */
#include "application/stock/adjust_stock_form.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

const UnitOption kPcs{"u-pcs", "Pcs", QStringLiteral("pcs"), 1, true};
const UnitOption kDus{"u-dus", "Dus", std::nullopt, 12, false};

// What a save hands to the repository, or the error it shows.
struct Expected
{
    // Exactly one of the two is set: an adjustment selects the success branch in expectSubmit, and
    // without one the error must be present because it is dereferenced.
    std::optional<StockAdjustment> adjustment;
    std::optional<QString> error;
};

void expectSubmit(AdjustStockForm &form, const Expected &expected)
{
    const auto result = form.submit(QStringLiteral("item-1"));
    if (expected.adjustment) {
        // The streamed text is evaluated only when the assertion fails, which is when the variant
        // holds the QString; on success std::get would throw.
        ASSERT_TRUE(std::holds_alternative<StockAdjustment>(result))
            << std::get<QString>(result).toStdString();
        EXPECT_EQ(std::get<StockAdjustment>(result), *expected.adjustment);
        EXPECT_FALSE(form.error());
    } else {
        ASSERT_TRUE(std::holds_alternative<QString>(result));
        EXPECT_EQ(std::get<QString>(result), *expected.error);
        EXPECT_EQ(form.error(), expected.error);
    }
}

// qty is the signed change in the base unit, while source is the amount as entered and stays
// positive for a removal: taking 3 out is (-3, 3, nullopt, 1), and two boxes of twelve in are (24,
// 2, "u-dus", 12).
StockAdjustment adjustment(qint64 qty, qint64 source, std::optional<QString> unit, qint64 factor,
                           std::optional<QString> card = {})
{
    StockAdjustment a;
    a.itemId = QStringLiteral("item-1");
    a.qty = qty;
    a.sourceQty = source;
    a.unitId = std::move(unit);
    a.conversionFactor = factor;
    a.stockCardId = std::move(card);
    return a;
}

} // namespace

TEST(AdjustStockFormTest, SavesOrRefusesTheCasesOfTheSheet)
{
    const QString quantityError = QString::fromUtf8(AdjustStockForm::quantityError);
    struct Case
    {
        const char *name;
        qint64 current;
        QList<UnitOption> units;
        std::function<void(AdjustStockForm &)> edit;
        StockDirection direction;
        QString quantityText;
        QString finalText;
        // Empty when the result does not fit in qint64; a blank or unusable entry leaves the
        // current stock here instead.
        std::optional<qint64> finalStock;
        Expected expected;
    };
    // The resulting stock decides a refusal, not the direction: from -4, adding 1 gives -3 and is
    // refused, while adding 4 reaches 0 and is saved. The last row needs 2 * 9223372036854775807 =
    // 18446744073709551614 as its quantity, which is shown in full but refused on submit.
    const Case cases[] = {
        {"out of 3 in the base unit",
         10,
         {},
         [](AdjustStockForm &f) {
             f.setDirection(StockDirection::Out);
             f.editQuantity("3");
         },
         StockDirection::Out,
         "3",
         "7",
         7,
         {adjustment(-3, 3, std::nullopt, 1), {}}},
        {"in of 2 boxes of twelve",
         10,
         {kPcs, kDus},
         [](AdjustStockForm &f) {
             f.chooseUnit("u-dus");
             f.editQuantity("2");
         },
         StockDirection::In,
         "2",
         "34",
         34,
         {adjustment(24, 2, "u-dus", 12), {}}},
        {"final stock typed with boxes chosen counts in the base unit",
         10,
         {kPcs, kDus},
         [](AdjustStockForm &f) {
             // The chosen box must not scale a typed final stock: 4 - 10 = -6 is in pieces, so the
             // form falls back to u-pcs with factor 1 and turns to Out by itself.
             f.chooseUnit("u-dus");
             f.editFinal("4");
         },
         StockDirection::Out,
         "6",
         "4",
         4,
         {adjustment(-6, 6, "u-pcs", 1), {}}},
        {"final stock equal to the current one",
         10,
         {},
         [](AdjustStockForm &f) {
             // The final stock typed last overrides these two edits: 10 against a current 10 is a
             // change of 0, which empties the quantity and returns the direction to In.
             f.setDirection(StockDirection::Out);
             f.editQuantity("3");
             f.editFinal("10");
         },
         StockDirection::In,
         "",
         "10",
         10,
         {{}, quantityError}},
        {"negative final stock",
         5,
         {},
         [](AdjustStockForm &f) { f.editFinal("-2"); },
         StockDirection::Out,
         "7",
         "-2",
         -2,
         {{}, QStringLiteral("Stok tidak mencukupi. Tersedia 5, diminta 7.")}},
        {"signed plus final stock",
         5,
         {},
         [](AdjustStockForm &f) { f.editFinal(" +7 "); },
         StockDirection::In,
         "2",
         " +7 ",
         7,
         {adjustment(2, 2, std::nullopt, 1), {}}},
        {"in that stays below zero",
         -4,
         {},
         [](AdjustStockForm &f) { f.editQuantity("1"); },
         StockDirection::In,
         "1",
         "-3",
         -3,
         {{}, QStringLiteral("Stok tidak mencukupi. Tersedia -4, diminta 1.")}},
        {"in that reaches zero",
         -4,
         {},
         [](AdjustStockForm &f) { f.editQuantity("4"); },
         StockDirection::In,
         "4",
         "0",
         0,
         {adjustment(4, 4, std::nullopt, 1), {}}},
        {"separators are ignored",
         0,
         {},
         [](AdjustStockForm &f) { f.editQuantity("1.000"); },
         StockDirection::In,
         "1.000",
         "1000",
         1000,
         {adjustment(1000, 1000, std::nullopt, 1), {}}},
        {"letters count nothing",
         0,
         {},
         [](AdjustStockForm &f) { f.editQuantity("abc"); },
         StockDirection::In,
         "abc",
         "0",
         0,
         {{}, quantityError}},
        {"blank final stock empties the quantity",
         3,
         {},
         [](AdjustStockForm &f) {
             // Unlike a zero difference, a blank final stock leaves the direction at Out; it
             // clears the quantity, and the final stock reads as the current 3 again.
             f.setDirection(StockDirection::Out);
             f.editQuantity("2");
             f.editFinal("  ");
         },
         StockDirection::Out,
         "",
         "  ",
         3,
         {{}, quantityError}},
        {"quantity times factor past 64 bits",
         0,
         {kPcs,
          {"u-big", "Kontainer", std::nullopt, std::numeric_limits<qint64>::max() / 2, false}},
         [](AdjustStockForm &f) {
             // The factor is 4611686018427387903, so 2 of them still fit in 64 bits and 3 do not.
             f.chooseUnit("u-big");
             f.editQuantity("3");
         },
         StockDirection::In,
         "3",
         "",
         std::nullopt,
         {{}, quantityError}},
        {"final stock past 64 bits",
         std::numeric_limits<qint64>::max() - 1,
         {},
         [](AdjustStockForm &f) { f.editQuantity("5"); },
         StockDirection::In,
         "5",
         "",
         std::nullopt,
         {{}, quantityError}},
        {"final stock far below a huge stock",
         std::numeric_limits<qint64>::max(),
         {},
         [](AdjustStockForm &f) { f.editFinal("-9223372036854775807"); },
         StockDirection::Out,
         "18446744073709551614",
         "-9223372036854775807",
         std::numeric_limits<qint64>::max(),
         {{}, quantityError}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        AdjustStockForm form(c.current);
        form.setUnits(c.units);
        c.edit(form);
        EXPECT_EQ(form.direction(), c.direction);
        EXPECT_EQ(form.quantityText(), c.quantityText);
        EXPECT_EQ(form.finalText(), c.finalText);
        EXPECT_EQ(form.finalStock(), c.finalStock);
        // A failed ASSERT inside the helper returns from the helper only, so the remaining cases
        // still run.
        expectSubmit(form, c.expected);
    }
}

TEST(AdjustStockFormTest, UnitsNoteAndCardGoWithTheMovement)
{
    AdjustStockForm form(10, QStringLiteral("card-9"));
    // An empty list leaves no unit chosen; the later list then selects its primary unit without a
    // chooseUnit call.
    form.setUnits({});
    EXPECT_FALSE(form.chosenUnit());
    form.setUnits({kDus, kPcs});
    ASSERT_TRUE(form.chosenUnit());
    EXPECT_EQ(form.chosenUnit()->unitId, "u-pcs"); // the primary one, not the first
    EXPECT_EQ(form.factorHint(), "");
    form.chooseUnit("u-dus");
    EXPECT_EQ(form.factorHint(), "1 Dus = 12 satuan utama");
    form.editQuantity("1");
    form.editNote("  opname  ");
    auto expected = adjustment(12, 1, "u-dus", 12, "card-9");
    expected.note = "opname";
    expectSubmit(form, {expected, {}});

    AdjustStockForm blankNote(0);
    blankNote.editQuantity("2");
    // A note of spaces alone has to equal one never set, since the expected adjustment leaves the
    // note at its default.
    blankNote.editNote("   ");
    expectSubmit(blankNote, {adjustment(2, 2, std::nullopt, 1), {}});
}

TEST(AdjustStockFormTest, EditsClearTheErrorButTheNoteDoesNot)
{
    const struct
    {
        const char *name;
        std::function<void(AdjustStockForm &)> edit;
        bool clears;
    } cases[] = {
        {"direction", [](AdjustStockForm &f) { f.setDirection(StockDirection::Out); }, true},
        {"unit", [](AdjustStockForm &f) { f.chooseUnit("u-dus"); }, true},
        {"quantity", [](AdjustStockForm &f) { f.editQuantity("4"); }, true},
        {"final stock", [](AdjustStockForm &f) { f.editFinal("3"); }, true},
        {"note", [](AdjustStockForm &f) { f.editNote("x"); }, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        AdjustStockForm form(1);
        // No quantity has been entered, so the submit that follows fails and gives each case an
        // error to clear.
        form.setUnits({kPcs, kDus});
        (void)form.submit("item-1");
        ASSERT_TRUE(form.error());
        c.edit(form);
        EXPECT_EQ(form.error().has_value(), !c.clears);
    }
}
