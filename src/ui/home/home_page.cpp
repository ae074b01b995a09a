/*
 * Puts together the landing page of the app shell, whose body depends on the role in effect, the
 * branch and the loading state. HomeShell frames a HomePage in an AppShell and replaces that frame
 * when the title changes, moving the same page across. HomePage::render chooses one body, and when
 * that is the dashboard, HomeDashboard reads the figures of its branch and rebuilds its list from
 * them through a BdAsyncView. State lives in the providers of one ProviderContainer, which the
 * widgets and their click handlers hold by reference, so it must outlive them. Provider changes
 * lead back into the render and build methods, which compare or clear what stands before putting
 * up something new.
 */
#include "ui/home/home_page.h"

#include "ui/core/navigation/router/app_router.h"
#include "ui/core/navigation/router/route_page_registry.h"
#include "ui/core/navigation/app_shell.h"
#include "ui/core/navigation/nav_menu.h"
#include "ui/core/navigation/nav_providers.h"
#include "application/common/shell_language.h"
#include "application/core/app_mode/app_mode_providers.h"
#include "application/branches/branch_providers.h"
#include "application/core/database/database_providers.h"
#include "application/core/session/demo_mode_controller.h"
#include "application/core/session/session_providers.h"
#include "application/core/providers/table_watch.h"
#include "ui/core/responsive/breakpoint_x.h"
#include "ui/core/responsive/follow_window.h"
#include "ui/core/theme/app_theme.h"
#include "foundation/utils/account_display_name.h"
#include "foundation/utils/money.h"
#include "ui/core/widgets/assigned_branch_empty_state.h"
#include "ui/core/widgets/bd_async_view.h"
#include "ui/core/widgets/bd_card.h"
#include "ui/core/widgets/bd_donut_chart.h"
#include "ui/core/widgets/bd_elided_label.h"
#include "ui/core/widgets/bd_icon_button.h"
#include "ui/core/widgets/bd_line_chart.h"
#include "ui/core/widgets/bd_loading.h"
#include "ui/core/widgets/bd_segmented.h"
#include "ui/core/widgets/bd_skeleton.h"
#include "ui/core/navigation/branch_page_title.h"
#include "application/home/dashboard_providers.h"
#include "application/pro/cloud_migration_providers.h"
#include "application/reports/report_providers.h"
#include "application/settings/feature_flags.h"
#include "domain/reports/report_labels.h"
#include "ui/pro/cloud_migration_notice.h"
#include "ui/reports/sales_tab.h"
#include "ui/reports/widgets/report_kpi.h"
#include "ui/reports/widgets/report_widgets.h"
#include "application/settings/settings_providers.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

