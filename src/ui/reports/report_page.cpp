/*
 * Puts the report screen together from a period bar, a row of tabs and a PDF export, which share
 * one period held in a provider. The period bar writes that period and redraws itself from the
 * provider's state, not from the click. The page works out from the role and the branches whether
 * the reports may show, and then creates one tab at a time. The export reads the period when it is
 * started. The export action has to exist before the page, because the page shows and hides it.
 */
#include "ui/reports/report_page.h"

#include "ui/core/navigation/router/route_page_registry.h"
#include "ui/core/navigation/app_shell.h"
#include "application/core/app_mode/app_mode_providers.h"
#include "application/branches/branch_providers.h"
#include "application/core/providers/table_watch.h"
#include "ui/core/responsive/breakpoint_x.h"
#include "ui/core/responsive/follow_window.h"
#include "ui/core/theme/app_theme.h"
#include "foundation/utils/clock.h"
#include "foundation/utils/date_x.h"
#include "ui/core/widgets/assigned_branch_empty_state.h"
#include "ui/core/widgets/bd_date_range_dialog.h"
#include "ui/core/widgets/bd_elided_label.h"
#include "ui/core/widgets/bd_loading.h"
#include "ui/core/widgets/bd_use_case.h"
#include "ui/core/widgets/bd_tab_bar.h"
#include "ui/core/navigation/branch_page_title.h"
#include "application/reports/report_export.h"
#include "application/reports/report_period_provider.h"
#include "application/reports/report_providers.h"
#include "domain/reports/report_labels.h"
#include "ui/reports/report_tabs.h"
#include "ui/reports/sales_tab.h"
#include "ui/reports/widgets/report_widgets.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString title = QStringLiteral("Laporan");
const QString exportTooltip = QStringLiteral("Ekspor laporan ke PDF");

// A selected chip swaps the two colours, onSurface behind and surface for the text. It draws a
// border in its own background colour instead of none, so border and padding take the same room in
// both states.
QString chipStyle(bool selected)
{
    const AppColorScheme &c = AppTheme::current().colors;
    if (selected)
        return QStringLiteral("QToolButton { background: %1; color: %2; font-weight: 600;"
                              " border: 1px solid %1; border-radius: 4px; padding: 6px 12px; }")
            .arg(toColor(c.onSurface).name(), toColor(c.surface).name());
    return QStringLiteral("QToolButton { background: %1; color: %2; font-weight: 500;"
                          " border: 1px solid %3; border-radius: 4px; padding: 6px 12px; }")
        .arg(toColor(c.surface).name(), toColor(c.onSurface).name(), toColor(c.outline).name());
}

QWidget *frameOf(QWidget *body)
{
    auto *holder = new QWidget;
    auto *layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(body);
    return holder;
}

} // namespace

// The order counts: the constructor makes one chip per entry in this order, and render() finds the
// preset of a chip by its index. The custom range is left out because it needs dates from the
// picker first; the chip row and the menu add it after these entries.
const QList<ReportPeriodBar::Choice> &ReportPeriodBar::choices()
{
    static const QList<Choice> list{
        {ReportPreset::Today, QStringLiteral("Hari ini")},
        {ReportPreset::Yesterday, QStringLiteral("Kemarin")},
        {ReportPreset::Last7, QStringLiteral("7 hari")},
        {ReportPreset::ThisMonth, QStringLiteral("Bulan ini")},
        {ReportPreset::LastMonth, QStringLiteral("Bulan lalu")},
        {ReportPreset::ThisYear, QStringLiteral("Tahun ini")},
    };
    return list;
}

QString ReportPeriodBar::captionOf(const ReportPeriod &period)
{
    return ReportLabels::rangeText(period, QStringLiteral(" – "))
           + QStringLiteral("  •  dibandingkan periode sebelumnya");
}

// Custom is not among the choices, so it falls through to "Kustom", as would a preset that has no
// entry there.
QString ReportPeriodBar::labelOf(ReportPreset preset)
{
    for (const Choice &choice : choices()) {
        if (choice.preset == preset)
            return choice.label;
    }
    return QStringLiteral("Kustom");
}

