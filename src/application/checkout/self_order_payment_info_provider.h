#pragma once

#include "application/core/providers/future_notifier.h"
#include "application/core/providers/provider_container.h"

#include <QString>

#include <memory>
#include <optional>

// How a self-order was paid online: "Unpaid" when the order has no status, else the stored text
// ("Pending", "Paid").
struct SelfOrderPaymentInfo
{
    QString selfOrderPaymentStatus = QStringLiteral("Unpaid");

    [[nodiscard]] bool isPaid() const { return selfOrderPaymentStatus == QLatin1String("Paid"); }
    bool operator==(const SelfOrderPaymentInfo &) const = default;
};

// The self-order payment of one order (by its id or the local id the cloud row keeps), read from
// the cloud; none without a cloud read access or such a row. A failing read fails it.
extern const ProviderFamily<std::shared_ptr<FutureNotifier<std::optional<SelfOrderPaymentInfo>>>,
                            QString>
    selfOrderPaymentInfoProvider;
