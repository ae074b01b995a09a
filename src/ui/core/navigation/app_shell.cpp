/*
 * Builds a page's frame from three stacked hosts (top bar, body, bottom) and refills them when the
 * window crosses the tablet line. rebuild() first has appShellFrame work out a plain description,
 * kept in m_frame; the top bar, body and phone bar are then made from it. The page's own widgets
 * arrive in m_options and are kept through a rebuild, while the bar's indicators, the phone bar
 * and the workspace frame are thrown away and made again. The end drawer and the floating action
 * belong to no layout, so placeOverlays() positions them by hand after each build and resize.
 */
#include "ui/core/navigation/app_shell.h"

#include "ui/core/navigation/router/app_router.h"
#include "ui/core/navigation/app_bar_account_action.h"
#include "ui/core/navigation/mobile_primary_navigation.h"
#include "ui/core/navigation/self_order_inbox_indicator.h"
#include "application/common/shell_language.h"
#include "ui/core/navigation/shell_services.h"
#include "ui/core/navigation/sync_status_indicator.h"
#include "ui/core/widgets/bd_top_bar_action.h"
#include "ui/core/navigation/tablet_workspace_frame.h"
#include "ui/core/responsive/breakpoint_x.h"
#include "ui/core/theme/app_theme.h"
#include "ui/core/widgets/bd_back_request.h"
#include "ui/core/widgets/bd_elided_label.h"
#include "ui/core/widgets/bd_icons.h"
#include "ui/core/navigation/active_branch_selector.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>

namespace {

constexpr int branchSelectorMaxWidth = 320;
// The top row's gap between its widgets and its margin at the right, while it has the room.
constexpr int topRowGap = 8;
constexpr int topRowRight = 8;

// The top bar's surface with a line under it.
class TopBarSurface final : public QWidget
{
public:
    explicit TopBarSurface(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("appShellTopBar"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppColorScheme &colors = AppTheme::current().colors;
        QPainter painter(this);
        painter.fillRect(rect(), toColor(colors.surface));
        // The line takes the bottom pixel row, which the top row's bottom margin of 1 keeps free
        // of widgets.
        painter.fillRect(QRect(0, height() - 1, width(), 1), toColor(colors.outline));
    }
};

// The back arrow of the top bar.
class BackArrow final : public QWidget
{
public:
    BackArrow(std::function<void()> onTap, QWidget *parent)
        : QWidget(parent)
        , m_onTap(std::move(onTap))
    {
        setObjectName(QStringLiteral("appShellBack"));
        setCursor(Qt::PointingHandCursor);
        setFixedSize(44, 44);
        setToolTip(QStringLiteral("Kembali"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppColorScheme &colors = AppTheme::current().colors;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The hover state is read while painting, so the enter and leave handlers only need to ask
        // for a repaint.
        if (underMouse()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(withOpacity(colors.onSurface, 0.06));
            painter.drawEllipse(QRectF(rect()).adjusted(2, 2, -2, -2));
        }
        QRectF icon(0, 0, 24, 24);
        icon.moveCenter(QRectF(rect()).center());
        BdIcons::paint(painter, icon, BdIcon::ArrowBack, toColor(colors.onSurface));
    }
    void enterEvent(QEnterEvent *) override { update(); }
    void leaveEvent(QEvent *) override { update(); }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Dragging off the arrow before letting go cancels the tap, because the release then falls
        // outside rect().
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_onTap();
    }

private:
    std::function<void()> m_onTap;
};

// The phone end drawer: a scrim over the frame and the panel sliding in from the right edge.
class SideDrawer final : public QWidget
{
public:
    // The content is reparented into the panel, so the drawer owns it from here on. The drawer
    // starts hidden with m_t at 0 and appears only through setValue().
    SideDrawer(QWidget *content, std::function<void()> close, QWidget *parent)
        : QWidget(parent)
        , m_close(std::move(close))
    {
        setObjectName(QStringLiteral("appShellDrawer"));
        setCursor(Qt::PointingHandCursor);
        m_panel = new QWidget(this);
        m_panel->setObjectName(QStringLiteral("appShellDrawerPanel"));
        // A child without a cursor of its own shows its parent's, so without this the scrim's
        // pointing hand would also appear over the panel.
        m_panel->setCursor(Qt::ArrowCursor);
        m_panel->setAutoFillBackground(true);
        QPalette surface = m_panel->palette();
        // The panel's colour is taken from the theme once, at construction, whereas the scrim and
        // its shadow are worked out on each paint.
        surface.setColor(QPalette::Window, toColor(AppTheme::current().colors.surface));
        m_panel->setPalette(surface);
        auto *column = new QVBoxLayout(m_panel);
        column->setContentsMargins(0, 0, 0, 0);
        content->setParent(m_panel);
        column->addWidget(content);
        hide();
    }

