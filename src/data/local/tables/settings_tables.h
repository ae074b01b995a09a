#pragma once

#include "data/local/table_macros.h"

// The tenant's key-value settings, its payment methods and the tenant record.
BD_TABLE_SettingGeneral(BD_DECLARE_TABLE) BD_TABLE_SettingPaymentMethods(BD_DECLARE_TABLE)
    BD_TABLE_Subscription(BD_DECLARE_TABLE)
