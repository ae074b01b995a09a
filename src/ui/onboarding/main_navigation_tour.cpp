/*
 * Runs a guided tour over the phone's navigation bar. refresh() weighs the conditions whenever
 * something relevant changes and schedules a possible start; attempt() then checks again, waits
 * for the targets to be laid out, claims the run and calls begin(). The TourController reports
 * each step back: the introduction is only logged, while later steps are taken down, scrolled into
 * view and started again. Scrolling and delays finish later, so their callbacks first check that
 * the tour they belong to is still running.
 */
#include "ui/onboarding/main_navigation_tour.h"

#include "foundation/analytics/analytics_service.h"
#include "foundation/l10n/app_text.h"
#include "application/core/app_mode/app_mode_providers.h"
#include "application/core/app/app_providers.h"
#include "application/core/session/session_providers.h"
#include "ui/core/responsive/breakpoint_x.h"
#include "ui/core/theme/app_theme.h"
#include "ui/core/widgets/bd_glyphs.h"
#include "ui/core/widgets/bd_snackbar.h"
#include "application/common/locale_controller.h"
#include "tour/tour_controller.h"
#include "tour/widgets/tour_overlay.h"

#include <QEvent>
#include <QTimer>

#include <stdexcept>

namespace {

// Takes colours and fonts from the theme as it is now, so a theme change during a tour does not
// reach steps already built. Title and description come in as source texts and go through
// appText() here.
TourStep presentedStep(const QString &language, QWidget *target, const QIcon &icon,
                       const QString &title, const QString &description, bool isFirst, bool isLast)
{
    const AppTheme &theme = AppTheme::current();
    const QColor onPrimary = toColor(theme.colors.onPrimary);
    TourStep step;
    step.target = target;
    step.title = appText(language, title);
    step.description = appText(language, description);
    step.backgroundColor = toColor(theme.colors.primary);
    step.skipLabel = appText(language, QStringLiteral("Lewati"));
    step.previousLabel = appText(language, QStringLiteral("Kembali"));
    step.nextLabel =
        appText(language, isLast ? QStringLiteral("Selesai") : QStringLiteral("Lanjut"));
    step.isLast = isLast;
    step.animation = StepAnimation::FadeSlideUp;
    step.highlightShape = HighlightShape::Rectangle;
    step.position = TooltipPosition::Top;
    step.showPrevious = !isFirst;
    step.spotlightPadding = isFirst ? 2 : 0;
    step.titleStyle.font = theme.text.titleMedium.font();
    step.titleStyle.font.setBold(true);
    step.titleStyle.color = onPrimary;
    step.descriptionStyle.font = theme.text.bodyMedium.font();
    step.descriptionStyle.color = withOpacity(theme.colors.onPrimary, 0.9);
    step.descriptionStyle.lineHeight = 1.35;
    step.icon = icon;
    step.iconColor = onPrimary;
    return step;
}

} // namespace

QList<TourStep> buildMainNavigationTourSteps(const QString &language,
                                             const QHash<QString, QWidget *> &itemKeys,
                                             const QList<NavigationTourItem> &items,
                                             QWidget *barKey)
{
    QList<TourStep> steps;
    // With no items the introduction is both first and last: it has no back button and its next
    // button reads "Selesai".
    steps << presentedStep(language, barKey, BdGlyphs::icon(BdGlyphs::swipe),
                           QStringLiteral("Kenali menu utama"),
                           QStringLiteral("Geser menu ke kiri atau kanan untuk melihat seluruh "
                                          "bagian Brindo. Mari kenali fungsi setiap menu."),
                           true, items.isEmpty());
    // Step indexes run one ahead of the items because of the introduction: item 0 becomes step 1,
    // and three items give four steps with i == 2 marked last. reposition() relies on this offset.
    for (int i = 0; i < items.size(); ++i) {
        const NavigationTourItem &item = items.at(i);
        // Only the key is tested, so a key stored with a null widget would pass. In a real run
        // targetsReady() has already asked for a rectangle of each cell.
        if (!itemKeys.contains(item.path))
            throw std::invalid_argument("no bar cell for " + item.path.toStdString());
        steps << presentedStep(language, itemKeys.value(item.path), item.icon, item.label,
                               mainNavigationTourDescription(item.path), false,
                               i == items.size() - 1);
    }
    return steps;
}

