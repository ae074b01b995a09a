#pragma once

#include "application/core/providers/future_notifier.h"
#include "application/core/providers/provider_container.h"
#include "application/home/data/dashboard_data.h"
#include "domain/reports/report_period.h"

#include <QString>

#include <memory>
#include <optional>

class DashboardRepository;

using DashboardRangeNotifier = ValueNotifier<ReportRange>;

// The local dashboard builder over the database's data-access objects.
extern const Provider<std::shared_ptr<DashboardRepository>> dashboardRepositoryProvider;
// The range the home page shows; starts at a week each time the page is opened.
extern const NotifierProvider<DashboardRangeNotifier> dashboardRangeProvider;
// The dashboard of the selected range for an operational branch: the cloud's rows of that branch
// (none: every branch) while it holds the data and the device is online, else every row of the
// local database, whatever the branch; either way it follows the tables the figures are made of,
// and reloads at local midnight.
extern const ProviderFamily<std::shared_ptr<FutureNotifier<Home::DashboardData>>,
                            std::optional<QString>>
    dashboardDataProvider;