namespace {

// Opaque colours in 0xAARRGGBB form. Red marks stock that has run out and the low stock count,
// amber marks stock running low, green marks gross profit and the line saying that stock is fine.
constexpr QRgb kRed = 0xFFD1436D;
constexpr QRgb kAmber = 0xFFCC8E30;
constexpr QRgb kGreen = 0xFF16B070;

// Colours repeat after eight: index 8 gets the colour of index 0 again. The index must not be
// negative, since the remainder would then point before the start of the array.
QRgb paletteColor(qsizetype i)
{
    return SalesTab::paymentColors[i % 8];
}

// The label has no parent; the layout it is added to gives it one, and with that an owner. The
// tone is set only when it differs from the default.
QLabel *label(const QString &text, AppTextRole role, AppTextTone tone = AppTextTone::Default)
{
    auto *l = new QLabel(text);
    AppTheme::setTextRole(l, role);
    if (tone != AppTextTone::Default)
        AppTheme::setTextTone(l, tone);
    return l;
}

// A name on one line, ending in an ellipsis when longer than its room.
BdElidedLabel *oneLine(const QString &text)
{
    auto *name = new BdElidedLabel(AppTextRole::BodyMedium, 1);
    name->setText(text);
    return name;
}

// Read while a badge is being built. The colours that follow from it are written into the badge's
// style sheet as fixed values, so a badge keeps them until it is built again.
bool isDark()
{
    return AppTheme::current().brightness() == Brightness::Dark;
}

// A tinted pill: the colour at low opacity behind text in a darker (lighter on dark) shade.
QLabel *badge(const QString &text, QRgb color)
{
    QColor fg = toColor(color);
    float h = 0, s = 0, l = 0, a = 0;
    fg.getHslF(&h, &s, &l, &a);
    // Only the lightness moves, so hue and saturation stay recognisable. For kRed it is about
    // 0.54, which becomes 0.30 on light and 0.76 on dark. The clamp keeps very pale or very dark
    // colours inside the 0 to 1 range that setHslF accepts: 0.85 on dark would otherwise give
    // 1.07.
    l = std::clamp(l + (isDark() ? 0.22f : -0.24f), 0.0f, 1.0f);
    fg.setHslF(h, s, l, a);
    // The fill uses the colour as passed in, not the shifted shade, which keeps the text apart
    // from its background.
    const QColor bg = withOpacity(color, isDark() ? 0.22 : 0.16);
    auto *b = new QLabel(text);
    b->setObjectName(QStringLiteral("homeBadge"));
    b->setStyleSheet(QStringLiteral("QLabel { font-size: 12px; font-weight: 700; color: %1;"
                                    " background: rgba(%2,%3,%4,%5); border-radius: 4px;"
                                    " padding: 2px 8px; }")
                         .arg(fg.name())
                         .arg(bg.red())
                         .arg(bg.green())
                         .arg(bg.blue())
                         .arg(bg.alphaF()));
    return b;
}

// A titled card with an optional subtitle and an optional badge beside the title.
QWidget *sectionCard(const QString &title, const std::optional<QString> &subtitle,
                     QWidget *badgeView, QWidget *body)
{
    auto *card = new BdCard;
    card->setObjectName(QStringLiteral("homeSection"));
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *head = new QHBoxLayout;
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    texts->addWidget(label(title, AppTextRole::TitleMedium));
    if (subtitle)
        texts->addWidget(label(*subtitle, AppTextRole::BodySmall, AppTextTone::Muted));
    // The stretch gives the texts the spare width, which pushes a badge to the far end of the row.
    head->addLayout(texts, 1);
    // A null badge leaves the title row to the texts. Top alignment keeps the badge level with the
    // title when a subtitle makes the texts two lines high.
    if (badgeView)
        head->addWidget(badgeView, 0, Qt::AlignTop);
    column->addLayout(head);
    column->addSpacing(AppSpacing::lg);
    column->addWidget(body);
    card->setChild(content);
    return card;
}

// The height is meant for the whole card, so the padding above and below is taken off to get the
// grey block. It must therefore be larger than twice the default padding.
QWidget *skeletonCard(int height)
{
    auto *card = new BdCard;
    card->setChild(new BdSkeleton(BdSkeleton::unbounded, height - 2 * BdCard::defaultPadding));
    return card;
}

// Resizes a card made by skeletonCard, with the same padding sum, so the two must change together.
// A card with no skeleton inside is left as it is.
void setSkeletonCardHeight(QWidget *card, int height)
{
    if (auto *block = card->findChild<BdSkeleton *>())
        block->setFixedHeight(height - 2 * BdCard::defaultPadding);
}

// The segments carry the enum as an int inside a QVariant, and the callback casts it back. The
// starting value has to be an int too, so that it can match one of the segments.
BdSegmented *rangeSelector(ProviderContainer &container)
{
    auto *segmented = new BdSegmented;
    segmented->setObjectName(QStringLiteral("homeRangeSelector"));
    segmented->setSegments(
        {{QVariant::fromValue(int(ReportRange::Week)), QStringLiteral("7 hari")},
         {QVariant::fromValue(int(ReportRange::Month)), QStringLiteral("30 hari")}});
    segmented->setValue(int(container.read(dashboardRangeProvider)->state()));
    segmented->setOnChanged([&container](const QVariant &value) {
        // The choice goes to the shared provider and is not kept in this control, so a selector
        // built later starts from the range last chosen.
        container.read(dashboardRangeProvider)->set(ReportRange(value.toInt()));
    });
    return segmented;
}

// Builds one tile per entry of quickEntries, in a strip that scrolls sideways. Both the skeleton
// and the loaded list call it, so the shortcuts can be used while the figures are still loading.
QWidget *quickAccess(ProviderContainer &container)
{
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("homeQuickAccess"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // 92 is the tile height. The scroll bar's own height is added so that the bar, when it
    // appears, does not cover the foot of the tiles.
    scroll->setFixedHeight(92 + scroll->horizontalScrollBar()->sizeHint().height());
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(AppSpacing::md);
    const QRgb primary = AppTheme::current().colors.primary;
    for (const NavItem &entry : HomeDashboard::quickEntries(container)) {
        auto *tile = new QToolButton;
        tile->setObjectName(QStringLiteral("homeQuickTile"));
        tile->setFixedSize(76, 92);
        tile->setCursor(Qt::PointingHandCursor);
        tile->setAutoRaise(true);
        // Falls back to the full label when an entry has no short one. The text under the icon is
        // read back from this name, so what is seen and what a screen reader says stay the same.
        tile->setAccessibleName(entry.shortLabel.isEmpty() ? entry.label : entry.shortLabel);
        auto *column = new QVBoxLayout(tile);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(AppSpacing::xs);
        auto *square = new QWidget;
        square->setFixedSize(52, 52);
        // The square is tinted with the theme's primary colour at 12 % opacity, which lets the
        // glyph stand out in the same colour at full strength.
        square->setStyleSheet(QStringLiteral("background: rgba(%1,%2,%3,0.12); border-radius: 4px;")
                                  .arg(qRed(primary))
                                  .arg(qGreen(primary))
                                  .arg(qBlue(primary)));
        auto *squareLayout = new QVBoxLayout(square);
        squareLayout->setContentsMargins(0, 0, 0, 0);
        squareLayout->addWidget(new ReportGlyph(entry.icon, 26, primary), 0, Qt::AlignCenter);
        auto *text = label(tile->accessibleName(), AppTextRole::BodySmall);
        text->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        text->setWordWrap(true);
        // The text and the square lie on top of the button and would otherwise take the clicks
        // meant for it. Letting mouse events through makes the whole tile one target.
        text->setAttribute(Qt::WA_TransparentForMouseEvents);
        square->setAttribute(Qt::WA_TransparentForMouseEvents);
        column->addWidget(square, 0, Qt::AlignHCenter);
        column->addWidget(text, 1);
        // Copied because the click comes long after the loop, when the entry and the list it
        // belongs to are gone.
        const QString path = entry.path;
        QObject::connect(tile, &QToolButton::clicked, tile,
                         [&container, path] { container.read(routerProvider)->push(path); });
        layout->addWidget(tile);
    }
    // Takes up the spare width, so a few tiles stay together at the start of the strip.
    layout->addStretch(1);
    scroll->setWidget(row);
    return scroll;
}

// Shared by the skeleton and the loaded list, so the range can be changed before the first figures
// arrive.
QWidget *statisticsRow(ProviderContainer &container)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(
        label(shellText(container, QStringLiteral("Statistik")), AppTextRole::TitleMedium), 1);
    layout->addWidget(rangeSelector(container));
    return row;
}

// Two cards side by side with equal widths on tablets, one under the other on phones. It follows
// its window across the tablet line, so a dashboard built before it is placed in its window (its
// figures at hand at once, or the skeleton) comes out the same as one built after.
class CardPair final : public QWidget
{
public:
    // Told where the cards stand whenever that is decided.
    using Placed = std::function<void(bool tablet)>;

