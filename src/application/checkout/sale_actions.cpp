/*
 * Runs the till's sale actions: paying for a cart, holding it as an order, checking its stock and
 * printing the kitchen ticket. Each is a chain of asynchronous steps joined by onSettled and ends
 * by settling one promise. Paying and holding share the cart and a busy flag, which is raised
 * before the order is written and lowered at the end, so that two writes of one cart do not
 * overlap. The order is written on a worker from a copy of the cart. After a successful write the
 * cart is cleared, and ticket trouble is reported beside the result, not as a failure.
 */
#include "application/checkout/sale_actions.h"

#include "application/checkout/checkout_busy_provider.h"
#include "application/checkout/checkout_repository_provider.h"
#include "application/checkout/data/checkout_repository.h"
#include "application/checkout/order_detail_provider.h"
#include "application/checkout/receipt_actions.h"
#include "application/checkout/self_order_payment_info_provider.h"
#include "application/common/locale_controller.h"
#include "application/core/providers/future_reads.h"
#include "application/sale/cart_notifier.h"
#include "application/services/printer/printer_providers.h"
#include "application/settings/payment_methods.h"
#include "application/settings/settings_providers.h"
#include "data/local/loyalty_pending_exception.h"
#include "data/sync/loyalty_journal.h"
#include "domain/checkout/checkout_rules.h"
#include "domain/checkout/dining_table_claim_conflict.h"
#include "domain/loyalty/loyalty_labels.h"
#include "domain/production/insufficient_production_materials_exception.h"
#include "domain/production/production_rule_exception.h"
#include "foundation/utils/app_exception.h"
#include "foundation/utils/http_error_code.h"
#include "foundation/utils/refusal_text.h"
#include "foundation/utils/run_async.h"

#include <QPromise>

#include <exception>
#include <memory>
#include <type_traits>
#include <utility>

