#pragma once

#include "core/providers/future_notifier.h"
#include "core/providers/provider_container.h"
#include "data/local/tables/finance_tables.h"

#include <QList>

// The cash and bank accounts not deleted, by name: cloud first, else local.
extern const NotifierProvider<FutureNotifier<QList<Account>>> accountsProvider;