NavigationTourStart navigationTourStartFor(const NavigationTourConditions &conditions,
                                           const MainNavigationTourState &state)
{
    // A first use needs all the conditions and a tour not yet seen. If a replay is waiting as
    // well, it takes precedence.
    if (conditions.phoneLayout && conditions.primaryLocation && conditions.signedIn && !state.seen
        && !state.running && conditions.branchReady && conditions.routeCurrent) {
        return state.hasPendingReplay() ? NavigationTourStart::Replay
                                        : NavigationTourStart::FirstUse;
    }
    // A replay does not depend on layout, location or seen. With seen true and a replay pending
    // the test above fails and this one gives Replay; with seen true and none pending the result
    // is None.
    if (state.hasPendingReplay() && conditions.signedIn && conditions.branchReady
        && conditions.routeCurrent && !state.running) {
        return NavigationTourStart::Replay;
    }
    return NavigationTourStart::None;
}

// The delay is copied into m_delay before it is moved into m_attempts. That order comes from the
// declaration order of the members, so m_delay must stay declared before m_attempts.
MainNavigationTour::MainNavigationTour(ProviderContainer &container, MainNavigationTourHost &host,
                                       QWidget *bar, TourStartAttempts::Delay delay)
    : QObject(bar)
    , m_container(container)
    , m_host(host)
    , m_bar(bar)
    , m_delay(delay)
    , m_attempts(new TourStartAttempts([this](bool replay) { return attempt(replay); },
                                       std::move(delay), this))
{
    bar->installEventFilter(this);
    // The handler takes any value and ignores it, since refresh() reads the present state itself;
    // this lets one handler serve providers of different types.
    const auto refreshLater = [this](const auto &) { refresh(); };
    m_container.listen<std::shared_ptr<MainNavigationTourController>>(
        mainNavigationTourControllerProvider, this, refreshLater);
    m_container.listen<std::shared_ptr<AuthSessionNotifier>>(authControllerProvider, this,
                                                             refreshLater);
    m_container.listen<AppMode>(appModeProvider, this, refreshLater);
    m_container.listen<std::shared_ptr<ActiveBranchNotifier>>(activeBranchProvider, this,
                                                              refreshLater);
}

// Raising m_closing first makes refresh() and stop() return at once, should ending the tour lead
// back to them.
MainNavigationTour::~MainNavigationTour()
{
    // The bar is being torn down: its own parts must not be asked for anything now.
    m_closing = true;
    if (m_tour)
        m_tour->end();
    // Goes through the weak pointer and not controller(), which would read the provider container
    // during teardown. If controller() was never called, or its last result is gone, there is
    // nothing to cancel.
    if (const std::shared_ptr<MainNavigationTourController> tour = m_lastController.lock())
        tour->cancel();
}

std::shared_ptr<MainNavigationTourController> MainNavigationTour::controller() const
{
    // Rebuilt for every signed-in user, so it is read afresh each time.
    std::shared_ptr<MainNavigationTourController> tour =
        m_container.read(mainNavigationTourControllerProvider);
    // Kept weakly, so the destructor can reach the last controller without this object keeping a
    // replaced one alive.
    m_lastController = tour;
    return tour;
}

NavigationTourConditions MainNavigationTour::conditions() const
{
    NavigationTourConditions now;
    // The size of the whole window decides, not that of the bar. Without a bar the layout counts
    // as not a phone's.
    now.phoneLayout = m_bar && !BreakpointX::isTablet(m_bar->window()->size());
    now.primaryLocation = m_host.tourOnPrimaryLocation();
    now.signedIn = m_container.read(signedInUserProvider).has_value();
    // Signed-out counts as ready here, because signedIn is tested on its own. The branch is read
    // only for a signed-in user in Pro mode: there a missing branch gives false, while any other
    // mode gives true.
    now.branchReady = !now.signedIn || m_container.read(appModeProvider) != AppMode::Pro
                      || m_container.read(activeBranchProvider)->state().has_value();
    now.routeCurrent = m_host.tourRouteIsCurrent();
    return now;
}