namespace SaleActions {

namespace {

const QString saleFailed = QStringLiteral("Gagal memproses pesanan");
const QString holdFailed = QStringLiteral("Gagal menyimpan pesanan");
const QString kitchenTicketFailed =
    QStringLiteral("Order tersimpan, tetapi tiket dapur gagal dicetak");
const QString selfOrderInvalid =
    QStringLiteral("Metode/akun penerimaan Self Order tidak valid. Periksa Pengaturan Restoran.");

using Failure = std::function<void(const std::exception_ptr &)>;

// onValue(result) on context's thread once the future has finished, or onFailure(error) when it
// failed (a void future cancelled without an error counts as done); nothing runs once context is
// gone.
template<typename T, typename OnValue>
void onSettled(QObject *context, const QFuture<T> &future, OnValue onValue, Failure onFailure)
{
    // Both callbacks are moved into the continuation, so whatever they capture, such as a flow's
    // shared pointer, lives until it has run or is dropped.
    whenFinished(future, context,
                 [onValue = std::move(onValue),
                  onFailure = std::move(onFailure)](const QFuture<T> &done) mutable {
                     if constexpr (std::is_void_v<T>) {
                         try {
                             // The future has already finished, so this does not block; it is
                             // called because it rethrows a stored error. The copy is needed as
                             // done is const.
                             QFuture<void> copy = done;
                             copy.waitForFinished();
                         } catch (...) {
                             return onFailure(std::current_exception());
                         }
                         // Called outside the try, so an error thrown by onValue itself is not
                         // handed to onFailure as if the future had failed.
                         onValue();
                     } else {
                         // The optional lets the value leave the try block without T needing a
                         // default constructor.
                         std::optional<T> value;
                         try {
                             value.emplace(resultOf(done));
                         } catch (...) {
                             return onFailure(std::current_exception());
                         }
                         onValue(std::move(*value));
                     }
                 });
}

template<typename T>
std::shared_ptr<QPromise<T>> startedAnswer()
{
    // The promise is shared because several callbacks may hold it while only one settles it. If
    // all of them are dropped first, Qt cancels the future as the promise is destroyed.
    auto promise = std::make_shared<QPromise<T>>();
    promise->start();
    return promise;
}

template<typename T>
void settle(QPromise<T> &promise, T value)
{
    promise.addResult(std::move(value));
    promise.finish();
}

template<typename T>
void refuse(QPromise<T> &promise, const QString &text)
{
    // The text travels as an AppException, so a caller sees a refusal as a failed future and not
    // as an empty result.
    promise.setException(std::make_exception_ptr(AppException(text)));
    promise.finish();
}

bool isEnglish(ProviderContainer &container)
{
    // If the locale cannot be read the texts fall back to Indonesian, so that explaining a failure
    // does not itself fail.
    try {
        return container.read(localeControllerProvider)->state() == QLatin1String("en");
    } catch (const std::exception &) {
        return false;
    }
}

// The text a payment screen shows for a sale that failed.
QString saleFailureText(const std::exception_ptr &error, ProviderContainer *container)
{
    const bool english = container && isEnglish(*container);
    try {
        // The error is rethrown only to sort it by type. Handlers that know a text return it; the
        // others fall through to the general text at the end.
        std::rethrow_exception(error);
    } catch (const InsufficientProductionMaterialsException &e) {
        return CheckoutRules::shortageText(e.shortages());
    } catch (const ProductionRuleException &e) {
        return e.userText();
    } catch (const LoyaltyPendingException &) {
        if (english)
            return QStringLiteral("Payment is unresolved. Use Loyalty recovery.");
        return QStringLiteral("Hasil pembayaran belum pasti. Gunakan Pemulihan Loyalty.");
    } catch (const HttpException &e) {
        // The server refused the sale under its loyalty rules: name the rule.
        const std::optional<QString> code = httpErrorCode(e);
        // Only codes the journal lists as rejections are named by rule; any other HTTP error, or
        // one without a code, gets the general text.
        if (code && LoyaltyJournal::isRejectionCode(*code))
            return loyaltyReasonLabel(code, english);
    } catch (...) {
    }
    // The commit's own refusals ("Nominal pembayaran kurang", "Penukaran poin wajib online." and
    // the like) say why.
    return refusalTextOr(error, saleFailed);
}

QString holdFailureText(const std::exception_ptr &error)
{
    try {
        // Only a taken table gets its own text. Any other error is shown as the general hold
        // failure, whatever its message.
        std::rethrow_exception(error);
    } catch (const DiningTableClaimConflict &conflict) {
        return CheckoutRules::tableTakenText(conflict.tableName());
    } catch (...) {
        return holdFailed;
    }
}

// The text of a sync-pending notice of that order given since `serial`; empty when none.
QString syncNoticeSince(ProviderContainer &container, quint64 serial, const QString &orderId)
{
    const CheckoutSyncNotice &notice = container.read(checkoutSyncNoticeProvider)->state();
    // Both conditions are needed. With serial 4 noted before the write, notice 5 for this order
    // gives its text, but notice 5 for another order, or an old notice 4 for this one, gives
    // nothing.
    if (notice.serial > serial && notice.orderId == orderId)
        return notice.text;
    return {};
}

std::optional<QString> customerOf(const CartState &cart)
{
    return cart.customer ? std::optional<QString>(cart.customer->id) : std::nullopt;
}

// One press of a pay button. The steps before the commit follow the screen and end with it; from
// the commit on they follow the cart, so that a sale committed after the cashier left still
// empties the cart and frees the till.
class PayFlow final : public std::enable_shared_from_this<PayFlow>
{
public:
    // The cart and busy notifiers are held by shared pointer and stay usable after the container
    // is gone; the container itself is only guarded and must be tested before late use.
    PayFlow(ProviderContainer &container, PayScreen screen)
        : m_container(&container)
        , m_screen(std::move(screen))
        , m_cart(container.read(cartProvider))
        , m_busy(container.read(checkoutBusyProvider))
    {}
    ~PayFlow()
    {
        // Frees the till when the flow is dropped before it could answer, for instance because its
        // pending callback was discarded. After a normal end the flag is already false.
        if (m_holdsTill)
            m_busy->set(false);
    }
    Q_DISABLE_COPY_MOVE(PayFlow)

