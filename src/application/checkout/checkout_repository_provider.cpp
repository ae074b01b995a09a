/*
 * Wires the checkout repository to its data-access objects, sync services and settings, and holds
 * the notice that tells a screen a stored order still waits for the cloud. The factory turns what
 * it watches into a Dependencies value of references, flags and callbacks. The callbacks run
 * later, during a sale or when a held order is opened, so they capture what they need by value. A
 * sync failure travels the other way: from the repository through onSyncPending to the container,
 * which moves the notice.
 */
#include "application/checkout/checkout_repository_provider.h"

#include "foundation/models/staff_role.h"
#include "application/core/app_mode/app_mode.h"
#include "application/core/app_mode/app_mode_providers.h"
#include "application/core/connectivity/connectivity_providers.h"
#include "application/core/database/database_providers.h"
#include "application/core/database/sync_database_providers.h"
#include "application/core/sync/sync_service_providers.h"
#include "data/local/daos/order_dao.h"
#include "data/local/daos/production_dao.h"
#include "data/local/daos/stock_dao.h"
#include "data/sync/branch_price_store.h"
#include "data/sync/sync_recorder.h"
#include "data/sync/sync_service.h"
#include "application/checkout/data/checkout_repository.h"
#include "application/customers/customer_providers.h"
#include "application/customers/data/customer_repository.h"
#include "application/production/production_providers.h"
#include "application/production/data/production_repository.h"

#include <QPointer>

#include <utility>

const NotifierProvider<ValueNotifier<CheckoutSyncNotice>>
    checkoutSyncNoticeProvider(QStringLiteral("checkoutSyncNoticeProvider"), [](ProviderRef &) {
        return std::make_shared<ValueNotifier<CheckoutSyncNotice>>();
    });

const Provider<std::shared_ptr<CheckoutRepository>> checkoutRepositoryProvider(
    QStringLiteral("checkoutRepositoryProvider"),
    [](ProviderRef &ref) -> std::shared_ptr<CheckoutRepository> {
        const std::shared_ptr<OrderDao> orders = ref.watch(orderDaoProvider);
        const std::shared_ptr<StockDao> stock = ref.watch(stockDaoProvider);
        const std::shared_ptr<ProductionDao> production = ref.watch(productionDaoProvider);
        const std::shared_ptr<CustomerRepository> customers = ref.watch(customerRepositoryProvider);
        const std::shared_ptr<SyncRecorder> recorder = ref.watch(syncRecorderProvider);
        const std::shared_ptr<SyncService> service = ref.watch(loyaltyRecoverySyncProvider);
        const std::shared_ptr<ProductionRepository> productionRepository =
            ref.watch(productionRepositoryProvider);
        const bool isPro = ref.watch(appModeProvider) == AppMode::Pro;
        const bool canSeeCost = ref.watch(effectiveRoleProvider) != StaffRole::Kasir;
        // The branch's own costs, as the till's grid charges them (its local copy).
        const std::shared_ptr<BranchPriceStore> prices =
            isPro ? ref.watch(branchPriceStoreProvider) : nullptr;
        const std::optional<QString> branch =
            isPro ? ref.watch(operationalBranchProvider) : std::nullopt;
        const bool online = ref.watch(isOnlineProvider);
        // QPointer turns null when the container is destroyed, so a callback that runs late holds
        // no dangling pointer and does not keep the container alive.
        const QPointer<ProviderContainer> container = &ref.container();

        CheckoutRepository::Dependencies dependencies{
            .orders = *orders,
            .stock = *stock,
            .production = *production,
            .recorder = recorder,
            .isPro = isPro,
            .canSeeCost = canSeeCost,
            // Offline the sale goes on with the recipes this device has.
            .productionMirror =
                [productionRepository, online] {
                    return productionRepository->prepareCheckoutMirror(online);
                },
            .onSyncPending =
                [container](const QString &orderId, const QString &text) {
                    postToContainer(container, [orderId, text](ProviderContainer &c) {
                        const std::shared_ptr<ValueNotifier<CheckoutSyncNotice>> notices =
                            c.read(checkoutSyncNoticeProvider);
                        // The serial takes part in the notice's comparison, so after serial 3 a
                        // second failure with the same order and text arrives as 4 and is a
                        // changed value.
                        notices->set({orderId, text, notices->state().serial + 1});
                    });
                },
            .customerById = [customers](const QString &id) { return customers->getById(id); },
            .branchCost = [prices, branch](const QString &item) -> std::optional<double> {
                // Outside Pro both prices and branch are none, so the lookup ends here and the
                // repository goes on to the item's own cost.
                if (!prices || !branch || branch->isEmpty())
                    return std::nullopt;
                try {
                    const std::optional<BranchItemPrice> price = prices->get(*branch, item);
                    // A price row without a cost answers like a missing row: none, not zero, so
                    // that the repository can tell "unknown" from "free" and fall back.
                    return price ? price->cost : std::nullopt;
                } catch (const std::exception &) {
                    // A sync file that cannot be read leaves the item's own cost.
                    return std::nullopt;
                }
            },
            .loyaltySync = service,
        };
        // The repository refers to what it was built over: they live as long as it does.
        return std::shared_ptr<CheckoutRepository>(
            new CheckoutRepository(std::move(dependencies)),
            [orders, stock, production, recorder, service](CheckoutRepository *repository) {
                // The captured pointers are released with the deleter, after this delete has run,
                // so the data-access objects the repository refers to outlast its destructor.
                delete repository;
            });
    });
