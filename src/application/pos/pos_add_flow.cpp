/*
 * Takes a tapped product to the cart in asynchronous steps. onTapProduct reads the product's items
 * and either opens the variant choice, with the known balances filled in, or adds the single item;
 * addVariant and addAtBranchPrice are the other ways in. They meet in add, which reports a stock
 * refusal through the hook, and below it addItemRow settles the tax and service defaults and the
 * price before it touches the cart. The stock snapshot handed down decides which of the two cart
 * calls is used.
 */
#include "application/pos/pos_add_flow.h"

#include "application/pos/pos_lookups.h"

#include "application/core/providers/future_notifier.h"
#include "application/branches/branch_price_providers.h"
#include "foundation/utils/run_async.h"
#include "application/sale/cart_notifier.h"
#include "domain/pos/pos_layout.h"
#include "application/products/product_providers.h"
#include "application/products/data/product_repository.h"
#include "application/settings/settings_providers.h"

#include <QPromise>

namespace {

// The notifier's first answer (value or error), at once when it has one.
template<typename T>
QFuture<AsyncValue<T>> settled(std::shared_ptr<FutureNotifier<T>> notifier, QObject *context)
{
    // A value that is being reloaded also counts as an answer, so the caller does not wait for the
    // newer one.
    if (notifier->state().hasValue() || notifier->state().hasError())
        return QtFuture::makeReadyFuture(notifier->state());
    auto promise = std::make_shared<QPromise<AsyncValue<T>>>();
    promise->start();
    // Shared with the slot so that the slot can disconnect itself; the connection is not known yet
    // when the lambda is created. The captured notifier stays alive while it is being waited for.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(notifier.get(), &ChangeNotifier::changed, context,
                                   [notifier, promise, connection] {
                                       const auto &state = notifier->state();
                                       if (!state.hasValue() && !state.hasError())
                                           return;
                                       // Disconnected before the result is given, so a later
                                       // change cannot reach a promise that is already finished.
                                       QObject::disconnect(*connection);
                                       promise->addResult(state);
                                       promise->finish();
                                   });
    return promise->future();
}

} // namespace

PosAddFlow::PosAddFlow(ProviderContainer &container, Hooks hooks, QObject *parent)
    : QObject(parent)
    , m_container(container)
    , m_hooks(std::move(hooks))
{}

// The returned future only tells that the tap has been dealt with. It finishes normally too when
// the read fails, when the product has no items or when the add fails, so a caller cannot tell
// from it whether something reached the cart.
QFuture<void> PosAddFlow::onTapProduct(const ProductListItem &row)
{
    const std::shared_ptr<ProductRepository> repository =
        m_container.read(productRepositoryProvider);
    const QString productId = row.id;
    auto read = runAsync([repository, productId] { return repository->itemsOf(productId, true); });
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    whenFinished(read, this, [this, row, promise](const QFuture<QList<Item>> &done) {
        QList<Item> items;
        try {
            items = done.result();
        } catch (...) {
            promise->finish();
            return;
        }
        if (items.isEmpty()) {
            promise->finish();
            return;
        }
        // A product marked as variant asks even when it has one item, and an unmarked product with
        // several items asks as well, since there is no single item to add.
        if (row.isVariant() || items.size() != 1) {
            // Shared because the balances are filled in across several callbacks; the hook is
            // called after the last one, with the choice complete.
            auto choice = std::make_shared<PosVariantChoice>(PosVariantChoice{row, items, {}});
            whenFinished(readBalances(choice, 0), this, [this, choice, promise](auto) {
                if (m_hooks.openVariants)
                    m_hooks.openVariants(*choice);
                promise->finish();
            });
            return;
        }
        // The row's stock, price and cost stand in for the item's own here, which is possible
        // because the row has exactly one item.
        whenFinished(add(row, items.first(), row.stock, row.price, row.cost), this,
                     [promise](auto) { promise->finish(); });
    });
    return promise->future();
}

