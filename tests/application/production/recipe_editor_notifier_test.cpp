/*
 * Exercises the recipe editor from loading through editing rows to saving or removing the recipe.
 * A load fills the rows and the material candidates; edits then address rows by key, and the
 * estimate is worked out from quantity texts and candidate costs. Saving refuses incomplete rows
 * at once, otherwise it hands all rows to the fake and reports the outcome in a callback. Loads,
 * saves and removals stay open until the test answers them.
 */
#include "application/production/recipe_editor_notifier.h"

#include "application/production/fake_production_work.h"
#include "foundation/utils/app_exception.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

MaterialCandidate material(const QString &id, qint64 cost, std::optional<QString> unit = {})
{
    // The unit is optional because a candidate may lack one, and the quantity label then falls
    // back to a general wording.
    return MaterialCandidate{.itemId = id,
                             .productName = QStringLiteral("Tepung"),
                             .itemName = id,
                             .balance = 7,
                             .cost = cost,
                             .unitLabel = std::move(unit)};
}

RecipeComponentView line(const QString &id, const QString &material, qint64 qty)
{
    // No unit cost is set here, so the estimates in these tests rest on the costs of the
    // candidates.
    return RecipeComponentView{.id = id,
                               .materialItemId = material,
                               .productName = QStringLiteral("Bahan"),
                               .itemName = material,
                               .qty = qty};
}

struct RecipeEditorTest : ::testing::Test
{
    // Must come before the editor, whose callbacks point into the fake and which is destroyed
    // first.
    FakeProductionWork fake;
    RecipeEditorNotifier editor{fake.work(), QStringLiteral("roti")};

    void open(const RecipeEditorLoad &answer)
    {
        // Each call starts a new load and answers that one, so this also works as a retry after a
        // failed load.
        editor.load();
        fake.editorLoads.last().finish(answer);
        ASSERT_TRUE(settle([&] { return !editor.state().isLoading; }));
    }

    RecipeEditorLoad saved() const
    {
        // The second line is awkward on purpose: its material "gone" is not among the candidates
        // and its quantity is 0. Tests that want to save must first give that row a quantity.
        RecipeEditorLoad answer;
        answer.data.recipeId = QStringLiteral("rec-1");
        answer.data.mode = ProductionMode::OnSale;
        answer.data.autoUpdateCost = false;
        answer.data.components = {line(QStringLiteral("l-1"), QStringLiteral("a"), 2),
                                  line(QStringLiteral("l-2"), QStringLiteral("gone"), 0)};
        answer.candidates = {material(QStringLiteral("a"), 1000, QStringLiteral("g")),
                             material(QStringLiteral("b"), 300)};
        return answer;
    }

    QString saveMessage(const std::function<void()> &answer = {})
    {
        QString told;
        bool called = false;
        editor.save([&](bool, const QString &message) {
            told = message;
            called = true;
        });
        // A refused save calls back at once and opens no write, so the answer is run only when the
        // callback is still due. Calls without an answer must expect a refusal, because the
        // callback refers to locals of this method.
        if (answer && !called) {
            answer();
            EXPECT_TRUE(settle([&] { return called; }));
        }
        return told;
    }

    // Edits take a row's key, not its position. Keys stay with their rows when others are removed,
    // so look the key up again after a change in the row order or count. The row must exist.
    int key(int row) const { return editor.state().rows.at(row).key; }
};

TEST_F(RecipeEditorTest, AnItemWithoutRecipeOpensWithOneEmptyStockRow)
{
    // The editor counts as loading even before load() is called.
    EXPECT_TRUE(editor.state().isLoading);
    open(RecipeEditorLoad{});
    EXPECT_EQ(fake.editorReads, QList<QString>{"roti"});
    const RecipeEditorState &state = editor.state();
    EXPECT_EQ(state.mode, ProductionMode::Stock);
    EXPECT_TRUE(state.autoUpdateCost);
    EXPECT_EQ(state.recipeId, std::nullopt);
    // With no stored lines the editor still offers one blank row to fill in.
    ASSERT_EQ(state.rows.size(), 1);
    EXPECT_EQ(state.rows.at(0).materialItemId, std::nullopt);
    EXPECT_EQ(state.rows.at(0).qtyText, QString());
}

