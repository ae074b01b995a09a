/*
 * Builds the rail as a fixed logo box, a scrolling column and a pinned area, and refills the last
 * two from the visible navigation items. Router, item, counter and locale changes all end in
 * render(), which drops the old cells and makes new ones, so a cell never has to update its own
 * state. A click travels from the cell through its callback to tap() and the router, whose
 * location change brings a fresh render with the new selection. The query methods answer from what
 * the last render stored, not from the providers.
 */
#include "ui/core/navigation/app_rail.h"

#include "ui/core/navigation/router/app_router.h"
#include "ui/core/navigation/app_shell_frame.h"
#include "ui/core/navigation/nav_providers.h"
#include "application/common/shell_language.h"
#include "ui/core/theme/app_theme.h"
#include "ui/core/widgets/bd_badge.h"
#include "ui/core/widgets/bd_clear_layout.h"
#include "ui/core/widgets/bd_list_tile.h"
#include "ui/core/widgets/bd_logo.h"
#include "application/operations/operations_counters_provider.h"
#include "application/common/locale_controller.h"

#include <QFontMetricsF>
#include <QFrame>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QTextLayout>
#include <QVBoxLayout>

#include <optional>

namespace {

constexpr int logoBoxHeight = 68;
constexpr int logoHeight = 44;
constexpr int iconSide = 22;

// One destination of the rail: the icon above a label of at most two lines.
class RailCell final : public QWidget
{
public:
    // Everything shown is fixed at construction. An accent or selected background left empty means
    // the theme's colours are used when painting.
    RailCell(BdIcon icon, QString label, bool selected, int badge, std::optional<QRgb> accent,
             std::optional<QRgb> selectedBackground, std::function<void()> onTap, QWidget *parent)
        : QWidget(parent)
        , m_icon(icon)
        , m_label(std::move(label))
        , m_selected(selected)
        , m_badge(badge)
        , m_accent(accent)
        , m_selectedBackground(selectedBackground)
        , m_onTap(std::move(onTap))
    {
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(m_label);
        setFixedWidth(AppRail::railWidth);
        // Adds up the parts paintEvent() stacks: 10 above the icon, 22 for the icon, a gap of 4,
        // 26 for the label and 10 below, 72 in all. A change to one of those offsets has to be
        // made in both places.
        setMinimumHeight(10 + iconSide + 4 + 26 + 10);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppColorScheme &colors = AppTheme::current().colors;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Selection wins over hover, so a selected cell looks the same with the mouse on it.
        if (m_selected)
            painter.fillRect(rect().adjusted(2, 0, -2, 0),
                             m_selectedBackground ? toColor(*m_selectedBackground)
                                                  : withOpacity(colors.primaryContainer, 0.6));
        else if (underMouse())
            painter.fillRect(rect().adjusted(2, 0, -2, 0), withOpacity(colors.onSurface, 0.05));
        // An accent colours the icon in both states but the label only when selected; an
        // unselected label keeps the muted tone.
        const QColor iconTone =
            toColor(m_accent ? *m_accent : (m_selected ? colors.primary : colors.onSurfaceVariant));
        const QColor labelTone =
            toColor(m_selected ? (m_accent ? *m_accent : colors.primary) : colors.onSurfaceVariant);
        // In a cell 76 wide the icon starts at x = 27 and ends at 49, which puts the badge's
        // anchor point at (51, 12).
        const QRectF icon((width() - iconSide) / 2.0, 10, iconSide, iconSide);
        BdIcons::paint(painter, icon, m_icon, iconTone);
        BdBadge::paint(painter, QPointF(icon.right() + 2, icon.top() + 2), BdBadge::text(m_badge),
                       font());

        QFont label = font();
        label.setPixelSize(10);
        label.setWeight(m_selected ? QFont::DemiBold : QFont::Normal);
        painter.setFont(label);
        painter.setPen(labelTone);
        const QFontMetricsF metrics(label);
        const double lineHeight = metrics.height() * 1.1;
        const double width = this->width() - 4;
        QTextLayout layout(m_label, label);
        QTextOption wrap;
        wrap.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(wrap);
        layout.beginLayout();
        QStringList lines;
        // Lays out at most two lines. createLine() returns an invalid line once the text is used
        // up, which ends the loop early for a short label.
        while (lines.size() < 2) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(width);
            lines << m_label.mid(line.textStart(), line.textLength()).trimmed();
            // When the second line stops short of the label's end, it is replaced by everything
            // from its start, elided to the width. For a 30-character label whose second line
            // covers characters 12 to 22, the text from 12 onward is elided, so the dots show that
            // more follows.
            if (lines.size() == 2 && line.textStart() + line.textLength() < m_label.size())
                lines.last() =
                    metrics.elidedText(m_label.mid(line.textStart()), Qt::ElideRight, width);
        }
        layout.endLayout();
        double y = icon.bottom() + 4;
        for (const QString &line : std::as_const(lines)) {
            painter.drawText(QRectF(2, y, width, lineHeight), Qt::AlignHCenter | Qt::AlignTop,
                             line);
            y += lineHeight;
        }
    }
    // underMouse() is read only while painting, so entering and leaving must each ask for a
    // repaint or the hover tint would not follow the mouse.
    void enterEvent(QEnterEvent *) override { update(); }
    void leaveEvent(QEvent *) override { update(); }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_onTap();
    }

