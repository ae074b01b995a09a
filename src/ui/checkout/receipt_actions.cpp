/*
 * Starts the print and share actions for an order whose detail a provider already holds. Each
 * action takes the same path: loadedDetail copies the detail out, or reports the order as not
 * found and ends the action, then the matching ReceiptActions call goes to bdRunUseCase together
 * with a failure text made by saying.
 */
#include "ui/checkout/receipt_actions.h"

#include "application/checkout/order_detail_provider.h"
#include "application/checkout/receipt_actions.h"
#include "foundation/utils/refusal_text.h"
#include "ui/core/widgets/bd_snackbar.h"
#include "ui/core/widgets/bd_use_case.h"

#include <QWidget>

#include <exception>
#include <optional>

namespace {

// The loaded detail, or none after telling the screen the order is not there.
std::optional<OrderDetail> loadedDetail(QWidget *context, ProviderContainer &container,
                                        const QString &orderId)
{
    // This reads the state as it is now and does not wait, so a detail that has no value yet is
    // refused like a missing order.
    const auto notifier = container.read(orderDetailProvider(orderId));
    const AsyncValue<OrderDetail> &state = notifier->state();
    // A value that comes with an error is refused too, as is a detail without its order row.
    if (!state.hasValue() || state.hasError() || !state.value().order) {
        if (context)
            BdSnackbar::error(context, QStringLiteral("Order tidak ditemukan"));
        return std::nullopt;
    }
    // The caller gets its own copy, so the action no longer depends on the provider's state.
    return state.value();
}

// A failure says what failed, then its own words (a logo that is not an image, say).
BdOutcome<void> saying(const QString &what)
{
    // The prefix is captured by value because the callback outlives this call. The two texts join
    // without a separator, so each prefix ends in a colon and a space.
    return BdOutcome<void>{.describe = [what](const std::exception_ptr &error) {
        return what + failureTextOf(error);
    }};
}

} // namespace

void printNota(QWidget *context, ProviderContainer &container, const QString &orderId)
{
    const std::optional<OrderDetail> detail = loadedDetail(context, container, orderId);
    if (!detail)
        return;
    bdRunUseCase(context, ReceiptActions::printNota(container, context, *detail),
                 saying(QStringLiteral("Gagal mencetak nota: ")));
}

void shareReceipt(QWidget *context, ProviderContainer &container, const QString &orderId)
{
    const std::optional<OrderDetail> detail = loadedDetail(context, container, orderId);
    if (!detail)
        return;
    bdRunUseCase(context, ReceiptActions::shareReceipt(container, context, *detail),
                 saying(QStringLiteral("Gagal membagikan struk: ")));
}

void printOrder(QWidget *context, ProviderContainer &container, const QString &orderId)
{
    const std::optional<OrderDetail> detail = loadedDetail(context, container, orderId);
    if (!detail)
        return;
    bdRunUseCase(context, ReceiptActions::printOrder(container, context, *detail),
                 saying(QStringLiteral("Gagal mencetak order: ")));
}
