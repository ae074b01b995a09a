#include "ui/checkout/order_completed_route.h"

#include "ui/app/router/app_router.h"
#include "ui/checkout/order_completed_page.h"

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
    while (router.canPop() && router.location() != selling)
        router.pop();
    router.push(location);
}
