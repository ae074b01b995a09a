/*
 * Assembles the callbacks through which the cart validates, holds, pays, picks a customer and
 * settles a table's local id. Each one that needs a service takes it from the container at the
 * moment it is called.
 */
#include "features/pos/presentation/pos_cart_actions.h"

#include "app/router/app_router.h"
#include "core/utils/run_async.h"
#include "features/dining_tables/application/dining_table_providers.h"
#include "features/dining_tables/data/dining_table_repository.h"
#include "features/checkout/presentation/checkout_actions.h"
#include "features/checkout/presentation/customer_picker.h"

#include <QWidget>

const Provider<PosCartActions>
    posCartActionsProvider(QStringLiteral("posCartActionsProvider"), [](ProviderRef &ref) {
        // The callbacks run after this builder has returned, so they keep the container's address
        // and not ref; the container must outlive them.
        ProviderContainer *container = &ref.container();
        PosCartActions actions;
        actions.validate = [container](QWidget *screen) {
            return validateCartForCheckout(screen, *container);
        };
        actions.hold = [container](QWidget *screen) { return holdCart(screen, *container); };
        actions.openPayment = [container](QWidget *) {
            container->read(routerProvider)->push(QStringLiteral("/paymentPage"));
        };
        actions.pickCustomer = [container](QWidget *screen) {
            showCustomerPicker(screen, *container);
        };
        // The dining-table picker is wired in by its own screen.
        actions.pickTable = [](QWidget *, std::optional<QString>) {
            // An already finished future holding no choice, so a waiting caller goes on at once.
            return QtFuture::makeReadyFuture(std::optional<PosTableChoice>());
        };
        actions.ensureLocalId = [container](const PosTableChoice &choice) {
            if (!choice.table)
                return QtFuture::makeReadyFuture(choice.id);
            // Fetched before the work is handed to runAsync; the task then holds its own shared
            // pointer and a copy of the table.
            const std::shared_ptr<DiningTableRepository> repository =
                container->read(diningTableRepositoryProvider);
            return runAsync(
                [repository, table = *choice.table] { return repository->ensureLocalId(table); });
        };
        return actions;
    });
