#pragma once

#include "application/onboarding/main_navigation_tour_controller.h"
#include "ui/onboarding/tour_start_attempts.h"
#include "tour/tour_controller.h"
#include "tour/core/tour_step.h"

#include <QHash>
#include <QIcon>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class ProviderContainer;

// One phone bar destination as the tour shows it.
struct NavigationTourItem
{
    QString path;
    QString label;
    QIcon icon;
};

// The introduction on the whole bar, then one step per destination on its cell (which every
// destination must have; std::invalid_argument otherwise), the final one marked last. Texts go
// through appText for the language.
[[nodiscard]] QList<TourStep>
buildMainNavigationTourSteps(const QString &language, const QHash<QString, QWidget *> &itemKeys,
                             const QList<NavigationTourItem> &items, QWidget *barKey);

// What the bar shows and reads when it considers starting the tour.
struct NavigationTourConditions
{
    // Not the tablet layout.
    bool phoneLayout = false;
    // The location is a phone destination other than the cashier page.
    bool primaryLocation = false;
    bool signedIn = false;
    // Not pro without an active branch.
    bool branchReady = false;
    // The page holding the bar is the top page.
    bool routeCurrent = false;
};

enum class NavigationTourStart { None, FirstUse, Replay };

// Whether the bar should try to start the tour, and as which kind.
[[nodiscard]] NavigationTourStart navigationTourStartFor(const NavigationTourConditions &conditions,
                                                         const MainNavigationTourState &state);

// What the phone bar offers the tour. The bar owns the targets: the whole list and a cell per
// destination.
class MainNavigationTourHost
{
public:
    virtual ~MainNavigationTourHost() = default;

    [[nodiscard]] virtual QWidget *tourBarList() const = 0;
    // The cell of a destination, or null.
    [[nodiscard]] virtual QWidget *tourCell(const QString &path) const = 0;
    // The role's phone destinations, in bar order.
    [[nodiscard]] virtual QList<NavigationTourItem> tourItems() const = 0;
    [[nodiscard]] virtual bool tourOnPrimaryLocation() const = 0;
    [[nodiscard]] virtual bool tourRouteIsCurrent() const = 0;
    // Scrolls the cell to the middle of the bar (240 ms, ease-out cubic), then calls done.
    virtual void tourScrollToCell(const QString &path, std::function<void()> done) = 0;
    // The tour was completed or skipped: the bar may show its own page's cell again.
    virtual void tourEnded() {}
};

// The tour as the phone bar runs it: decides when to start (first use per user, or a replay),
// walks the destinations with the tour kit, scrolls each step's cell into view and logs each
// step. Owned by the bar (its parent), which is also the host or outlives it. When the bar is
// shown it looks for a start by itself; when it goes away or is hidden, the overlay goes and the
// tour state stops running without being marked seen.
class MainNavigationTour final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MainNavigationTour)

public:
    static constexpr double overlayOpacity = 0.68;

    // bar is the host as a widget; it becomes the parent.
    MainNavigationTour(ProviderContainer &container, MainNavigationTourHost &host, QWidget *bar,
                       TourStartAttempts::Delay delay = {});
    ~MainNavigationTour() override;

    // The bar calls this whenever what it shows changes (location, destinations, layout).
    void refresh();

    [[nodiscard]] TourController *runningTour() const { return m_tour; }
    [[nodiscard]] bool isScheduled() const { return m_attempts->isPending(); }
    [[nodiscard]] const QList<NavigationTourItem> &frozenItems() const { return m_frozen; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    [[nodiscard]] std::shared_ptr<MainNavigationTourController> controller() const;
    [[nodiscard]] NavigationTourConditions conditions() const;
    [[nodiscard]] bool targetsReady(const QList<NavigationTourItem> &items) const;
    TourStartAttempts::Outcome attempt(bool replay);
    void begin(const QList<NavigationTourItem> &items);
    void stepChanged(int index, const TourStep &step);
    void reposition(int index, const QString &title);
    void logStep(int index, const QString &title);
    void completed();
    void skipped();
    void stop();
    void later(int ms, std::function<void()> fn);

    ProviderContainer &m_container;
    MainNavigationTourHost &m_host;
    QPointer<QWidget> m_bar;
    TourStartAttempts::Delay m_delay;
    TourStartAttempts *m_attempts = nullptr;
    QPointer<TourController> m_tour;
    QList<NavigationTourItem> m_frozen;
    mutable std::weak_ptr<MainNavigationTourController> m_lastController;
    bool m_closing = false;
};
