/*
 * Follows the production form from choosing a product to writing a batch. Choosing starts a
 * component read, its answer sets the needs and the estimate, and confirming either refuses at
 * once or writes through the fake and reports the outcome in a callback. The tests answer reads
 * and writes by hand, so they can also cover late answers, retries and a form destroyed while its
 * write is still open.
 */
#include "application/production/production_form_notifier.h"

#include "application/production/fake_production_work.h"
#include "foundation/utils/app_exception.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

ProductionCandidate candidate(const QString &itemId,
                              const QString &product = QStringLiteral("Roti"))
{
    // The recipe id is derived from the item id, so item "a" shows up as "r-a" in the fake's log
    // of component reads.
    return ProductionCandidate{.recipeId = QStringLiteral("r-") + itemId,
                               .itemId = itemId,
                               .productName = product,
                               .itemName = QString()};
}

RecipeComponentView component(const QString &name, qint64 qty, qint64 unitCost, qint64 balance)
{
    // The name doubles as material id and product name, so a test can recognise a component by
    // either.
    return RecipeComponentView{.id = QStringLiteral("line-") + name,
                               .materialItemId = name,
                               .productName = name,
                               .qty = qty,
                               .unitCost = unitCost,
                               .balance = balance,
                               .unitLabel = QStringLiteral("g")};
}

struct ProductionFormTest : ::testing::Test
{
    // Must be declared before the form: the form is built from callbacks that point into the fake,
    // and it is destroyed first.
    FakeProductionWork fake;
    ProductionFormNotifier form{fake.work()};
    QList<ProductionCandidate> candidates{candidate(QStringLiteral("a")),
                                          candidate(QStringLiteral("b"), QStringLiteral("Kue"))};

    // Chooses `itemId` and answers its components.
    void chooseWith(const QString &itemId, const QList<RecipeComponentView> &components)
    {
        // The read has to be started before it is answered, since choosing is what appends the
        // pending entry that last() refers to.
        form.choose(itemId, candidates);
        fake.components.last().finish(components);
        ASSERT_TRUE(settle([&] { return !form.state().isLoading; }));
    }

    // What confirming tells the user, after the write's answer when there is one.
    QString confirmMessage(const std::function<void()> &answer = {})
    {
        QString told;
        bool called = false;
        form.confirm([&](bool, const QString &message) {
            told = message;
            called = true;
        });
        // A refusal calls back inside confirm() and starts no write, so the answer is skipped;
        // there may be no pending write for it to finish. Without an answer, the caller expects
        // such an immediate refusal, because the callback refers to locals of this method.
        if (answer && !called) {
            answer();
            EXPECT_TRUE(settle([&] { return called; }));
        }
        return told;
    }
};