    QFuture<Paid> start()
    {
        m_answer.start();
        QFuture<Paid> future = m_answer.future();
        // A busy till or an empty cart gives an empty answer, neither a sale nor an error, so a
        // second press during a sale does nothing.
        if (m_busy->state() || m_cart->state().isEmpty()) {
            answer({});
            return future;
        }
        // The retail panel sells the cart as it stands: the stock check, the loyalty wait and the
        // self-order check are skipped.
        if (m_screen.from == PayFrom::RetailPanel) {
            take(m_cart->state());
            checkPayment();
            return future;
        }
        // The cashier sees a total changed by the stock check before paying it.
        m_itemCount = m_cart->state().itemCount();
        m_subtotal = m_cart->state().subtotal();
        // Nothing else owns the flow after pay returns, so each callback holds a shared pointer to
        // keep it alive until the step is done.
        auto self = shared_from_this();
        onSettled(
            m_screen.shown, checkCart(*m_container),
            [self](const CartChecked &checked) {
                // The stock check may have emptied the cart, and then there is nothing left to pay
                // for.
                if (!checked.linesLeft)
                    return self->refuse(cartSoldOutText);
                self->prepareLoyalty();
            },
            [self](const std::exception_ptr &error) { self->fail(error); });
        return future;
    }

private:
    void prepareLoyalty()
    {
        // A screen that gives no loyalty callback goes straight on. The same branch covers a
        // screen that is gone, which afterLoyalty then answers as empty.
        if (!m_screen.loyaltyReady || !m_screen.shown)
            return afterLoyalty();
        auto self = shared_from_this();
        // The customer is noted before the wait and compared after it: if A was chosen at the
        // start and B when the answer arrives, that answer was not about B and the press ends
        // without a sale.
        const std::optional<QString> customer = customerOf(m_cart->state());
        // The card shows why it is not ready; a new customer needs a fresh look.
        onSettled(
            m_screen.shown, m_screen.loyaltyReady(),
            [self, customer](bool ready) {
                if (!ready || customerOf(self->m_cart->state()) != customer)
                    return self->answer({});
                self->afterLoyalty();
            },
            [self](const std::exception_ptr &) { self->answer({}); });
    }

    void afterLoyalty()
    {
        const CartState &cart = m_cart->state();
        // Compares with the figures noted at the press. If 3 items for 45000 became 2 for 30000,
        // the press ends with a notice and charges nothing; the next press notes the new figures
        // and can go through.
        if (cart.itemCount() != m_itemCount || cart.subtotal() != m_subtotal) {
            return answer({std::nullopt,
                           QStringLiteral("Keranjang diperbarui mengikuti stok terbaru. Periksa "
                                          "total lalu proses kembali.")});
        }
        if (cart.isEmpty() || !m_screen.shown)
            return answer({});
        take(cart);
        checkSelfOrder();
    }

    void take(const CartState &cart)
    {
        // From here on the sale works on this copy, so later edits of the cart change neither the
        // amount checked nor what is committed.
        m_sold = cart;
        // The payment choice is read together with the cart copy, so that amount and cart belong
        // to the same moment.
        if (m_screen.chosen && m_screen.shown)
            m_payment = m_screen.chosen();
    }

    // A resumed self-order: never charged again once paid online, and not at all while its
    // online payment is still pending.
    void checkSelfOrder()
    {
        if (!m_sold.resumedOrderId)
            return checkPayment();
        auto self = shared_from_this();
        onSettled(
            m_screen.shown,
            settledRead(*m_container, selfOrderPaymentInfoProvider(*m_sold.resumedOrderId)),
            [self](const std::optional<SelfOrderPaymentInfo> &status) {
                // Three outcomes follow: "Pending" stops with a notice, "Paid" takes the
                // self-order method, and anything else, including no information, is charged like
                // a normal sale.
                const QString state = status ? status->selfOrderPaymentStatus : QString();
                if (state == QLatin1String("Pending")) {
                    return self->answer(
                        {std::nullopt, QStringLiteral("Pembayaran Midtrans masih Pending. "
                                                      "Perbarui status sebelum menagih "
                                                      "pelanggan di kasir.")});
                }
                if (state != QLatin1String("Paid"))
                    return self->checkPayment();
                self->takeSelfOrderMethod();
            },
            [self](const std::exception_ptr &) {
                // Without the status the order may have been paid online: never charge it twice.
                self->refuse(QStringLiteral("Status pembayaran Self Order belum dapat diperiksa. "
                                            "Periksa koneksi lalu coba lagi."));
            });
    }

