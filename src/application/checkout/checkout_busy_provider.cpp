/*
 * Starts the shared busy flag at false, so the till opens idle.
 */
#include "application/checkout/checkout_busy_provider.h"

const NotifierProvider<ValueNotifier<bool>>
    checkoutBusyProvider(QStringLiteral("checkoutBusyProvider"), [](ProviderRef &) {
        return std::make_shared<ValueNotifier<bool>>(false);
    });
