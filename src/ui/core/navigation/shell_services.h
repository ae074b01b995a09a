#pragma once

#include "application/core/providers/provider_container.h"

#include <QFuture>
#include <QPointer>

#include <functional>
#include <memory>

class QObject;
class QWidget;

// Offers a backup before the application closes; true means go on and close.
using ExitBackupDialog = std::function<QFuture<bool>(QWidget *context)>;
extern const Provider<ExitBackupDialog> exitBackupDialogProvider;
// Set while a backup of that dialog runs: back presses are swallowed meanwhile.
extern const NotifierProvider<ValueNotifier<bool>> exitBackupInProgressProvider;

// Set on the main window once leaving is agreed, so that its close asks nothing more.
inline constexpr char exitConfirmedKey[] = "brindoExitConfirmed";

// The platform's alert sound and its request to close the application.
extern const Provider<std::function<void()>> alertSoundProvider;
extern const Provider<std::function<void(QWidget *context)>> closeApplicationProvider;

// What the phone bar offers the navigation tour: the bar, a cell per destination and a way to
// bring a cell into view.
class NavigationTourTargets
{
public:
    virtual ~NavigationTourTargets() = default;

    [[nodiscard]] virtual QWidget *tourBar() const = 0;
    // The cell of a destination, or null.
    [[nodiscard]] virtual QWidget *tourCell(const QString &path) const = 0;
    // The paths of the destinations shown, in bar order.
    [[nodiscard]] virtual QStringList tourPaths() const = 0;
    [[nodiscard]] virtual bool tourOnPrimaryLocation() const = 0;
    [[nodiscard]] virtual bool tourRouteIsCurrent() const = 0;
    // Scrolls the cell to the middle of the bar, then calls done.
    virtual void tourScrollToCell(const QString &path, std::function<void()> done) = 0;
    // The tour was completed or skipped.
    virtual void tourEnded() = 0;
};

// The navigation tour as the phone bar runs it: attached once to each bar (owned by it, through
// the QObject parent) and told whenever what the bar shows changes. The tour lands with the tour
// kit; until then nothing is attached.
struct NavigationTourRunner
{
    std::function<QObject *(ProviderContainer &, NavigationTourTargets &, QWidget *bar)> attach;
    std::function<void(QObject *tour)> refresh;
};
extern const Provider<NavigationTourRunner> navigationTourRunnerProvider;
