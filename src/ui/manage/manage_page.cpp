/*
 * Builds the manage hub inside one scroll area and rebuilds its content when the role, app mode,
 * production flag, session or size class changes. render() takes a snapshot of the layout and
 * draws one of four faces: cashier on tablet, cashier on phone, tablet, or phone. New counts take
 * a lighter path through updateFigures(), which writes into the existing cards. The card lists
 * point at widgets of the current content, so each render empties and refills them. For the
 * non-cashier phone face, the scroll position lives in a provider and is put back once the content
 * is long enough.
 */
#include "ui/manage/manage_page.h"

#include "ui/core/navigation/router/app_router.h"
#include "ui/core/navigation/router/route_page_registry.h"
#include "ui/core/navigation/app_shell.h"
#include "ui/core/navigation/cashier_workspace_menu.h"
#include "application/common/shell_language.h"
#include "ui/core/navigation/tablet_workspace.h"
#include "application/core/app_mode/app_mode_providers.h"
#include "application/core/session/session_providers.h"
#include "ui/core/responsive/breakpoint_x.h"
#include "ui/core/theme/app_theme.h"
#include "ui/core/widgets/bd_card.h"
#include "ui/core/widgets/bd_elided_label.h"
#include "ui/core/widgets/bd_icon_label.h"
#include "ui/core/widgets/bd_icons.h"
#include "application/categories/category_providers.h"
#include "ui/core/navigation/branch_page_title.h"
#include "ui/common/hub_widgets.h"
#include "application/customers/customer_providers.h"
#include "application/products/product_providers.h"
#include "application/settings/feature_flags.h"
#include "application/stock/stock_providers.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cmath>
#include <utility>

// Held in the container and not in the page, so the offset outlives the page that wrote it. It
// starts at 0.0, which restoreScroll() applies at once as the top of the hub.
const NotifierProvider<ValueNotifier<double>>
    manageScrollOffsetProvider(QStringLiteral("manageScrollOffsetProvider"), [](ProviderRef &) {
        return std::make_shared<ValueNotifier<double>>(0.0);
    });

QString manageInitials(const QString &displayName)
{
    // Splits on runs of blanks and drops empty parts, so each part has a first character for
    // at(0). "toko  maju jaya" gives "TM": the third word is cut by mid(0, 2). A name of blanks
    // alone leaves nothing and falls back to "P".
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    QString out;
    for (const QString &part : displayName.split(blanks, Qt::SkipEmptyParts).mid(0, 2))
        out += part.at(0).toUpper();
    return out.isEmpty() ? QStringLiteral("P") : out;
}

