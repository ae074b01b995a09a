#include "ui/checkout/checkout_actions.h"

#include "application/core/providers/future_reads.h"
#include "foundation/utils/app_exception.h"
#include "foundation/utils/run_async.h"
#include "ui/core/widgets/bd_icons.h"
#include "ui/core/widgets/bd_snackbar.h"
#include "ui/core/widgets/bd_top_bar_action.h"
#include "application/sale/cart_notifier.h"
#include "application/checkout/checkout_busy_provider.h"
#include "application/checkout/order_detail_provider.h"
#include "application/checkout/sale_actions.h"
#include "domain/checkout/checkout_rules.h"
#include "ui/checkout/receipt_actions.h"
#include "application/settings/settings_providers.h"
#include "application/services/printer/printer_providers.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPromise>

#include <functional>
#include <memory>

namespace {

const QString kitchenTicketFailed =
    QStringLiteral("Order tersimpan, tetapi tiket dapur gagal dicetak");

template<typename T>
std::shared_ptr<QPromise<T>> startedPromise()
{
    auto promise = std::make_shared<QPromise<T>>();
    promise->start();
    return promise;
}

void answer(const std::shared_ptr<QPromise<bool>> &promise, bool value)
{
    promise->addResult(value);
    promise->finish();
}

} // namespace

QFuture<bool> validateCartForCheckout(QWidget *screen, ProviderContainer &container,
                                      bool notifyWhenAdjusted)
{
    const std::shared_ptr<CartNotifier> cart = container.read(cartProvider);
    const QPointer<QWidget> shown(screen);
    auto promise = startedPromise<bool>();
    whenFinished(cart->validateForCheckout(), cart.get(),
                 [cart, shown, promise, notifyWhenAdjusted](const QFuture<CartLoadResult> &done) {
                     CartLoadResult result;
                     try {
                         result = resultOf(done);
                     } catch (...) {
                         promise->setException(std::current_exception());
                         promise->finish();
                         return;
                     }
                     if (!shown)
                         return answer(promise, false);
                     if (notifyWhenAdjusted) {
                         if (const auto notice = CheckoutRules::stockAdjustedNotice(result))
                             BdSnackbar::info(shown, *notice);
                     }
                     if (!cart->state().isEmpty() && !cart->state().amountsInRange()) {
                         BdSnackbar::error(shown,
                                           QString::fromUtf8(CartState::amountsOutOfRangeMessage));
                         return answer(promise, false);
                     }
                     if (!cart->state().isEmpty())
                         return answer(promise, true);
                     BdSnackbar::error(shown, QStringLiteral("Stok item di keranjang sudah habis"));
                     answer(promise, false);
                 });
    return promise->future();
}

QFuture<bool> holdCart(QWidget *screen, ProviderContainer &container)
{
    auto promise = startedPromise<bool>();
    // Refused at once, with no message, while the cart is empty or the till is busy.
    if (container.read(cartProvider)->state().isEmpty()
        || container.read(checkoutBusyProvider)->state()) {
        answer(promise, false);
        return promise->future();
    }
    const QPointer<QWidget> shown(screen);
    const QPointer<ProviderContainer> owner(&container);
    // Settles on the container's side, so that a hold that ends after the screen went still
    // answers.
    whenFinished(SaleActions::hold(container), &container,
                 [shown, owner, promise](const QFuture<std::optional<SaleActions::Stored>> &done) {
                     std::optional<SaleActions::Stored> held;
                     try {
                         held = resultOf(done);
                     } catch (const AppException &refused) {
                         if (shown)
                             BdSnackbar::error(shown, refused.userText());
                         return answer(promise, false);
                     } catch (...) {
                         if (shown)
                             BdSnackbar::error(shown, QStringLiteral("Gagal menyimpan pesanan"));
                         return answer(promise, false);
                     }
                     if (!held)
                         return answer(promise, false);
                     if (!shown || !owner)
                         return answer(promise, true);
                     const QString pending = held->syncNotice;
                     whenFinished(maybeAutoPrintKitchen(shown, *owner, held->orderId), owner.data(),
                                  [shown, promise, pending](const QFuture<void> &) {
                                      if (shown) {
                                          if (pending.isEmpty())
                                              BdSnackbar::success(
                                                  shown, QStringLiteral("Pesanan disimpan"));
                                          else
                                              BdSnackbar::info(shown, pending);
                                      }
                                      answer(promise, true);
                                  });
                 });
    return promise->future();
}

