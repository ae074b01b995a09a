#pragma once

#include "application/core/providers/provider_container.h"
#include "foundation/utils/change_notifier.h"

#include <QString>

#include <functional>
#include <optional>

// The jobs page's own state; both go back to their defaults once the page is gone.
// Whether jobs at a final stage are listed.
extern const NotifierProvider<ValueNotifier<bool>> jobsShowFinishedProvider;
// The stage the phone list shows, none for all.
extern const NotifierProvider<ValueNotifier<std::optional<QString>>> jobsFilterStatusProvider;

// Opens an outside link; false when it could not.
using JobUrlLauncher = std::function<bool(const QString &url)>;
extern const Provider<JobUrlLauncher> jobUrlLauncherProvider;
// The click-to-chat base address of customer notices (a build setting); empty when none.
extern const Provider<QString> jobNoticeChatUrlProvider;