    // Paid online: the restaurant's self-order method with a receiving account, for the total.
    void takeSelfOrderMethod()
    {
        auto self = shared_from_this();
        // One handler serves both the settings read and the methods read, so a failed read is
        // reported like an invalid setting.
        const Failure invalid = [self](const std::exception_ptr &) {
            self->refuse(selfOrderInvalid);
        };
        onSettled(
            m_screen.shown, settledRead(*m_container, restaurantSettingsProvider),
            [self, invalid](const RestaurantSettings &settings) {
                const std::optional<QString> key = settings.selfOrderReceiptPaymentMethod;
                if (!key || key->isEmpty())
                    return self->refuse(selfOrderInvalid);
                self->withMethods(
                    self->m_screen.shown,
                    [self, key] {
                        // The key must name one of the active methods, and that method must have a
                        // non-empty receiving account; otherwise the order is refused before
                        // anything is written.
                        const std::optional<SettingPaymentMethod> method =
                            PaymentMethods::find(*self->m_methods, *key);
                        if (!method || !method->receiptAccount || method->receiptAccount->isEmpty())
                            return self->refuse(selfOrderInvalid);
                        // Replaces what the cashier chose. The amount equals the total, so it
                        // passes the check for too little money and leaves no change.
                        self->m_payment = {.amount = self->m_sold.total(), .method = *key};
                        self->checkPayment();
                    },
                    invalid);
            },
            invalid);
    }

    // The active methods, read once for the whole press.
    void withMethods(QObject *context, std::function<void()> next, Failure failed)
    {
        // The cache makes the second use immediate: an order paid online has loaded the methods
        // here already, and checkPayment then goes on to the commit without another read.
        if (m_methods)
            return next();
        auto self = shared_from_this();
        onSettled(
            context, settledRead(*m_container, activePaymentMethodsProvider),
            [self, next](const QList<SettingPaymentMethod> &methods) {
                // Stored before next runs, because the next step dereferences m_methods unchecked.
                self->m_methods = methods;
                next();
            },
            std::move(failed));
    }

    void checkPayment()
    {
        // The last gate before the till is taken, shared by all paths. Refusals above the busy
        // flag leave cart and till as they were.
        if (m_payment.method.isEmpty())
            return refuse(QStringLiteral("Pilih metode pembayaran"));
        // Told before anything turns busy or asks the loyalty journal, in the commit's order;
        // the commit checks them again for every other path.
        if (!m_sold.amountsInRange())
            return refuse(QString::fromUtf8(CartState::amountsOutOfRangeMessage));
        // An exact payment passes: for a total of 42000, 42000 goes on and 41999 is refused.
        if (m_payment.amount < m_sold.total())
            return refuse(QStringLiteral("Nominal pembayaran kurang"));
        // A hold of this cart has started or ended meanwhile: it must not be sold as well.
        if (m_busy->state() || m_cart->state().isEmpty() || !m_container)
            return answer({});
        // Reading the repository may throw, so it happens before the till is taken.
        try {
            m_repository = m_container->read(checkoutRepositoryProvider);
        } catch (const std::exception &) {
            return refuse(saleFailed);
        }
        // Flag and marker change together: the marker records that this flow raised the flag, so
        // that only its owner lowers it.
        m_busy->set(true);
        m_holdsTill = true;
        // Noted before the commit, so a sync notice raised during it has a higher serial and is
        // recognised in stored.
        m_serial = m_container->read(checkoutSyncNoticeProvider)->state().serial;
        if (m_screen.committing && m_screen.shown)
            m_screen.committing();
        // The retail panel commits without a receiving account and does not read the payment
        // methods.
        if (m_screen.from == PayFrom::RetailPanel)
            return commit(std::nullopt);
        // The payment page charges to the receiving account of the active method it shows.
        auto self = shared_from_this();
        // The context changes from the screen to the cart here, because the till is now held and
        // the flow must go on even if the screen closes.
        withMethods(
            m_cart.get(),
            [self] {
                // A method that is not among the active ones leaves the account unset, and the
                // sale is still committed.
                std::optional<QString> account;
                if (const auto method =
                        PaymentMethods::find(*self->m_methods, self->m_payment.method))
                    account = method->receiptAccount;
                self->commit(account);
            },
            [self](const std::exception_ptr &error) { self->fail(error); });
    }

    void commit(const std::optional<QString> &account)
    {
        auto self = shared_from_this();
        onSettled(
            m_cart.get(),
            runAsync([repository = m_repository, cart = m_sold, payment = m_payment, account] {
                return repository->completeSale(cart, payment.amount, payment.method, account);
            }),
            [self](const QString &orderId) { self->stored(orderId); },
            [self](const std::exception_ptr &error) { self->fail(error); });
    }

