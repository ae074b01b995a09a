#pragma once

#include "foundation/utils/json_fwd.h"
#include "application/self_order/data/self_order_models.h"
#include "application/self_order/data/self_order_qr_repository.h"

#include <QFuture>
#include <QList>
#include <QString>

#include <optional>

class ProviderContainer;

// The self-order screens' writes to the cloud. Each one moves the cloud collection it changed,
// so the inbox, the board, the pending orders and a table's QR state read again by themselves.
namespace SelfOrderActions {

// What changed since the self-order was placed, for the cashier to accept before approving it;
// none without a cloud reader or an operational branch.
[[nodiscard]] std::optional<QFuture<QList<SelfOrderConflict>>>
conflicts(ProviderContainer &container, SelfOrderInboxItem order);
// Approves or rejects a self-order; the reply says whether this review applied. None when there
// is no cloud reader to send it with.
[[nodiscard]] std::optional<QFuture<Json>> approve(ProviderContainer &container, QString orderId);
[[nodiscard]] std::optional<QFuture<Json>> reject(ProviderContainer &container, QString orderId,
                                                  QString reason);
// "Perbarui": the cloud's orders are asked again, self-orders that came meanwhile included.
void refreshInbox(ProviderContainer &container);

// Issues the table's QR code, or with rotate replaces it; none without a cloud reader.
[[nodiscard]] std::optional<QFuture<IssuedSelfOrderQr>> issueQr(ProviderContainer &container,
                                                                QString tableId, bool rotate);
[[nodiscard]] std::optional<QFuture<void>> disableQr(ProviderContainer &container, QString tableId);

} // namespace SelfOrderActions
