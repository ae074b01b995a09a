/*
 * Shows the phone's primary destinations as a row of cells that scrolls sideways, with a fade at
 * the right while more cells lie beyond. render() reads the visible items and the badge count,
 * rebuilds the cells, lays them out and asks for the selected one to be centred. m_lastCentredPath
 * remembers the path already brought to the middle, so a repeated render does not scroll again;
 * code that wants a new centring resets it first. The tour functions let an attached tour find the
 * cells and scroll to them.
 */
#include "ui/core/navigation/mobile_primary_navigation.h"

#include "ui/core/navigation/router/app_router.h"
#include "ui/core/navigation/nav_providers.h"
#include "application/common/shell_language.h"
#include "ui/core/theme/app_theme.h"
#include "ui/core/widgets/bd_badge.h"
#include "application/operations/operations_counter_sources.h"

#include <QEasingCurve>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

namespace {

constexpr int iconSide = 22;
constexpr int labelInset = 4;

QFont cellLabelFont(bool selected)
{
    QFont label = AppTheme::current().text.labelSmall.font();
    label.setWeight(selected ? QFont::Bold : QFont::Medium);
    return label;
}

QString cellLabelText(const QString &label, bool selected, int cellWidth)
{
    // Measured in the font of the cell's own state, since bold text is wider than medium. A cell
    // of 80 leaves 72 for the label.
    return QFontMetricsF(cellLabelFont(selected))
        .elidedText(label, Qt::ElideRight, cellWidth - 2 * labelInset);
}

// One destination: the icon above its label, selected in the primary colour on a tint.
class MobileNavCell final : public QWidget
{
public:
    MobileNavCell(BdIcon icon, QString label, bool selected, bool divider, int badge,
                  std::function<void()> onTap, QWidget *parent)
        : QWidget(parent)
        , m_icon(icon)
        , m_label(std::move(label))
        , m_selected(selected)
        , m_divider(divider)
        , m_badge(badge)
        , m_onTap(std::move(onTap))
    {
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(m_label);
        // The selection is otherwise carried by colour and weight, which a screen reader does not
        // tell.
        setAccessibleDescription(selected ? QStringLiteral("selected") : QString());
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppColorScheme &colors = AppTheme::current().colors;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (m_selected)
            painter.fillRect(rect(), withOpacity(colors.primaryContainer, 0.6));
        // The line stands on the cell's left edge, so the first cell is built without one.
        if (m_divider)
            painter.fillRect(QRect(0, 12, 1, height() - 24), withOpacity(colors.outline, 0.6));
        const QColor tone = toColor(m_selected ? colors.primary : colors.onSurfaceVariant);
        // In a cell of 80 the icon spans x 29 to 51, and the badge is placed at (53, 14).
        const QRectF icon((width() - iconSide) / 2.0, 12, iconSide, iconSide);
        BdIcons::paint(painter, icon, m_icon, tone);
        BdBadge::paint(painter, QPointF(icon.right() + 2, icon.top() + 2), BdBadge::text(m_badge),
                       font());
        painter.setFont(cellLabelFont(m_selected));
        painter.setPen(tone);
        const QRectF text(labelInset, icon.bottom() + 4, width() - 2 * labelInset, 18);
        painter.drawText(text, Qt::AlignHCenter | Qt::AlignTop,
                         cellLabelText(m_label, m_selected, width()));
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Acts on a release inside the cell, so sliding off before letting go does nothing.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_onTap();
    }
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        // The label as drawn at this width, for those who check that it is whole.
        setProperty("shownLabel", cellLabelText(m_label, m_selected, width()));
    }

private:
    BdIcon m_icon;
    QString m_label;
    bool m_selected;
    bool m_divider;
    int m_badge;
    std::function<void()> m_onTap;
};

// The shade over the right edge: transparent to the surface colour, ignoring the mouse.
class RightFade final : public QWidget
{
public:
    explicit RightFade(QWidget *parent)
        : QWidget(parent)
    {
        // Cells under the shade can still be tapped.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setObjectName(QStringLiteral("mobile-primary-navigation-right-fade"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const QRgb surface = AppTheme::current().colors.surface;
        QLinearGradient shade(0, 0, width(), 0);
        shade.setColorAt(0, withOpacity(surface, 0));
        shade.setColorAt(1, withOpacity(surface, 0.94));
        QPainter(this).fillRect(rect(), shade);
    }
};

} // namespace

