/*
 * Brings held orders back as carts and voids them. The cart provider reads the order from the
 * local tables on a worker thread; when that cart is empty and a cloud copy is available, it
 * copies the order here and reads once more. recallSavedOrder waits for the provider's answer and
 * then passes the cart to the till's validated load. Both chains run through nested callbacks that
 * share one promise, so a branch that ends a chain has to settle or fail that promise, or its
 * future stays open.
 */
#include "application/transactions/saved_orders.h"

#include "data/local/cloud_collections.h"
#include "application/core/providers/future_reads.h"
#include "application/core/sync/sync_service_providers.h"
#include "application/core/providers/table_watch.h"
#include "foundation/utils/run_async.h"
#include "data/sync/sync_service.h"
#include "application/sale/cart_notifier.h"
#include "application/checkout/checkout_repository_provider.h"
#include "application/checkout/data/checkout_repository.h"
#include "application/common/data/write_support.h"
#include "application/transactions/transaction_providers.h"
#include "application/transactions/data/transaction_repository.h"

#include <QPromise>
#include <QStringList>

#include <exception>
#include <memory>
#include <utility>

namespace {

template<typename T>
void settle(const std::shared_ptr<QPromise<T>> &promise, T value)
{
    promise->addResult(std::move(value));
    promise->finish();
}

// Call it only inside a catch block: std::current_exception() is null elsewhere, and the waiting
// future would have no error to rethrow.
template<typename T>
void fail(const std::shared_ptr<QPromise<T>> &promise)
{
    promise->setException(std::current_exception());
    promise->finish();
}

// QPromise cannot be copied, so a shared pointer lets several nested callbacks hold the same one.
// It is started here because results are reported between start() and finish().
template<typename T>
std::shared_ptr<QPromise<T>> started()
{
    auto promise = std::make_shared<QPromise<T>>();
    promise->start();
    return promise;
}

} // namespace

const Provider<SavedOrderMirror> savedOrderMirrorProvider(
    QStringLiteral("savedOrderMirrorProvider"), [](ProviderRef &ref) -> SavedOrderMirror {
        // Watched, so a replaced sync service yields a new mirror. Without a service the returned
        // function is empty, which the cart provider tests before calling it.
        const std::shared_ptr<SyncService> service = ref.watch(syncServiceProvider);
        if (!service)
            return {};
        // The captured shared pointer keeps the service alive for as long as the mirror function
        // is held.
        return [service](const QString &orderId) { return service->mirrorSavedOrder(orderId); };
    });