// Reads one balance per call and starts the next after the answer, failed or not. For two items it
// runs with next 0 and 1, and the call with 2 ends the chain; the outer futures then finish from
// the inside out.
QFuture<void> PosAddFlow::readBalances(std::shared_ptr<PosVariantChoice> choice, qsizetype next)
{
    if (next >= choice->items.size())
        return QtFuture::makeReadyFuture();
    const QString itemId = choice->items.at(next).id;
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    whenFinished(m_container.read(cartProvider)->knownBalance(itemId), this,
                 [this, choice, next, itemId, promise](const QFuture<std::optional<qint64>> &done) {
                     try {
                         // An unknown balance gets no entry, which addVariant later reads as no
                         // snapshot, whereas a balance of 0 is stored and passed on as 0.
                         if (const std::optional<qint64> balance = done.result())
                             choice->balances.insert(itemId, *balance);
                     } catch (...) {
                         // An unreadable balance counts as unknown.
                     }
                     whenFinished(readBalances(choice, next + 1), this,
                                  [promise](auto) { promise->finish(); });
                 });
    return promise->future();
}

// The row's price and cost are not passed on, because they describe the product as listed;
// addItemRow falls back to the chosen item's own values. An unnamed item gets an empty variant
// name, not a missing one.
QFuture<CartAddResult> PosAddFlow::addVariant(const PosVariantChoice &choice, const Item &item)
{
    const auto balance = choice.balances.constFind(item.id);
    return add(choice.row, item,
               balance == choice.balances.cend() ? std::nullopt : std::optional(*balance),
               std::nullopt, std::nullopt, item.name.value_or(QString()));
}

// If the add fails, the returned future finishes without a result and without an exception, so a
// caller has to allow for a missing result.
QFuture<CartAddResult> PosAddFlow::add(const ProductListItem &row, const Item &item,
                                       std::optional<qint64> snapshot,
                                       std::optional<qint64> priceOverride,
                                       std::optional<double> costOverride,
                                       std::optional<QString> variant)
{
    auto promise = std::make_shared<QPromise<CartAddResult>>();
    promise->start();
    const QString name = row.name;
    whenFinished(addItemRow(item, name, costOverride, priceOverride, snapshot, std::move(variant)),
                 this, [this, name, promise](const QFuture<CartAddResult> &done) {
                     CartAddResult result;
                     try {
                         result = done.result();
                     } catch (...) {
                         promise->finish();
                         return;
                     }
                     // A refusal is still an answer: the hook shows the message, and the caller
                     // receives the same result with its rejected and available amounts.
                     if (result.rejected > 0 && m_hooks.refused)
                         m_hooks.refused(PosLayout::stockRefusal(name, result.available));
                     promise->addResult(result);
                     promise->finish();
                 });
    return promise->future();
}

// Unlike a tap, a failed price lookup is passed on as an exception and nothing is added, so the
// item is not sold at a price that could not be confirmed.
QFuture<CartAddResult> PosAddFlow::addAtBranchPrice(const ProductListItem &row, const Item &item,
                                                    std::optional<QString> variant)
{
    auto promise = std::make_shared<QPromise<CartAddResult>>();
    promise->start();
    // Must be called from inside a catch block, since std::current_exception is null elsewhere.
    const auto fail = [promise] {
        promise->setException(std::current_exception());
        promise->finish();
    };
    // The branch's price is asked for each unit: online on the cloud it is the cloud's.
    whenFinished(PosLookups::branchPrice(m_container, item.id), this,
                 [this, row, item, variant, promise,
                  fail](const QFuture<std::optional<BranchItemPrice>> &found) {
                     // The item's own values are the starting point, and price and cost are
                     // replaced independently: an item at 10000 with cost 6000 and a branch price
                     // of 12000 without a cost goes on as 12000 and 6000.
                     qint64 price = item.price.value_or(0);
                     double cost = item.cost.value_or(0);
                     try {
                         const std::optional<BranchItemPrice> branch = resultOf(found);
                         if (branch && branch->price)
                             price = *branch->price;
                         if (branch && branch->cost)
                             cost = *branch->cost;
                     } catch (...) {
                         return fail();
                     }
                     // No snapshot is given, so a stock-tracked item takes the tryAddItem path in
                     // addItemRow.
                     whenFinished(add(row, item, std::nullopt, price, cost, variant), this,
                                  [promise, fail](const QFuture<CartAddResult> &added) {
                                      try {
                                          promise->addResult(resultOf(added));
                                      } catch (...) {
                                          return fail();
                                      }
                                      promise->finish();
                                  });
                 });
    return promise->future();
}