    // The sale is stored: from here on nothing reports it as failed.
    void stored(const QString &orderId)
    {
        // The order id tells whether the latest notice belongs to this sale; without the container
        // the notice stays empty.
        Stored sale{.orderId = orderId,
                    .syncNotice =
                        m_container ? syncNoticeSince(*m_container, m_serial, orderId) : QString()};
        // Only the payment page prints a kitchen ticket from here, and only while it is still
        // shown; other sales finish at once.
        if (m_screen.from != PayFrom::PaymentPage || !m_screen.shown || !m_container)
            return finish(sale);
        // The kitchen ticket prints while the sale holds the till, before the cart empties.
        auto self = shared_from_this();
        onSettled(
            m_cart.get(), maybeAutoPrintKitchen(*m_container, m_screen.shown, orderId),
            [self, sale](const QString &failure) mutable {
                sale.kitchenFailure = failure;
                self->finish(sale);
            },
            [self, sale](const std::exception_ptr &) { self->finish(sale); });
    }

    void finish(const Stored &sale)
    {
        // The cart is emptied before the till is released, so no new press can find the sold lines
        // with the till free.
        m_cart->clear();
        answer({sale, {}});
    }

    void releaseTill()
    {
        // The exchange makes a second release harmless: the destructor that runs after an answer
        // cannot lower a flag another sale has raised since.
        if (std::exchange(m_holdsTill, false))
            m_busy->set(false);
    }

    void answer(Paid paid)
    {
        // The till is released before the promise settles, so whoever reacts to the answer finds
        // it free.
        releaseTill();
        settle(m_answer, std::move(paid));
    }

    void refuse(const QString &text)
    {
        releaseTill();
        // The qualified name reaches the free template; plain refuse would find this member
        // function.
        SaleActions::refuse(m_answer, text);
    }

    void fail(const std::exception_ptr &error)
    {
        // Turns an error into the text for the cashier; the container may be null by now, which
        // saleFailureText allows.
        refuse(saleFailureText(error, m_container.data()));
    }

