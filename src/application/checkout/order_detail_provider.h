#pragma once

#include "application/core/providers/future_notifier.h"
#include "application/core/providers/provider_container.h"
#include "application/checkout/data/order_detail.h"

#include <memory>

class CloudListReader;
class OrderDetailReader;
class SyncRecorder;

// The reader of cloud collections for order reads: present only when the app reads straight
// from the cloud. Until the shared cloud read API is wired in, no cloud reader exists.
extern const Provider<std::shared_ptr<CloudListReader>> orderCloudReaderProvider;

// The detail of one stored order, by id: local, or from the cloud when the app reads straight
// from the cloud and the local copy is missing or only a bare loyalty record. Re-read when the
// sync revision or the cloud reader changes; a screen that changes an order invalidates it.
extern const ProviderFamily<std::shared_ptr<FutureNotifier<OrderDetail>>, QString>
    orderDetailProvider;

// Where an order detail is read from (worker side).
struct OrderDetailSources
{
    const OrderDetailReader &local;
    CloudListReader *cloud = nullptr; // none: local only
    SyncRecorder *recorder = nullptr;
    bool online = true;
};

// Chooses the source for the given id and reads the detail; throws the failed read's error.
[[nodiscard]] OrderDetail readOrderDetail(const QString &orderId,
                                          const OrderDetailSources &sources);
