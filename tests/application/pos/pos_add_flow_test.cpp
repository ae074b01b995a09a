/*
 * Runs the till's add flow against a test catalogue. A tap on a product adds a line to the cart,
 * opens a variant sheet, refuses with a message or does nothing, and a choice from the sheet is
 * added in a second call. The two callbacks record messages and sheets, so a test can compare what
 * the cashier was told with what the cart holds. Adding is asynchronous, so a step is awaited
 * before its effects are read. The last test leaves the flow aside and checks the in-stock filter
 * of the catalogue.
 */
#include "application/pos/pos_add_flow.h"

#include "application/pos/pos_catalog_providers.h"
#include "application/products/product_providers.h"
#include "support/pos_catalogue.h"
#include "support/wait.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

// Reading the cart before the future has finished could show the state from before the add. A
// QFuture<void> has no result to return, and if constexpr keeps that statement from being compiled
// for it.
template<typename T>
T await(QFuture<T> future)
{
    EXPECT_TRUE(waitUntil([&] { return future.isFinished(); }));
    if constexpr (!std::is_void_v<T>)
        return future.result();
}

// The cost is fixed at 500; the branch price test expects that figure where no branch cost is set.
ProductListItem row(const char *id, const char *name, qint64 price, std::optional<qint64> stock,
                    qint64 variants = 1, std::optional<QString> type = std::nullopt)
{
    ProductListItem out;
    out.id = QString::fromLatin1(id);
    out.name = QString::fromLatin1(name);
    out.price = price;
    out.cost = 500;
    out.variantCount = variants;
    out.type = std::move(type);
    out.stock = stock;
    // Unknown stock is not sold out: the test for a value comes first, so nullopt is never
    // dereferenced. A balance of 0 or below is sold out.
    out.soldOut = stock && *stock <= 0;
    return out;
}

// The till's add flow with what it told the cashier and which sheets it asked for.
struct Flow : PosCatalogue
{
    // The base is built first, so container exists when flow takes it. The callbacks capture this,
    // which means a Flow must not be moved or copied.
    Flow()
        : flow(container, {.refused = [this](const QString &m) { refusals << m; },
                           .openVariants = [this](const PosVariantChoice &c) { sheets << c; }})
    {}

    // Declared ahead of flow, so both lists exist before it is built and are destroyed after it,
    // as its callbacks write to them.
    QStringList refusals;
    QList<PosVariantChoice> sheets;
    PosAddFlow flow;
};

} // namespace

TEST(PosAddFlowTest, TrackedSingleProductIsRefusedOnceItsBalanceIsInTheCart)
{
    for (const qint64 balance : {2, 0}) {
        SCOPED_TRACE(balance);
        Flow till;
        till.product("kopi", "Kopi");
        till.item("kopi-1", "kopi", 18000);
        till.stock("kopi-1", balance);
        const ProductListItem kopi = row("kopi", "Kopi", 18000, balance);
        for (int tap = 0; tap < 3; ++tap)
            await(till.flow.onTapProduct(kopi));
        EXPECT_EQ(till.qtyOf("kopi-1"), balance);
        // The wording depends on the balance: with some stock the message names the limit, with
        // none it says that the stock has run out.
        const QString refusal = balance > 0 ? QStringLiteral("Stok Kopi hanya 2.")
                                            : QStringLiteral("Stok Kopi sudah habis.");
        EXPECT_EQ(till.refusals.last(), refusal);
        // With a balance of 2 the third tap alone is refused, 3 - 2 = 1; with 0 all three are.
        EXPECT_EQ(till.refusals.size(), 3 - balance);
    }
}

