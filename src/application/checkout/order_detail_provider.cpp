/*
 * Decides whether an order detail comes from the local database or from the cloud, and keeps that
 * answer current for the screens. The family provider registers what the detail depends on,
 * collects the DAOs and the optional cloud parts, and loads through readOrderDetail. That function
 * reads locally first and turns to the cloud only for an order without a local row or, while
 * online, for a bare loyalty record. Ids are translated between their local and cloud forms on the
 * way when a recorder is present.
 */
#include "application/checkout/order_detail_provider.h"

#include "data/local/cloud_collections.h"
#include "application/core/cloud/cloud_read_providers.h"
#include "application/core/connectivity/connectivity_providers.h"
#include "application/core/database/database_providers.h"
#include "application/core/providers/revision_providers.h"
#include "application/core/sync/sync_service_providers.h"
#include "application/core/providers/table_watch.h"
#include "foundation/utils/json.h"
#include "data/cloud_read/cloud_read_api.h"
#include "data/sync/sync_recorder.h"
#include "application/checkout/data/checkout_cloud_repository.h"
#include "application/checkout/data/cloud_list_reader.h"
#include "application/checkout/data/order_detail_reader.h"

namespace {

const QString ordersCollection = QString(Collection::Orders);

// A sale settled through the loyalty service may exist locally only as its loyalty record;
// its lines then live in the cloud.
bool isBareLoyaltyRecord(const OrderDetail &detail)
{
    // The detail must have its order, as it is dereferenced unchecked; readOrderDetail returns
    // earlier when there is none.
    const OrderRow &order = *detail.order;
    const QString state = order.loyaltyState.value_or(QString());
    // A record in state "pending" or "void_pending" does not count as bare, so its local copy is
    // shown even without lines. With an account, no lines and any other state, or none, it does
    // count.
    return order.loyaltyAccount && detail.lines.isEmpty() && state != QLatin1String("pending")
           && state != QLatin1String("void_pending");
}

// The order reads go through the shared cloud read API, with its tenant and branch scope.
class CloudReadListReader final : public CloudListReader
{
public:
    explicit CloudReadListReader(std::shared_ptr<CloudReadApi> api)
        : m_api(std::move(api))
    {}

    Json list(const QString &collection, const QString &fields, const Json &filter,
              std::optional<int> limit) override
    {
        Json rows = Json::array();
        // A missing limit is passed on as -1. The rows are moved one by one into a JSON array, so
        // an empty result is still an array, not null.
        for (Json &row : m_api->list(collection, fields, filter, {}, limit.value_or(-1)))
            rows.push_back(std::move(row));
        return rows;
    }

private:
    std::shared_ptr<CloudReadApi> m_api;
};

} // namespace

OrderDetail readOrderDetail(const QString &orderId, const OrderDetailSources &sources)
{
    if (!sources.cloud)
        return sources.local.orderDetail(orderId);

    // The given id may be the cloud's. It is swapped for the local one when the recorder knows a
    // mapping, and otherwise tried locally as it stands.
    QString localId = orderId;
    if (sources.recorder) {
        if (const auto mapped = sources.recorder->localIdFor(ordersCollection, orderId))
            localId = *mapped;
    }
    OrderDetail local = sources.local.orderDetail(localId);
    const CheckoutCloudRepository cloud(*sources.cloud);
    // With no local row the cloud is asked for the id as given, not for the translated one.
    if (!local.order)
        return cloud.orderDetail(orderId);
    // Offline, the bare record is still returned: a detail without lines is preferred to a failed
    // cloud read.
    if (!isBareLoyaltyRecord(local) || !sources.online)
        return local;
    // The lookup starts from the local id, so it works whichever form the caller passed; without a
    // mapping the given id is used.
    QString cloudId = orderId;
    if (sources.recorder) {
        if (const auto mapped = sources.recorder->cloudIdFor(ordersCollection, localId))
            cloudId = *mapped;
    }
    return cloud.orderDetail(cloudId);
}

const Provider<std::shared_ptr<CloudListReader>>
    orderCloudReaderProvider(QStringLiteral("orderCloudReaderProvider"),
                             [](ProviderRef &ref) -> std::shared_ptr<CloudListReader> {
                                 // Watching the API rebuilds this reader, and with it the order
                                 // details that watch it, when the API appears, changes or goes
                                 // away.
                                 std::shared_ptr<CloudReadApi> api =
                                     ref.watch(cloudReadApiProvider);
                                 if (!api)
                                     return nullptr;
                                 return std::make_shared<CloudReadListReader>(std::move(api));
                             });

const ProviderFamily<std::shared_ptr<FutureNotifier<OrderDetail>>, QString> orderDetailProvider(
    QStringLiteral("orderDetailProvider"),
    [](ProviderRef &ref, const QString &orderId) {
        // The order with its lines, customer, payment label and the receipt texts; a cloud read
        // learns of a write from the mirror's commit, the sync signal or the cloud-direct write.
        readsTables(ref,
                    {Tables::Orders, Tables::OrderItems, Tables::Products, Tables::Items,
                     Tables::Customers, Tables::SettingPaymentMethods, Tables::SettingGeneral});
        followsCollections(ref, {QString(Collection::Orders)});
        (void)ref.watch(syncRevisionProvider);
        std::shared_ptr<CloudListReader> cloud = ref.watch(orderCloudReaderProvider);
        std::shared_ptr<SyncRecorder> recorder;
        // Without a cloud reader this value is never consulted, because readOrderDetail returns
        // the local detail first. Connectivity and the recorder are therefore watched only when a
        // cloud reader exists, and changes in them do not re-read a purely local detail.
        bool online = true;
        if (cloud) {
            recorder = ref.watch(syncRecorderProvider);
            online = ref.watch(isOnlineProvider);
        }
        auto orders = ref.read(orderDaoProvider);
        auto customers = ref.read(customerDaoProvider);
        auto settings = ref.read(settingDaoProvider);

        // A rebuild starts from the previous notifier's state in its reloading form; only a first
        // build starts from plain loading.
        const auto previous = ref.previous<std::shared_ptr<FutureNotifier<OrderDetail>>>();
        auto notifier = std::make_shared<FutureNotifier<OrderDetail>>(
            previous && *previous ? (*previous)->state().reloading()
                                  : AsyncValue<OrderDetail>::loading());
        // The shared pointers are captured by value to keep the DAOs, reader and recorder alive
        // during the load, since OrderDetailSources holds only references and bare pointers. The
        // local reader lives on this lambda's stack, which suffices because readOrderDetail
        // returns a finished value.
        notifier->load([orderId, cloud, recorder, online, orders, customers, settings] {
            const OrderDetailReader local(*orders, *customers, *settings);
            return readOrderDetail(orderId, {local, cloud.get(), recorder.get(), online});
        });
        return notifier;
    },
    true);