    // The callback already runs during construction, through place, so whatever it touches must
    // exist before the pair is made. The equal stretch factors are what give the cards equal
    // widths when they stand side by side.
    CardPair(QWidget *first, QWidget *second, Placed placed = {})
        : m_placed(std::move(placed))
    {
        setObjectName(QStringLiteral("homeCardPair"));
        m_layout = new QBoxLayout(QBoxLayout::TopToBottom, this);
        m_layout->setContentsMargins(0, 0, 0, 0);
        m_layout->setSpacing(AppSpacing::md);
        m_layout->addWidget(first, 1);
        m_layout->addWidget(second, 1);
        place();
    }

protected:
    // Until the pair is put into a window, window() is the pair itself or some unfinished parent,
    // whose size says nothing about the screen. Once shown, the real window can be measured, so
    // the cards are placed again.
    void showEvent(QShowEvent *event) override
    {
        QWidget::showEvent(event);
        followWindow(this, m_window);
        place();
    }
    // Watches the window and not the pair, because the tablet line is drawn by the window's size.
    // The event is passed on to the base class, so the window still handles its own resize.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window && event->type() == QEvent::Resize)
            place();
        return QWidget::eventFilter(watched, event);
    }

private:
    // Measures the whole window, so the room taken by anything beside the pair does not count. The
    // callback runs on each call, even when the direction stays the same, so it should be cheap
    // and give the same result when repeated.
    void place()
    {
        const bool tablet = BreakpointX::isTablet(window()->size());
        m_layout->setDirection(tablet ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
        if (m_placed)
            m_placed(tablet);
    }

    QBoxLayout *m_layout = nullptr;
    Placed m_placed;
    // Becomes null by itself when the window is destroyed, so eventFilter never compares against a
    // dangling pointer.
    QPointer<QWidget> m_window;
};

// Widgets in a row with equal widths, 12 px apart.
QWidget *row(const QList<QWidget *> &widgets)
{
    auto *holder = new QWidget;
    auto *layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(AppSpacing::md);
    for (QWidget *widget : widgets)
        layout->addWidget(widget, 1);
    return holder;
}

QWidget *emptyHint(BdIcon icon, const QString &message)
{
    return new ReportEmptyHint(icon, message);
}

} // namespace

