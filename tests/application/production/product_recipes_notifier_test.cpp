/*
 * Checks how a product's recipe list is loaded and described, and how a refused void is worded.
 * The load test holds two reads open at once and answers them out of order, so it shows which
 * answer the notifier keeps. The other tests call plain text functions and need no fake.
 */
#include "application/production/product_recipes_notifier.h"

#include "application/production/fake_production_work.h"
#include "foundation/utils/app_exception.h"
#include "foundation/utils/money.h"
#include "data/local/stock_mutation.h"

#include <gtest/gtest.h>

namespace {

TEST(ProductRecipesNotifierTest, SummaryLineNamesModeCountAndCost)
{
    // Only the item is set here, which is what makes the line read as not configured.
    RecipeSummary none{.itemId = QStringLiteral("a")};
    RecipeSummary onSale{.itemId = QStringLiteral("b"),
                         .mode = ProductionMode::OnSale,
                         .componentCount = 3,
                         .estimatedCost = 12500};
    RecipeSummary stock{.itemId = QStringLiteral("c"),
                        .mode = ProductionMode::Stock,
                        .componentCount = 1,
                        .estimatedCost = 0};
    EXPECT_EQ(ProductRecipesNotifier::summaryLine(none), QStringLiteral("Belum diatur"));
    EXPECT_EQ(ProductRecipesNotifier::summaryLine(onSale),
              QStringLiteral("Produksi Saat Terjual · 3 bahan · HPP ")
                  + Money::format(qint64(12500)));
    // A cost of zero is still printed as money; it does not make the recipe count as unset.
    EXPECT_EQ(ProductRecipesNotifier::summaryLine(stock),
              QStringLiteral("Produksi Stok · 1 bahan · HPP ") + Money::format(qint64(0)));
}

TEST(ProductRecipesNotifierTest, ALoadReplacesAnEarlierOneAndAFailureCanBeRetried)
{
    FakeProductionWork fake;
    ProductRecipesNotifier recipes(fake.work(), QStringLiteral("p-1"));
    recipes.load();
    recipes.load();
    EXPECT_EQ(fake.recipeReads, (QList<QString>{"p-1", "p-1"}));
    fake.recipes[1].fail(std::make_exception_ptr(AppException(QStringLiteral("putus"))));
    ASSERT_TRUE(settle([&] { return recipes.state().hasError(); }));
    // The first read succeeds only after the second has failed. It was replaced by the second
    // load, so its value must not clear the error.
    fake.recipes[0].finish({RecipeSummary{.itemId = QStringLiteral("old")}});
    // Nothing observable should happen, so there is no condition to settle on. The short wait
    // gives a wrongly kept continuation time to run.
    QTest::qWait(20);
    EXPECT_TRUE(recipes.state().hasError());

    recipes.load();
    // A retry drops the old error as soon as it starts, before any answer arrives.
    EXPECT_TRUE(recipes.state().isLoading());
    EXPECT_FALSE(recipes.state().hasError());
    fake.recipes.last().finish({RecipeSummary{.itemId = QStringLiteral("new")}});
    ASSERT_TRUE(settle([&] { return recipes.state().hasValue(); }));
    EXPECT_EQ(recipes.state().value().at(0).itemId, QStringLiteral("new"));
}

TEST(ProductionFailureTextTest, AVoidRefusalNamesTheFirstShortageOnly)
{
    // Only the first entry reaches the text, as 4/10; the second is left out.
    const QList<StockShortage> shortages{{QStringLiteral("roti"), 4, 10},
                                         {QStringLiteral("kue"), 0, 2}};
    EXPECT_EQ(voidFailureText(std::make_exception_ptr(AtomicInsufficientStockException(shortages))),
              QStringLiteral("Stok produk jadi tidak cukup untuk dibatalkan (4/10)."));
    EXPECT_EQ(voidFailureText(std::make_exception_ptr(AppException(QStringLiteral("Gagal.")))),
              QStringLiteral("Gagal."));
    EXPECT_EQ(voidFailureText(std::make_exception_ptr(std::runtime_error("io"))),
              QStringLiteral("io"));
}

} // namespace
