/*
 * Supplies the active payment methods and small helpers for choosing among them. The provider
 * registers what it depends on while it is being built, then reads on a worker, from the cloud or
 * the local table. The helpers are pure functions over the delivered list and touch no provider:
 * sorted returns a reordered copy, and defaultMethod relies on find to look for cash.
 */
#include "application/settings/payment_methods.h"

#include "data/local/cloud_collections.h"
#include "application/core/cloud/cloud_read_providers.h"
#include "application/core/connectivity/connectivity_providers.h"
#include "application/core/database/database_providers.h"
#include "application/core/providers/future_reads.h"
#include "application/core/providers/revision_providers.h"
#include "application/core/providers/table_watch.h"
#include "data/cloud_read/cloud_first.h"
#include "data/cloud_read/cloud_read_api.h"
#include "data/local/daos/setting_dao.h"
#include "application/settings/data/settings_cloud_repository.h"

#include <QStringList>

#include <algorithm>

namespace {

// The fixed methods first, in their own order; the others after them.
int paymentMethodRank(const QString &name)
{
    static const QStringList fixed{QStringLiteral("cash"), QStringLiteral("debit"),
                                   QStringLiteral("credit"), QStringLiteral("qris"),
                                   QStringLiteral("transfer")};
    const qsizetype at = fixed.indexOf(name);
    // indexOf gives -1 for a name outside the list, which becomes the rank just past the last
    // fixed one. So "debit" ranks 1, while an unlisted "voucher" and an unlisted "gift" both rank
    // 5 and tie.
    return at < 0 ? int(fixed.size()) : int(at);
}

} // namespace

const NotifierProvider<FutureNotifier<QList<SettingPaymentMethod>>> activePaymentMethodsProvider(
    QStringLiteral("activePaymentMethodsProvider"),
    [](ProviderRef &ref) {
        // A method changed on another device reaches the pay screens with the mirror's commit.
        readsTables(ref, {Tables::SettingPaymentMethods});
        followsCollections(ref, {QString(Collection::SettingPaymentMethods)});
        (void)ref.watch(syncRevisionProvider);
        // The dependencies are taken here and captured by value, so the worker never touches ref.
        const std::shared_ptr<CloudReadApi> cloud = ref.watch(cloudReadApiProvider);
        const bool online = ref.watch(isOnlineProvider);
        const std::shared_ptr<SettingDao> settings = ref.watch(settingDaoProvider);
        return readOnWorker<QList<SettingPaymentMethod>>(ref, [cloud, online, settings] {
            return cloudFirst(
                cloud.get(),
                [](CloudReadApi &api) {
                    return SettingsCloudRepository(api).activePaymentMethods();
                },
                [&settings] { return settings->activePaymentMethods(); }, online);
        });
    },
    true);

namespace PaymentMethods {

QList<SettingPaymentMethod> sorted(const QList<SettingPaymentMethod> &methods)
{
    QList<SettingPaymentMethod> ordered = methods;
    // The sort must be stable, because unlisted names share one rank and keep their delivered
    // order only that way: transfer, voucher, cash, gift becomes cash, transfer, voucher, gift.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const SettingPaymentMethod &a, const SettingPaymentMethod &b) {
                         return paymentMethodRank(a.name) < paymentMethodRank(b.name);
                     });
    return ordered;
}

std::optional<QString> defaultMethod(const QList<SettingPaymentMethod> &methods)
{
    if (methods.isEmpty())
        return std::nullopt;
    // Cash wins wherever it stands in the list: debit, cash gives cash, while debit, qris gives
    // debit.
    if (find(methods, QStringLiteral("cash")))
        return QStringLiteral("cash");
    return methods.first().name;
}

std::optional<SettingPaymentMethod> find(const QList<SettingPaymentMethod> &methods,
                                         const QString &name)
{
    // The comparison is exact and case-sensitive, and the first match is returned as a copy.
    for (const SettingPaymentMethod &method : methods) {
        if (method.name == name)
            return method;
    }
    return std::nullopt;
}

} // namespace PaymentMethods