// Two providers feed the banner: whether demo mode is on, and which package is being shown. Either
// change runs render, which reads both again, so the order in which they change does not matter.
DemoBanner::DemoBanner(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
{
    setObjectName(QStringLiteral("demo_banner"));
    // Makes the widget paint its palette's Window colour, which is set further down to a light
    // tint of the primary colour. Without it that tint would not be drawn.
    setAutoFillBackground(true);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(AppSpacing::lg, AppSpacing::sm, AppSpacing::lg, AppSpacing::sm);
    m_title = label(QString(), AppTextRole::TitleSmall);
    m_title->setStyleSheet(QStringLiteral("font-weight: 700;"));
    layout->addWidget(m_title, 1);
    QPalette p = palette();
    p.setColor(QPalette::Window, withOpacity(AppTheme::current().colors.primary, 0.12));
    setPalette(p);
    container.listen<bool>(demoModeProvider, this, [this](const bool &) { render(); });
    container.listen<std::shared_ptr<DemoModeController>>(demoPackageProvider, this,
                                                          [this](const auto &) { render(); });
    render();
}

// The flag belongs to this one banner. A dashboard built for another branch makes a new banner,
// which shows again while demo mode is on.
void DemoBanner::dismiss()
{
    m_dismissed = true;
    render();
}

// Remembers where the press began; mouseReleaseEvent measures the swipe from here.
void DemoBanner::mousePressEvent(QMouseEvent *event)
{
    m_pressX = int(event->position().x());
    QWidget::mousePressEvent(event);
}

// The distance is the press position minus the release position, so only a move to the left
// counts, and height plays no part. On a banner 400 px wide, going from 300 to 190 is 110 px and
// dismisses it; going from 300 to 200 is exactly a quarter and does not.
void DemoBanner::mouseReleaseEvent(QMouseEvent *event)
{
    // A swipe from the end towards the start puts it away.
    if (m_pressX - event->position().x() > width() / 4.0)
        dismiss();
    QWidget::mouseReleaseEvent(event);
}

// The text is refreshed even while the banner is hidden, so it is already right when demo mode
// comes on. With no package, the title is the fixed words alone.
void DemoBanner::render()
{
    const bool demo = m_container.read(demoModeProvider);
    const auto package = m_container.read(demoPackageProvider)->state();
    m_title->setText(QStringLiteral("Mode Demo ")
                     + (package ? demoPackageLabel(*package).trimmed() : QString()));
    setVisible(demo && !m_dismissed);
}

// Prepares two scroll areas, a skeleton and an empty list, and gives both to the BdAsyncView. The
// branch is part of what dashboardDataProvider is asked for, which ties a dashboard to one branch;
// HomePage makes a new one for another.
HomeDashboard::HomeDashboard(ProviderContainer &container, std::optional<QString> branch,
                             QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_branch(std::move(branch))
{
    // The skeleton: shaped like the dashboard, with the live range selector and quick access.
    auto *skeletonScroll = new QScrollArea;
    skeletonScroll->setObjectName(QStringLiteral("home-dashboard-skeleton"));
    skeletonScroll->setFrameShape(QFrame::NoFrame);
    skeletonScroll->setWidgetResizable(true);
    auto *skeleton = new QWidget;
    auto *sk = new QVBoxLayout(skeleton);
    sk->setContentsMargins(AppSpacing::lg, AppSpacing::lg, AppSpacing::lg, AppSpacing::lg);
    sk->setSpacing(AppSpacing::md);
    sk->addWidget(label(shellText(container, QStringLiteral("Ringkasan & statistik usaha Anda.")),
                        AppTextRole::TitleMedium));
    // Four placeholders in a grid given the same 4 as the loaded one, so the page does not jump
    // when the figures replace them.
    QList<QWidget *> kpis;
    for (int i = 0; i < 4; ++i)
        kpis << skeletonCard(96);
    sk->addWidget(new ReportKpiGrid(kpis, 4));
    sk->addWidget(statisticsRow(container));
    sk->addWidget(skeletonCard(220));
    QWidget *firstPlaceholder = skeletonCard(170);
    QWidget *secondPlaceholder = skeletonCard(170);
    // The lambda copies the two card pointers, because it runs again on later window resizes,
    // after this constructor has returned. The cards are children of the pair, so they live as
    // long as it does.
    sk->addWidget(new CardPair(firstPlaceholder, secondPlaceholder, [=](bool tablet) {
        for (QWidget *card : {firstPlaceholder, secondPlaceholder})
            setSkeletonCardHeight(card, tablet ? 190 : 170);
    }));
    sk->addWidget(skeletonCard(86));
    sk->addWidget(row({skeletonCard(86), skeletonCard(86), skeletonCard(86)}));
    sk->addSpacing(AppSpacing::md);
    sk->addWidget(
        label(shellText(container, QStringLiteral("Akses Cepat")), AppTextRole::TitleMedium));
    sk->addWidget(quickAccess(container));
    sk->addStretch(1);
    skeletonScroll->setWidget(skeleton);

    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // Forces the list to the width of the view, so long names are shortened and the page does not
    // scroll sideways.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list = new QWidget;
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(AppSpacing::lg, AppSpacing::lg, AppSpacing::lg,
                                     AppSpacing::lg);
    m_listLayout->setSpacing(0);
    scroll->setWidget(m_list);
    m_async = new BdAsyncView(scroll);
    m_async->setLoadingView(skeletonScroll);
    // Retrying from the error view does the same as a refresh from the page.
    m_async->setOnRetry([this] { refresh(); });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The banner sits outside the BdAsyncView, so it stays in place while the figures load or
    // fail.
    layout->addWidget(new DemoBanner(container));
    layout->addWidget(m_async, 1);

    // The callback ignores the value it is given, since render reads the provider itself. The
    // direct call below uses the same path to show whatever state is already there.
    container.listen<std::shared_ptr<FutureNotifier<Home::DashboardData>>>(
        dashboardDataProvider(m_branch), this, [this](const auto &) { render(); });
    render();
}

// Gives a part of a sum as a whole percentage, and 0% when the sum is zero, which avoids a
// division by zero. Shares are rounded one by one, so they need not add up to 100: three equal
// parts give 33% each, 99 together.
QString HomeDashboard::shareText(qint64 total, qint64 sum)
{
    const qint64 share = sum == 0 ? 0 : roundHalfAwayFromZero(double(total) * 100.0 / double(sum));
    return QString::number(share) + QLatin1Char('%');
}

// Zero and negative balances both read as sold out; a balance of 3 gives "3 sisa". The list in
// build uses the same limit of 1 to choose red or amber, so text and colour must change together.
QString HomeDashboard::stockBadgeText(qint64 balance)
{
    return balance < 1 ? QStringLiteral("Habis")
                       : QString::number(balance) + QStringLiteral(" sisa");
}

// Up to ten points are named by weekday, which stays readable for a week; from eleven on, weekdays
// would repeat too often, so 5 March becomes "5/3". The result has one label per point in the same
// order, which build relies on when it pairs them by index.
QStringList HomeDashboard::trendLabels(const QList<Home::DailyPoint> &trend)
{
    QStringList labels;
    for (const Home::DailyPoint &point : trend) {
        const QDate day = point.date.date();
        labels << (trend.size() < 11 ? ReportLabels::weekdayShort(day.dayOfWeek())
                                     : QStringLiteral("%1/%2").arg(day.day()).arg(day.month()));
    }
    return labels;
}

// Flattens the visible menu groups into one list, keeping their order. The home page itself is
// left out, since a shortcut to the page already open would lead nowhere.
QList<NavItem> HomeDashboard::quickEntries(ProviderContainer &container)
{
    QList<NavItem> entries;
    for (const NavGroup &group : container.read(visibleNavGroupsProvider)) {
        for (const NavItem &item : group.items) {
            if (item.routeName != QLatin1String("HomePage"))
                entries << item;
        }
    }
    return entries;
}

// Empty unless figures are on show, because the list can still hold widgets from an earlier value
// while the loading or error view covers it. The spacings between the widgets are layout items
// without a widget and are skipped. The pointers hold good until the next render, which deletes
// these widgets.
QList<QWidget *> HomeDashboard::items() const
{
    QList<QWidget *> out;
    if (m_async->mode() != BdAsyncView::Mode::Data)
        return out;
    for (int i = 0; i < m_listLayout->count(); ++i) {
        if (QWidget *w = m_listLayout->itemAt(i)->widget())
            out << w;
    }
    return out;
}

void HomeDashboard::refresh()
{
    // retryOf returns a function, and the second pair of brackets runs it straight away.
    retryOf(m_container, dashboardDataProvider(m_branch))();
}

// Hands the current state to the BdAsyncView along with a function that fills the list from a
// value. That function rebuilds the whole list, so no widget in it has to be updated in place.
void HomeDashboard::render()
{
    const auto notifier = m_container.read(dashboardDataProvider(m_branch));
    m_async->setValue(notifier->state(), [this](const Home::DashboardData &data) {
        // takeAt hands over the layout item, and deleting the item does not delete its widget, so
        // both are deleted. Spacings and the closing stretch have no widget, and deleting null
        // does nothing. An empty layout returns null, which ends the loop.
        while (QLayoutItem *item = m_listLayout->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        const QList<QWidget *> built = build(data);
        // 8 px after the heading and the statistics row, 24 px before quick access, else 12.
        for (int i = 0; i < built.size(); ++i) {
            if (i > 0) {
                // The gaps go by position in the list from build. Of its nine widgets, index 1
                // follows the heading, index 3 follows the statistics row, and index 7 is the
                // quick access heading, second from the end. Adding or moving a section there
                // means checking these numbers.
                const int gap = (i == 1 || i == 3)        ? AppSpacing::sm
                                : (i == built.size() - 2) ? AppSpacing::xxl
                                                          : AppSpacing::md;
                m_listLayout->addSpacing(gap);
            }
            m_listLayout->addWidget(built[i]);
        }
        // Takes up the spare height, so a short list stays at the top and is not spread over the
        // view.
        m_listLayout->addStretch(1);
    });
}

// Returns the sections from top to bottom, without parents; render adds them to the list's layout,
// which takes them over. Order and number matter, because render chooses its gaps by index.
QList<QWidget *> HomeDashboard::build(const Home::DashboardData &data)
{
    ProviderContainer &c = m_container;
    QList<QWidget *> items;
    items << label(shellText(c, QStringLiteral("Ringkasan & statistik usaha Anda.")),
                   AppTextRole::TitleMedium);

    const Reports::SalesSummary &today = data.todaySummary;
    items << new ReportKpiGrid(
        QList<ReportKpi *>{
            new ReportKpi(shellText(c, QStringLiteral("Penjualan hari ini")),
                          Money::format(today.netto), ReportIcons::payments, 0xFF1DC0B6),
            new ReportKpi(shellText(c, QStringLiteral("Transaksi hari ini")),
                          QString::number(today.count), ReportIcons::receiptLong, 0xFF2F80ED),
            new ReportKpi(shellText(c, QStringLiteral("Laba kotor hari ini")),
                          Money::format(today.grossProfit()), ReportIcons::trendingUp, kGreen),
            new ReportKpi(shellText(c, QStringLiteral("Saldo Kas & Bank")),
                          Money::format(data.cashBankTotal), ReportIcons::wallet, 0xFFF1C015)},
        4);
    items << statisticsRow(c);

    // Trend.
    const QString trendSubtitle = QStringLiteral("Total ") + Money::format(data.rangeSummary.netto)
                                  + QStringLiteral(" • ") + QString::number(data.rangeSummary.count)
                                  + QStringLiteral(" transaksi");
    QWidget *trendBody = nullptr;
    // Tests the number of sales and not their total, so a range whose sales come to zero still
    // gets a chart.
    if (data.rangeSummary.count == 0) {
        trendBody =
            emptyHint(ReportIcons::showChart,
                      shellText(c, QStringLiteral("Belum ada penjualan pada rentang ini.")));
    } else {
        auto *chart = new BdLineChart;
        chart->setObjectName(QStringLiteral("homeTrendChart"));
        chart->setChartHeight(160);
        // The chart works in doubles while money is whole numbers; the cast drops any fraction, so
        // a scale value of 1250.9 is shown as 1250.
        chart->setFormatValue([](double v) { return Money::format(qint64(v)); });
        QList<BdLinePoint> points;
        const QStringList labels = trendLabels(data.trend);
        // Indexing the labels by the trend's own index is sound because trendLabels makes exactly
        // one label per point.
        for (int i = 0; i < data.trend.size(); ++i)
            points << BdLinePoint{labels[i], double(data.trend[i].netto)};
        chart->setPoints(points);
        trendBody = chart;
    }
    items << sectionCard(shellText(c, QStringLiteral("Tren Penjualan")), trendSubtitle, nullptr,
                         trendBody);

    // Payments.
    qint64 sum = 0;
    qint64 orders = 0;
    // The total becomes the divisor for the shares in the legend, and the count is the number
    // shown in the middle of the ring.
    for (const Home::PaymentSlice &slice : data.payments) {
        sum += slice.total;
        orders += slice.count;
    }
    QWidget *paymentBody = nullptr;
    // A sum of zero or less would make the shares meaningless or divide by zero, so the hint is
    // shown even when payment methods are present.
    if (data.payments.isEmpty() || sum <= 0) {
        paymentBody =
            emptyHint(ReportIcons::pieChart,
                      shellText(c, QStringLiteral("Belum ada penjualan pada rentang ini.")));
    } else {
        paymentBody = new QWidget;
        auto *row = new QHBoxLayout(paymentBody);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(AppSpacing::lg);
        auto *donut = new BdDonutChart;
        donut->setChartSize(128);
        donut->setThickness(20);
        auto *centre = new QWidget;
        auto *cc = new QVBoxLayout(centre);
        cc->setContentsMargins(0, 0, 0, 0);
        cc->setSpacing(0);
        auto *count = label(QString::number(orders), AppTextRole::TitleLarge);
        count->setStyleSheet(QStringLiteral("font-weight: 700;"));
        count->setAlignment(Qt::AlignCenter);
        auto *caption =
            label(QStringLiteral("transaksi"), AppTextRole::BodySmall, AppTextTone::Muted);
        caption->setAlignment(Qt::AlignCenter);
        cc->addWidget(count);
        cc->addWidget(caption);
        donut->setCenter(centre);
        QList<BdDonutSlice> slices;
        QList<ReportLegendRow *> lines;
        for (int i = 0; i < data.payments.size(); ++i) {
            const Home::PaymentSlice &slice = data.payments[i];
            // The ring and its legend are matched by colour, so both take it from the same index.
            // The legend's share is a fraction: 25,000 out of 100,000 is passed as 0.25.
            slices << BdDonutSlice{double(slice.total), toColor(paletteColor(i))};
            // A round dot, the amount over the share.
            auto *line = new ReportLegendRow(
                paletteColor(i), titleCaseDisplayName(slice.method), Money::format(slice.total),
                double(slice.total) / double(sum), ReportLegendRow::Marker::Dot);
            line->setObjectName(QStringLiteral("homePaymentLegend"));
            lines << line;
        }
        donut->setSlices(slices);
        row->addWidget(donut, 0, Qt::AlignVCenter);
        row->addWidget(new ReportLegend(lines, ReportLegend::Figures::Stacked), 1);
    }
    QWidget *payments = sectionCard(shellText(c, QStringLiteral("Metode Pembayaran")), std::nullopt,
                                    nullptr, paymentBody);

    // Top products.
    QWidget *products = nullptr;
    if (data.topProducts.isEmpty()) {
        products = sectionCard(
            shellText(c, QStringLiteral("Produk Terlaris")), std::nullopt, nullptr,
            emptyHint(ReportIcons::inventory2,
                      shellText(c, QStringLiteral("Belum ada produk terjual pada rentang ini."))));
    } else {
        // Starts at 1 and not 0, so the division for the bars below cannot be by zero even if no
        // product has a positive quantity.
        qint64 most = 1;
        for (const Home::ProductSales &p : data.topProducts)
            most = std::max(most, p.qty);
        auto *list = new QWidget;
        auto *column = new QVBoxLayout(list);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(AppSpacing::md);
        for (int i = 0; i < data.topProducts.size(); ++i) {
            const Home::ProductSales &p = data.topProducts[i];
            auto *bar = new QWidget;
            auto *grid = new QGridLayout(bar);
            grid->setContentsMargins(0, 0, 0, 0);
            grid->setVerticalSpacing(AppSpacing::xs);
            // The rank is the position in the list plus one. Nothing is sorted here, so the
            // products must arrive with the best seller first.
            auto *rank = label(QString::number(i + 1) + QLatin1Char('.'), AppTextRole::BodyMedium,
                               AppTextTone::Muted);
            rank->setStyleSheet(QStringLiteral("font-weight: 600;"));
            auto *name = oneLine(p.name);
            auto *qty = label(QString::number(p.qty) + QLatin1Char('x'), AppTextRole::BodyMedium);
            qty->setStyleSheet(QStringLiteral("font-weight: 700;"));
            // Bars are drawn against the largest quantity, not the total: with 40 and 10 sold, the
            // first is full and the second a quarter full. The amount beside the bar is revenue,
            // so a shorter bar can carry a larger amount.
            auto *fill = new ReportBar(double(p.qty) / double(most), paletteColor(i));
            fill->setFixedHeight(8);
            auto *barRow = new QHBoxLayout;
            // The amount stands clear of the bar's end, however full the bar.
            barRow->setSpacing(AppSpacing::sm);
            barRow->addWidget(fill, 1);
            barRow->addWidget(
                label(Money::format(p.revenue), AppTextRole::BodySmall, AppTextTone::Muted));
            // Each text at its own height, centred on the one line: a name given the whole
            // row's height would draw at its top, above the rank.
            grid->setHorizontalSpacing(AppSpacing::sm);
            grid->addWidget(rank, 0, 0, Qt::AlignVCenter);
            grid->addWidget(name, 0, 1, Qt::AlignVCenter);
            grid->addWidget(qty, 0, 2, Qt::AlignVCenter);
            grid->addLayout(barRow, 1, 0, 1, 3);
            // The name column takes the spare width and gives way first, so a long name is
            // shortened while the rank and quantity keep their room.
            grid->setColumnStretch(1, 1);
            column->addWidget(bar);
        }
        products =
            sectionCard(shellText(c, QStringLiteral("Produk Terlaris")),
                        shellText(c, QStringLiteral("Berdasarkan jumlah terjual")), nullptr, list);
    }
    // No callback is needed here, because these cards take their height from their contents,
    // unlike the placeholders in the skeleton.
    items << new CardPair(payments, products);

    // Low stock.
    QWidget *low = nullptr;
    if (data.lowStock.isEmpty()) {
        auto *row = new QWidget;
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new ReportGlyph(ReportIcons::checkCircle, 20, kGreen));
        layout->addWidget(label(shellText(c, QStringLiteral("Semua stok dalam batas aman.")),
                                AppTextRole::BodyMedium),
                          1);
        low = sectionCard(shellText(c, QStringLiteral("Stok Menipis")), std::nullopt, nullptr, row);
    } else {
        auto *list = new QWidget;
        auto *column = new QVBoxLayout(list);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(AppSpacing::sm);
        // Stops at lowStockShown or at the end of the list, whichever comes first; the items are
        // shown in the order they arrive.
        for (int i = 0; i < data.lowStock.size() && i < lowStockShown; ++i) {
            const Home::LowStockItem &item = data.lowStock[i];
            auto *tile = new QWidget;
            tile->setObjectName(QStringLiteral("homeLowStockTile"));
            auto *row = new QHBoxLayout(tile);
            row->setContentsMargins(0, 0, 0, 0);
            // An item without a name of its own is shown by its product's name alone; otherwise
            // both are joined by a dot.
            auto *name = oneLine(item.itemName.isEmpty()
                                     ? item.productName
                                     : item.productName + QStringLiteral(" · ") + item.itemName);
            name->setObjectName(QStringLiteral("homeLowStockName"));
            row->addWidget(name, 1);
            // A balance of 0 gives a red "Habis", a balance of 3 an amber "3 sisa".
            row->addWidget(badge(stockBadgeText(item.balance), item.balance < 1 ? kRed : kAmber));
            column->addWidget(tile);
        }
        // Counts what the loop above left out, so three items over the limit read "+3 item
        // lainnya". With none left out, the line is not added.
        if (data.lowStock.size() > lowStockShown) {
            auto *more =
                label(QStringLiteral("+%1 item lainnya").arg(data.lowStock.size() - lowStockShown),
                      AppTextRole::BodySmall, AppTextTone::Muted);
            more->setObjectName(QStringLiteral("homeLowStockMore"));
            column->addWidget(more);
        }
        // The badge gives the full number of low items, including those not listed. The limit of 5
        // in the subtitle is fixed text and does not filter anything here, so it must be kept in
        // step with the rule that fills data.lowStock.
        low =
            sectionCard(shellText(c, QStringLiteral("Stok Menipis")), QStringLiteral("≤ 5 tersisa"),
                        badge(QString::number(data.lowStock.size()), kRed), list);
    }
    items << low;

    // Counts.
    auto *counts = new QWidget;
    auto *countsRow = new QHBoxLayout(counts);
    countsRow->setContentsMargins(0, 0, 0, 0);
    countsRow->setSpacing(AppSpacing::md);
    const QRgb primary = AppTheme::current().colors.primary;
    // Adds its card straight to countsRow and returns nothing, so the order of the calls is the
    // order on screen. It captures by reference, which holds because it is called only within this
    // method.
    const auto miniStat = [&](BdIcon icon, qint64 value, const QString &text) {
        auto *card = new BdCard;
        card->setObjectName(QStringLiteral("homeMiniStat"));
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(AppSpacing::xs);
        column->addWidget(new ReportGlyph(icon, 22, primary), 0, Qt::AlignHCenter);
        auto *number = label(QString::number(value), AppTextRole::TitleMedium);
        number->setStyleSheet(QStringLiteral("font-weight: 700;"));
        number->setAlignment(Qt::AlignCenter);
        auto *caption = label(text, AppTextRole::BodySmall, AppTextTone::Muted);
        caption->setAlignment(Qt::AlignCenter);
        column->addWidget(number);
        column->addWidget(caption);
        card->setChild(content);
        countsRow->addWidget(card, 1);
    };
    miniStat(ReportIcons::inventory2, data.counts.products, QStringLiteral("Produk"));
    miniStat(ReportIcons::category, data.counts.items, QStringLiteral("Varian/SKU"));
    miniStat(ReportIcons::people, data.counts.customers, QStringLiteral("Pelanggan"));
    items << counts;

    // This heading and the strip after it must stay the last two widgets: render finds the wide
    // gap before quick access by counting back from the end.
    items << label(shellText(c, QStringLiteral("Akses Cepat")), AppTextRole::TitleMedium);
    items << quickAccess(c);
    return items;
}

// Takes the first name that is not blank, trimmed, with the stored one going before the tenant's.
// A stored name of spaces and a tenant name of " Toko A " give "Toko A". When neither helps, a
// fixed default is returned, so the title is never empty.
QString HomePage::resolveHomeBusinessName(const std::optional<QString> &stored,
                                          const std::optional<QString> &tenant)
{
    for (const std::optional<QString> &name : {stored, tenant}) {
        if (name && !name->trimmed().isEmpty())
            return name->trimmed();
    }
    return QStringLiteral("Brindo");
}

HomePage::HomePage(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
{
    setObjectName(QStringLiteral("homePage"));
    // Lets the page take the keyboard focus by click or by tab, which keyPressEvent needs to
    // receive F5.
    setFocusPolicy(Qt::StrongFocus);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    const StaffRole role = container.read(effectiveRoleProvider);
    // The list of accessible branches matters to an Admin alone: render uses it to tell a missing
    // assignment from one still loading.
    if (role == StaffRole::Admin) {
        container.listen<std::shared_ptr<FutureNotifier<QList<Branch>>>>(
            accessibleBranchesProvider, this, [this](const auto &) { render(); });
    }
    // For a Kasir the body depends on the migration flag and not on the branch, so that is what is
    // watched; for the other roles it is the other way round.
    if (role != StaffRole::Kasir)
        container.listen<std::optional<QString>>(operationalBranchProvider, this,
                                                 [this](const auto &) { render(); });
    else
        container.listen<bool>(awaitingCloudMigrationProvider, this,
                               [this](const auto &) { render(); });
    render();
}

// A stored name that is still loading or has failed counts as absent, so the title may first be
// the tenant's name or the default and change later. HomeShell watches both sources for that
// reason.
QString HomePage::title() const
{
    if (m_container.read(effectiveRoleProvider) == StaffRole::Kasir)
        return QStringLiteral("Beranda");
    const auto &stored = m_container.read(businessNameProvider)->state();
    const auto tenant = m_container.read(subscriptionRecordProvider)->state();
    return resolveHomeBusinessName(stored.hasValue() ? stored.value() : std::nullopt,
                                   tenant ? tenant->businessName : std::nullopt);
}

// Null while another body is up, or before there is one; callers have to check.
HomeDashboard *HomePage::dashboard() const
{
    return qobject_cast<HomeDashboard *>(m_current);
}

// Refreshes the feature flags whichever body is up, and the figures only when the dashboard is
// there to show them.
void HomePage::refresh()
{
    refreshFeatureFlags(m_container);
    if (HomeDashboard *board = dashboard())
        board->refresh();
}

void HomePage::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F5) {
        refresh();
        return;
    }
    // Other keys go to the base class, so parent widgets still get the chance to handle them.
    QWidget::keyPressEvent(event);
}

// Works out which body fits the present role and state, then swaps the widget only if that differs
// from what stands. It is safe to call repeatedly, which the listeners in the constructor rely on.
void HomePage::render()
{
    const StaffRole role = m_container.read(effectiveRoleProvider);
    Body body = Body::Dashboard;
    const std::optional<QString> branch = m_container.read(operationalBranchProvider);
    if (role == StaffRole::Kasir) {
        // Her sales are read from the cloud alone, which holds none of the shop before the
        // owner's migration.
        body = m_container.read(awaitingCloudMigrationProvider) ? Body::AwaitingMigration
                                                                : Body::Sales;
    } else if (role == StaffRole::Admin) {
        const auto &branches = m_container.read(accessibleBranchesProvider)->state();
        // An error and a loaded but empty list both end at the no-branch view. A list not loaded
        // yet, or one with branches while no operational branch is set, shows the loading view.
        // The dashboard is left for an Admin who has both.
        if (branches.hasError() || (branches.hasValue() && branches.value().isEmpty()))
            body = Body::NoBranch;
        else if (!branches.hasValue() || !branch)
            body = Body::Loading;
    }
    // Keeps the widget when nothing that matters to it has changed, so its scroll position and
    // loaded figures survive. The branch counts for the dashboard alone: a change from one branch
    // to another rebuilds it, while the other bodies stay.
    if (m_current && body == m_body && (body != Body::Dashboard || branch == m_branch))
        return;
    m_body = body;
    m_branch = branch;
    // Deleting the widget also takes it out of the layout. The pointer is stale from here until
    // the switch, so each case must assign a new widget; a case added later has to do the same.
    delete m_current;
    switch (body) {
    case Body::Sales:
        // Today's sales, whatever window the report page chose.
        m_current = new SalesTab(m_container, todaySalesReportProvider);
        break;
    case Body::AwaitingMigration: {
        auto *holder = new QWidget;
        auto *layout = new QVBoxLayout(holder);
        layout->setContentsMargins(AppSpacing::lg, AppSpacing::lg, AppSpacing::lg, AppSpacing::lg);
        layout->addWidget(new CloudMigrationNotice(
            m_container, QStringLiteral("Data toko ini belum dipindahkan ke cloud, jadi "
                                        "penjualan hari ini belum dapat ditampilkan.")));
        // Keeps the notice at the top of the page.
        layout->addStretch(1);
        m_current = holder;
        break;
    }
    case Body::Loading: {
        auto *holder = new QWidget;
        auto *layout = new QVBoxLayout(holder);
        layout->addWidget(new BdLoading, 0, Qt::AlignCenter);
        m_current = holder;
        break;
    }
    case Body::NoBranch:
        m_current = new AssignedBranchEmptyState;
        break;
    case Body::Dashboard:
        // Building the dashboard starts the default-data seed, for the owner and a ready admin;
        // one watch for the page's life, whatever branch the dashboard shows next.
        if (!property("watchesStartup").toBool()) {
            setProperty("watchesStartup", true);
            // The callback is empty because nothing on the page is drawn from this state; the
            // listening itself is what is wanted. The flag sits on the page and not on the
            // dashboard, which is deleted and made anew.
            m_container.listen<std::shared_ptr<StartupNotifier>>(startupProvider, this,
                                                                 [](const auto &) {});
        }
        m_current = new HomeDashboard(m_container, branch, this);
        break;
    }
    // Gives the new body its parent, and so its owner, for the cases that made it without one.
    m_layout->addWidget(m_current);
}

namespace {

// The home page's frame: its title is the business name, which may arrive after the page.
class HomeShell final : public QWidget
{
public:
    HomeShell(const RoutePageContext &context, QWidget *parent)
        : QWidget(parent)
        , m_container(context.container)
        , m_location(context.location)
        , m_pushed(context.pushed)
    {
        // Made before the first build, which asks the page for its title and places it in the
        // frame.
        m_page = new HomePage(m_container);
        m_layout = new QVBoxLayout(this);
        m_layout->setContentsMargins(0, 0, 0, 0);
        // The title for a Kasir is a fixed word, so there is no name to wait for.
        if (m_container.read(effectiveRoleProvider) != StaffRole::Kasir) {
            m_container.listen<std::shared_ptr<SettingValueNotifier>>(
                businessNameProvider, this, [this](const auto &) { build(); });
            m_container.listen<std::shared_ptr<SubscriptionRecordNotifier>>(
                subscriptionRecordProvider, this, [this](const auto &) { build(); });
        }
        build();
    }

private:
    // Replaces the frame around the page, since the title is handed to the AppShell when it is
    // made. The page itself is kept, so a business name arriving late does not reload the
    // dashboard.
    void build()
    {
        const QString title = m_page->title();
        // Both providers can report changes that leave the title as it was; the frame is then left
        // alone. The test for m_shell lets the first call through.
        if (m_shell && title == m_title)
            return;
        m_title = title;
        const bool kasir = m_container.read(effectiveRoleProvider) == StaffRole::Kasir;
        // The page has to leave the old shell before that is deleted, or it would be destroyed
        // along with it as a child. On the first call there is no shell, and deleting null does
        // nothing.
        m_page->setParent(nullptr);
        delete m_shell;
        AppShellOptions options;
        options.title = title;
        options.titleView = new BranchPageTitle(m_container, title, false);
        options.titleView->hide();
        // A Kasir gets the shell's own toolbar height and no refresh button.
        if (!kasir) {
            options.toolbarHeight = 68;
            auto *refresh = new BdIconButton(BdIcons::icon(BdIcon::Refresh));
            refresh->setObjectName(QStringLiteral("homeRefresh"));
            refresh->setToolTip(QStringLiteral("Muat ulang"));
            // The button holds a guarded pointer, so a click after the page is gone does nothing.
            QPointer<HomePage> page(m_page);
            connect(refresh, &QAbstractButton::clicked, refresh, [page] {
                if (page)
                    page->refresh();
            });
            options.actions = {refresh};
        }
        options.body = m_page;
        m_shell = new AppShell(m_container, m_location, m_pushed, std::move(options), this);
        m_layout->addWidget(m_shell);
    }

    ProviderContainer &m_container;
    QString m_location;
    bool m_pushed;
    // One page for the life of the frame, moved from shell to shell; whichever widget is its
    // parent owns it.
    HomePage *m_page = nullptr;
    AppShell *m_shell = nullptr;
    QVBoxLayout *m_layout = nullptr;
    // The title the current shell was built with, against which build compares the new one.
    QString m_title;
};

} // namespace

// Returns the frame and not the page itself, so callers that need the HomePage must look for it
// among the children.
QWidget *HomePage::shellPage(const RoutePageContext &context, QWidget *parent)
{
    return new HomeShell(context, parent);
}