TEST_F(ProductionFormTest, NeedsAndEstimateFollowTheQuantityText)
{
    // With quantity 2 the first need is 3 * 2 = 6 and the estimate is 6 * 1000 + 2 * 250 = 6500.
    // With 4 they are 12 and 13000.
    chooseWith(QStringLiteral("a"), {component(QStringLiteral("Tepung"), 3, 1000, 5),
                                     component(QStringLiteral("Gula"), 1, 250, 100)});
    // Half the 64-bit maximum still parses as a number, but three times it no longer fits. The
    // need and the estimate then both fall to 0 instead of wrapping around.
    const QString huge = QString::number(std::numeric_limits<qint64>::max() / 2);
    const struct
    {
        const char *name;
        QString text;
        qint64 need;
        qint64 estimate;
    } cases[] = {
        {"whole", QStringLiteral("2"), 6, 6500},
        {"spaces around", QStringLiteral(" 4 "), 12, 13000},
        {"cleared", QString(), 0, 0},
        {"not a number", QStringLiteral("abc"), 0, 0},
        {"needs overflow", huge, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        form.setQuantityText(c.text);
        EXPECT_EQ(form.needOf(form.state().components.at(0)), c.need);
        EXPECT_EQ(form.estimate(), c.estimate);
    }
}

TEST_F(ProductionFormTest, CostOverflowCountsAsNoQuantity)
{
    // The needs fit, their cost does not.
    chooseWith(QStringLiteral("a"),
               {component(QStringLiteral("Emas"), 1, std::numeric_limits<qint64>::max() / 4, 0)});
    // The need is 1 * 8 = 8, but 8 times a quarter of the maximum is about twice what 64 bits
    // hold. The whole quantity is then treated as 0, so confirming refuses it like an empty field.
    form.setQuantityText(QStringLiteral("8"));
    EXPECT_EQ(form.quantityInUse(), 0);
    EXPECT_EQ(confirmMessage(), QStringLiteral("Jumlah produk jadi harus lebih dari nol"));
    EXPECT_TRUE(fake.batches.isEmpty());
}

TEST_F(ProductionFormTest, ALateAnswerForAnEarlierChoiceIsDropped)
{
    form.choose(QStringLiteral("a"), candidates);
    form.choose(QStringLiteral("b"), candidates);
    ASSERT_EQ(fake.componentReads, (QList<QString>{"r-a", "r-b"}));
    // The newer choice is answered first, so the answer for "a" arrives when the form already
    // shows the components of "b".
    fake.components[1].finish({component(QStringLiteral("Mentega"), 1, 10, 10)});
    ASSERT_TRUE(settle([&] { return !form.state().isLoading; }));
    fake.components[0].finish({component(QStringLiteral("Tepung"), 3, 1000, 5)});
    // A dropped answer changes nothing that could be waited for, so the test allows a fixed time
    // before checking that "b" is still shown.
    QTest::qWait(20);
    ASSERT_EQ(form.state().components.size(), 1);
    EXPECT_EQ(form.state().components.at(0).materialItemId, QStringLiteral("Mentega"));
    EXPECT_EQ(form.state().candidate->itemId, QStringLiteral("b"));
}

TEST_F(ProductionFormTest, ConfirmIsOfferedOnlyWithComponents)
{
    EXPECT_FALSE(form.canConfirm());
    form.choose(QStringLiteral("a"), candidates);
    EXPECT_FALSE(form.canConfirm()); // still reading
    // An empty list is a successful read, yet a recipe without components leaves nothing to
    // produce from, so confirming stays off.
    fake.components.last().finish({});
    ASSERT_TRUE(settle([&] { return !form.state().isLoading; }));
    EXPECT_FALSE(form.canConfirm());
    chooseWith(QStringLiteral("b"), {component(QStringLiteral("Gula"), 1, 1, 1)});
    // No quantity was typed in this test: the offer depends on the components, while confirm()
    // checks the quantity itself.
    EXPECT_TRUE(form.canConfirm());
}

TEST_F(ProductionFormTest, AFailedComponentReadCanBeRetried)
{
    form.choose(QStringLiteral("a"), candidates);
    fake.components.last().fail(std::make_exception_ptr(AppException(QStringLiteral("putus"))));
    ASSERT_TRUE(settle([&] { return form.state().componentsFailed; }));
    EXPECT_FALSE(form.state().isLoading);
    EXPECT_FALSE(form.canConfirm());
    form.reloadComponents();
    // The retry reads the same recipe again without a new choice, and it clears the failure flag
    // before the answer comes.
    EXPECT_EQ(fake.componentReads, (QList<QString>{"r-a", "r-a"}));
    EXPECT_FALSE(form.state().componentsFailed);
    fake.components.last().finish({component(QStringLiteral("Gula"), 1, 1, 1)});
    ASSERT_TRUE(settle([&] { return form.canConfirm(); }));
}

TEST_F(ProductionFormTest, ConfirmChecksTheChoiceAndQuantityFirst)
{
    // The missing choice is reported before the quantity is looked at.
    EXPECT_EQ(confirmMessage(), QStringLiteral("Pilih produk jadi"));
    chooseWith(QStringLiteral("a"), {component(QStringLiteral("Gula"), 1, 1, 1)});
    // Empty, zero and negative texts all get the same refusal, and none of them reaches the fake
    // as a batch.
    for (const QString &text : {QString(), QStringLiteral("0"), QStringLiteral("-2")}) {
        form.setQuantityText(text);
        EXPECT_EQ(confirmMessage(), QStringLiteral("Jumlah produk jadi harus lebih dari nol"));
    }
    EXPECT_TRUE(fake.batches.isEmpty());
}

TEST_F(ProductionFormTest, ConfirmWritesTheBatchAndTellsTheOutcome)
{
    chooseWith(QStringLiteral("a"), {component(QStringLiteral("Gula"), 1, 1, 1)});
    // The spaces around the number are dropped, so the batch is written with quantity 3.
    form.setQuantityText(QStringLiteral(" 3 "));
    form.setNote(QStringLiteral("   "));
    EXPECT_EQ(confirmMessage([&] { fake.batchWrites.last().finish(); }),
              QStringLiteral("Produksi berhasil disimpan"));
    ASSERT_EQ(fake.batches.size(), 1);
    EXPECT_EQ(fake.batches.at(0).candidate.itemId, QStringLiteral("a"));
    EXPECT_EQ(fake.batches.at(0).qty, 3);
    EXPECT_EQ(fake.batches.at(0).note, std::nullopt); // blank note: none
    EXPECT_FALSE(form.state().isSaving);

    // The choice and quantity still pass the checks after a successful save, so the same form can
    // confirm again. The note is trimmed before it is written.
    form.setNote(QStringLiteral(" pagi "));
    // Unlike the text for a refused void, this one lists every shortage, one per line and in the
    // given order.
    const QList<MaterialShortage> shortages{{QStringLiteral("Tepung"), 5, 6},
                                            {QStringLiteral("Gula"), 0, 3}};
    EXPECT_EQ(confirmMessage([&] {
                  fake.batchWrites.last().fail(
                      std::make_exception_ptr(InsufficientProductionMaterialsException(shortages)));
              }),
              QStringLiteral("Stok bahan tidak cukup. Tepung: tersedia 5, perlu 6\n"
                             "Gula: tersedia 0, perlu 3"));
    EXPECT_EQ(fake.batches.last().note, QStringLiteral("pagi"));
    EXPECT_EQ(confirmMessage([&] {
                  fake.batchWrites.last().fail(std::make_exception_ptr(
                      ProductionRuleException(QStringLiteral("Resep tidak aktif."))));
              }),
              QStringLiteral("Resep tidak aktif."));
    EXPECT_EQ(confirmMessage([&] {
                  fake.batchWrites.last().fail(
                      std::make_exception_ptr(std::runtime_error("disk full")));
              }),
              QStringLiteral("disk full"));
}

TEST_F(ProductionFormTest, AnAnswerAfterTheFormIsGoneReachesNoOne)
{
    // This local form hides the fixture's member, so the test can destroy it while the fake lives
    // on.
    auto form = std::make_unique<ProductionFormNotifier>(fake.work());
    form->choose(QStringLiteral("a"), candidates);
    fake.components.last().finish({component(QStringLiteral("Gula"), 1, 1, 1)});
    ASSERT_TRUE(settle([&] { return form->canConfirm(); }));
    bool called = false;
    form->confirm([&](bool, const QString &) { called = true; });
    // The write is still open here. Its promise belongs to the fake, so it can be finished after
    // the form is gone, and the callback must then stay silent.
    form.reset();
    fake.batchWrites.last().finish();
    QTest::qWait(20);
    EXPECT_FALSE(called);
}

} // namespace