    QWidget *panel() const { return m_panel; }
    double value() const { return m_t; }
    void setValue(double t)
    {
        m_t = t;
        // At 0 the drawer is really hidden, not just transparent; a visible scrim would cover the
        // page and catch its clicks.
        setVisible(t > 0);
        if (t > 0)
            raise();
        place();
        update();
    }
    void place()
    {
        if (!parentWidget())
            return;
        setGeometry(parentWidget()->rect());
        const double width = sideDrawerWidth(window()->width());
        // The panel keeps its full width and slides. With shell and window both 400 wide the panel
        // is 320: m_t 0 puts it at x 400, just past the right edge, 0.5 at x 240 and 1 at x 80.
        m_panel->setGeometry(int(this->width() - width + (1 - m_t) * width), 0, int(width),
                             height());
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // The scrim and the edge shadow both scale with m_t, so they fade in step with the slide;
        // fully open, the scrim is half-opaque black.
        painter.fillRect(rect(), withOpacity(qRgb(0, 0, 0), 0.5 * m_t));
        // The panel's raised edge.
        QLinearGradient shadow(m_panel->x() - 12, 0, m_panel->x(), 0);
        shadow.setColorAt(0, withOpacity(qRgb(0, 0, 0), 0));
        shadow.setColorAt(1, withOpacity(qRgb(0, 0, 0), 0.2 * m_t));
        painter.fillRect(QRect(m_panel->x() - 12, 0, 12, height()), shadow);
    }
    // Clicks that the panel's children ignore travel up to here as well, so the position is tested
    // and only a release on the scrim closes the drawer.
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton
            && !m_panel->geometry().contains(event->position().toPoint()))
            m_close();
    }

private:
    QWidget *m_panel = nullptr;
    std::function<void()> m_close;
    // The last value set, from 0 closed to 1 open; drawerValue() reads it back.
    double m_t = 0;
};

// Judges the size of the whole window, not of the widget. A widget that has no parent yet is its
// own window, so the answer can change once it is placed.
bool isTabletWindow(const QWidget *widget)
{
    return BreakpointX::isTablet(widget->window()->size());
}

} // namespace

