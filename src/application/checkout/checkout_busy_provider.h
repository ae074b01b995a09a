#pragma once

#include "application/core/providers/provider_container.h"
#include "foundation/utils/change_notifier.h"

// True while the till commits a sale or holds the cart. Paying, holding and clearing the cart
// all wait for it, so that one cart is never both sold and held.
extern const NotifierProvider<ValueNotifier<bool>> checkoutBusyProvider;