TEST(PosAddFlowTest, VariantTypeOrSeveralItemsOpenTheSheetWithTheirBalances)
{
    const struct
    {
        const char *name;
        std::optional<QString> type;
        int items;
        bool sheet;
    } cases[] = {{"Variasi with one item", QStringLiteral("Variasi"), 1, true},
                 {"plain with two items", std::nullopt, 2, true},
                 {"plain with one item", std::nullopt, 1, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Flow till;
        till.product("teh", "Teh", c.type.value_or(QStringLiteral("Single")));
        for (int i = 1; i <= c.items; ++i) {
            const QString id = QStringLiteral("teh-%1").arg(i);
            till.item(id, "teh", 5000 * i);
            // Item i gets a balance of i, so teh-1 has 1 and teh-2 has 2, and a balance filed
            // under the wrong item would show.
            till.stock(id, i);
        }
        // The row leaves its own stock unknown, so the balances in the sheet have to come from the
        // items.
        await(till.flow.onTapProduct(row("teh", "Teh", 5000, std::nullopt, c.items, c.type)));
        ASSERT_EQ(till.sheets.size(), c.sheet ? 1 : 0);
        if (c.sheet) {
            EXPECT_EQ(till.sheets.first().items.size(), c.items);
            EXPECT_EQ(till.sheets.first().balances.value(QStringLiteral("teh-1")), 1);
            // Opening the sheet adds nothing; the cart waits for the cashier's choice.
            EXPECT_TRUE(till.cart()->state().isEmpty());
        } else {
            EXPECT_EQ(till.qtyOf(QStringLiteral("teh-1")), 1);
        }
    }
}

TEST(PosAddFlowTest, VariantIsRefusedAgainstTheBalanceTakenWhenTheSheetOpened)
{
    Flow till;
    till.product("teh", "Teh", "Variasi");
    till.item("teh-s", "teh", 5000);
    till.item("teh-l", "teh", 7000);
    till.stock("teh-s", 1);
    await(till.flow.onTapProduct(row("teh", "Teh", 5000, std::nullopt, 2, "Variasi")));
    ASSERT_EQ(till.sheets.size(), 1);
    // A copy of what the sheet was opened with, including its balances; addVariant is judged
    // against this.
    const PosVariantChoice choice = till.sheets.first();
    // More stock arrives while the sheet is open: the sheet still counts what it saw.
    till.stock("teh-s", 5);
    const Item small = choice.items.first();
    EXPECT_EQ(await(till.flow.addVariant(choice, small)), (CartAddResult{1, 0, 1}));
    // The balance of 1 is already in the cart, so the second piece is refused although the stock
    // has risen to 5.
    EXPECT_EQ(await(till.flow.addVariant(choice, small)), (CartAddResult{0, 1, 1}));
    EXPECT_EQ(till.refusals, QStringList{QStringLiteral("Stok Teh hanya 1.")});
    const CartLine *line = till.cart()->state().lineOf(QStringLiteral("teh-s"));
    // lineOf returns a pointer that may be null, so the test stops here before it is dereferenced.
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->variant, QStringLiteral("teh-s"));
}

TEST(PosAddFlowTest, BranchPriceWinsForVariantsAndSingleItemsAlike)
{
    Flow till;
    till.product("kopi", "Kopi");
    till.item("kopi-1", "kopi", 18000);
    till.product("teh", "Teh", "Variasi");
    till.item("teh-s", "teh", 5000);
    till.stock("kopi-1", 5);
    till.stock("teh-s", 5);
    // kopi-1 gets both a price and a cost, teh-s a price alone, which shows that the two are
    // replaced independently.
    till.branchPrice("kopi-1", 20000, 900.0);
    till.branchPrice("teh-s", 6000);
    await(till.flow.onTapProduct(row("kopi", "Kopi", 18000, std::nullopt)));
    // The Variasi type opens the sheet even with one item, so this product needs the extra
    // addVariant step, while kopi goes straight into the cart.
    await(till.flow.onTapProduct(row("teh", "Teh", 5000, std::nullopt, 1, "Variasi")));
    ASSERT_EQ(till.sheets.size(), 1);
    await(till.flow.addVariant(till.sheets.first(), till.sheets.first().items.first()));

    const CartState &cart = till.cart()->state();
    ASSERT_NE(cart.lineOf(QStringLiteral("kopi-1")), nullptr);
    EXPECT_EQ(cart.lineOf(QStringLiteral("kopi-1"))->price, 20000);
    EXPECT_EQ(cart.lineOf(QStringLiteral("kopi-1"))->cost, 900.0);
    ASSERT_NE(cart.lineOf(QStringLiteral("teh-s")), nullptr);
    EXPECT_EQ(cart.lineOf(QStringLiteral("teh-s"))->price, 6000);
    // Without an entry the row's price and cost stand.
    EXPECT_EQ(cart.lineOf(QStringLiteral("teh-s"))->cost, 500.0);
}

