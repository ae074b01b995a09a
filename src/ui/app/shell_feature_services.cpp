#include "ui/core/navigation/shell_services.h"

#include "ui/core/navigation/nav_menu.h"
#include "ui/core/navigation/nav_providers.h"
#include "ui/core/widgets/bd_icons.h"
#include "ui/backup/exit_backup_dialog.h"
#include "ui/onboarding/main_navigation_tour.h"

#include <QWidget>

// The shell's services that open a feature's own views: the start-up provides them, so the shell
// includes no feature page.

namespace {

// The phone bar as the tour's host: the bar's cells and scrolling, the destinations with their
// labels and icons from the menu tables. A child of the tour, so it outlives the tour's own
// destructor.
class BarTourHost final : public QObject, public MainNavigationTourHost
{
public:
    BarTourHost(ProviderContainer &container, NavigationTourTargets &targets)
        : m_container(container)
        , m_targets(targets)
    {}

    QWidget *tourBarList() const override { return m_targets.tourBar(); }
    QWidget *tourCell(const QString &path) const override { return m_targets.tourCell(path); }
    QList<NavigationTourItem> tourItems() const override
    {
        const QStringList shown = m_targets.tourPaths();
        QList<NavigationTourItem> items;
        for (const PrimaryNavItem &item : m_container.read(visibleMobileNavItemsProvider)) {
            if (shown.contains(item.path))
                items << NavigationTourItem{item.path, item.label, BdIcons::icon(item.icon)};
        }
        return items;
    }
    bool tourOnPrimaryLocation() const override { return m_targets.tourOnPrimaryLocation(); }
    bool tourRouteIsCurrent() const override { return m_targets.tourRouteIsCurrent(); }
    void tourScrollToCell(const QString &path, std::function<void()> done) override
    {
        m_targets.tourScrollToCell(path, std::move(done));
    }
    void tourEnded() override { m_targets.tourEnded(); }

private:
    ProviderContainer &m_container;
    NavigationTourTargets &m_targets;
};

} // namespace

const Provider<ExitBackupDialog>
    exitBackupDialogProvider(QStringLiteral("exitBackupDialogProvider"), [](ProviderRef &ref) {
        const QPointer<ProviderContainer> container(&ref.container());
        return ExitBackupDialog([container](QWidget *context) {
            if (!container)
                return QtFuture::makeReadyFuture(false);
            return showExitBackupDialog(*container, context);
        });
    });

const Provider<NavigationTourRunner>
    navigationTourRunnerProvider(QStringLiteral("navigationTourRunnerProvider"), [](ProviderRef &) {
        NavigationTourRunner runner;
        runner.attach = [](ProviderContainer &container, NavigationTourTargets &targets,
                           QWidget *bar) -> QObject * {
            auto *host = new BarTourHost(container, targets);
            auto *tour = new MainNavigationTour(container, *host, bar);
            host->setParent(tour);
            return tour;
        };
        runner.refresh = [](QObject *attached) {
            if (auto *tour = qobject_cast<MainNavigationTour *>(attached))
                tour->refresh();
        };
        return runner;
    });