ReportPeriodBar::ReportPeriodBar(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(AppSpacing::lg, 0, AppSpacing::lg, 0);
    column->setSpacing(AppSpacing::sm);

    m_chipRow = new QWidget;
    auto *chips = new QHBoxLayout(m_chipRow);
    chips->setContentsMargins(0, 0, 0, 0);
    chips->setSpacing(AppSpacing::sm);
    for (const Choice &choice : choices()) {
        auto *chip = new QToolButton;
        chip->setText(choice.label);
        chip->setCursor(Qt::PointingHandCursor);
        const ReportPreset preset = choice.preset;
        connect(chip, &QToolButton::clicked, this, [this, preset] { choose(preset); });
        m_chips << chip;
        chips->addWidget(chip);
    }
    auto *custom = new QToolButton;
    custom->setText(QStringLiteral("Kustom"));
    custom->setIcon(BdIcons::icon(ReportIcons::calendarMonth));
    custom->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    custom->setCursor(Qt::PointingHandCursor);
    connect(custom, &QToolButton::clicked, this, &ReportPeriodBar::pickCustom);
    // Appended after the six choices, so its index is 6, equal to choices().size(); render() takes
    // an index past the choices for the custom range.
    m_chips << custom;
    chips->addWidget(custom);
    chips->addStretch(1);
    auto *chipScroll = new QScrollArea;
    chipScroll->setFrameShape(QFrame::NoFrame);
    chipScroll->setWidgetResizable(true);
    chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    chipScroll->setWidget(m_chipRow);
    chipScroll->setFixedHeight(44);
    // Lets layoutForWindow() find the scroll area around the chips. Hiding the chip row alone
    // would leave the scroll area's 44 pixels as a gap.
    m_chipRow->setProperty("scrollHost", QVariant::fromValue<QObject *>(chipScroll));

    m_field = new QToolButton;
    m_field->setObjectName(QStringLiteral("report-period-field"));
    m_field->setToolTip(QStringLiteral("Pilih periode laporan"));
    m_field->setFixedHeight(48);
    m_field->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_field->setCursor(Qt::PointingHandCursor);
    // The layout sits on the button itself, so the icons and the two labels are its children. A
    // plain QLabel ignores mouse presses, which then reach the button and open the menu.
    auto *fieldRow = new QHBoxLayout(m_field);
    fieldRow->setContentsMargins(AppSpacing::md, 4, AppSpacing::md, 4);
    fieldRow->setSpacing(AppSpacing::md);
    fieldRow->addWidget(new ReportGlyph(ReportIcons::calendarMonth, 20));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto *small = new QLabel(QStringLiteral("Periode"));
    AppTheme::setTextRole(small, AppTextRole::LabelSmall);
    AppTheme::setTextTone(small, AppTextTone::Muted);
    m_fieldLabel = new QLabel;
    texts->addWidget(small);
    texts->addWidget(m_fieldLabel);
    fieldRow->addLayout(texts, 1);
    fieldRow->addWidget(new ReportGlyph(ReportIcons::expandMore, 20));
    const AppColorScheme &colors = AppTheme::current().colors;
    // The selector names the button by its object name, so fill and border do not spread to the
    // widgets inside it. A theme whose inputFill is zero gets the surface colour instead.
    m_field->setStyleSheet(
        QStringLiteral("QToolButton#report-period-field { background: %1;"
                       " border: 1px solid %2; border-radius: 4px; }")
            .arg(toColor(colors.inputFill ? colors.inputFill : colors.surface).name(),
                 toColor(colors.outline).name()));
    connect(m_field, &QToolButton::clicked, this, &ReportPeriodBar::openMenu);

    auto *captionRow = new QHBoxLayout;
    captionRow->setSpacing(AppSpacing::xs);
    captionRow->addWidget(new ReportGlyph(ReportIcons::event, 14));
    // One line, ending in an ellipsis where the window is too narrow for the whole of it.
    m_caption = new BdElidedLabel(AppTextRole::BodySmall, 1);
    m_caption->setObjectName(QStringLiteral("report-period-caption"));
    m_caption->setTone(AppTextTone::Muted);
    captionRow->addWidget(m_caption, 1);

    column->addWidget(chipScroll);
    column->addWidget(m_field);
    column->addLayout(captionRow);

    container.listen<std::shared_ptr<ReportPeriodNotifier>>(reportPeriodProvider, this,
                                                            [this](const auto &) { render(); });
    render();
    // The bar may not be in its final window yet, in which case window() is the bar itself;
    // showEvent() therefore decides again.
    layoutForWindow();
}

