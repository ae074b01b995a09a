#pragma once

#include "application/core/providers/provider_container.h"
#include "foundation/utils/change_notifier.h"

#include <QString>

#include <memory>

class CheckoutRepository;

// An order stored on this device whose cloud sync is pending: the screen that stored it says so
// without calling the sale or the hold failed.
struct CheckoutSyncNotice
{
    QString orderId{};
    QString text{};
    quint64 serial = 0; // tells two notices of the same text apart

    bool operator==(const CheckoutSyncNotice &) const = default;
};

// The sale commit, the held orders and the cart rebuild, over the main database's data-access
// objects, the sync recorder (pro only) and the sync engine's checkout mirror. Rebuilt when any
// of them, the app mode, the role, the online state or the customers' data-access object
// changes. Built for a kasir it never sends a cost.
extern const Provider<std::shared_ptr<CheckoutRepository>> checkoutRepositoryProvider;
// The latest sync-pending notice of the checkout repository; moved on the GUI thread.
extern const NotifierProvider<ValueNotifier<CheckoutSyncNotice>> checkoutSyncNoticeProvider;
