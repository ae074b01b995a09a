#include "features/pos/presentation/pos_cart_actions.h"

#include "app/router/app_router.h"
#include "core/utils/app_exception.h"
#include "core/utils/run_async.h"
#include "core/widgets/bd_snackbar.h"
#include "features/checkout/application/cart_notifier.h"
#include "features/checkout/application/checkout_repository_provider.h"
#include "features/checkout/data/checkout_repository.h"

#include <QPointer>
#include <QPromise>
#include <QWidget>

namespace {

// The stock re-check before payment: lines cut or dropped to the latest balances.
QFuture<bool> validateCart(ProviderContainer *container, QWidget *screen)
{
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    QPointer<QWidget> shown(screen);
    const auto cart = container->read(cartProvider);
    whenFinished(cart->validateForCheckout(), screen,
                 [cart, shown, promise](const QFuture<CartLoadResult> &done) {
                     bool ok = false;
                     try {
                         const CartLoadResult result = done.result();
                         if (shown) {
                             QStringList parts;
                             if (result.adjusted > 0)
                                 parts << QStringLiteral("%1 item disesuaikan").arg(result.adjusted);
                             if (result.removed > 0)
                                 parts << QStringLiteral("%1 item dihapus").arg(result.removed);
                             if (!parts.isEmpty())
                                 BdSnackbar::info(shown, QStringLiteral("Stok terbaru diterapkan: ")
                                                             + parts.join(QStringLiteral(", "))
                                                             + QLatin1Char('.'));
                             ok = !cart->state().isEmpty();
                             if (!ok)
                                 BdSnackbar::error(shown,
                                                   QStringLiteral("Stok item di keranjang sudah habis"));
                         }
                     } catch (...) {
                         promise->setException(std::current_exception());
                         promise->finish();
                         return;
                     }
                     promise->addResult(ok);
                     promise->finish();
                 });
    return promise->future();
}

// Stores the cart as a pending order and empties it.
QFuture<bool> holdCart(ProviderContainer *container, QWidget *screen)
{
    const auto cart = container->read(cartProvider);
    const CartState state = cart->state();
    if (state.isEmpty())
        return QtFuture::makeReadyFuture(false);
    const auto repository = container->read(checkoutRepositoryProvider);
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    QPointer<QWidget> shown(screen);
    whenFinished(runAsync([repository, state] { return repository->holdOrder(state); }), cart.get(),
                 [cart, shown, promise](const QFuture<QString> &done) {
                     bool held = false;
                     try {
                         (void)done.result();
                         cart->clear();
                         held = true;
                         if (shown)
                             BdSnackbar::success(shown, QStringLiteral("Pesanan disimpan"));
                     } catch (const AppException &error) {
                         if (shown)
                             BdSnackbar::error(shown, error.userText());
                     } catch (...) {
                         if (shown)
                             BdSnackbar::error(shown, QStringLiteral("Gagal menyimpan pesanan"));
                     }
                     promise->addResult(held);
                     promise->finish();
                 });
    return promise->future();
}

} // namespace

const Provider<PosCartActions> posCartActionsProvider(
    QStringLiteral("posCartActionsProvider"), [](ProviderRef &ref) {
        ProviderContainer *container = &ref.container();
        PosCartActions actions;
        actions.validate = [container](QWidget *screen) { return validateCart(container, screen); };
        actions.hold = [container](QWidget *screen) { return holdCart(container, screen); };
        actions.openPayment = [container](QWidget *) {
            container->read(routerProvider)->push(QStringLiteral("/paymentPage"));
        };
        // The customer picker and the dining-table picker are wired in by their own features.
        actions.pickCustomer = [](QWidget *) {};
        actions.pickTable = [](QWidget *, std::optional<QString>) {
            return QtFuture::makeReadyFuture(std::optional<PosTableChoice>());
        };
        actions.ensureLocalId = [](const PosTableChoice &table) {
            return QtFuture::makeReadyFuture(table.id);
        };
        return actions;
    });
