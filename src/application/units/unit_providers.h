#pragma once

#include "application/core/providers/future_notifier.h"
#include "application/core/providers/provider_container.h"
#include "data/local/tables/unit_tables.h"

#include <QList>

#include <memory>

class UnitRepository;

extern const Provider<std::shared_ptr<UnitRepository>> unitRepositoryProvider;
// Every live unit, read again after a local write, a sync or a direct cloud write of Units.
extern const NotifierProvider<FutureNotifier<QList<MeasurementUnit>>> unitsProvider;