    QPointer<ProviderContainer> m_container;
    PayScreen m_screen;
    std::shared_ptr<CartNotifier> m_cart;
    std::shared_ptr<ValueNotifier<bool>> m_busy;
    QPromise<Paid> m_answer;
    // Count and subtotal at the press, kept only for the comparison in afterLoyalty; the retail
    // panel does not use them.
    qint64 m_itemCount = 0;
    qint64 m_subtotal = 0;
    CartState m_sold;
    Payment m_payment;
    // Empty until the first read, so an empty list of methods still counts as read.
    std::optional<QList<SettingPaymentMethod>> m_methods;
    std::shared_ptr<CheckoutRepository> m_repository;
    quint64 m_serial = 0;
    bool m_holdsTill = false;
};

} // namespace

QFuture<Paid> pay(ProviderContainer &container, PayScreen screen)
{
    // The flow must be created by make_shared, because start and the later steps call
    // shared_from_this.
    return std::make_shared<PayFlow>(container, std::move(screen))->start();
}

QFuture<std::optional<Stored>> hold(ProviderContainer &container, QObject *screen)
{
    auto promise = startedAnswer<std::optional<Stored>>();
    QFuture<std::optional<Stored>> answer = promise->future();
    const std::shared_ptr<CartNotifier> cart = container.read(cartProvider);
    const std::shared_ptr<ValueNotifier<bool>> busy = container.read(checkoutBusyProvider);
    // This copy is what gets stored, so edits made during the write do not reach the held order.
    const CartState state = cart->state();
    if (state.isEmpty() || busy->state()) {
        // An empty cart or a busy till gives no order and no error, as in a press of pay.
        settle<std::optional<Stored>>(*promise, std::nullopt);
        return answer;
    }
    std::shared_ptr<CheckoutRepository> repository;
    try {
        repository = container.read(checkoutRepositoryProvider);
    } catch (const std::exception &) {
        refuse(*promise, holdFailed);
        return answer;
    }
    // Raised only after the repository was obtained, so the early refusal above has no flag to
    // lower.
    busy->set(true);
    const quint64 serial = container.read(checkoutSyncNoticeProvider)->state().serial;
    const QPointer<ProviderContainer> owner(&container);
    const QPointer<QObject> shown(screen);
    // The cart is the context, not the screen, so leaving the screen during the write still clears
    // the cart and frees the till.
    onSettled(
        cart.get(), runAsync([repository, state] { return repository->holdOrder(state); }),
        [=](const QString &orderId) {
            // Unlike pay, hold frees the till before the kitchen ticket prints, so the next order
            // need not wait for the printer.
            cart->clear();
            busy->set(false);
            Stored held{.orderId = orderId,
                        .syncNotice = owner ? syncNoticeSince(*owner, serial, orderId) : QString()};
            // With the screen or container gone the order is still reported as held, just without
            // a ticket.
            if (!shown || !owner)
                return settle<std::optional<Stored>>(*promise, held);
            onSettled(
                cart.get(), maybeAutoPrintKitchen(*owner, shown, orderId),
                [promise, held](const QString &failure) mutable {
                    held.kitchenFailure = failure;
                    settle<std::optional<Stored>>(*promise, held);
                },
                [promise, held](const std::exception_ptr &) {
                    settle<std::optional<Stored>>(*promise, held);
                });
        },
        [busy, promise](const std::exception_ptr &error) {
            // The cart is left untouched on failure, so the cashier can try the same hold again.
            busy->set(false);
            refuse(*promise, holdFailureText(error));
        });
    return answer;
}

const QString cartSoldOutText = QStringLiteral("Stok item di keranjang sudah habis");

QFuture<CartChecked> checkCart(ProviderContainer &container)
{
    auto promise = startedAnswer<CartChecked>();
    const std::shared_ptr<CartNotifier> cart = container.read(cartProvider);
    onSettled(
        cart.get(), cart->validateForCheckout(),
        [promise, cart](const CartLoadResult &result) {
            // When the stock check changed nothing worth telling, the notice is an empty text.
            CartChecked checked{CheckoutRules::stockAdjustedNotice(result).value_or(QString())};
            // The empty cart is answered first, as a result and not an error; the caller decides
            // what to say about it.
            if (cart->state().isEmpty()) {
                checked.linesLeft = false;
                return settle(*promise, checked);
            }
            if (!cart->state().amountsInRange())
                return refuse(*promise, QString::fromUtf8(CartState::amountsOutOfRangeMessage));
            settle(*promise, checked);
        },
        [promise](const std::exception_ptr &error) {
            // The original error is passed on unchanged, so that PayFlow can still pick the text
            // by its type.
            promise->setException(error);
            promise->finish();
        });
    return promise->future();
}

QFuture<QString> maybeAutoPrintKitchen(ProviderContainer &container, QObject *screen,
                                       const QString &orderId)
{
    auto promise = startedAnswer<QString>();
    QFuture<QString> answer = promise->future();
    // Every outcome is answered as text: empty when a ticket was handed over or none was due,
    // otherwise what went wrong. The order is already stored, so trouble here must not look like a
    // failed sale.
    const auto done = [promise](const QString &failure) { settle(*promise, failure); };
    const auto failed = [done](const std::exception_ptr &) { done(kitchenTicketFailed); };
    const QPointer<ProviderContainer> owner(&container);
    const QPointer<QObject> shown(screen);
    // The detail follows the orders table: it shows the order as just written.
    const auto printTicket = [=] {
        // The container is dereferenced here, so printTicket may only be called after the guard
        // was tested, as the settings callback does.
        onSettled(
            owner.data(), settledRead(*owner, orderDetailProvider(orderId)),
            [=](const OrderDetail &detail) {
                // A screen closed during the read means no print dialog, and that is no failure.
                if (!shown || !owner)
                    return done({});
                // Also protects printOrder, which needs a detail that has its order.
                if (!detail.order)
                    return done(QStringLiteral("Order tidak ditemukan"));
                onSettled(
                    owner.data(), ReceiptActions::printOrder(*owner, shown, detail),
                    [done] { done({}); },
                    [done](const std::exception_ptr &error) {
                        done(QStringLiteral("Gagal mencetak order: ") + failureTextOf(error));
                    });
            },
            failed);
    };
    try {
        const std::optional<QString> printer = container.read(printerMacProvider);
        // Without a configured printer, a blank text included, the step ends at once and the
        // settings are not read.
        if (!printer || printer->trimmed().isEmpty()) {
            done({});
            return answer;
        }
        onSettled(
            &container, settledRead(container, restaurantSettingsProvider),
            [=](const RestaurantSettings &settings) {
                if (!settings.kitchenAutoPrint || !owner)
                    return done({});
                printTicket();
            },
            failed);
    } catch (...) {
        // An error thrown while the reads are being set up becomes the ticket text too, so it does
        // not escape into the caller's finished sale.
        failed(std::current_exception());
    }
    return answer;
}

} // namespace SaleActions