void MainNavigationTour::refresh()
{
    if (m_closing || !m_bar || !m_bar->isVisible())
        return;
    const MainNavigationTourState state = controller()->state();
    // Only schedules a start. The conditions can change before the attempt runs, so attempt()
    // tests them again.
    if (navigationTourStartFor(conditions(), state) != NavigationTourStart::None)
        m_attempts->schedule(state.hasPendingReplay());
}

// Asks for a rectangle for the bar list and for every item, so that a tour does not start while
// one of its steps has nothing to highlight.
bool MainNavigationTour::targetsReady(const QList<NavigationTourItem> &items) const
{
    QWidget *window = m_bar->window();
    if (!tourTargetRect(m_host.tourBarList(), window))
        return false;
    for (const NavigationTourItem &item : items) {
        if (!tourTargetRect(m_host.tourCell(item.path), window))
            return false;
    }
    return true;
}

// Retry is for obstacles that can pass by themselves, a covered page or targets not laid out yet.
// GiveUp is for a missing bar or a state that rules the tour out; a later refresh() can schedule
// anew.
TourStartAttempts::Outcome MainNavigationTour::attempt(bool replay)
{
    if (!m_bar)
        return TourStartAttempts::Outcome::GiveUp;
    if (!m_host.tourRouteIsCurrent())
        return TourStartAttempts::Outcome::Retry;
    const std::shared_ptr<MainNavigationTourController> tour = controller();
    const MainNavigationTourState state = tour->state();
    // Counts as a replay if it was scheduled as one or if one was requested since.
    const bool isReplay = replay || state.hasPendingReplay();
    NavigationTourConditions now = conditions();
    // The route was checked at the top of this call, so the start rule does not hang on a second
    // reading.
    now.routeCurrent = true;
    const NavigationTourStart start = navigationTourStartFor(now, state);
    // A replay is not judged by start: one scheduled as a replay may run even if the state no
    // longer shows it pending, when start could be None.
    const bool allowed = isReplay ? (now.signedIn && now.branchReady && !state.running)
                                  : start == NavigationTourStart::FirstUse;
    if (!allowed)
        return TourStartAttempts::Outcome::GiveUp;
    const QList<NavigationTourItem> items = m_host.tourItems();
    if (!targetsReady(items))
        return TourStartAttempts::Outcome::Retry;
    // Claimed only once the targets are ready, so that a Retry above leaves the controller
    // unclaimed for the next attempt.
    if (!tour->tryBegin(isReplay))
        return TourStartAttempts::Outcome::GiveUp;
    begin(items);
    return TourStartAttempts::Outcome::Done;
}

void MainNavigationTour::begin(const QList<NavigationTourItem> &items)
{
    // A copy for the whole run: step indexes keep pointing at the same destinations even if the
    // host's list changes meanwhile.
    m_frozen = items;
    QHash<QString, QWidget *> keys;
    for (const NavigationTourItem &item : items)
        keys.insert(item.path, m_host.tourCell(item.path));
    const QString language =
        m_container.read(localeControllerProvider)->state().value_or(QStringLiteral("id"));
    if (m_tour) {
        m_tour->end();
        // Deleted from the event loop and not here, so that calls of the old tour still on the
        // stack can return.
        m_tour->deleteLater();
    }
    m_tour = new TourController(
        buildMainNavigationTourSteps(language, keys, m_frozen, m_host.tourBarList()), m_bar,
        [this] { completed(); }, [this] { skipped(); },
        [this](int index, const TourStep &step) { stepChanged(index, step); },
        QColor::fromRgbF(0, 0, 0, float(overlayOpacity)), this);
    // Started only after m_tour is set, because the callbacks read m_tour.
    m_tour->start();
}

