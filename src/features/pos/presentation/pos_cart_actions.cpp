#include "features/pos/presentation/pos_cart_actions.h"

#include "app/router/app_router.h"
#include "features/checkout/presentation/checkout_actions.h"
#include "features/checkout/presentation/customer_picker.h"

#include <QWidget>

const Provider<PosCartActions> posCartActionsProvider(
    QStringLiteral("posCartActionsProvider"), [](ProviderRef &ref) {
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
        // The dining-table picker is wired in by its own feature.
        actions.pickTable = [](QWidget *, std::optional<QString>) {
            return QtFuture::makeReadyFuture(std::optional<PosTableChoice>());
        };
        actions.ensureLocalId = [](const PosTableChoice &table) {
            return QtFuture::makeReadyFuture(table.id);
        };
        return actions;
    });
