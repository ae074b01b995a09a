/*
 * Shows a page body with its workspace's sidebar on the left. TabletSidebar reads the role, mode,
 * flags and counters from the container, has tabletSidebarSections turn them into sections and
 * builds one tile per entry; a change in a provider it listens to rebuilds the whole column. A tap
 * runs the tile's callback, which goes through open to the router. The location is fixed when the
 * sidebar is made, so selecting another tile takes a new sidebar. TabletWorkspaceFrame sets the
 * sidebar's width from the top-level window and can hand the body back before it is destroyed.
 */
#include "ui/core/navigation/tablet_workspace_frame.h"

#include "ui/core/navigation/router/app_router.h"
#include "application/common/shell_language.h"
#include "application/core/app_mode/app_mode_providers.h"
#include "application/core/session/session_providers.h"
#include "ui/core/theme/app_theme.h"
#include "ui/core/widgets/bd_badge.h"
#include "ui/core/widgets/bd_elided_label.h"
#include "application/loyalty/loyalty_manager_provider.h"
#include "application/operations/operations_counters_provider.h"
#include "application/settings/feature_flags.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// One page of the sidebar.
class SidebarTile final : public QWidget
{
public:
    // Entry and selection stay fixed for the tile's life; TabletSidebar::render replaces tiles
    // instead of updating them.
    SidebarTile(const SidebarEntry &entry, const QString &label, bool selected,
                std::function<void()> onTap, QWidget *parent)
        : QWidget(parent)
        , m_entry(entry)
        , m_selected(selected)
        , m_onTap(std::move(onTap))
    {
        setCursor(Qt::PointingHandCursor);
        setObjectName(selected ? QStringLiteral("selectedSidebarTile")
                               : QStringLiteral("sidebarTile"));
        setToolTip(label);
        auto *row = new QHBoxLayout(this);
        // The margins keep the text off what paintEvent draws: on the left 52 pixels, for the
        // 30-pixel icon square at x 12 and a gap of 10, and on the right 32, for the 18-pixel
        // chevron that ends 12 from the edge. They have to change together with the numbers in
        // paintEvent.
        row->setContentsMargins(12 + 30 + 10, 6, 12 + 20, 6);
        auto *text = new BdElidedLabel(AppTextRole::BodyMedium, 2, this);
        text->setText(label);
        text->setWeight(selected ? 700 : 500);
        if (selected)
            text->setTone(AppTextTone::Primary);
        row->addWidget(text, 1, Qt::AlignVCenter);
        // Makes room for the badge, which is painted and so unknown to the layout. In a tile 232
        // wide the chevron starts at 202 and the badge is placed at 188, while the text ends at
        // 176 or before.
        if (entry.badge > 0)
            row->addSpacing(24);
        // A minimum only: a taller label can stretch the tile, which is why paintEvent centres
        // everything on height().
        setMinimumHeight(44);
    }

    const SidebarEntry &entry() const { return m_entry; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppColorScheme &colors = AppTheme::current().colors;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (m_selected || underMouse()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(withOpacity(colors.primaryContainer, m_selected ? 0.6 : 0.3));
            painter.drawRoundedRect(QRectF(rect()).adjusted(4, 1, -4, -1), 6, 6);
        }
        const QRectF square(12, (height() - 30) / 2.0, 30, 30);
        painter.setPen(Qt::NoPen);
        painter.setBrush(withOpacity(colors.primary, 0.12));
        painter.drawRoundedRect(square, 8, 8);
        QRectF icon(0, 0, 17, 17);
        icon.moveCenter(square.center());
        BdIcons::paint(painter, icon, m_entry.icon, toColor(colors.primary));
        const QRectF chevron(width() - 12 - 18, (height() - 18) / 2.0, 18, 18);
        BdIcons::paint(painter, chevron, BdIcon::ChevronRight, toColor(colors.onSurfaceVariant));
        BdBadge::paint(painter, QPointF(chevron.left() - 14, height() / 2.0),
                       BdBadge::text(m_entry.badge), font());
    }
    // The hover fill depends on underMouse(), and a plain widget isn't repainted when the pointer
    // enters or leaves, so both events ask for it.
    void enterEvent(QEnterEvent *) override { update(); }
    void leaveEvent(QEvent *) override { update(); }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Qt sends the release to the pressed widget even when the pointer has left it, so the
        // rect check lets a tap be cancelled by dragging off the tile.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_onTap();
    }

