/*
 * Looks up one order's row in the cloud on a worker and reduces it to its payment status. Callers
 * have three outcomes to tell apart: no value when the access or the row is missing, "Unpaid" when
 * the row carries no status text, else that text.
 */
#include "application/checkout/self_order_payment_info_provider.h"

#include "data/local/cloud_collections.h"
#include "application/core/cloud/cloud_read_providers.h"
#include "application/core/providers/future_reads.h"
#include "application/core/providers/table_watch.h"
#include "foundation/utils/json.h"
#include "data/cloud_read/cloud_read_api.h"

using PaymentInfo = std::optional<SelfOrderPaymentInfo>;

const ProviderFamily<std::shared_ptr<FutureNotifier<PaymentInfo>>, QString>
    selfOrderPaymentInfoProvider(
        QStringLiteral("selfOrderPaymentInfoProvider"),
        [](ProviderRef &ref, const QString &orderId) {
            followsCollections(ref, {QString(Collection::Orders)});
            const std::shared_ptr<CloudReadApi> cloud = ref.watch(cloudReadApiProvider);
            if (!cloud)
                return answeredNotifier<PaymentInfo>(std::nullopt);
            // The lambda runs apart from this builder, so it holds its own copies of the shared
            // pointer and the id and leaves ref alone.
            return readOnWorker<PaymentInfo>(ref, [cloud, orderId]() -> PaymentInfo {
                const Json filter{{"_or", Json::array({Json{{"id", {{"_eq", orderId}}}},
                                                       Json{{"local_id", {{"_eq", orderId}}}}})}};
                const QList<Json> rows = cloud->list(
                    QString(Collection::Orders),
                    QStringLiteral("id,self_order_payment_mode,self_order_payment_status"), filter,
                    {}, 1);
                if (rows.isEmpty())
                    return std::nullopt;
                SelfOrderPaymentInfo info;
                // Only a string replaces the default: an absent key or a JSON null leaves
                // "Unpaid".
                const auto status = rows.first().find("self_order_payment_status");
                if (status != rows.first().end() && status->is_string())
                    info.selfOrderPaymentStatus = status->get<QString>();
                return info;
            });
        },
        true);