// The hosts come first, then the page's widgets are reparented into them, then the drawer and its
// animation; rebuild() runs last because it uses all of these.
AppShell::AppShell(ProviderContainer &container, const QString &location, bool pushed,
                   AppShellOptions options, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_location(location)
    , m_pushed(pushed)
    , m_options(std::move(options))
{
    setObjectName(QStringLiteral("appShell"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    m_topBar = new TopBarSurface(this);
    m_topRow = new QHBoxLayout(m_topBar);
    m_topRow->setContentsMargins(8, 0, topRowRight, 1);
    m_topRow->setSpacing(topRowGap);
    m_column->addWidget(m_topBar);
    m_bodyHost = new QWidget(this);
    auto *bodyLayout = new QVBoxLayout(m_bodyHost);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    m_column->addWidget(m_bodyHost, 1);
    m_bottomHost = new QWidget(this);
    auto *bottomLayout = new QVBoxLayout(m_bottomHost);
    bottomLayout->setContentsMargins(0, 0, 0, 0);
    m_column->addWidget(m_bottomHost);

    if (!m_options.body)
        m_options.body = new QWidget;
    // setParent() leaves a widget invisible even if it was showing before, which is why the body,
    // the actions and the floating action get an explicit show() when they are placed.
    m_options.body->setParent(m_bodyHost);
    if (m_options.titleView) {
        m_options.titleView->setParent(this);
        m_options.titleView->hide(); // shown only where the phone bar places it
    }
    for (QWidget *action : std::as_const(m_options.actions))
        action->setParent(m_topBar);
    if (m_options.bottomBar)
        m_options.bottomBar->setParent(m_bottomHost);
    if (m_options.floatingAction)
        m_options.floatingAction->setParent(this);
    if (m_options.endDrawer)
        m_drawer = new SideDrawer(
            m_options.endDrawer, [this] { closeEndDrawer(); }, this);
    // One animation serves both ways: it runs from 0 to 1 to open, and backward to close. It
    // exists even without a drawer, hence the check in its handler.
    m_drawerAnimation = new QVariantAnimation(this);
    m_drawerAnimation->setStartValue(0.0);
    m_drawerAnimation->setEndValue(1.0);
    connect(m_drawerAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        if (m_drawer)
            static_cast<SideDrawer *>(m_drawer)->setValue(v.toDouble());
    });
    rebuild();
}

AppShell::~AppShell() = default;

AppShell *AppShell::of(QWidget *widget)
{
    // The search begins at the widget itself, so a shell passed in returns itself. A null widget
    // gives null, as the loop never starts.
    for (QWidget *w = widget; w; w = w->parentWidget()) {
        if (auto *shell = qobject_cast<AppShell *>(w))
            return shell;
    }
    return nullptr;
}

void AppShell::setBackBlocked(bool blocked)
{
    // No rebuild is needed, because handlePhoneBack() and event() read the flag at each press.
    m_options.backBlocked = blocked;
}

void AppShell::openEndDrawer()
{
    // On tablets the request is dropped unless the page allows the drawer there; rebuild() applies
    // the same rule to a drawer that is already open.
    if (!m_drawer || (m_frame.tablet && !m_options.endDrawerOnTablets))
        return;
    m_drawerAnimation->stop();
    m_drawerAnimation->setDirection(QAbstractAnimation::Forward);
    m_drawerAnimation->setDuration(drawerOpenMs);
    m_drawerAnimation->setCurrentTime(int(drawerValue() * drawerOpenMs));
    m_drawerAnimation->start();
}

void AppShell::closeEndDrawer()
{
    if (!m_drawer)
        return;
    m_drawerAnimation->stop();
    m_drawerAnimation->setDirection(QAbstractAnimation::Backward);
    m_drawerAnimation->setDuration(drawerCloseMs);
    m_drawerAnimation->setCurrentTime(int(drawerValue() * drawerCloseMs));
    m_drawerAnimation->start();
}

double AppShell::drawerValue() const
{
    // The cast holds because the constructor is the only place that sets m_drawer, and it stores a
    // SideDrawer.
    return m_drawer ? static_cast<SideDrawer *>(m_drawer)->value() : 0.0;
}

QWidget *AppShell::drawerPanel() const
{
    return m_drawer ? static_cast<SideDrawer *>(m_drawer)->panel() : nullptr;
}

// Tries the steps in a fixed order: blocked, drawer, router stack, back target, home page. The
// first that applies uses up the press. The page's onBack is not asked here; that is
// handlePageBack()'s part.
bool AppShell::handlePhoneBack()
{
    // Returning true without doing anything swallows the press, so the page stays where it is.
    if (m_options.backBlocked || m_container.read(exitBackupInProgressProvider)->state())
        return true;
    if (drawerValue() > 0) {
        closeEndDrawer();
        return true;
    }
    AppRouter &router = *m_container.read(routerProvider);
    if (router.canPop()) {
        router.pop();
        return true;
    }
    if (m_frame.backTarget) {
        router.go(*m_frame.backTarget);
        return true;
    }
    // On the home page with nothing to pop and no back target there is nowhere left to go, so
    // false hands the press back to the caller.
    if (m_frame.location == QLatin1String("/homePage"))
        return false;
    router.go(QStringLiteral("/homePage"));
    return true;
}

bool AppShell::handlePageBack()
{
    // A page that set no onBack counts as not having used the press.
    return m_options.onBack && m_options.onBack();
}

bool AppShell::event(QEvent *event)
{
    // Offered when the scaffold stands in a pushed page: a blocked back or the page's own step
    // keeps the page open.
    if (event->type() == BdBackRequest::eventType()) {
        // A blocked back is tested first, so the page's onBack does not take a step while back is
        // blocked. True is returned in either case; the accepted flag carries the answer.
        if (m_options.backBlocked || handlePageBack())
            event->accept();
        return true;
    }
    return QWidget::event(event);
}

void AppShell::leadingPressed()
{
    // The page may use the arrow for a step inside its own content; only when it declines does the
    // router move.
    if (handlePageBack())
        return;
    AppRouter &router = *m_container.read(routerProvider);
    if (m_frame.leading == ShellLeading::Pop)
        router.pop();
    else if (m_frame.leading == ShellLeading::BackToTarget && m_frame.backTarget)
        router.go(*m_frame.backTarget);
}

void AppShell::rebuild()
{
    const bool tablet = isTabletWindow(this);
    // Remembers which layout is standing, so resizeEvent() and showEvent() can tell when it no
    // longer matches the window.
    m_builtTablet = tablet;
    m_frame = appShellFrame(tablet, m_pushed, m_location,
                            {m_options.title, m_options.description, m_options.backRoute},
                            shellLanguage(m_container));
    buildTopBar();

    // Body: beside the workspace sidebar on tablets.
    QWidget *body = m_options.body;
    if (m_workspaceFrame) {
        // The body must be taken out before the delete, since a widget destroys its children and
        // the body would go with the old frame.
        m_workspaceFrame->takeBody(m_bodyHost);
        delete m_workspaceFrame;
    }
    QLayout *bodyLayout = m_bodyHost->layout();
    // After a phone build the body still sits in this layout and has to leave it before a
    // workspace frame may take it. On the first build the layout is empty and this does nothing.
    bodyLayout->removeWidget(body);
    if (m_frame.workspace) {
        m_workspaceFrame = new TabletWorkspaceFrame(m_container, *m_frame.workspace,
                                                    m_frame.location, body, m_bodyHost);
        bodyLayout->addWidget(m_workspaceFrame);
    } else {
        body->setParent(m_bodyHost);
        bodyLayout->addWidget(body);
    }
    body->show();

    // Bottom: the page's own bar, else the phone bar on the phone hubs.
    delete m_phoneBar;
    QLayout *bottomLayout = m_bottomHost->layout();
    if (m_options.bottomBar) {
        bottomLayout->addWidget(m_options.bottomBar);
    } else if (m_frame.phoneBar) {
        m_phoneBar = new MobilePrimaryNavigation(
            m_container, m_frame.location,
            [this] {
                // True only while this shell is visible and the router still stands on its page.
                // m_frame.location has no query, so the router's location goes through
                // appShellPath() too: "/settingsPage?x=1" then equals "/settingsPage".
                return isVisible()
                       && appShellPath(m_container.read(routerProvider)->location())
                              == m_frame.location;
            },
            m_bottomHost);
        bottomLayout->addWidget(m_phoneBar);
    }
    // Deleting the phone bar also cleared its QPointer, so with neither bar the host is hidden and
    // takes no height in the column.
    m_bottomHost->setVisible(m_options.bottomBar || m_phoneBar);

    if (m_drawer && tablet && !m_options.endDrawerOnTablets && drawerValue() > 0) {
        // The animation is stopped first, or its next tick would set a value above 0 and show the
        // drawer again. The drawer then shuts at once, without sliding.
        m_drawerAnimation->stop();
        static_cast<SideDrawer *>(m_drawer)->setValue(0);
    }
    placeOverlays();
}

void AppShell::buildTopBar()
{
    // The page's own widgets stay; the scaffold's are made again.
    while (QLayoutItem *item = m_topRow->takeAt(0)) {
        QWidget *widget = item->widget();
        // takeAt() hands over the layout item; deleting it leaves the widget alive, to be hidden
        // or dropped below.
        delete item;
        if (!widget)
            continue;
        // The page's widgets are hidden because not all of them return: titleView has no place in
        // the tablet bar. Those that do return are shown again when added.
        if (widget == m_options.titleView || m_options.actions.contains(widget))
            widget->hide();
        else
            widget->deleteLater();
    }
    // deleteLater() keeps the old widgets alive until control is back in the event loop, so the
    // pointers are cleared by hand; otherwise the accessors could return a widget about to go.
    m_leading = nullptr;
    m_branchSelector = nullptr;
    m_accountAction = nullptr;
    const bool tablet = m_frame.tablet;
    m_topBar->setFixedHeight(tablet ? tabletTopBarHeight
                                    : m_options.toolbarHeight.value_or(phoneTopBarHeight));
    const bool leading = m_frame.leading != ShellLeading::None && !m_options.hideBackArrow;
    // With the arrow the margin is 4, and the 24-wide icon centred in its 44-wide button begins 10
    // further in, at 14, close to the 16 used without an arrow. The right margin and the spacing
    // are reset because fitPhoneTitle() may have brought them to 0.
    m_topRow->setContentsMargins(leading ? 4 : 16, 0, topRowRight, 1);
    m_topRow->setSpacing(topRowGap);

    if (leading) {
        m_leading = new BackArrow([this] { leadingPressed(); }, m_topBar);
        m_topRow->addWidget(m_leading, 0, Qt::AlignVCenter);
    }
    if (tablet) {
        auto *block = new QWidget(m_topBar);
        block->setObjectName(QStringLiteral("tabletTitleBlock"));
        auto *lines = new QVBoxLayout(block);
        lines->setContentsMargins(0, 0, 0, 0);
        lines->setSpacing(0);
        auto *first = new BdElidedLabel(AppTextRole::TitleLarge, 1, block);
        first->setObjectName(QStringLiteral("titleLine"));
        first->setText(m_frame.titleLine);
        auto *second = new BdElidedLabel(AppTextRole::BodySmall, 1, block);
        second->setObjectName(QStringLiteral("subtitleLine"));
        second->setTone(AppTextTone::Muted);
        second->setText(m_frame.subtitleLine);
        // Equal stretches above and below keep the two lines together in the middle of the bar.
        lines->addStretch(1);
        lines->addWidget(first);
        lines->addWidget(second);
        lines->addStretch(1);
        m_topRow->addWidget(block, 1);
    } else if (m_options.titleView) {
        m_topRow->addWidget(m_options.titleView, 1, Qt::AlignVCenter);
        m_options.titleView->show();
    } else {
        auto *title = new BdElidedLabel(AppTextRole::TitleLarge, 1, m_topBar);
        title->setObjectName(QStringLiteral("titleLine"));
        title->setText(shellText(m_container, m_options.title));
        m_topRow->addWidget(title, 1, Qt::AlignVCenter);
    }
    auto *selfOrder = new SelfOrderInboxIndicator(m_container, m_topBar);
    m_topRow->addWidget(selfOrder, 0, Qt::AlignVCenter);
    m_syncChip = new SyncStatusIndicator(m_container, m_topBar);
    // The chip's width and whether it is shown both enter the fit, so a changed look has the
    // title's share worked out again.
    connect(m_syncChip, &SyncStatusIndicator::lookChanged, this, &AppShell::fitPhoneTitle);
    m_topRow->addWidget(m_syncChip, 0, Qt::AlignVCenter);
    if (tablet && m_frame.branchMode != TabletBranchSelectorMode::Hidden) {
        m_branchSelector =
            new ActiveBranchSelector(m_container,
                                     {true, true, branchSelectorMaxWidth,
                                      m_frame.branchMode == TabletBranchSelectorMode::Concrete},
                                     m_topBar);
        m_topRow->addWidget(m_branchSelector);
    }
    for (QWidget *action : std::as_const(m_options.actions)) {
        m_topRow->addWidget(action, 0, Qt::AlignVCenter);
        action->show();
    }
    if (m_frame.accountAction) {
        m_accountAction = new AppBarAccountAction(m_container, m_topBar);
        m_topRow->addWidget(m_accountAction);
    }
    // Comes last because it measures the widgets already standing in the row.
    fitPhoneTitle();
}

void AppShell::fitPhoneTitle()
{
    // Only a direct child counts: the tablet's label of the same name sits inside its title block.
    // A page with its own titleView has no such label, and the row is left as it is.
    auto *title = m_topBar->findChild<BdElidedLabel *>(QStringLiteral("titleLine"),
                                                       Qt::FindDirectChildrenOnly);
    if (!title || m_frame.tablet)
        return;
    const bool chipShown = m_syncChip && !m_syncChip->isHidden();
    int shown = 0; // the widgets beside the title, each one gap apart from the one before
    int whole = 0; // the actions with their labels
    int least = 0; // the actions down to their icons
    QList<BdTopBarAction *> labelled;
    for (int i = 0; i < m_topRow->count(); ++i) {
        QWidget *widget = m_topRow->itemAt(i)->widget();
        if (!widget || widget == title || widget->isHidden())
            continue;
        // A title with n widgets beside it has n gaps. The chip counts for its gap here, but its
        // width is kept apart since it has a long and a compact form.
        ++shown;
        if (widget == m_syncChip)
            continue;
        if (auto *action = qobject_cast<BdTopBarAction *>(widget))
            labelled << action;
        whole += widget->sizeHint().width();
        least += widget->minimumSizeHint().width();
    }
    const int left = m_topRow->contentsMargins().left();
    // The window's width: the shell's own may be held wider by the minimums set here before.
    const auto room = [&](int gap, int right) {
        // In a 360 window with a left margin of 16, a right margin of 8 and three widgets at gap
        // 8, this leaves 360 - 16 - 8 - 24 = 312. With the gap and right margin at 0 it leaves
        // 344.
        return std::max(0, window()->width() - left - right - shown * gap);
    };
    const int titleWidth = title->sizeHint().width();
    const auto fits = [&](int chip, int gap, int right) {
        return titleWidth + whole + chip <= room(gap, right);
    };
    // In order, what gives way: the chip's word (its count stays), the gaps between the widgets
    // (an action brings its own padding), then the labels of the actions.
    int chip = chipShown ? m_syncChip->fullWidth() : 0;
    int gap = topRowGap;
    int right = topRowRight;
    if (chipShown && !fits(chip, gap, right)) {
        m_syncChip->setCompact(true);
        // The width is read again after the switch, as the compact chip has a new size hint.
        chip = m_syncChip->sizeHint().width();
    } else if (chipShown) {
        // Brings the word back once the window is wide enough again.
        m_syncChip->setCompact(false);
    }
    // The gaps are given up only when that alone saves the labels. With room for 312, or 344
    // without gaps, a need of 330 drops them; a need of 350 keeps them and shortens the labels
    // instead.
    if (!fits(chip, gap, right) && fits(chip, 0, 0)) {
        gap = 0;
        right = 0;
    }
    m_topRow->setSpacing(gap);
    QMargins margins = m_topRow->contentsMargins();
    margins.setRight(right);
    m_topRow->setContentsMargins(margins);
    const bool labelsWhole = fits(chip, gap, right);
    // Pinning the minimum to the size hint stops the layout from squeezing a label that fits. A
    // minimum of 0 lets the action shrink to its minimumSizeHint.
    for (BdTopBarAction *action : std::as_const(labelled))
        action->setMinimumWidth(labelsWhole ? action->sizeHint().width() : 0);
    const int others = chip + (labelsWhole ? whole : least);
    // The title is promised its full width or whatever the others leave, if that is less: with
    // room 312, others 150 and a title of 200 it gets 162 and is cut short.
    title->setMinimumWidth(std::min(titleWidth, std::max(0, room(gap, right) - others)));
}

void AppShell::placeOverlays()
{
    if (m_options.floatingAction) {
        // A fixed height (the kit's buttons) wins over a hint taken before the style is applied.
        const QSize size = m_options.floatingAction->sizeHint().expandedTo(
            m_options.floatingAction->minimumSize());
        // Before the first show the bar is not visible yet and its height not laid out.
        const int bottom = m_bottomHost->isHidden()
                               ? 0
                               : qMax(m_bottomHost->height(), m_bottomHost->sizeHint().height());
        // Sits 16 in from the right edge and 16 above the bottom bar. In a 400 by 800 shell with a
        // bar of 64, a 56 by 56 button lands at x 328, y 664.
        m_options.floatingAction->setGeometry(width() - size.width() - 16,
                                              height() - bottom - size.height() - 16, size.width(),
                                              size.height());
        m_options.floatingAction->raise();
        m_options.floatingAction->show();
    }
    if (m_drawer)
        static_cast<SideDrawer *>(m_drawer)->place();
}

void AppShell::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Only crossing the tablet line costs a full rebuild; other resizes just refit the title and
    // move the overlays.
    if (m_builtTablet != isTabletWindow(this)) {
        rebuild();
    } else {
        fitPhoneTitle();
        placeOverlays();
    }
}

void AppShell::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The constructor may have run before the shell stood in its final window, so the choice of
    // layout is checked again now that the window is known.
    if (m_builtTablet != isTabletWindow(this))
        rebuild();
}