// Runs in three steps, each started when the one before has answered: the restaurant settings, the
// cached branch prices, then the cart. The two reads are skipped unless their hook is on, and a
// failure in either does not stop the add.
QFuture<CartAddResult> PosAddFlow::addItemRow(const Item &item, const QString &name,
                                              std::optional<double> costOverride,
                                              std::optional<qint64> priceOverride,
                                              std::optional<qint64> snapshot,
                                              std::optional<QString> variant)
{
    auto promise = std::make_shared<QPromise<CartAddResult>>();
    promise->start();
    // With the hook off, the loading value just fills the slot so that both cases share one
    // continuation; it is not evaluated there.
    auto settings = m_hooks.restaurantDefaults
                        ? settled(m_container.read(cachedRestaurantSettingsProvider), this)
                        : QtFuture::makeReadyFuture(AsyncValue<RestaurantSettings>::loading());
    // Captures by copy because the callback can run after this call has returned and its
    // parameters are gone.
    whenFinished(settings, this, [=, this](const QFuture<AsyncValue<RestaurantSettings>> &read) {
        const std::shared_ptr<CartNotifier> cart = m_container.read(cartProvider);
        const AsyncValue<RestaurantSettings> value = read.result();
        if (!m_hooks.restaurantDefaults) {
            // Left as they are.
        } else if (value.hasValue() && !value.hasError()) {
            // A charge that is switched off is passed as 0, whatever percentage is still saved for
            // it.
            const RestaurantSettings &s = value.value();
            cart->applyRestaurantDefaults(s.serviceEnabled ? s.servicePercentage : 0,
                                          s.taxEnabled ? s.taxPercentage : 0);
        } else {
            // Settings that could not be read count as no service charge and no tax, so the sale
            // can go on.
            cart->applyRestaurantDefaults(0, 0);
        }
        // The branch's own price wins over the catalogue row's too, so that an item sells at one
        // price whichever face adds it.
        using Prices = QHash<QString, BranchItemPrice>;
        auto prices = m_hooks.cachedBranchPrices
                          ? settled(m_container.read(cachedBranchPricesProvider), this)
                          : QtFuture::makeReadyFuture(AsyncValue<Prices>::data({}));
        whenFinished(prices, this,
                     [=, this](const QFuture<AsyncValue<QHash<QString, BranchItemPrice>>> &got) {
                         // The order is cached branch value, then override, then the item's own,
                         // then 0. Item 10000, override 9000 and branch 12000 give 12000; without
                         // a branch entry it is 9000. Cost follows the same order on its own.
                         qint64 price = priceOverride.value_or(item.price.value_or(0));
                         double cost = costOverride.value_or(item.cost.value_or(0));
                         const auto branch = got.result();
                         if (branch.hasValue() && !branch.hasError()) {
                             const auto entry = branch.value().constFind(item.id);
                             if (entry != branch.value().cend()) {
                                 if (entry->price)
                                     price = *entry->price;
                                 if (entry->cost)
                                     cost = *entry->cost;
                             }
                         }
                         const CartItem cartItem{.itemId = item.id,
                                                 .productId = item.product,
                                                 .name = name,
                                                 .variant = variant,
                                                 .price = price,
                                                 .cost = cost,
                                                 .stockEnabled = item.stockEnabled};
                         // Read again after the wait for the prices, so the item goes to the cart
                         // that is current now.
                         const std::shared_ptr<CartNotifier> till = m_container.read(cartProvider);
                         // Stock-tracked without a snapshot means the stock is not known here, so
                         // the cart is asked asynchronously. An untracked item, or one with a
                         // snapshot, is added at once below.
                         if (!snapshot && item.stockEnabled) {
                             whenFinished(till->tryAddItem(cartItem), this,
                                          [promise](const QFuture<CartAddResult> &done) {
                                              try {
                                                  promise->addResult(done.result());
                                              } catch (...) {
                                                  promise->setException(std::current_exception());
                                              }
                                              promise->finish();
                                          });
                             // The callback above finishes the promise; going on would add the
                             // item a second time.
                             return;
                         }
                         promise->addResult(till->addItemFromStockSnapshot(cartItem, snapshot));
                         promise->finish();
                     });
    });
    return promise->future();
}