TEST_F(RecipeEditorTest, ASavedRecipeOpensAsStored)
{
    open(saved());
    const RecipeEditorState &state = editor.state();
    EXPECT_EQ(state.recipeId, QStringLiteral("rec-1"));
    EXPECT_EQ(state.mode, ProductionMode::OnSale);
    EXPECT_FALSE(state.autoUpdateCost);
    ASSERT_EQ(state.rows.size(), 2);
    EXPECT_EQ(state.rows.at(0).qtyText, QStringLiteral("2"));
    EXPECT_EQ(state.rows.at(1).qtyText, QString()); // a quantity below 1 shows empty
    // A material that is no longer a candidate keeps its row, counts nothing, and has no unit.
    EXPECT_EQ(editor.qtyLabelOf(state.rows.at(0)), QStringLiteral("Qty (g)"));
    EXPECT_EQ(editor.qtyLabelOf(state.rows.at(1)), QStringLiteral("Qty (satuan utama)"));
    editor.setQtyText(key(1), QStringLiteral("5"));
    // Only the first row counts: 2 * 1000 = 2000. The 5 typed for the missing material adds
    // nothing, as there is no candidate to take a cost from.
    EXPECT_EQ(editor.estimate(), 2000);
    editor.setMaterial(key(1), QStringLiteral("b")); // a candidate without a unit label
    EXPECT_EQ(editor.qtyLabelOf(editor.state().rows.at(1)), QStringLiteral("Qty (satuan utama)"));
    // Changing the material keeps the typed quantity, so the row now adds 5 * 300 = 1500 to the
    // 2000.
    EXPECT_EQ(editor.estimate(), 3500);
}

