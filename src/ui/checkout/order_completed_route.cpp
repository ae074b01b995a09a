/*
 * Puts the completed page of a sale on the router's stack over the selling screen, with the sale's
 * messages shown around that move.
 */
#include "ui/checkout/order_completed_route.h"

#include "application/checkout/sale_actions.h"
#include "ui/core/navigation/router/app_router.h"
#include "ui/checkout/order_completed_page.h"
#include "ui/core/widgets/bd_snackbar.h"

#include <QPointer>
#include <QWidget>

#include <algorithm>

void openOrderCompletedPage(AppRouter &router, const QString &orderId)
{
    const QString selling = QStringLiteral("/pOSPage");
    const QString location = OrderCompletedPage::locationFor(orderId);
    const QStringList &stack = router.stack();
    if (std::find(stack.cbegin(), stack.cend(), selling) == stack.cend()) {
        router.pushAboveFirst(location);
        return;
    }
    // Pages above the selling screen go one by one; canPop() ends the loop if the stack runs out
    // first.
    while (router.canPop() && router.location() != selling)
        router.pop();
    router.push(location);
}

void openSoldOrder(QWidget *screen, ProviderContainer &container, const SaleActions::Stored &sold)
{
    // The messages float on the window, which stays when the screen is closed.
    const QPointer<QWidget> window = screen->window();
    if (!sold.kitchenFailure.isEmpty())
        BdSnackbar::error(window, sold.kitchenFailure);
    // This may close the screen, so from here on the code uses the guarded window, not screen.
    openOrderCompletedPage(*container.read(routerProvider), sold.orderId);
    if (!sold.syncNotice.isEmpty() && window)
        BdSnackbar::info(window, sold.syncNotice);
}
