#include "application/checkout/sale_actions.h"

#include "application/core/providers/future_reads.h"
#include "foundation/utils/app_exception.h"
#include "foundation/utils/http_error_code.h"
#include "foundation/utils/refusal_text.h"
#include "foundation/utils/run_async.h"
#include "data/local/loyalty_pending_exception.h"
#include "data/sync/loyalty_journal.h"
#include "application/sale/cart_notifier.h"
#include "application/checkout/checkout_busy_provider.h"
#include "application/checkout/checkout_repository_provider.h"
#include "application/settings/payment_methods.h"
#include "application/checkout/data/checkout_repository.h"
#include "domain/checkout/checkout_rules.h"
#include "domain/checkout/dining_table_claim_conflict.h"
#include "domain/loyalty/loyalty_labels.h"
#include "domain/production/insufficient_production_materials_exception.h"
#include "domain/production/production_rule_exception.h"
#include "application/common/locale_controller.h"

#include <QPointer>
#include <QPromise>

#include <memory>
#include <utility>

namespace SaleActions {

namespace {

using Answer = std::shared_ptr<QPromise<std::optional<Stored>>>;

Answer started()
{
    auto promise = std::make_shared<QPromise<std::optional<Stored>>>();
    promise->start();
    return promise;
}

void settle(const Answer &promise, std::optional<Stored> value)
{
    promise->addResult(std::move(value));
    promise->finish();
}

void refuse(const Answer &promise, const QString &text)
{
    promise->setException(std::make_exception_ptr(AppException(text)));
    promise->finish();
}

bool isEnglish(ProviderContainer &container)
{
    try {
        return container.read(localeControllerProvider)->state() == QLatin1String("en");
    } catch (const std::exception &) {
        return false;
    }
}

// Commits on a worker and settles the answer; the continuations run on the cart's side, so that
// a sale committed after the cashier left still empties the cart.
void commitSale(const QPointer<ProviderContainer> &owner,
                std::shared_ptr<CheckoutRepository> repository, std::shared_ptr<CartNotifier> cart,
                std::shared_ptr<ValueNotifier<bool>> busy, Payment payment,
                std::optional<QString> account, AfterCommit afterCommit, quint64 serial,
                Answer promise)
{
    whenFinished(
        runAsync([repository, payment, account] {
            return repository->completeSale(payment.cart, payment.amount, payment.method, account);
        }),
        cart.get(), [=](const QFuture<QString> &done) {
            QString orderId;
            try {
                orderId = resultOf(done);
            } catch (...) {
                busy->set(false);
                return refuse(promise, owner ? saleFailureText(std::current_exception(), *owner)
                                             : QStringLiteral("Gagal memproses pesanan"));
            }
            // The sale is stored: from here on nothing reports it as failed.
            const QString notice = owner ? syncNoticeSince(*owner, serial, orderId) : QString();
            const auto finish = [cart, busy, promise, orderId, notice] {
                cart->clear();
                busy->set(false);
                settle(promise, Stored{orderId, notice});
            };
            if (!afterCommit)
                return finish();
            whenFinished(afterCommit(orderId), cart.get(),
                         [finish](const QFuture<void> &) { finish(); });
        });
}

// Why the payment cannot go through as entered; none when it can.
std::optional<QString> paymentRefusal(const Payment &payment)
{
    if (payment.method.isEmpty())
        return QStringLiteral("Pilih metode pembayaran");
    if (!payment.cart.amountsInRange())
        return QString::fromUtf8(CartState::amountsOutOfRangeMessage);
    if (payment.amount < payment.cart.total())
        return QStringLiteral("Nominal pembayaran kurang");
    return std::nullopt;
}

} // namespace

QFuture<std::optional<Stored>> pay(ProviderContainer &container, Payment payment,
                                   AfterCommit afterCommit)
{
    Answer promise = started();
    QFuture<std::optional<Stored>> answer = promise->future();
    const std::shared_ptr<ValueNotifier<bool>> busy = container.read(checkoutBusyProvider);
    const std::shared_ptr<CartNotifier> cart = container.read(cartProvider);
    // A hold of this cart has started or ended meanwhile: it must not be sold as well.
    if (busy->state() || cart->state().isEmpty() || payment.cart.isEmpty()) {
        settle(promise, std::nullopt);
        return answer;
    }
    if (const std::optional<QString> refusal = paymentRefusal(payment)) {
        refuse(promise, *refusal);
        return answer;
    }
    std::shared_ptr<CheckoutRepository> repository;
    try {
        repository = container.read(checkoutRepositoryProvider);
    } catch (const std::exception &) {
        refuse(promise, QStringLiteral("Gagal memproses pesanan"));
        return answer;
    }
    busy->set(true);
    const QPointer<ProviderContainer> owner(&container);
    const quint64 serial = container.read(checkoutSyncNoticeProvider)->state().serial;
    if (!payment.accountFromActiveMethods) {
        commitSale(owner, repository, cart, busy, std::move(payment), std::nullopt,
                   std::move(afterCommit), serial, promise);
        return answer;
    }
    whenFinished(
        settledValue(container.read(activePaymentMethodsProvider)), cart.get(),
        [=](const QFuture<QList<SettingPaymentMethod>> &methods) {
            std::optional<QString> account;
            try {
                if (const auto method = PaymentMethods::find(resultOf(methods), payment.method))
                    account = method->receiptAccount;
            } catch (...) {
                busy->set(false);
                return refuse(promise, owner ? saleFailureText(std::current_exception(), *owner)
                                             : QStringLiteral("Gagal memproses pesanan"));
            }
            commitSale(owner, repository, cart, busy, payment, account, afterCommit, serial,
                       promise);
        });
    return answer;
}

QFuture<std::optional<Stored>> hold(ProviderContainer &container)
{
    Answer promise = started();
    QFuture<std::optional<Stored>> answer = promise->future();
    const std::shared_ptr<CartNotifier> cart = container.read(cartProvider);
    const std::shared_ptr<ValueNotifier<bool>> busy = container.read(checkoutBusyProvider);
    const CartState state = cart->state();
    if (state.isEmpty() || busy->state()) {
        settle(promise, std::nullopt);
        return answer;
    }
    std::shared_ptr<CheckoutRepository> repository;
    try {
        repository = container.read(checkoutRepositoryProvider);
    } catch (const std::exception &) {
        refuse(promise, QStringLiteral("Gagal menyimpan pesanan"));
        return answer;
    }
    busy->set(true);
    const quint64 serial = container.read(checkoutSyncNoticeProvider)->state().serial;
    const QPointer<ProviderContainer> owner(&container);
    whenFinished(runAsync([repository, state] { return repository->holdOrder(state); }), cart.get(),
                 [=](const QFuture<QString> &done) {
                     QString orderId;
                     try {
                         orderId = resultOf(done);
                     } catch (const DiningTableClaimConflict &conflict) {
                         busy->set(false);
                         return refuse(promise,
                                       CheckoutRules::tableTakenText(conflict.tableName()));
                     } catch (...) {
                         busy->set(false);
                         return refuse(promise, QStringLiteral("Gagal menyimpan pesanan"));
                     }
                     cart->clear();
                     busy->set(false);
                     if (!owner)
                         return settle(promise, Stored{orderId, {}});
                     settle(promise, Stored{orderId, syncNoticeSince(*owner, serial, orderId)});
                 });
    return answer;
}

QString syncNoticeSince(ProviderContainer &container, quint64 serial, const QString &orderId)
{
    const CheckoutSyncNotice &notice = container.read(checkoutSyncNoticeProvider)->state();
    if (notice.serial > serial && notice.orderId == orderId)
        return notice.text;
    return {};
}

QString saleFailureText(const std::exception_ptr &error, ProviderContainer &container)
{
    try {
        std::rethrow_exception(error);
    } catch (const InsufficientProductionMaterialsException &e) {
        return CheckoutRules::shortageText(e.shortages());
    } catch (const ProductionRuleException &e) {
        return e.userText();
    } catch (const LoyaltyPendingException &) {
        if (isEnglish(container))
            return QStringLiteral("Payment is unresolved. Use Loyalty recovery.");
        return QStringLiteral("Hasil pembayaran belum pasti. Gunakan Pemulihan Loyalty.");
    } catch (const HttpException &e) {
        // The server refused the sale under its loyalty rules: name the rule.
        const std::optional<QString> code = httpErrorCode(e);
        if (code && LoyaltyJournal::isRejectionCode(*code))
            return loyaltyReasonLabel(code, isEnglish(container));
    } catch (...) {
    }
    // The sale's own refusals ("Penukaran poin wajib online." and the like) say why.
    return refusalTextOr(error, QStringLiteral("Gagal memproses pesanan"));
}

} // namespace SaleActions