// A different period is just stored, and the listeners redraw from it. An equal one would change
// nothing, so the five report providers listed here are retried instead; a new report provider has
// to join the list to be refreshed this way.
void ReportPeriodBar::choose(ReportPreset preset)
{
    const auto notifier = m_container.read(reportPeriodProvider);
    const ReportPeriod next = ReportPeriod::of(preset);
    if (next == notifier->state()) {
        // The same window again: the user asks for the reports afresh, which is how "Hari ini"
        // is refreshed.
        for (const ProviderBase *report : std::initializer_list<const ProviderBase *>{
                 &reportSalesProvider, &reportFinanceProvider, &reportStockProvider,
                 &reportPurchaseProvider, &reportAllCustomersProvider})
            retryOf(m_container, *report)();
        return;
    }
    notifier->set(next);
}

void ReportPeriodBar::pickCustom()
{
    const ReportPeriod current = m_container.read(reportPeriodProvider)->state();
    BdDateRangeOptions options;
    options.firstDate = QDate(2020, 1, 1);
    options.lastDate = DateX::fromUnix(Clock::nowUnix()).date();
    options.initial =
        BdDateRange{DateX::fromUnix(current.from).date(), DateX::fromUnix(current.to).date()};
    options.helpText = QStringLiteral("Pilih rentang tanggal");
    options.confirmText = QStringLiteral("Terapkan");
    // The answer comes through a callback, by which time the bar may have been deleted; the
    // guarded pointer turns null then. A missing range means that nothing was picked, and the
    // period stays as it is.
    QPointer<ReportPeriodBar> self(this);
    bdPickDateRange(this, options, [self](std::optional<BdDateRange> range) {
        if (!self || !range)
            return;
        // Both ends are passed as midnight: picking 1 to 3 March gives 1 March 00:00 and 3 March
        // 00:00, so how the last day counts is up to ReportPeriod::of().
        self->m_container.read(reportPeriodProvider)
            ->set(ReportPeriod::of(ReportPreset::Custom, QDateTime(range->start, QTime(0, 0)),
                                   QDateTime(range->end, QTime(0, 0))));
    });
}

QString ReportPeriodBar::caption() const
{
    return m_caption->text();
}

// Asks for the explicit hide set by layoutForWindow(). isVisible() would also be false while the
// window itself is not shown yet.
bool ReportPeriodBar::showsChips() const
{
    return !m_chipRow->isHidden();
}

QString ReportPeriodBar::fieldLabel() const
{
    return m_fieldLabel->text();
}

// By now the bar sits in its real window, so the choice made in the constructor is repeated.
// eventFilter() compares against m_window, which is handed to followWindow() here.
void ReportPeriodBar::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    followWindow(this, m_window);
    layoutForWindow();
}

// Watches the window and not the bar, since the breakpoint depends on the window's size. The event
// is passed on in any case, so the window still handles its own resize.
bool ReportPeriodBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::Resize)
        layoutForWindow();
    return QWidget::eventFilter(watched, event);
}

// Shows either the chips or the field, never both: chips in a tablet-sized window, the field with
// its menu otherwise.
void ReportPeriodBar::layoutForWindow()
{
    const bool tablet = BreakpointX::isTablet(window()->size());
    auto *scroll = qobject_cast<QWidget *>(m_chipRow->property("scrollHost").value<QObject *>());
    m_chipRow->setVisible(tablet);
    if (scroll)
        scroll->setVisible(tablet);
    m_field->setVisible(!tablet);
}

void ReportPeriodBar::render()
{
    const ReportPeriod period = m_container.read(reportPeriodProvider)->state();
    m_caption->setText(captionOf(period));
    m_fieldLabel->setText(labelOf(period.preset));
    for (int i = 0; i < m_chips.size(); ++i) {
        // Index 0 is "Hari ini" and index 6, past the six choices, is the custom range. All chips
        // are styled again on each call, which also takes the mark off the one selected before.
        const ReportPreset preset =
            i < choices().size() ? choices()[i].preset : ReportPreset::Custom;
        m_chips[i]->setStyleSheet(chipStyle(preset == period.preset));
    }
}

// popup() returns at once, so the menu is created on the heap and deletes itself when closed. For
// the same reason the handler of each action copies the preset instead of referring to locals of
// this method.
void ReportPeriodBar::openMenu()
{
    const ReportPreset current = m_container.read(reportPeriodProvider)->state().preset;
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setToolTip(QStringLiteral("Pilih periode laporan"));
    auto add = [&](ReportPreset preset, const QString &label) {
        QAction *action = menu->addAction(label);
        if (preset == current)
            action->setIcon(BdIcons::icon(ReportIcons::check));
        connect(action, &QAction::triggered, this, [this, preset] {
            // The custom entry has to go through the picker, as choose() builds a period from the
            // preset alone, without dates.
            if (preset == ReportPreset::Custom)
                pickCustom();
            else
                choose(preset);
        });
    };
    for (const Choice &choice : choices())
        add(choice.preset, choice.label);
    add(ReportPreset::Custom, QStringLiteral("Kustom"));
    menu->setMinimumWidth(m_field->width());
    menu->popup(m_field->mapToGlobal(QPoint(0, m_field->height())));
}

