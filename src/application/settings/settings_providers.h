#pragma once

#include "application/core/providers/future_notifier.h"
#include "application/core/providers/provider_container.h"
#include "data/local/tables/settings_tables.h"
#include "application/settings/data/settings_cloud_repository.h"
#include "domain/settings/restaurant_settings.h"

#include <QFuture>
#include <QList>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

class SettingsRepository;

// The settings store over the local tables and, in pro, the recorder; rebuilt when either is.
extern const Provider<std::shared_ptr<SettingsRepository>> settingsRepositoryProvider;
using SettingValueNotifier = FutureNotifier<std::optional<QString>>;
// Cloud first, else local. Every settings read follows its table (setting_general or
// setting_payment_methods), the sync and its cloud collection, and the cloud read's scope.
extern const NotifierProvider<SettingValueNotifier> receiptHeaderProvider;
extern const NotifierProvider<SettingValueNotifier> receiptFooterProvider;
extern const NotifierProvider<SettingValueNotifier> businessLogoProvider;
// The local "business_name".
extern const NotifierProvider<SettingValueNotifier> businessNameProvider;
// The seven restaurant keys in one cloud read, else the local rows.
extern const NotifierProvider<FutureNotifier<RestaurantSettings>> restaurantSettingsProvider;
// The local rows only, kept for the whole run (the defaults of a new cart).
extern const NotifierProvider<FutureNotifier<RestaurantSettings>> cachedRestaurantSettingsProvider;
// The payment methods not deleted, by label: cloud first, else local.
extern const NotifierProvider<FutureNotifier<QList<SettingPaymentMethod>>>
    paymentMethodsAllProvider;

// How long ensureBusinessName waits for the tenant's name from the account record.
extern const Provider<std::chrono::milliseconds> businessNameFetchLimitProvider;

// The stored business name (also an empty one); when absent, fetched once from the tenant's
// account record while online and stored. None when there is nothing to go on, the fetch fails or
// does not answer within the limit (its late answer is dropped), or storing fails. Never fails.
[[nodiscard]] QFuture<std::optional<QString>> ensureBusinessName(ProviderContainer &container);
// ensureBusinessName trimmed, or "Brindo" where that is empty or none.
[[nodiscard]] QFuture<QString> businessNameOrDefault(ProviderContainer &container);
// The stored logo (base64 of the image file), none when absent or empty.
[[nodiscard]] QFuture<std::optional<QString>> businessLogo(ProviderContainer &container);
