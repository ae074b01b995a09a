/*
 * Fills the table of callbacks through which the cart widgets reach checkout, the customer picker
 * and the dining tables, so those widgets need not include their pages. Each entry binds the
 * container and forwards the caller's screen where the target needs one.
 */
#include "ui/pos/pos_cart_actions.h"

#include "ui/core/navigation/router/app_router.h"
#include "ui/dining_tables/dining_tables_page.h"
#include "ui/checkout/checkout_actions.h"
#include "ui/checkout/customer_picker.h"
#include "application/pos/pos_lookups.h"

#include <QWidget>

const Provider<PosCartActions>
    posCartActionsProvider(QStringLiteral("posCartActionsProvider"), [](ProviderRef &ref) {
        // The callbacks outlive this function, so they hold the container's address; it must
        // outlive each copy of the actions.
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
        actions.pickTable = [container](QWidget *screen, std::optional<QString> current) {
            return showDiningTablePicker(screen, *container, current)
                .then([](const std::optional<DiningTable> &table) -> std::optional<PosTableChoice> {
                    // Leaving the picker gives no choice, which callers must tell apart from a
                    // table.
                    if (!table)
                        return std::nullopt;
                    return PosTableChoice{table->id, table->name, *table};
                });
        };
        actions.ensureLocalId = [container](const PosTableChoice &choice) {
            // Without a row there is nothing to copy, so the id is returned as it is.
            if (!choice.table)
                return QtFuture::makeReadyFuture(choice.id);
            return PosLookups::tableLocalId(*container, *choice.table);
        };
        return actions;
    });