// The order of the two choices is what choose() relies on: index 0 prints or previews, index 1
// shares or saves.
ReportExportAction::ReportExportAction(ProviderContainer &container, QWidget *parent)
    : BdExportAction({.objectName = QStringLiteral("reportExportAction"),
                      .icon = ReportIcons::pictureAsPdf,
                      .tooltip = exportTooltip,
                      .sheetName = QStringLiteral("reportExportSheet"),
                      .choices = {{ReportIcons::print, QStringLiteral("Cetak / Pratinjau"),
                                   QStringLiteral("reportExportPrint")},
                                  {ReportIcons::share, QStringLiteral("Bagikan / Simpan PDF"),
                                   QStringLiteral("reportExportShare")}}},
                     parent)
    , m_container(container)
{}

// Slashes would be read as folder separators in a file name, so they become dashes: a date text of
// 01/03/2024 gives "laporan-01-03-2024.pdf". Of the period, just its start goes into the name.
QString ReportExportAction::fileNameOf(const ReportPeriod &period)
{
    return QStringLiteral("laporan-")
           + DateX::date(period.from).replace(QLatin1Char('/'), QLatin1Char('-'))
           + QStringLiteral(".pdf");
}

void ReportExportAction::choose(int index)
{
    exportPdf(index == 1);
}

// A press during a running export is ignored, so two cannot overlap from this action. finished()
// is emitted on success and on failure alike, so it tells a listener that the export ended, not
// how.
void ReportExportAction::exportPdf(bool share)
{
    if (isBusy())
        return;
    const ReportPeriod period = m_container.read(reportPeriodProvider)->state();
    bdRunUseCase(this, exportReportPdf(m_container, share, fileNameOf(period)),
                 BdOutcome<void>{.busy = [this](bool busy) { setBusy(busy); },
                                 .done = [this] { Q_EMIT finished(); },
                                 .failed = [this] { Q_EMIT finished(); }});
}

// These texts are more than captions: showTab() compares against them to choose the widget. A
// label changed here has to be changed there too, or its tab falls through to the purchase report.
QStringList ReportPage::tabsFor(bool isKasir)
{
    if (isKasir)
        return {QStringLiteral("Penjualan"), QStringLiteral("Stok")};
    return {QStringLiteral("Penjualan"), QStringLiteral("Produk"), QStringLiteral("Keuangan"),
            QStringLiteral("Stok"), QStringLiteral("Pembelian")};
}

QTabBar *ReportPage::buildReportTabBar(const QStringList &labels, QWidget *parent)
{
    auto *bar = new BdTabBar(BdTabBar::Fit::Start, parent);
    bar->setObjectName(QStringLiteral("report-section-tabs"));
    for (const QString &label : labels)
        bar->addTab(label);
    return bar;
}

ReportPage::ReportPage(ProviderContainer &container, ReportExportAction *exportAction,
                       QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_export(exportAction)
{
    setObjectName(QStringLiteral("reportPage"));
    m_states = new QStackedWidget;
    m_loading = frameOf(new BdLoading);
    m_empty = new AssignedBranchEmptyState;
    m_open = new QWidget;
    auto *column = new QVBoxLayout(m_open);
    column->setContentsMargins(0, AppSpacing::md, 0, 0);
    column->setSpacing(0);
    m_periodBar = new ReportPeriodBar(container);
    column->addWidget(m_periodBar);
    column->addSpacing(AppSpacing::sm);
    // The role is read here for the tabs once; a later change of role does not alter the set of
    // tabs on this page.
    m_tabs = tabsFor(container.read(effectiveRoleProvider) == StaffRole::Kasir);
    m_tabBar = buildReportTabBar(m_tabs);
    auto *tabHolder = new QWidget;
    tabHolder->setObjectName(QStringLiteral("reportTabHolder"));
    // A plain widget paints its palette's window colour just when auto fill is on, so the surface
    // colour set below depends on this.
    tabHolder->setAutoFillBackground(true);
    QPalette palette = tabHolder->palette();
    palette.setColor(QPalette::Window, toColor(AppTheme::current().colors.surface));
    tabHolder->setPalette(palette);
    auto *tabRow = new QHBoxLayout(tabHolder);
    tabRow->setContentsMargins(AppSpacing::sm, 0, AppSpacing::sm, 0);
    tabRow->addWidget(m_tabBar);
    tabRow->addStretch(1);
    column->addWidget(tabHolder);
    auto *divider = new QFrame;
    divider->setFixedHeight(1);
    divider->setStyleSheet(
        QStringLiteral("background: %1;").arg(toColor(AppTheme::current().colors.outline).name()));
    column->addWidget(divider);
    m_tabArea = new QVBoxLayout;
    m_tabArea->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_tabArea, 1);
    // Connected after the tabs were added, because adding the first one already emits
    // currentChanged. The first tab is created by render() instead, once the gate is open.
    connect(m_tabBar, &QTabBar::currentChanged, this, &ReportPage::showTab);

    m_states->addWidget(m_loading);
    m_states->addWidget(m_empty);
    m_states->addWidget(m_open);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_states);

    // For an owner render() leaves the gate open whatever the branches are, so the page needs no
    // branch listeners.
    if (container.read(effectiveRoleProvider) != StaffRole::Owner) {
        container.listen<std::shared_ptr<FutureNotifier<QList<Branch>>>>(
            accessibleBranchesProvider, this, [this](const auto &) { render(); });
        container.listen<std::optional<QString>>(operationalBranchProvider, this,
                                                 [this](const auto &) { render(); });
    }
    render();
}