TEST_F(RecipeEditorTest, QuantityTextsCountAsWholeNumbers)
{
    RecipeEditorLoad answer;
    answer.candidates = {material(QStringLiteral("a"), 1000),
                         material(QStringLiteral("rich"), std::numeric_limits<qint64>::max() / 2)};
    open(answer);
    editor.setMaterial(key(0), QStringLiteral("a"));
    // A text counts in full or not at all: "1.5" becomes 0, not 1, and a number too large for 64
    // bits is not cut down to the maximum.
    const struct
    {
        const char *name;
        QString material;
        QString text;
        qint64 qty;
        qint64 estimate;
    } cases[] = {
        {"trailing space", QStringLiteral("a"), QStringLiteral("2 "), 2, 2000},
        {"letters", QStringLiteral("a"), QStringLiteral("abc"), 0, 0},
        {"decimal", QStringLiteral("a"), QStringLiteral("1.5"), 0, 0},
        {"past 64 bits", QStringLiteral("a"), QStringLiteral("99999999999999999999"), 0, 0},
        {"cost past 64 bits", QStringLiteral("rich"), QStringLiteral("3"), 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        editor.setMaterial(key(0), c.material);
        editor.setQtyText(key(0), c.text);
        EXPECT_EQ(editor.quantities(), QList<qint64>{c.qty});
        EXPECT_EQ(editor.estimate(), c.estimate);
        // A row that counts as 0 makes the save refuse immediately, so no answer is passed and
        // nothing is recorded in the fake.
        if (c.qty == 0) {
            EXPECT_EQ(saveMessage(), QStringLiteral("Lengkapi bahan dan qty lebih dari nol"));
        }
    }
    EXPECT_TRUE(fake.saved.isEmpty());
}

TEST_F(RecipeEditorTest, RowsAreAddedAndRemovedAndSurviveAModeChange)
{
    open(RecipeEditorLoad{});
    editor.setQtyText(key(0), QStringLiteral("4"));
    editor.addRow();
    ASSERT_EQ(editor.state().rows.size(), 2);
    // A copy, not a reference, so it still holds the rows as they were before the changes below.
    const QList<RecipeRowState> rows = editor.state().rows;
    editor.setAutoUpdateCost(false);
    editor.setMode(ProductionMode::OnSale);
    EXPECT_EQ(editor.state().rows, rows);
    EXPECT_FALSE(editor.state().autoUpdateCost);
    editor.removeRow(key(0));
    ASSERT_EQ(editor.state().rows.size(), 1);
    // The remaining row keeps the key it was given when added; removing the row before it does not
    // renumber it.
    EXPECT_EQ(editor.state().rows.at(0).key, rows.at(1).key);
}

TEST_F(RecipeEditorTest, SaveHandsOverEveryRowAndTheRecipe)
{
    open(saved());
    editor.addRow();
    // The loaded recipe has two rows, so the added one is at position 2.
    editor.setMaterial(key(2), QStringLiteral("b"));
    editor.setQtyText(key(2), QStringLiteral("3"));
    // The row whose material is gone has no quantity yet.
    EXPECT_EQ(saveMessage(), QStringLiteral("Lengkapi bahan dan qty lebih dari nol"));
    // A quantity is enough to make this row complete; its material need not be among the current
    // candidates.
    editor.setQtyText(key(1), QStringLiteral("1"));
    editor.setMode(ProductionMode::Stock);
    EXPECT_EQ(saveMessage([&] { fake.saves.last().finish(); }),
              QStringLiteral("Resep produksi disimpan"));
    ASSERT_EQ(fake.saved.size(), 1);
    const FakeProductionWork::SavedRecipe &write = fake.saved.at(0);
    EXPECT_EQ(write.itemId, QStringLiteral("roti"));
    EXPECT_EQ(write.mode, ProductionMode::Stock);
    EXPECT_FALSE(write.autoUpdateCost);
    EXPECT_EQ(write.recipeId, QStringLiteral("rec-1"));
    // Loaded rows keep their line ids, so they can be matched with the stored lines, while the
    // added row has none. The row for "gone" is handed over too, although it adds nothing to the
    // estimate.
    EXPECT_EQ(write.components,
              (QList<RecipeComponentInput>{{QStringLiteral("l-1"), QStringLiteral("a"), 2},
                                           {QStringLiteral("l-2"), QStringLiteral("gone"), 1},
                                           {std::nullopt, QStringLiteral("b"), 3}}));
    EXPECT_FALSE(editor.state().isSaving);
}

TEST_F(RecipeEditorTest, SaveFailuresShowTheirOwnText)
{
    open(saved());
    // Completes the second row; otherwise the save would be refused before any write was opened.
    editor.setQtyText(key(1), QStringLiteral("1"));
    EXPECT_EQ(saveMessage([&] {
                  fake.saves.last().fail(std::make_exception_ptr(ProductionRuleException(
                      QStringLiteral("Bahan baku tidak boleh sama dengan produk jadi."))));
              }),
              QStringLiteral("Bahan baku tidak boleh sama dengan produk jadi."));
    // Saving again right after a failure works, so a failed write does not leave the editor
    // blocked.
    EXPECT_EQ(saveMessage([&] {
                  fake.saves.last().fail(std::make_exception_ptr(std::runtime_error("locked")));
              }),
              QStringLiteral("locked"));
    // A failed save leaves the rows in place for another try.
    EXPECT_EQ(editor.state().rows.size(), 2);
}

TEST_F(RecipeEditorTest, RemoveTellsSuccessAndFailure)
{
    open(saved());
    QStringList told;
    const auto remember = [&](bool, const QString &message) { told << message; };
    editor.remove(remember);
    // Unlike a failed save, a failed removal tells a fixed text, and the "locked" from the
    // exception does not appear.
    fake.removes.last().fail(std::make_exception_ptr(std::runtime_error("locked")));
    ASSERT_TRUE(settle([&] { return told.size() == 1; }));
    // The same callback serves both attempts, so the list keeps the messages in the order they
    // were told.
    editor.remove(remember);
    fake.removes.last().finish();
    ASSERT_TRUE(settle([&] { return told.size() == 2; }));
    EXPECT_EQ(told, (QStringList{"Gagal menghapus resep", "Resep dihapus"}));
    EXPECT_EQ(fake.removed, (QList<QString>{"roti", "roti"}));
}

TEST_F(RecipeEditorTest, AFailedLoadCanBeRetried)
{
    editor.load();
    fake.editorLoads.last().fail(std::make_exception_ptr(AppException(QStringLiteral("putus"))));
    // A failed load ends the loading state and sets its own flag, so the two can be told apart.
    ASSERT_TRUE(settle([&] { return editor.state().loadFailed; }));
    EXPECT_FALSE(editor.state().isLoading);
    // The second load gets its own pending answer, and its success clears the failure flag and
    // brings the blank row.
    open(RecipeEditorLoad{});
    EXPECT_FALSE(editor.state().loadFailed);
    EXPECT_EQ(editor.state().rows.size(), 1);
}

} // namespace