const ProviderFamily<std::shared_ptr<FutureNotifier<CartState>>, QString> savedOrderCartProvider(
    QStringLiteral("savedOrderCartProvider"),
    [](ProviderRef &ref, const QString &orderId) {
        // The order, its lines with their names, its customer and its table.
        readsTables(ref, {Tables::Orders, Tables::OrderItems, Tables::Products, Tables::Items,
                          Tables::Customers, Tables::DiningTables});
        const std::shared_ptr<CheckoutRepository> repository = ref.read(checkoutRepositoryProvider);
        const std::shared_ptr<SyncRecorder> recorder = ref.read(syncRecorderProvider);
        // The copy from the cloud runs on the first read, or again after a failed one; a read
        // after a copy's own commits reads what it brought, and never copies in a loop.
        const auto previous = ref.previous<std::shared_ptr<FutureNotifier<CartState>>>();
        // With no previous notifier, copied is false and the mirror is fetched. After a commit to
        // one of the tables, the previous state holds no error, so copied is true and the mirror
        // stays empty. After a failure it is false again, and the copy gets another try.
        const bool copied = previous && *previous && !(*previous)->state().hasError();
        const SavedOrderMirror mirror =
            copied ? SavedOrderMirror() : ref.read(savedOrderMirrorProvider);
        // Mapped again after a copy: the copy is what records the cloud id's local row.
        auto rebuild = [repository, recorder, orderId] {
            return repository->cartFromOrder(
                WriteSupport::localId(recorder.get(), QString(Collection::Orders), orderId));
        };
        // A reread keeps the cart on show until it lands.
        auto notifier = std::make_shared<FutureNotifier<CartState>>(
            copied ? (*previous)->state().reloading() : AsyncValue<CartState>::loading());
        // The notifier follows this promise and not the first read, so an empty first result stays
        // hidden while the copy is still running.
        auto promise = started<CartState>();
        notifier->follow(promise->future());
        // The callbacks capture this raw pointer, so they do not prolong the notifier's life as a
        // captured shared pointer would.
        FutureNotifier<CartState> *context = notifier.get();
        whenFinished(runAsync(rebuild), context,
                     [promise, mirror, rebuild, orderId, context](const QFuture<CartState> &done) {
                         try {
                             CartState cart = resultOf(done);
                             // A cart with lines is the answer at once. An empty cart is final
                             // only when there is no mirror; otherwise the copy below runs first.
                             if (!cart.isEmpty() || !mirror) {
                                 settle(promise, std::move(cart));
                                 return;
                             }
                             whenFinished(mirror(orderId), context,
                                          [promise, rebuild, context](QFuture<void> copied) {
                                              try {
                                                  // A QFuture<void> has no result to fetch. The future
                                                  // is already finished here, so this does not block;
                                                  // it rethrows the copy's exception, which would
                                                  // otherwise go unnoticed.
                                                  copied.waitForFinished();
                                              } catch (...) {
                                                  fail(promise);
                                                  return;
                                              }
                                              // The second read settles whatever it finds, even an
                                              // empty cart, so one build makes at most one copy.
                                              whenFinished(
                                                  runAsync(rebuild), context,
                                                  [promise](const QFuture<CartState> &again) {
                                                      try {
                                                          settle(promise, resultOf(again));
                                                      } catch (...) {
                                                          fail(promise);
                                                      }
                                                  });
                                          });
                         } catch (...) {
                             fail(promise);
                         }
                     });
        return notifier;
    },
    true);

QFuture<CartLoadResult> recallSavedOrder(ProviderContainer &container, const QString &orderId)
{
    // Two errors can end a recall: the outer catch reports a failed cart read, the inner one a
    // failed load. The inner callback may run after the outer try block has been left, so it needs
    // a catch of its own.
    auto promise = started<CartLoadResult>();
    QFuture<CartLoadResult> answer = promise->future();
    const std::shared_ptr<FutureNotifier<CartState>> source =
        container.read(savedOrderCartProvider(orderId));
    const std::shared_ptr<CartNotifier> cart = container.read(cartProvider);
    // The source is held until it has answered, even when nobody watches it meanwhile.
    whenFinished(settledValue(source), cart.get(),
                 [promise, source, cart](const QFuture<CartState> &done) {
                     try {
                         const CartState given = resultOf(done);
                         whenFinished(cart->loadValidated(given), cart.get(),
                                      [promise](const QFuture<CartLoadResult> &loaded) {
                                          try {
                                              settle(promise, resultOf(loaded));
                                          } catch (...) {
                                              fail(promise);
                                          }
                                      });
                     } catch (...) {
                         fail(promise);
                     }
                 });
    return answer;
}

std::optional<QString> recallAdjustmentMessage(const CartLoadResult &result)
{
    // With adjusted 2 and removed 1 the text reads "Stok berubah sejak ditahan: 2 item disesuaikan
    // ke sisa stok, 1 item dihapus (stok habis)." With only one of them above zero, the other part
    // and the comma are left out.
    if (result.adjusted < 1 && result.removed < 1)
        return std::nullopt;
    QStringList parts;
    if (result.adjusted > 0)
        parts << QString::number(result.adjusted)
                     + QStringLiteral(" item disesuaikan ke sisa stok");
    if (result.removed > 0)
        parts << QString::number(result.removed) + QStringLiteral(" item dihapus (stok habis)");
    return QStringLiteral("Stok berubah sejak ditahan: ") + parts.join(QStringLiteral(", "))
           + QLatin1Char('.');
}

QFuture<bool> voidSavedOrder(ProviderContainer &container, const QString &orderId)
{
    const std::shared_ptr<TransactionRepository> repository =
        container.read(transactionRepositoryProvider);
    // The lambda shares ownership of the repository until the worker is done. Only voided is
    // passed on, so a void that committed but could not be queued for sync still answers true.
    return runAsync([repository, orderId] { return repository->voidSavedOrder(orderId).voided; });
}