namespace {

// Spacing in the tablet grids and between the blocks of the page. fitTabletGrids() uses it in its
// width arithmetic too, so the grids' setSpacing() and that sum have to stay on the same value.
constexpr int gap = 12;

// One card of the phone hub. Title and subtitle hold the Indonesian wording; renderPhone() passes
// them through text() when it builds the card.
struct ManageEntry
{
    BdIcon icon;
    QString title;
    QString subtitle;
    QString route;
    // Chooses between the router's push() and go() on a tap. It is set on the entries that appear
    // in Pro mode alone.
    bool push = false;
};

struct ManageSection
{
    QString title;
    QList<ManageEntry> entries;
};

// Lists the phone hub's sections for the given mode: three of them, or four with Pro. The business
// section grows from four entries to five with production or Pro, and to six with both.
QList<ManageSection> manageSections(bool pro, bool production)
{
    const auto nav = [](BdIcon icon, const char *title, const char *subtitle, const char *route) {
        return ManageEntry{icon, QString::fromUtf8(title), QString::fromUtf8(subtitle),
                           QString::fromLatin1(route), false};
    };
    const auto push = [&nav](BdIcon icon, const char *title, const char *subtitle,
                             const char *route) {
        ManageEntry entry = nav(icon, title, subtitle, route);
        entry.push = true;
        return entry;
    };
    ManageSection business{
        QStringLiteral("Kelola usaha"),
        {nav(BdIcon::People, "Pelanggan", "Data pelanggan dan loyalitas", "/customersPage"),
         nav(BdIcon::Sell, "Produk", "Katalog produk dan harga", "/productPage"),
         nav(BdIcon::Category, "Kategori", "Kelompok dan susunan produk", "/categoriesPage"),
         nav(BdIcon::Warehouse, "Stok", "Saldo dan riwayat mutasi", "/stockPage")}};
    // The optional entries have to be added before the sections list is built below, because that
    // list takes a copy of business; anything appended later would not show.
    if (production)
        business.entries << nav(BdIcon::PrecisionManufacturing, "Produksi",
                                "Konversi bahan menjadi produk jadi", "/productionPage");
    if (pro)
        business.entries << push(BdIcon::Storefront, "Harga Cabang", "Harga khusus per lokasi",
                                 "/branchPricesPage");
    QList<ManageSection> sections{
        business,
        {QStringLiteral("Pembelian"),
         {nav(BdIcon::LocalShipping, "Pembelian", "Pesanan dan penerimaan barang", "/purchasePage"),
          nav(BdIcon::Store, "Supplier", "Kontak dan data pemasok", "/suppliersPage")}},
        {QStringLiteral("Keuangan"),
         {nav(BdIcon::ReceiptLong, "Transaksi", "Kas masuk, keluar dan transfer", "/financePage"),
          nav(BdIcon::AccountBalance, "Akun Kas & Bank", "Kelola akun sumber dana",
              "/financeAccountsPage")}}};
    if (pro)
        sections << ManageSection{
            QStringLiteral("Administrasi Pro"),
            {push(BdIcon::Domain, "Cabang", "Lokasi dan akses cabang", "/branchesPage"),
             push(BdIcon::Badge, "Staf", "Tim, peran dan hak akses", "/staffPage")}};
    return sections;
}

// Holds plain literals so that the table below can be constexpr; renderTablet() turns them into
// translated strings.
struct Shortcut
{
    BdIcon icon;
    const char *title;
    const char *subtitle;
    const char *route;
};

// The tablet's quick links, the same for every mode and flag. fitTabletGrids() sets stretches for
// six columns, one per shortcut here, so a longer table needs that bound raised with it.
constexpr Shortcut shortcuts[] = {
    {BdIcon::Sell, "Produk", "Katalog dan harga", "/productPage"},
    {BdIcon::Category, "Kategori", "Kelompok produk", "/categoriesPage"},
    {BdIcon::Warehouse, "Stok", "Saldo dan pergerakan", "/stockPage"},
    {BdIcon::LocalShipping, "Pembelian", "Penerimaan barang", "/purchasePage"},
    {BdIcon::Store, "Supplier", "Data pemasok", "/suppliersPage"},
    {BdIcon::ReceiptLong, "Transaksi", "Arus kas dan bank", "/financePage"},
};

QString roleLabel(StaffRole role)
{
    // The cashier case leaves the switch and shares the final return, which also answers for a
    // value outside the enum. The result is still Indonesian wording that the caller translates.
    switch (role) {
    case StaffRole::Owner:
        return QStringLiteral("Owner");
    case StaffRole::Admin:
        return QStringLiteral("Admin");
    case StaffRole::Kasir:
        break;
    }
    return QStringLiteral("Peran Kasir");
}

// The round avatar of the user card.
class InitialsAvatar final : public QWidget
{
public:
    explicit InitialsAvatar(QString initials)
        : m_initials(std::move(initials))
    {
        // Width and height are equal so that the ellipse drawn over rect() comes out as a circle.
        setFixedSize(44, 44);
        setObjectName(QStringLiteral("manageAvatar"));
    }
    [[nodiscard]] const QString &initials() const { return m_initials; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // Colours are read at each paint and not stored, so a changed theme shows with the next
        // repaint.
        const AppColorScheme &colors = AppTheme::current().colors;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(toColor(colors.primaryContainer));
        painter.drawEllipse(rect());
        QFont bold = font();
        bold.setBold(true);
        painter.setFont(bold);
        painter.setPen(toColor(colors.onPrimaryContainer));
        painter.drawText(rect(), Qt::AlignCenter, m_initials);
    }

private:
    QString m_initials;
};

// A key figure's value: its source's answer, "—" without one, none on the first read.
template<typename T, typename Show>
std::optional<QString> figureValue(const AsyncValue<T> &state, Show show)
{
    // The value is tested before the loading flag, so a state that holds an answer while it loads
    // again keeps showing it instead of going blank.
    if (state.hasValue())
        return show(state.value());
    if (state.isLoading())
        return std::nullopt;
    return QStringLiteral("—");
}

// A card of the phone hub: 76 high, its title and subtitle up to two lines each, cut with an
// ellipsis when longer.
HubEntry *phoneCard(BdIcon icon, const QString &title, const QString &subtitle,
                    std::function<void()> onTap)
{
    auto *card = new HubEntry(HubEntry::Shape::Card, icon, title, subtitle, 2, std::move(onTap));
    card->setChevron(false);
    // Room for two lines of one text and one of the other.
    card->setVerticalPadding(AppSpacing::sm);
    // A fixed height keeps the cards of a row level, whatever the length of their texts or the
    // number of lines they wrap to.
    card->setFixedHeight(76);
    card->setTitleLines(2);
    return card;
}

} // namespace