private:
    SidebarEntry m_entry;
    bool m_selected;
    // Called without a check for being empty, so the caller has to pass a callable.
    std::function<void()> m_onTap;
};

// An upper-cased section label; later ones have a thin line above.
class SectionLabel final : public QWidget
{
public:
    SectionLabel(const QString &text, bool first, QWidget *parent)
        : QWidget(parent)
        , m_first(first)
    {
        auto *column = new QVBoxLayout(this);
        // For a later label the top margin is 21: 12 above the line, 1 for the line and 8 below
        // it. The 12 has to match the height at which paintEvent draws.
        column->setContentsMargins(16, first ? 4 : 12 + 1 + 8, 16, 4);
        auto *label = new BdElidedLabel(AppTextRole::LabelSmall, 1, this);
        label->setText(text.toUpper());
        label->setWeight(700);
        label->setLetterSpacing(0.5);
        label->setTone(AppTextTone::Muted);
        column->addWidget(label);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (m_first)
            return;
        QPainter painter(this);
        painter.setPen(QPen(withOpacity(AppTheme::current().colors.outline, 0.55), 0.5));
        // A pen 0.5 wide centred on 12.25 covers 12 to 12.5, inside the pixel row the margin
        // leaves for it.
        painter.drawLine(QPointF(16, 12.25), QPointF(width() - 16, 12.25));
    }

private:
    bool m_first;
};

// A 1-pixel gap between tiles with a hairline.
class SidebarDivider final : public QWidget
{
public:
    explicit SidebarDivider(QWidget *parent)
        : QWidget(parent)
    {
        setFixedHeight(1);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setPen(QPen(withOpacity(AppTheme::current().colors.outline, 0.42), 0.5));
        painter.drawLine(QPointF(16, 0.5), QPointF(width() - 16, 0.5));
    }
};

} // namespace

TabletSidebar::TabletSidebar(ProviderContainer &container, TabletWorkspace workspace,
                             QString location, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_workspace(workspace)
    , m_location(std::move(location))
{
    setObjectName(QStringLiteral("tabletSidebar"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width, so with the horizontal bar off the tiles have to
    // fit the sidebar instead of running past it.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget;
    scroll->viewport()->setAutoFillBackground(false);
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(0, 4, 0, 4);
    m_column->setSpacing(0);
    scroll->setWidget(content);
    content->setAutoFillBackground(false); // setWidget turns it on; the sidebar paints the surface
    outer->addWidget(scroll);

    // A generic lambda, so that one handler fits providers of different value types. The new value
    // is ignored, as render reads all it needs afresh.
    const auto rerender = [this](const auto &) { render(); };
    container.listen<std::shared_ptr<FeatureFlagsNotifier>>(featureFlagsProvider, this, rerender);
    container.listen<OperationsCounters>(operationsCountersProvider, this, rerender);
    // Both roles are watched because render uses one or the other, depending on the workspace.
    container.listen<StaffRole>(effectiveRoleProvider, this, rerender);
    container.listen<StaffRole>(currentStaffRoleProvider, this, rerender);
    container.listen<AppMode>(appModeProvider, this, rerender);
    container.listen<bool>(loyaltyManagerProvider, this, rerender);
    // The first fill. It needs m_column, which is set above.
    render();
}

void TabletSidebar::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), toColor(AppTheme::current().colors.surface));
}

// Empty when no tile has the current location, for example when the role or a switched-off feature
// leaves its tile out.
QString TabletSidebar::selectedRoute() const
{
    for (const SidebarSection &section : m_sections) {
        for (const SidebarEntry &entry : section.entries) {
            if (entry.route == m_location)
                return entry.route;
        }
    }
    return {};
}

void TabletSidebar::open(const QString &route)
{
    m_container.read(routerProvider)->go(route);
}

