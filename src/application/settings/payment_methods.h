#pragma once

#include "application/core/providers/future_notifier.h"
#include "application/core/providers/provider_container.h"
#include "data/local/tables/settings_tables.h"

#include <QList>
#include <QString>

#include <optional>

// The tenant's payment methods that are switched on, by label: cloud first, else the local
// table. Read again on a data, sync or "SettingPaymentMethods" change, a new cloud read access
// or a change of the connection; disposed when nobody watches it.
extern const NotifierProvider<FutureNotifier<QList<SettingPaymentMethod>>>
    activePaymentMethodsProvider;

namespace PaymentMethods {

// The order of the payment screens: the fixed keys first, the others as delivered.
[[nodiscard]] QList<SettingPaymentMethod> sorted(const QList<SettingPaymentMethod> &methods);
// "cash" when offered, else the first method as delivered; none for an empty list.
[[nodiscard]] std::optional<QString> defaultMethod(const QList<SettingPaymentMethod> &methods);
// The method with that key; none when it is not offered.
[[nodiscard]] std::optional<SettingPaymentMethod> find(const QList<SettingPaymentMethod> &methods,
                                                       const QString &name);

} // namespace PaymentMethods
