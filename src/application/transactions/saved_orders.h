#pragma once

#include "application/core/providers/future_notifier.h"
#include "application/core/providers/provider_container.h"
#include "domain/sale/cart_state.h"

#include <QFuture>
#include <QString>

#include <functional>
#include <optional>

// Copies a pending order held on another device, with what it refers to, from the cloud into
// the local database.
using SavedOrderMirror = std::function<QFuture<void>(const QString &orderId)>;

// The sync engine's copy of a cloud pending order; none outside cloud mode.
extern const Provider<SavedOrderMirror> savedOrderMirrorProvider;
// The cart a pending order (a local or a cloud id) would load as; empty when it is not on this
// device and cannot be copied here. Follows the tables the cart is made of; the copy from the
// cloud is tried on the first read and again after a failed one.
extern const ProviderFamily<std::shared_ptr<FutureNotifier<CartState>>, QString>
    savedOrderCartProvider;

// Loads the pending order into the till's cart under a stock re-check. Fails with the cart read's
// or the load's error; the cart changes only once the load has completed.
[[nodiscard]] QFuture<CartLoadResult> recallSavedOrder(ProviderContainer &container,
                                                       const QString &orderId);
// What the stock re-check of a recall changed, for the cashier; none when nothing did.
[[nodiscard]] std::optional<QString> recallAdjustmentMessage(const CartLoadResult &result);
// Voids a pending order while it is still held (status only, no stock or money moves); the
// pending lists follow the commit. False when the order is gone, voided or paid by now. Fails
// with the write's error.
[[nodiscard]] QFuture<bool> voidSavedOrder(ProviderContainer &container, const QString &orderId);