void TabletSidebar::render()
{
    SidebarInputs inputs;
    inputs.role = m_container.read(effectiveRoleProvider);
    // The account workspace goes by the current staff role, the others by the effective one, so
    // its owner tiles don't follow the effective role.
    if (m_workspace == TabletWorkspace::Account)
        inputs.role = m_container.read(currentStaffRoleProvider);
    inputs.mode = m_container.read(appModeProvider);
    inputs.featureEnabled = [this](const QString &key) {
        return m_container.read(featureEnabledProvider(key));
    };
    // The operations counts are read only where they are shown.
    if (m_workspace == TabletWorkspace::Operations)
        inputs.counters = m_container.read(operationsCountersProvider);
    inputs.loyaltyManager = m_container.read(loyaltyManagerProvider);
    // Stored before the widgets are built, as sections() and selectedRoute() answer from it and
    // the loops below hold references into it.
    m_sections = tabletSidebarSections(m_workspace, inputs);

    // takeAt hands over the layout item but not its widget, so each is freed separately; the
    // closing stretch has no widget. deleteLater matters because a render may be set off from
    // within a tile's own tap handler, and the tile has to outlive that call.
    while (QLayoutItem *item = m_column->takeAt(0)) {
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    QWidget *content = m_column->parentWidget();
    bool firstLabel = true;
    for (int s = 0; s < m_sections.size(); ++s) {
        const SidebarSection &section = m_sections[s];
        if (s > 0 && section.label.isEmpty())
            m_column->addWidget(new SidebarDivider(content));
        if (!section.label.isEmpty()) {
            // The first label draws no line of its own, so a divider parts it from the overview
            // section. Later labels paint their line themselves and need none.
            if (s == 1)
                m_column->addWidget(new SidebarDivider(content));
            m_column->addWidget(
                new SectionLabel(shellText(m_container, section.label), firstLabel, content));
            firstLabel = false;
        }
        for (int e = 0; e < section.entries.size(); ++e) {
            const SidebarEntry &entry = section.entries[e];
            if (e > 0)
                m_column->addWidget(new SidebarDivider(content));
            // Selection compares routes, not the displayed text, so it doesn't depend on the
            // language. The callback holds its own copy of the route, since entry refers into
            // m_sections, which the next render replaces.
            m_column->addWidget(new SidebarTile(
                entry, shellText(m_container, entry.label), entry.route == m_location,
                [this, route = entry.route] { open(route); }, content));
        }
    }
    // Takes up the spare height so that the tiles stay together at the top.
    m_column->addStretch(1);
}

// The body must not be null. The frame becomes its parent and deletes it along with itself unless
// takeBody is called first.
TabletWorkspaceFrame::TabletWorkspaceFrame(ProviderContainer &container, TabletWorkspace workspace,
                                           const QString &location, QWidget *body, QWidget *parent)
    : QWidget(parent)
    , m_body(body)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_sidebar = new TabletSidebar(container, workspace, location, this);
    row->addWidget(m_sidebar);
    auto *divider = new QWidget(this);
    divider->setObjectName(QStringLiteral("workspaceDivider"));
    divider->setFixedWidth(1);
    // A plain QWidget paints its palette's Window colour only with this on; the line would be
    // invisible otherwise.
    divider->setAutoFillBackground(true);
    QPalette line = divider->palette();
    line.setColor(QPalette::Window, toColor(AppTheme::current().colors.outline));
    divider->setPalette(line);
    row->addWidget(divider);
    body->setParent(this);
    row->addWidget(body, 1);
    // While the frame has no parent, window() is the frame itself, so this width may be
    // provisional; resizeEvent sets it again.
    m_sidebar->setFixedWidth(tabletContextSidebarWidth(window()->size()));
}

// Works once per frame, as m_body is null afterwards and is dereferenced unchecked. With the new
// parent the body is no longer deleted with the frame. Changing the parent also hides a widget in
// Qt, so the caller has to show it again.
QWidget *TabletWorkspaceFrame::takeBody(QWidget *newParent)
{
    QWidget *body = m_body;
    layout()->removeWidget(body);
    body->setParent(newParent);
    m_body = nullptr;
    return body;
}

void TabletWorkspaceFrame::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Goes by the window's width, not the frame's: as the window grows from 1023 to 1024 the
    // sidebar widens from 208 to 232 and the body gets the rest.
    m_sidebar->setFixedWidth(tabletContextSidebarWidth(window()->size()));
}