TEST(PosAddFlowTest, RestaurantDefaultsApplyFromTheSettingsOrAsZeroWhenUnreadable)
{
    Flow till;
    // Set before the tap, because adding a product is what brings these defaults into the cart.
    // Tax is on and arrives as 11; the service charge is off and becomes 0.
    till.restaurant.taxEnabled = true;
    till.restaurant.taxPercentage = 11;
    till.restaurant.serviceEnabled = false;
    till.product("kopi", "Kopi");
    till.item("kopi-1", "kopi", 18000);
    await(till.flow.onTapProduct(row("kopi", "Kopi", 18000, std::nullopt)));
    EXPECT_EQ(till.cart()->state().taxPercentage, 11);
    EXPECT_EQ(till.cart()->state().serviceChargePercentage, 0);
    EXPECT_TRUE(till.cart()->state().restaurantDefaultsApplied);
}

TEST(PosAddFlowTest, ProductWithoutSellableItemsAddsNothing)
{
    Flow till;
    till.product("gula", "Gula");
    // The product does have an item, but a raw_material one is not sellable, so there is nothing
    // to add or to offer in a sheet.
    till.item("gula-1", "gula", 1000, "raw_material");
    await(till.flow.onTapProduct(row("gula", "Gula", 1000, std::nullopt)));
    EXPECT_TRUE(till.cart()->state().isEmpty());
    EXPECT_TRUE(till.sheets.isEmpty());
    // The cashier gets no message either, so this case is silent and not a refusal.
    EXPECT_TRUE(till.refusals.isEmpty());
}

TEST(PosCatalogProvidersTest, StockOnlyIsOffWhileFiguresAreUnavailableAndTheWishStays)
{
    PosCatalogue lite;
    // Availability is loaded asynchronously; reading the effective value sooner could catch it
    // before the answer is there.
    EXPECT_TRUE(waitUntil(
        [&] { return lite.container.read(stockFilterAvailableProvider)->state().hasValue(); }));
    EXPECT_TRUE(lite.container.read(posStockOnlyEffectiveProvider));
    EXPECT_TRUE(lite.container.read(posCatalogFilterProvider).inStockOnly);
    EXPECT_TRUE(lite.container.read(posCatalogFilterProvider).sellableOnly);

    PosCatalogue pro;
    // Replaced before the first read, so the providers of this container start out in Pro mode.
    pro.container.overrideWithValue(appModeProvider, AppMode::Pro);
    (void)pro.container.read(posStockOnlyEffectiveProvider);
    // The effective value was already read once above, so the check that follows also covers its
    // update when the answer arrives.
    EXPECT_TRUE(waitUntil(
        [&] { return pro.container.read(stockFilterAvailableProvider)->state().hasValue(); }));
    EXPECT_FALSE(pro.container.read(posStockOnlyEffectiveProvider));
    EXPECT_FALSE(pro.container.read(posCatalogFilterProvider).inStockOnly);
    // The cashier's wish is stored apart from the effective value, so turning the filter off here
    // does not erase the choice.
    EXPECT_TRUE(pro.container.read(posStockOnlyProvider)->state());
}