namespace {

// Reloads the order's detail and prints its kitchen ticket; `done` runs once either way.
void printKitchenTicket(const QPointer<QWidget> &shown, ProviderContainer &container,
                        const QString &orderId, const std::function<void(bool)> &done)
{
    // Listening keeps the detail alive until the ticket has been handed over.
    auto *keeper = new QObject(&container);
    container.listen<std::shared_ptr<FutureNotifier<OrderDetail>>>(
        orderDetailProvider(orderId), keeper,
        [](const std::shared_ptr<FutureNotifier<OrderDetail>> &) {});
    const auto finish = [keeper, done](bool ok) {
        keeper->deleteLater();
        done(ok);
    };
    // The detail follows the orders table: it shows the order as just written.
    const QPointer<ProviderContainer> owner(&container);
    whenFinished(settledValue(container.read(orderDetailProvider(orderId))), keeper,
                 [=](const QFuture<OrderDetail> &loaded) {
                     try {
                         (void)resultOf(loaded);
                     } catch (...) {
                         return finish(false);
                     }
                     if (!shown || !owner)
                         return finish(true);
                     whenFinished(printOrder(shown, *owner, orderId), keeper,
                                  [finish](const QFuture<void> &) { finish(true); });
                 });
}

} // namespace

QFuture<void> maybeAutoPrintKitchen(QWidget *screen, ProviderContainer &container,
                                    const QString &orderId)
{
    auto promise = startedPromise<void>();
    const QPointer<QWidget> shown(screen);
    const auto done = [shown, promise](bool ok) {
        if (!ok && shown)
            BdSnackbar::error(shown, kitchenTicketFailed);
        promise->finish();
    };
    try {
        const std::optional<QString> printer = container.read(printerMacProvider);
        if (!printer || printer->trimmed().isEmpty()) {
            done(true);
            return promise->future();
        }
        const QPointer<ProviderContainer> owner(&container);
        whenFinished(settledValue(container.read(restaurantSettingsProvider)), &container,
                     [owner, shown, orderId, done](const QFuture<RestaurantSettings> &read) {
                         bool autoPrint = false;
                         try {
                             autoPrint = resultOf(read).kitchenAutoPrint;
                         } catch (...) {
                             return done(false);
                         }
                         if (!autoPrint || !owner)
                             return done(true);
                         try {
                             printKitchenTicket(shown, *owner, orderId, done);
                         } catch (...) {
                             done(false);
                         }
                     });
    } catch (...) {
        done(false);
    }
    return promise->future();
}

HoldCartAction::HoldCartAction(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_action = new BdTopBarAction(BdIcons::icon(BdIcon::Bookmark), QStringLiteral("Simpan"), this);
    m_action->setObjectName(QStringLiteral("holdCartAction"));
    layout->addWidget(m_action);
    container.listen<std::shared_ptr<CartNotifier>>(
        cartProvider, this, [this](const std::shared_ptr<CartNotifier> &) { refresh(); });
    container.listen<std::shared_ptr<ValueNotifier<bool>>>(
        checkoutBusyProvider, this,
        [this](const std::shared_ptr<ValueNotifier<bool>> &) { refresh(); });
    refresh();
}

void HoldCartAction::refresh()
{
    const bool empty = m_container.read(cartProvider)->state().isEmpty();
    const bool tillBusy = m_container.read(checkoutBusyProvider)->state();
    m_action->setBusy(m_busy);
    if (empty || (tillBusy && !m_busy))
        m_action->setOnPressed({});
    else
        m_action->setOnPressed([this] { hold(); });
}

void HoldCartAction::hold()
{
    if (m_busy || m_container.read(cartProvider)->state().isEmpty())
        return;
    m_busy = true;
    refresh();
    const QPointer<HoldCartAction> self(this);
    whenFinished(holdCart(this, m_container), this, [self](const QFuture<bool> &) {
        if (!self)
            return;
        self->m_busy = false;
        self->refresh();
    });
}