// Works out the gate and shows the matching page. Owners pass straight through. For other roles a
// failed or empty branch list means no branch; a list that has not arrived, or one without an
// operational branch chosen yet, means loading. With two branches loaded and none chosen, for
// example, the page keeps the loading view until the choice arrives and the listener calls this
// again.
void ReportPage::render()
{
    Gate gate = Gate::Open;
    if (m_container.read(effectiveRoleProvider) != StaffRole::Owner) {
        const auto &branches = m_container.read(accessibleBranchesProvider)->state();
        if (branches.hasError() || (branches.hasValue() && branches.value().isEmpty()))
            gate = Gate::NoBranch;
        else if (!branches.hasValue() || !m_container.read(operationalBranchProvider))
            gate = Gate::Loading;
    }
    // Has to be stored before showTab() is called below, since that returns early unless the gate
    // is open.
    m_gate = gate;
    if (m_export)
        m_export->setVisible(gate == Gate::Open);
    if (gate == Gate::Loading) {
        m_states->setCurrentWidget(m_loading);
        return;
    }
    if (gate == Gate::NoBranch) {
        m_states->setCurrentWidget(m_empty);
        return;
    }
    m_states->setCurrentWidget(m_open);
    // A tab that already exists is kept, so a branch update does not rebuild it, and a gate that
    // closes and reopens brings back the same tab.
    if (!m_current)
        showTab(m_tabBar->currentIndex());
}

// Replaces the shown tab with a new one, so nothing held in the old widget survives a switch. A
// negative index is what a tab bar without a current tab reports, and is ignored.
void ReportPage::showTab(int index)
{
    if (m_gate != Gate::Open || index < 0)
        return;
    // Only the shown tab exists: the one leaving is deleted and lets its report go.
    delete m_current;
    m_current = nullptr;
    // The choice goes by label because the same index means different tabs per role: index 1 is
    // "Stok" for a kasir and "Produk" for the others.
    const QString label = m_tabs.value(index);
    if (label == QLatin1String("Penjualan"))
        m_current = new SalesTab(m_container);
    else if (label == QLatin1String("Produk"))
        m_current = new ProductsTab(m_container);
    else if (label == QLatin1String("Keuangan"))
        m_current = new FinanceTab(m_container);
    else if (label == QLatin1String("Stok"))
        m_current = new StockTab(m_container);
    else
        m_current = new PurchaseTab(m_container);
    m_tabArea->addWidget(m_current);
}

QWidget *ReportPage::shellPage(const RoutePageContext &context, QWidget *parent)
{
    // One action is given to both sides: the shell receives it among its actions, and the page
    // controls whether it is visible.
    auto *action = new ReportExportAction(context.container);
    auto *page = new ReportPage(context.container, action);
    AppShellOptions options;
    options.title = title;
    options.titleView = new BranchPageTitle(context.container, title, false);
    // An explicitly hidden widget stays hidden when its parent is shown, so this title appears
    // once something shows it by name.
    options.titleView->hide();
    options.toolbarHeight = 68;
    options.body = page;
    options.actions = {action};
    return new AppShell(context.container, context.location, context.pushed, std::move(options),
                        parent);
}