ManagePage::ManagePage(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
{
    setObjectName(QStringLiteral("managePage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea;
    m_scroll->setWidgetResizable(true);
    // The viewport takes its final width after the page's own resize (rail, sidebar, scroll
    // bar): the grids follow the viewport.
    m_scroll->viewport()->installEventFilter(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    layout->addWidget(m_scroll);
    QScrollBar *bar = m_scroll->verticalScrollBar();
    // The two signals work as a pair. Scrolling stores the position, while a change of range,
    // which follows the content being laid out, is the moment to try restoring it: before that the
    // bar would clamp the offset to a smaller maximum.
    connect(bar, &QScrollBar::valueChanged, this, [this] { rememberScroll(); });
    connect(bar, &QScrollBar::rangeChanged, this, [this] { restoreScroll(); });

    // Generic on its argument so that one lambda serves listeners of different types. The new
    // value is ignored because render() reads everything afresh from the container.
    const auto rerender = [this](const auto &) { render(); };
    container.listen<StaffRole>(effectiveRoleProvider, this, rerender);
    container.listen<AppMode>(appModeProvider, this, rerender);
    container.listen<bool>(featureEnabledProvider(QString(FeatureKeys::Production)), this,
                           rerender);
    container.listen<std::shared_ptr<AuthSessionNotifier>>(authControllerProvider, this, rerender);
    // Fresh data changes the numbers alone, so the cards stay in place and nothing is rebuilt.
    const auto refigure = [this](const auto &) { updateFigures(); };
    container.listen<std::shared_ptr<FutureNotifier<CategoryCounts>>>(productCategoryCountsProvider,
                                                                      this, refigure);
    container.listen<std::shared_ptr<FutureNotifier<QList<Category>>>>(categoriesProvider, this,
                                                                       refigure);
    // The arguments given to the customer and stock providers must match those in updateFigures();
    // otherwise the page would listen to one source and read another.
    container.listen<std::shared_ptr<FutureNotifier<CustomerSummary>>>(
        customersSummaryProvider(QString()), this, refigure);
    container.listen<std::shared_ptr<FutureNotifier<StockSummary>>>(
        stockSummaryProvider(lowStockThreshold), this, refigure);
    render();
}

ManagePage::~ManagePage()
{
    // Runs while the scroll area still exists, since child widgets are deleted later, in the base
    // class destructor. The container must therefore outlive the page.
    rememberScroll();
}

QWidget *ManagePage::shellPage(const RoutePageContext &context, QWidget *parent)
{
    ProviderContainer &container = context.container;
    AppShellOptions options;
    // The cashier gets a plain title; owners and admins get the branch title view and a toolbar
    // height to go with it. The role is read once, when the page is built.
    if (container.read(effectiveRoleProvider) == StaffRole::Kasir) {
        options.title = shellText(container, QStringLiteral("Kelola"));
    } else {
        options.title = shellText(container, QStringLiteral("Ringkasan"));
        options.titleView =
            new BranchPageTitle(container, shellText(container, QStringLiteral("Kelola")), false);
        options.toolbarHeight = 68;
    }
    options.body = new ManagePage(container);
    return new AppShell(container, context.location, context.pushed, std::move(options), parent);
}

QString ManagePage::text(const QString &indonesian) const
{
    return shellText(m_container, indonesian);
}

ManagePage::Layout ManagePage::currentLayout() const
{
    // Measures the whole window and not the page, so a sidebar beside the page does not change the
    // size class. A page built without a parent is its own window, which makes its first layout
    // provisional until it is resized inside the shell.
    const QSize size = window()->size();
    return {.tablet = BreakpointX::isTablet(size),
            .kasir = m_container.read(effectiveRoleProvider) == StaffRole::Kasir,
            .pro = m_container.read(appModeProvider) == AppMode::Pro,
            .production =
                m_container.read(featureEnabledProvider(QString(FeatureKeys::Production))),
            .expanded = BreakpointX::isExpanded(size)};
}

void ManagePage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // An empty m_layout compares unequal to any layout, so it leads to a render as well. While the
    // layout is unchanged, the widgets stay and the grids alone are refitted.
    if (currentLayout() != m_layout)
        render();
    else
        fitTabletGrids();
}

bool ManagePage::eventFilter(QObject *watched, QEvent *event)
{
    // The event is observed and passed on, so the scroll area still handles its own resize.
    if (m_scroll && watched == m_scroll->viewport() && event->type() == QEvent::Resize)
        fitTabletGrids();
    return QWidget::eventFilter(watched, event);
}

void ManagePage::render()
{
    // The snapshot comes first because the branches below and the fitting at the end all read it.
    m_layout = currentLayout();
    // The old cards are deleted when setWidget() replaces the content further down. Dropping the
    // pointers here means that none of them remains in the lists by then.
    m_entries.clear();
    m_figures.clear();
    m_shortcuts.clear();
    m_sectionTitles.clear();
    m_userCard = nullptr;
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(AppSpacing::lg, AppSpacing::lg, AppSpacing::lg, AppSpacing::lg);
    column->setSpacing(gap);
    // This face is a ready-made menu that fills the area without margins. It adds no cards or
    // figures to the lists, so the two calls at the end of render() return early for it.
    if (m_layout->kasir && m_layout->tablet) {
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(new CashierWorkspaceMenu(m_container, false));
    } else if (m_layout->kasir) {
        renderCashier(column);
    } else if (m_layout->tablet) {
        renderTablet(column);
    } else {
        renderPhone(column);
    }
    // The content is stretched to the height of the viewport; this takes up the surplus so that a
    // short page stays at the top.
    column->addStretch(1);
    // Must come before the fitting below, which finds the shortcut grid through
    // m_scroll->widget(). The scroll area owns the content from here on and deletes the previous
    // one.
    m_scroll->setWidget(content);
    updateFigures();
    fitTabletGrids();
}

void ManagePage::renderCashier(QVBoxLayout *column)
{
    const QString section = text(QStringLiteral("Kelola usaha"));
    m_sectionTitles << section;
    column->addWidget(HubWidgets::heading(section));
    auto *grid = new QGridLayout;
    grid->setSpacing(AppSpacing::sm);
    int i = 0;
    for (const SidebarEntry &entry : cashierMenuEntries(false)) {
        // Copied out of the entry because the tap handler runs long after the loop has ended.
        const QString route = entry.route;
        auto *card = phoneCard(entry.icon, text(entry.label), text(cashierMenuSubtitle(route)),
                               [this, route] { m_container.read(routerProvider)->go(route); });
        m_entries << card;
        // Fills two columns row by row: the third card, i = 2, lands in row 1, column 0. The equal
        // stretches below keep both columns the same width.
        grid->addWidget(card, i / 2, i % 2);
        ++i;
    }
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    column->addLayout(grid);
}

void ManagePage::renderPhone(QVBoxLayout *column)
{
    const auto session = m_container.read(authControllerProvider)->state();
    // Without a signed-in user the card shows this fallback, untranslated, and its avatar shows
    // "P".
    const QString name = session.user ? session.user->displayName() : QStringLiteral("Pengguna");
    auto *user = new BdCard;
    user->setObjectName(QStringLiteral("manageUserCard"));
    user->setPadding(AppSpacing::md);
    auto *inner = new QWidget;
    auto *row = new QHBoxLayout(inner);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(AppSpacing::md);
    row->addWidget(new InitialsAvatar(manageInitials(name)));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(HubWidgets::elided(name, AppTextRole::TitleSmall, 1));
    texts->addWidget(HubWidgets::text(text(roleLabel(m_container.read(effectiveRoleProvider))),
                                      AppTextRole::BodySmall, AppTextTone::Muted));
    row->addLayout(texts, 1);
    auto *chevron = new BdIconLabel;
    chevron->setIcon(BdIcons::icon(BdIcon::ChevronRight));
    row->addWidget(chevron);
    user->setChild(inner);
    user->setOnTap(
        [this] { m_container.read(routerProvider)->push(QStringLiteral("/accountPage")); });
    column->addWidget(user);
    m_userCard = user;

    column->addWidget(HubWidgets::heading(text(QStringLiteral("Ringkasan Kelola"))));
    column->addWidget(figureStrip());

    for (const ManageSection &section : manageSections(m_layout->pro, m_layout->production)) {
        const QString title = text(section.title);
        m_sectionTitles << title;
        column->addSpacing(AppSpacing::xs);
        column->addWidget(HubWidgets::heading(title));
        auto *grid = new QGridLayout;
        grid->setSpacing(AppSpacing::sm);
        for (int i = 0; i < section.entries.size(); ++i) {
            // A copy, since the tap handler captures it and the list of sections is a temporary
            // that ends with the loop.
            const ManageEntry entry = section.entries.at(i);
            auto *card =
                phoneCard(entry.icon, text(entry.title), text(entry.subtitle), [this, entry] {
                    AppRouter &router = *m_container.read(routerProvider);
                    if (entry.push)
                        router.push(entry.route);
                    else
                        router.go(entry.route);
                });
            m_entries << card;
            grid->addWidget(card, i / 2, i % 2);
        }
        grid->setColumnStretch(0, 1);
        grid->setColumnStretch(1, 1);
        column->addLayout(grid);
    }
}

QWidget *ManagePage::figureStrip()
{
    auto *strip = new QScrollArea;
    strip->setObjectName(QStringLiteral("manageFigureStrip"));
    strip->setFrameShape(QFrame::NoFrame);
    strip->setFixedHeight(96);
    strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    strip->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The row keeps its own width instead of being squeezed into the strip. Four cards of 184 take
    // 736 before spacing, so on a narrower screen the rest is reached by scrolling, with both bars
    // hidden.
    strip->setWidgetResizable(false);
    auto *row = new QWidget;
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(AppSpacing::sm);
    for (HubFigure *figure : makeFigures()) {
        figure->setFixedSize(184, 96);
        line->addWidget(figure);
    }
    // Needed after the last card is added, so that the row takes the size of all four.
    row->adjustSize();
    strip->setWidget(row);
    return strip;
}

// Creates the cards, records them in m_figures and hands them to the caller to place. It appends,
// so it relies on render() having cleared the list: a second call in one render would give eight,
// and updateFigures() would then skip them all.
QList<HubFigure *> ManagePage::makeFigures()
{
    struct Figure
    {
        BdIcon icon;
        const char *label;
        const char *caption;
    };
    // The order is a contract with updateFigures(), which fills the cards by index. The "5" in the
    // last caption is written out and has to agree with lowStockThreshold.
    static constexpr Figure all[] = {
        {BdIcon::Sell, "Produk", "Produk aktif"},
        {BdIcon::Category, "Kategori", "Kelompok produk"},
        {BdIcon::People, "Pelanggan", "Data pelanggan"},
        {BdIcon::Warehouse, "Stok menipis", "Saldo 5 atau kurang"},
    };
    for (const Figure &figure : all) {
        m_figures << new HubFigure(figure.icon, text(QString::fromUtf8(figure.label)),
                                   text(QString::fromUtf8(figure.caption)));
    }
    return m_figures;
}

void ManagePage::renderTablet(QVBoxLayout *column)
{
    column->addWidget(
        HubWidgets::text(text(QStringLiteral("Ringkasan Kelola")), AppTextRole::TitleLarge));
    column->addWidget(HubWidgets::text(
        text(QStringLiteral("Pantau data utama dan buka pengelolaan usaha dari satu tempat.")),
        AppTextRole::BodyMedium, AppTextTone::Muted));
    // Gives one row of four on an expanded window and two rows of two otherwise. fitTabletGrids()
    // repeats this choice to work out the height, so both must change together.
    const int figureColumns = m_layout->expanded ? 4 : 2;
    auto *figures = new QGridLayout;
    figures->setSpacing(gap);
    int i = 0;
    for (HubFigure *figure : makeFigures()) {
        figures->addWidget(figure, i / figureColumns, i % figureColumns);
        ++i;
    }
    for (int c = 0; c < figureColumns; ++c)
        figures->setColumnStretch(c, 1);
    column->addLayout(figures);
    column->addSpacing(AppSpacing::sm);
    column->addWidget(HubWidgets::heading(text(QStringLiteral("Akses cepat"))));
    auto *grid = new QGridLayout;
    // The name is the key by which fitTabletGrids() finds this grid again.
    grid->setObjectName(QStringLiteral("manageShortcuts"));
    grid->setSpacing(gap);
    for (const Shortcut &shortcut : shortcuts) {
        const QString route = QString::fromLatin1(shortcut.route);
        auto *card = new HubEntry(HubEntry::Shape::Card, shortcut.icon,
                                  text(QString::fromUtf8(shortcut.title)),
                                  text(QString::fromUtf8(shortcut.subtitle)), 1,
                                  [this, route] { m_container.read(routerProvider)->go(route); });
        card->setFixedHeight(92);
        m_entries << card;
        // The cards are not placed here, because the number of columns depends on the viewport
        // width; fitTabletGrids() puts them into the grid.
        m_shortcuts << card;
    }
    column->addLayout(grid);
}

void ManagePage::fitTabletGrids()
{
    if (!m_layout || !m_layout->tablet || m_layout->kasir || m_shortcuts.isEmpty())
        return;
    // The width left inside the side margins, kept at 1 or more for a viewport that has not been
    // laid out yet.
    const int width = std::max(1, m_scroll->viewport()->width() - 2 * AppSpacing::lg);
    // Figures keep their width-to-height ratio, but never grow shorter than what they hold: a
    // narrow card would squeeze its number onto its caption.
    const int figureColumns = m_layout->expanded ? 4 : 2;
    const double ratio = m_layout->expanded ? 2.05 : 2.3;
    // With 1000 to fill and four columns, (1000 - 36) / 4 = 241 wide, and 241 / 2.05 rounds to 118
    // high.
    const int figureWidth = (width - (figureColumns - 1) * gap) / figureColumns;
    for (HubFigure *figure : std::as_const(m_figures)) {
        figure->setFixedHeight(
            std::max(int(std::lround(figureWidth / ratio)), figure->minimumSizeHint().height()));
    }
    // Shortcut columns are at most 320 wide.
    const int columns = std::max(1, int(std::ceil(double(width + gap) / (320 + gap))));
    auto *grid = m_scroll->widget()->findChild<QGridLayout *>(QStringLiteral("manageShortcuts"));
    if (!grid)
        return;
    // All cards leave the grid before any is placed again, so none holds a cell from the previous
    // column count. On the first pass there is nothing to remove.
    for (QWidget *card : std::as_const(m_shortcuts))
        grid->removeWidget(card);
    for (int i = 0; i < m_shortcuts.size(); ++i)
        grid->addWidget(m_shortcuts.at(i), i / columns, i % columns);
    // Columns no longer in use go back to stretch 0; after a change from four columns to three,
    // the fourth would otherwise still claim a share of the width.
    for (int c = 0; c < 6; ++c)
        grid->setColumnStretch(c, c < columns ? 1 : 0);
}

void ManagePage::updateFigures()
{
    // Both cashier faces have no figures, so this returns before reading any source.
    if (m_figures.size() != 4)
        return;
    const AppColorScheme &colors = AppTheme::current().colors;
    const auto count = [](qint64 n) { return QString::number(n); };
    const auto &products = m_container.read(productCategoryCountsProvider)->state();
    m_figures[0]->setValue(
        figureValue(products, [&](const CategoryCounts &c) { return count(c.total); }),
        colors.primary);
    const auto &categories = m_container.read(categoriesProvider)->state();
    // Falls back to the secondary colour when the theme's tertiary is zero.
    m_figures[1]->setValue(
        figureValue(categories, [&](const QList<Category> &list) { return count(list.size()); }),
        colors.tertiary ? colors.tertiary : colors.secondary);
    const auto &customers = m_container.read(customersSummaryProvider(QString()))->state();
    m_figures[2]->setValue(
        figureValue(customers, [&](const CustomerSummary &s) { return count(s.total); }),
        colors.secondary);
    const auto &stock = m_container.read(stockSummaryProvider(lowStockThreshold))->state();
    // The figure turns to the error colour once at least one item is low. While the answer is
    // missing it keeps the normal colour.
    const bool low = stock.hasValue() && stock.value().low > 0;
    m_figures[3]->setValue(figureValue(stock, [&](const StockSummary &s) { return count(s.low); }),
                           low ? colors.error : colors.primary);
}

void ManagePage::rememberScroll()
{
    // Until the stored offset has been applied, the bar's own early values would overwrite it, so
    // nothing is written before then. Other faces are left out because their positions mean
    // nothing on the phone hub.
    if (!m_scrollRestored || !m_layout || m_layout->tablet || m_layout->kasir)
        return;
    m_container.read(manageScrollOffsetProvider)->set(m_scroll->verticalScrollBar()->value());
}

void ManagePage::restoreScroll()
{
    // Restores once per page; later changes of range leave the user's position alone.
    if (m_scrollRestored || !m_layout || m_layout->tablet || m_layout->kasir)
        return;
    QScrollBar *bar = m_scroll->verticalScrollBar();
    const int offset = int(m_container.read(manageScrollOffsetProvider)->state());
    // With a stored offset of 600 and a maximum of 0, this waits for the next change of range; at
    // a maximum of 800 the bar goes to 600.
    if (bar->maximum() < offset && offset > 0)
        return; // the content is not laid out to that length yet
    bar->setValue(offset);
    // Set after the bar has moved, so the signal from setValue() does not write the offset back.
    m_scrollRestored = true;
}