double mobileNavigationItemWidth(double barWidth)
{
    // Between the limits 4.5 cells fill the bar, so the fifth is cut in half and hints at more. A
    // bar of 360 gives 80; 300 would give 66.7 and is held to 72; 480 would give 106.7 and is held
    // to 88.
    return std::clamp(barWidth / 4.5, 72.0, 88.0);
}

double mobileNavigationCenteredOffset(int index, double cellWidth, double maxOffset,
                                      double visibleWidth)
{
    // With cells of 80, a view of 360 and a maximum of 40, index 2 gives 200 - 180 = 20, while
    // index 3 gives 100 and is held to 40. The inner max keeps the upper bound from falling below
    // 0, which std::clamp requires.
    return std::clamp((index + 0.5) * cellWidth - visibleWidth / 2, 0.0, std::max(0.0, maxOffset));
}

double reversePortraitNavigationInset(int rotation, double topInset, double bottomPadding)
{
    // For rotation 4, a top inset of 40 and a bottom padding of 16 give 24; a padding larger than
    // the inset gives 0.
    return rotation == 4 ? std::max(0.0, topInset - bottomPadding) : 0.0;
}

MobilePrimaryNavigation::MobilePrimaryNavigation(ProviderContainer &container,
                                                 const QString &location,
                                                 std::function<bool()> routeIsCurrent,
                                                 QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_location(location)
    , m_routeIsCurrent(std::move(routeIsCurrent))
{
    setObjectName(QStringLiteral("mobile-primary-navigation-safe-area"));
    setAccessibleName(QStringLiteral("Navigasi utama"));
    setFixedHeight(barHeight);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("mobile-primary-navigation-scroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // layoutCells() sets the row's width itself, so the row can be wider than the view and scroll.
    m_scroll->setWidgetResizable(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_row = new QWidget;
    m_scroll->setWidget(m_row);
    m_row->setAutoFillBackground(false); // setWidget turns it on; the bar paints the surface
    // A child of the bar and not of the scrolled row, so it stays in place while the cells move.
    m_fade = new RightFade(this);
    m_fade->hide();
    connect(m_scroll->horizontalScrollBar(), &QScrollBar::valueChanged, this,
            &MobilePrimaryNavigation::updateFade);
    // A resize can change how far the bar scrolls without moving its value, so the range is
    // watched too.
    connect(m_scroll->horizontalScrollBar(), &QScrollBar::rangeChanged, this,
            &MobilePrimaryNavigation::updateFade);

    // Takes any argument type, as the two providers deliver different ones; render() reads both
    // again.
    const auto rerender = [this](const auto &) { render(); };
    container.listen<QList<PrimaryNavItem>>(visibleMobileNavItemsProvider, this, rerender);
    container.listen<std::shared_ptr<CountSource>>(incomingSelfOrderCountSourceProvider, this,
                                                   rerender);
    render();

    // A page closed over this one (the cashier, pushed by a tap that scrolled the bar to its
    // cell): once this page is the current one again, its own cell goes back to the middle.
    connect(container.read(routerProvider).get(), &AppRouter::stackChanged, this,
            [this](RouteChange change) {
                if (change != RouteChange::Pop)
                    return;
                // Put off to the event loop, so the question is asked after the other handlers of
                // this change have run.
                QTimer::singleShot(0, this, [this] {
                    if (!tourRouteIsCurrent())
                        return;
                    // The path is still the one centred before, so without the reset the next call
                    // would return at once.
                    m_lastCentredPath.reset();
                    ensureSelectedCentered();
                });
            });

    // Attached after the first render(), when the cells exist. The tour is optional: without an
    // attach function nothing is attached here.
    const NavigationTourRunner runner = container.read(navigationTourRunnerProvider);
    if (runner.attach)
        m_tour = runner.attach(container, *this, this);
}

MobilePrimaryNavigation::~MobilePrimaryNavigation() = default;

double MobilePrimaryNavigation::cellWidth() const
{
    return mobileNavigationItemWidth(width());
}

void MobilePrimaryNavigation::render()
{
    m_items = m_container.read(visibleMobileNavItemsProvider);
    // A count that has no value yet shows as 0.
    m_badge =
        m_container.read(incomingSelfOrderCountSourceProvider)->state().valueOrNone().value_or(0);
    // The first matching item wins; when none matches, the first cell is shown as selected.
    m_selected = 0;
    for (int i = 0; i < m_items.size(); ++i) {
        if (m_items[i].matches(m_location)) {
            m_selected = i;
            break;
        }
    }
    // m_cells points at these widgets, so it is emptied right after they are deleted.
    qDeleteAll(m_row->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly));
    m_cells.clear();
    const QString language = shellLanguage(m_container);
    for (int i = 0; i < m_items.size(); ++i) {
        const PrimaryNavItem &item = m_items[i];
        // The captured index fits m_items until the next render(), which replaces the cells along
        // with the list.
        auto *cell = new MobileNavCell(
            item.icon, shellText(m_container, item.label), i == m_selected, i > 0,
            item.path == QLatin1String("/operationsPage") ? m_badge : 0, [this, i] { tap(i); },
            m_row);
        cell->setObjectName(QStringLiteral("mobile-nav-cell-") + item.path.mid(1));
        // A child added to a parent that is already visible stays hidden until it is shown.
        cell->show();
        m_cells.insert(item.path, cell);
    }
    setVisible(!m_items.isEmpty());
    layoutCells();
    ensureSelectedCentered();
    refreshTour();
}

void MobilePrimaryNavigation::layoutCells()
{
    // Rounded so the cells meet without gaps: a bar of 390 gives 86.7, so 87 each and 435 for
    // five. centredOffset() rounds the same way.
    const int w = qRound(cellWidth());
    int x = 0;
    for (const PrimaryNavItem &item : std::as_const(m_items)) {
        if (QWidget *cell = m_cells.value(item.path))
            cell->setGeometry(x, 0, w, barHeight);
        x += w;
    }
    // The sizes of the row and of the scroll area decide the scroll range, so both are set before
    // updateFade() reads it.
    m_row->resize(x, barHeight);
    m_scroll->setGeometry(rect());
    m_fade->setGeometry(width() - fadeWidth, 0, fadeWidth, barHeight);
    m_fade->raise();
    updateFade();
}

void MobilePrimaryNavigation::updateFade()
{
    const QScrollBar *bar = m_scroll->horizontalScrollBar();
    // Scroll values are whole numbers, so this asks for at least one pixel left to the right.
    const bool shown = isVisible() && bar->maximum() - bar->value() > 0.5;
    // Runs on each step of a scroll, and mostly nothing has changed.
    if (shown == m_fadeShown)
        return;
    m_fadeShown = shown;
    m_fade->setVisible(shown);
}

void MobilePrimaryNavigation::scrollTo(double offset, std::function<void()> done)
{
    // Stopped first, so two animations do not pull at the scroll bar together. A scroll cut short
    // does not call its done, because finished() comes when the end is reached.
    if (m_scrollAnimation)
        m_scrollAnimation->stop();
    QScrollBar *bar = m_scroll->horizontalScrollBar();
    auto *animation = new QPropertyAnimation(bar, "value", this);
    animation->setDuration(scrollMs);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    animation->setStartValue(bar->value());
    animation->setEndValue(qRound(offset));
    if (done)
        connect(animation, &QPropertyAnimation::finished, this, std::move(done));
    m_scrollAnimation = animation;
    // The animation deletes itself when it stops, so repeated scrolls do not pile up under the
    // bar.
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// Reads the scroll bar's maximum, so layoutCells() must have run for the current width.
double MobilePrimaryNavigation::centredOffset(int index) const
{
    // The cells as laid out, a whole number of pixels wide each.
    return mobileNavigationCenteredOffset(index, qRound(cellWidth()),
                                          m_scroll->horizontalScrollBar()->maximum(), width());
}

void MobilePrimaryNavigation::ensureSelectedCentered()
{
    // m_selected is 0 for an empty list too, so the lookup below needs this test.
    if (m_items.isEmpty())
        return;
    const QString path = m_items[m_selected].path;
    if (m_lastCentredPath == path)
        return;
    // Noted before the scroll starts, so several calls in the same turn schedule one scroll.
    m_lastCentredPath = path;
    // After the frame is laid out: each page's bar starts at its beginning and brings its cell
    // to the middle.
    QTimer::singleShot(0, this, [this, index = m_selected] {
        // Tested again because the bar may have been hidden, or the list rebuilt shorter, since
        // the call was scheduled.
        if (!isVisible() || index >= m_items.size()) {
            // Shown later (a page under a pushed one): centred then.
            m_lastCentredPath.reset();
            return;
        }
        scrollTo(centredOffset(index));
    });
}

void MobilePrimaryNavigation::tap(int index)
{
    if (index < 0 || index >= m_items.size())
        return;
    // m_lastCentredPath keeps this page's own path, which is why the pop handler resets it once
    // the cashier screen closes.
    scrollTo(centredOffset(index));
    // A copy, so the path stays valid if navigating rebuilds m_items.
    const QString path = m_items[index].path;
    AppRouter &router = *m_container.read(routerProvider);
    // The cashier screen opens over the current page, with a back arrow and no bar.
    if (path == QLatin1String("/pOSPage"))
        router.push(path);
    else
        router.go(path);
}

void MobilePrimaryNavigation::tourEnded()
{
    // The tour leaves the bar on its last cell: back to this page's own.
    m_lastCentredPath.reset();
    ensureSelectedCentered();
}

void MobilePrimaryNavigation::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Laid out first, since centring depends on the new cell width and scroll range.
    layoutCells();
    // Cells of a new width: the middle lies elsewhere.
    if (event->oldSize().width() != width())
        m_lastCentredPath.reset();
    // After a change of height alone the path is still noted, and this returns at once unless a
    // centring is due.
    ensureSelectedCentered();
}

void MobilePrimaryNavigation::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // While the bar was hidden the centring was dropped and the fade counted as not shown, so both
    // are worked out again here.
    ensureSelectedCentered();
    updateFade();
    refreshTour();
}

void MobilePrimaryNavigation::paintEvent(QPaintEvent *)
{
    const AppColorScheme &colors = AppTheme::current().colors;
    QPainter painter(this);
    painter.fillRect(rect(), toColor(colors.surface));
    // A soft shadow above the bar.
    QLinearGradient shadow(0, 0, 0, 4);
    // Drawn in the bar's own top 4 pixels, as a widget cannot paint outside itself.
    shadow.setColorAt(0, withOpacity(colors.shadow, 0.12));
    shadow.setColorAt(1, withOpacity(colors.shadow, 0));
    painter.fillRect(QRect(0, 0, width(), 4), shadow);
}

void MobilePrimaryNavigation::refreshTour()
{
    if (!m_tour)
        return;
    // The runner is read again on each refresh, and its refresh function may be unset.
    const NavigationTourRunner runner = m_container.read(navigationTourRunnerProvider);
    if (runner.refresh)
        runner.refresh(m_tour);
}

QWidget *MobilePrimaryNavigation::tourCell(const QString &path) const
{
    // Null for a path without a cell.
    return m_cells.value(path);
}

QStringList MobilePrimaryNavigation::tourPaths() const
{
    // In the order of m_items, so a position in this list is also a cell index, as
    // tourScrollToCell() needs.
    QStringList paths;
    for (const PrimaryNavItem &item : m_items)
        paths << item.path;
    return paths;
}

bool MobilePrimaryNavigation::tourOnPrimaryLocation() const
{
    return isMobilePrimaryLocation(m_location);
}

bool MobilePrimaryNavigation::tourRouteIsCurrent() const
{
    // Without a callback the page counts as the current one.
    return !m_routeIsCurrent || m_routeIsCurrent();
}

void MobilePrimaryNavigation::tourScrollToCell(const QString &path, std::function<void()> done)
{
    const qsizetype index = tourPaths().indexOf(path);
    // A path without a cell still calls done, so a caller waiting for the scroll can go on.
    if (index < 0) {
        if (done)
            done();
        return;
    }
    scrollTo(centredOffset(int(index)), std::move(done));
}