void MainNavigationTour::stepChanged(int index, const TourStep &step)
{
    // The introduction highlights the bar itself and needs no scrolling. Other steps are logged by
    // reposition() once they are back on screen.
    if (index == 0)
        logStep(0, step.title);
    else
        reposition(index, step.title);
}

// Ends the overlay, scrolls the cell into view and starts again at the same index. Step index n
// belongs to m_frozen.at(n - 1): with three destinations index 3 is the last valid one and 4 is
// turned away.
void MainNavigationTour::reposition(int index, const QString &title)
{
    if (!m_tour || index < 1 || index > m_frozen.size())
        return;
    m_tour->end();
    const QString path = m_frozen.at(index - 1).path;
    // A cell without a rectangle cannot be highlighted, so the run is cancelled, neither completed
    // nor skipped.
    if (!tourTargetRect(m_host.tourCell(path), m_bar->window())) {
        controller()->cancel();
        return;
    }
    // The bar and this object may be destroyed while the scroll runs, so the callbacks hold a
    // guarded pointer.
    const QPointer<MainNavigationTour> self(this);
    m_host.tourScrollToCell(path, [self, index, title] {
        if (!self)
            return;
        // Shown again only once the scrolled bar is drawn.
        self->later(0, [self, index, title] {
            // During the scroll the tour may have been stopped, or moved on: a callback for step 2
            // is dropped once currentIndex() is 3.
            if (!self || !self->m_bar || !self->m_tour || !self->controller()->state().running
                || self->m_tour->currentIndex() != index) {
                return;
            }
            self->m_tour->startFrom(index);
            self->logStep(index, title);
        });
    });
}

void MainNavigationTour::logStep(int index, const QString &title)
{
    // The log counts from 1, so the introduction is step 1 and the first destination step 2.
    m_container.read(analyticsProvider)
        ->log(QStringLiteral("navigation_tour_step_viewed"),
              {{QStringLiteral("step"), index + 1}, {QStringLiteral("title"), title}});
}

void MainNavigationTour::completed()
{
    // The host is told before saving, so it hears of the end even if markCompleted() throws.
    m_host.tourEnded();
    try {
        controller()->markCompleted();
    } catch (const std::exception &) {
        // Seen in memory until the state is rebuilt; the notice would claim more than that.
        return;
    }
    if (m_bar && m_bar->window())
        BdSnackbar::info(
            m_bar,
            appText(
                m_container.read(localeControllerProvider)->state().value_or(QStringLiteral("id")),
                QStringLiteral("Panduan menu selesai. Anda dapat membukanya "
                               "kembali dari Pengaturan.")));
}

void MainNavigationTour::skipped()
{
    m_host.tourEnded();
    // Counts from 1 like the log, and falls back to 1 if the tour object is already gone.
    const int step = m_tour ? m_tour->currentIndex() + 1 : 1;
    try {
        controller()->markSkipped(step);
    } catch (const std::exception &) {
        // Seen in memory until the state is rebuilt.
    }
}

void MainNavigationTour::stop()
{
    if (m_closing)
        return;
    // The pending attempt goes first, so that none can start a tour after the overlay and the
    // running state are cleared.
    m_attempts->cancel();
    if (m_tour)
        m_tour->end();
    controller()->cancel();
}

// Spontaneous events come from the window system and are ignored. On Show the refresh is queued,
// so it runs from the event loop after the event has been handled. Returning false lets the bar
// receive its events as usual.
bool MainNavigationTour::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_bar || event->spontaneous())
        return false;
    // A bar hidden by the program (not by a minimised window) has gone away for the tour.
    if (event->type() == QEvent::Hide)
        stop();
    else if (event->type() == QEvent::Show)
        QMetaObject::invokeMethod(this, &MainNavigationTour::refresh, Qt::QueuedConnection);
    return false;
}

// Uses the delay given to the constructor, if any. The timer is bound to this object and drops the
// call when it is destroyed; callbacks still guard themselves, as a given delay may not do so.
void MainNavigationTour::later(int ms, std::function<void()> fn)
{
    if (m_delay)
        m_delay(ms, std::move(fn));
    else
        QTimer::singleShot(ms, this, std::move(fn));
}