private:
    BdIcon m_icon;
    QString m_label;
    bool m_selected;
    int m_badge;
    std::optional<QRgb> m_accent;
    std::optional<QRgb> m_selectedBackground;
    std::function<void()> m_onTap;
};

} // namespace

AppRail::AppRail(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
{
    setObjectName(QStringLiteral("appRail"));
    setFixedWidth(railWidth);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *logoBox = new QWidget(this);
    logoBox->setFixedHeight(logoBoxHeight);
    auto *logoLayout = new QVBoxLayout(logoBox);
    logoLayout->setContentsMargins(0, 0, 0, 0);
    logoLayout->addWidget(new BdLogo(logoHeight, logoBox), 0, Qt::AlignCenter);
    column->addWidget(logoBox);
    column->addWidget(bdListDivider(this));
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->viewport()->setAutoFillBackground(false);
    auto *content = new QWidget;
    // The layout is attached before setWidget() so that the scroll area can size the content from
    // it.
    m_list = new QVBoxLayout(content);
    m_list->setContentsMargins(0, 0, 0, 0);
    m_list->setSpacing(0);
    m_scroll->setWidget(content);
    content->setAutoFillBackground(false); // setWidget turns it on; the rail paints the surface
    column->addWidget(m_scroll, 1);
    m_pinned = new QVBoxLayout;
    m_pinned->setContentsMargins(0, 0, 0, 0);
    m_pinned->setSpacing(0);
    column->addLayout(m_pinned);

    AppRouter *router = container.read(routerProvider).get();
    connect(router, &AppRouter::locationChanged, this, [this](const QString &) { render(); });
    // The values passed in are ignored because render() reads them all again. The locale is among
    // the sources since labels are translated when a cell is built, not when it is painted.
    const auto rerender = [this](const auto &) { render(); };
    container.listen<QList<PrimaryNavItem>>(visiblePrimaryNavItemsProvider, this, rerender);
    container.listen<OperationsCounters>(operationsCountersProvider, this, rerender);
    container.listen<std::shared_ptr<LocaleController>>(localeControllerProvider, this, rerender);
    render();
}

// Rebuilds all cells from the current providers. The location, items and badges are stored along
// the way so that selectedPath(), cellPaths() and badgeOf() match what is on screen.
void AppRail::render()
{
    m_location = appShellPath(m_container.read(routerProvider)->location());
    m_items = m_container.read(visiblePrimaryNavItemsProvider);
    const int operations = m_container.read(operationsCountersProvider).total();
    // A tap can lead back here through the router while the clicked cell is still inside its mouse
    // handler, so the old cells must outlive this call.
    bdClearLayout(m_list, BdClear::Later);
    bdClearLayout(m_pinned, BdClear::Later);
    m_cells.clear();
    m_badges.clear();
    m_accountPinned = false;
    QWidget *content = m_scroll->widget();
    bool first = true;
    for (const PrimaryNavItem &item : std::as_const(m_items)) {
        const bool account = item.path == QLatin1String("/accountPage");
        const int badge = item.path == QLatin1String("/operationsPage") ? operations : 0;
        // The account cell belongs to the rail itself and stays in view; the other cells belong to
        // the scrolled content and move with it.
        QWidget *host = account ? this : content;
        auto *cell = new RailCell(
            item.icon, shellText(m_container, item.label), item.matches(m_location), badge,
            account ? std::optional<QRgb>(accountAccent) : std::nullopt,
            account ? std::optional<QRgb>(accountSelected) : std::nullopt,
            [this, path = item.path] { tap(path); }, host);
        // Drops the leading slash, so "/operationsPage" gives "rail-cell-operationsPage".
        cell->setObjectName(QStringLiteral("rail-cell-") + item.path.mid(1));
        m_cells.insert(item.path, cell);
        m_badges.insert(item.path, badge);
        if (account) {
            m_accountPinned = true;
            m_pinned->addWidget(bdListDivider(this));
            m_pinned->addWidget(cell);
            continue;
        }
        // Dividers go only between scrolling cells. The account item has left the loop body by
        // now, so wherever it stands in the list it neither uses up the first place nor adds a
        // divider here.
        if (!first)
            m_list->addWidget(bdListDivider(content));
        first = false;
        m_list->addWidget(cell);
    }
    // Takes up the spare height, keeping the cells together at the top when they do not fill the
    // column.
    m_list->addStretch(1);
}

// The account path is held back and added last, matching its place on screen even when the item
// list has it earlier.
QStringList AppRail::cellPaths() const
{
    QStringList paths;
    for (const PrimaryNavItem &item : m_items)
        if (item.path != QLatin1String("/accountPage"))
            paths << item.path;
    if (m_accountPinned)
        paths << QStringLiteral("/accountPage");
    return paths;
}

// The first matching item wins; the result is an empty string when the location belongs to none of
// them.
QString AppRail::selectedPath() const
{
    for (const PrimaryNavItem &item : m_items) {
        if (item.matches(m_location))
            return item.path;
    }
    return {};
}

// A path without a cell gives 0, the same as a cell without a count.
int AppRail::badgeOf(const QString &path) const
{
    return m_badges.value(path);
}

void AppRail::tap(const QString &path)
{
    m_container.read(routerProvider)->go(path);
}

// The scroll area's viewport and content do not fill their backgrounds, so this surface colour
// shows behind the cells as well.
void AppRail::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), toColor(AppTheme::current().colors.surface));
}
