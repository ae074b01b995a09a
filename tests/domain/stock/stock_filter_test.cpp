/*
 * Covers the stock list filter and the wording of stock levels. Copying a filter with changes has
 * to tell a field left out from one explicitly set to none, since the first keeps the old value
 * and the second clears it. The rest pins when a filter counts as active, and the two different
 * limits for low stock.
 */
#include "domain/stock/stock_filter.h"
#include "domain/stock/stock_models.h"

#include <gtest/gtest.h>

TEST(StockFilterTest, CopyWithKeepsAnOmittedFieldAndClearsAnExplicitNone)
{
    const StockFilter base{QStringLiteral("cat"), StockLevel::Custom, 2, 9};
    const struct
    {
        const char *name;
        // Designated initialisers follow declaration order, so max comes before min here, while
        // StockFilter itself takes min before max by position. A level given as none keeps the old
        // level, unlike the category and the bounds.
        StockFilter::Changes changes;
        StockFilter expected;
    } cases[] = {
        {"nothing given", {}, base},
        {"category cleared", {.categoryId = std::nullopt},
         {std::nullopt, StockLevel::Custom, 2, 9}},
        {"bounds replaced and cleared", {.max = std::nullopt, .min = qint64(4)},
         {QStringLiteral("cat"), StockLevel::Custom, 4, std::nullopt}},
        {"level none keeps the level", {.level = std::nullopt}, base},
        {"level replaced", {.level = StockLevel::Out}, {QStringLiteral("cat"), StockLevel::Out, 2, 9}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(base.copyWith(c.changes), c.expected);
    }
}

TEST(StockFilterTest, ActiveWithACategoryOrANarrowingLevel)
{
    EXPECT_FALSE(StockFilter().isActive());
    // Bounds alone do not make a filter active while the level is All; Custom does so even without
    // bounds.
    EXPECT_FALSE((StockFilter{std::nullopt, StockLevel::All, 1, 5}).isActive());
    EXPECT_TRUE((StockFilter{QStringLiteral("cat")}).isActive());
    EXPECT_TRUE((StockFilter{std::nullopt, StockLevel::Custom}).isActive());
}

TEST(StockFilterTest, StatusWordsUseFiveWhileTheLowLevelReachesTen)
{
    const struct
    {
        qint64 balance;
        const char *word;
    } words[] = {{-3, "Habis"}, {0, "Habis"}, {1, "Menipis"}, {5, "Menipis"}, {6, "Aman"}};
    for (const auto &w : words)
        EXPECT_EQ(stockStatusText(w.balance), QString::fromUtf8(w.word)) << w.balance;
    // A balance from 6 to 10 therefore passes the Low filter although its status word is Aman. Out
    // has no lower bound, so negative balances match it too.
    EXPECT_EQ((StockFilter{std::nullopt, StockLevel::Low}).bounds(), (StockBounds{1, 10}));
    EXPECT_EQ((StockFilter{std::nullopt, StockLevel::Out}).bounds(), (StockBounds{std::nullopt, 0}));
}
