#pragma once

#include "application/core/providers/provider_container.h"
#include "data/local/tables/dining_job_tables.h"

#include <QFuture>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

// A dining table chosen in the picker: its id as the picker knows it, its name and, when the
// picker listed rows, the row itself (a cloud row gets its local copy from it).
struct PosTableChoice
{
    QString id;
    QString name;
    std::optional<DiningTable> table{};
};

// What the cart side of the catalogue asks of the checkout road, the customer picker and the
// dining tables. Each takes the calling screen, shows its own messages while that screen is
// shown and answers on the GUI thread.
struct PosCartActions
{
    // Re-checks the cart against stock; true when payment may go on.
    std::function<QFuture<bool>(QWidget *screen)> validate;
    // Stores the cart as a pending order; true when held.
    std::function<QFuture<bool>(QWidget *screen)> hold;
    // Opens the payment page over the cashier page.
    std::function<void(QWidget *screen)> openPayment;
    std::function<void(QWidget *screen)> pickCustomer;
    // The table chosen, or none when the picker was left; the current table stays selectable.
    std::function<QFuture<std::optional<PosTableChoice>>(QWidget *screen,
                                                         std::optional<QString> current)>
        pickTable;
    // The local id of a chosen table (a cloud table gets a local copy first).
    std::function<QFuture<QString>(const PosTableChoice &table)> ensureLocalId;
};

extern const Provider<PosCartActions> posCartActionsProvider;
