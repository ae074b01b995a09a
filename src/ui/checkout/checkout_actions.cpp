/*
 * Runs the cart check before payment and the holding of a cart, and provides the top-bar button
 * that starts a hold. Each routine creates a promise, hands a use case the handlers that settle
 * it, and returns its future at once. The handlers show their messages first and then answer, so a
 * caller continues after the cashier has been told. The button reads the cart and the till's busy
 * state from the container and redraws itself whenever either notifies.
 */
#include "ui/checkout/checkout_actions.h"

#include "application/checkout/checkout_busy_provider.h"
#include "application/checkout/sale_actions.h"
#include "application/sale/cart_notifier.h"
#include "foundation/utils/refusal_text.h"
#include "ui/core/widgets/bd_icons.h"
#include "ui/core/widgets/bd_snackbar.h"
#include "ui/core/widgets/bd_top_bar_action.h"
#include "ui/core/widgets/bd_use_case.h"

#include <QHBoxLayout>
#include <QPromise>

#include <memory>
#include <optional>

namespace {

// Shared because QPromise can only be moved, while several handlers need to hold it. If the last
// holder goes before finish is called, Qt cancels the future, so a waiting caller is not left
// hanging.
std::shared_ptr<QPromise<bool>> startedAnswer()
{
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    return promise;
}

void answer(const std::shared_ptr<QPromise<bool>> &promise, bool value)
{
    // Both calls are needed: the result alone leaves the future running, and continuations wait
    // for finish.
    promise->addResult(value);
    promise->finish();
}

} // namespace

QFuture<bool> validateCartForCheckout(QWidget *screen, ProviderContainer &container,
                                      bool notifyWhenAdjusted)
{
    auto promise = startedAnswer();
    bdRunUseCase(
        screen, SaleActions::checkCart(container),
        BdOutcome<SaleActions::CartChecked>{
            .done =
                [screen, promise, notifyWhenAdjusted](const SaleActions::CartChecked &checked) {
                    // What the check removed is told first, also when nothing is left.
                    if (notifyWhenAdjusted && !checked.notice.isEmpty())
                        BdSnackbar::info(screen, checked.notice);
                    // Independent of notifyWhenAdjusted: a cart with nothing left to sell is
                    // reported even when the caller asked for no notices.
                    if (!checked.linesLeft)
                        BdSnackbar::error(screen, SaleActions::cartSoldOutText);
                    answer(promise, checked.linesLeft);
                },
            // A refusal has been said; the stock read's own failure goes to the caller.
            .failed =
                [promise](const std::exception_ptr &error) {
                    // The empty fallback makes this a test: text comes back for a refusal, and an
                    // empty string marks any other error. A refusal answers false, while other
                    // errors are stored in the future for the caller to handle.
                    if (!refusalTextOr(error, QString()).isEmpty())
                        return answer(promise, false);
                    promise->setException(error);
                    promise->finish();
                },
            .failure = QString(),
            .show =
                [screen](const QString &refusal) {
                    // The failure text above is empty, so an error that is no refusal shows
                    // nothing here and reaches the caller through the future instead.
                    if (!refusal.isEmpty())
                        BdSnackbar::error(screen, refusal);
                }});
    return promise->future();
}

QFuture<bool> holdCart(QWidget *screen, ProviderContainer &container)
{
    auto promise = startedAnswer();
    // Refused at once, with no message, while the cart is empty or the till is busy.
    if (container.read(cartProvider)->state().isEmpty()
        || container.read(checkoutBusyProvider)->state()) {
        // Answered before returning, so the caller receives a future that is already finished with
        // false.
        answer(promise, false);
        return promise->future();
    }
    bdRunUseCase(screen, SaleActions::hold(container, screen),
                 BdOutcome<std::optional<SaleActions::Stored>>{
                     .done =
                         [screen, promise](const std::optional<SaleActions::Stored> &held) {
                             // The use case can succeed without storing anything; that counts as
                             // not held and adds no message here.
                             if (!held)
                                 return answer(promise, false);
                             // The ticket's failure shows first; the hold stands either way.
                             if (!held->kitchenFailure.isEmpty())
                                 BdSnackbar::error(screen, held->kitchenFailure);
                             // One message of the two is shown: a sync notice takes the place of
                             // the plain confirmation. Together with a kitchen failure the cashier
                             // may see two messages.
                             if (held->syncNotice.isEmpty())
                                 BdSnackbar::success(screen, QStringLiteral("Pesanan disimpan"));
                             else
                                 BdSnackbar::info(screen, held->syncNotice);
                             answer(promise, true);
                         },
                     .failed = [promise] { answer(promise, false); },
                     .failure = QStringLiteral("Gagal menyimpan pesanan")});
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
    // The button depends on two sources, so it listens to both; the closing refresh sets its first
    // state.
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
    // An empty cart or a till busy with other work removes the handler. While this button's own
    // hold runs, a busy till does not remove it, so the action can show itself as busy; hold()
    // then ignores further presses.
    if (empty || (tillBusy && !m_busy))
        m_action->setOnPressed({});
    else
        m_action->setOnPressed([this] { hold(); });
}

void HoldCartAction::hold()
{
    // Checks again at the moment of the press, since m_busy keeps the handler installed during a
    // running hold.
    if (m_busy || m_container.read(cartProvider)->state().isEmpty())
        return;
    // holdCart says how the hold ended; this action only shows it running.
    bdRunUseCase(this, holdCart(this, m_container),
                 BdOutcome<bool>{.busy =
                                     [this](bool busy) {
                                         // Stored before refresh, which reads m_busy for both the
                                         // busy display and the handler.
                                         m_busy = busy;
                                         refresh();
                                     },
                                 .show = [](const QString &) {}});
}
