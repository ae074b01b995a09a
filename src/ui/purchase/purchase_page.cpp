/*
 * Shows the list of purchases with its count, total value, search and date filter, drawn as a
 * table on tablets and as tiles on phones. One shared PurchaseFilter, held by
 * purchaseFilterProvider, ties the widgets together: the search field, the drawer, the custom
 * range dialog and the clear button write it, and the page, drawer and filter button listen to it.
 * On a changed filter the page moves its subscriptions to the list and summary providers of that
 * filter, then redraws from their state. Both list widgets share one row model and differ only in
 * their delegate. The shell page at the end puts the list, its add action and the drawer together.
 */
#include "ui/purchase/purchase_page.h"

#include "ui/core/navigation/router/route_page_registry.h"
#include "ui/core/navigation/app_shell.h"
#include "ui/core/navigation/pushed_page.h"
#include "application/core/pagination/paged_list_model.h"
#include "application/core/providers/future_notifier.h"
#include "application/core/providers/table_watch.h"
#include "ui/core/responsive/breakpoint_x.h"
#include "ui/core/theme/app_theme.h"
#include "foundation/utils/date_x.h"
#include "foundation/utils/money.h"
#include "ui/core/widgets/bd_async_view.h"
#include "ui/core/widgets/bd_button.h"
#include "ui/core/widgets/bd_date_range_dialog.h"
#include "ui/core/widgets/bd_empty_state.h"
#include "ui/core/widgets/bd_icon_button.h"
#include "ui/core/widgets/bd_icon_label.h"
#include "ui/core/widgets/bd_icons.h"
#include "ui/core/widgets/bd_infinite_list.h"
#include "ui/core/widgets/bd_list_tile.h"
#include "ui/core/widgets/bd_radio_group.h"
#include "ui/core/widgets/bd_search_field.h"
#include "ui/core/widgets/bd_table_row_delegate.h"
#include "ui/core/widgets/bd_table_shell.h"
#include "ui/core/widgets/bd_text_field.h"
#include "ui/core/widgets/bd_top_bar_action.h"
#include "application/purchase/purchase_actions.h"
#include "application/purchase/purchase_providers.h"
#include "domain/purchase/purchase_filter_rules.h"
#include "ui/purchase/purchase_detail_page.h"
#include "ui/purchase/purchase_form_page.h"
#include "ui/reports/widgets/report_kpi.h"

#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

constexpr int tilePaddingX = 16;
// Counted in both paint and sizeHint of the phone tile, so a change here keeps the height asked
// for and the space drawn in step.
constexpr int tilePaddingY = 10;

// The table header and RowDelegate both take their columns from here, which keeps them aligned.
// The order matters: paintCell picks what to draw by index, 0 for the supplier, 1 for the number,
// 2 for the date and anything else for the total. The list is static, so the returned reference
// stays valid.
const QList<BdColumn> &tableColumns()
{
    static const QList<BdColumn> columns{
        {QStringLiteral("Supplier"), 3, std::nullopt, Qt::AlignLeft},
        {QStringLiteral("Nomor"), 2, std::nullopt, Qt::AlignLeft},
        {QStringLiteral("Tanggal"), 2, std::nullopt, Qt::AlignLeft},
        {QStringLiteral("Total"), 1, 110.0, Qt::AlignRight},
    };
    return columns;
}

// The match is exact and case-sensitive; a row with any other status is drawn as a normal
// purchase.
bool isVoid(const PurchaseListItem &row)
{
    return row.status == QStringLiteral("Void");
}

// A purchase without a creation time shows "-", so the optional is never read while empty.
QString dateOf(const PurchaseListItem &row)
{
    return row.createdAt ? DateX::date(*row.createdAt) : QStringLiteral("-");
}

// Works on a copy of the style's font, so the changed weight stays out of the theme.
QFont fontOf(const AppTextStyle &style, int weight)
{
    QFont font = style.font();
    font.setWeight(QFont::Weight(weight));
    return font;
}

// Asks the theme on each call instead of keeping the colour, so a repaint follows the theme in
// force at that moment.
QColor mutedColor()
{
    return toColor(AppTheme::current().colors.onSurfaceVariant);
}

// The total, struck through and muted for a void purchase.
void paintTotal(QPainter *painter, const QRect &box, const PurchaseListItem &row, int align)
{
    QFont font = fontOf(AppTheme::current().text.bodyMedium, QFont::DemiBold);
    font.setStrikeOut(isVoid(row));
    painter->setFont(font);
    painter->setPen(isVoid(row) ? mutedColor() : toColor(AppTheme::current().colors.onSurface));
    // A total too wide for the box loses characters at its start, so its last digits stay readable
    // against the right edge. The metrics come from the same semi-bold font that draws it.
    painter->drawText(
        box, align | Qt::AlignVCenter,
        QFontMetrics(font).elidedText(Money::format(row.total), Qt::ElideLeft, box.width()));
}

} // namespace

// Filter changes made in this code go through here. Setting the shared notifier is what reaches
// the page, the drawer and the button; none of them is called directly.
void purchaseSetFilter(ProviderContainer &container, const PurchaseFilter &filter)
{
    container.read(purchaseFilterProvider)->set(filter);
}

void purchaseApplyPreset(ProviderContainer &container, const PurchaseFilter &current,
                         const QString &label)
{
    purchaseSetFilter(container, PurchaseFilterRules::applyPreset(current, label));
}

// Opens the range dialog and sets the filter only when a range comes back; without one the filter
// stays as it was. The new filter is built on the copy of `current` taken at opening, while the
// container is captured by reference and has to outlive the dialog.
void purchasePickCustomRange(QWidget *context, ProviderContainer &container,
                             const PurchaseFilter &current)
{
    BdDateRangeOptions options;
    options.firstDate = QDate(2020, 1, 1);
    options.lastDate = DateX::fromUnix(DateX::nowUnix()).date();
    options.confirmText = QStringLiteral("Terapkan");
    // Each end falls back on its own: with no period both ends are today, and a filter holding
    // only a start of 1 March opens on 1 March to today.
    options.initial =
        BdDateRange{DateX::fromUnix(current.from.value_or(DateX::todayStart())).date(),
                    DateX::fromUnix(current.to.value_or(DateX::nowUnix())).date()};
    // The widget that asked may be destroyed before the dialog answers. The guard then turns null
    // and the answer is dropped.
    const QPointer<QWidget> guard(context);
    bdPickDateRange(
        context, options, [guard, &container, current](std::optional<BdDateRange> range) {
            if (!range || !guard)
                return;
            purchaseSetFilter(container,
                              PurchaseFilterRules::customRange(current, range->start, range->end));
        });
}

PurchaseFilterDrawer::PurchaseFilterDrawer(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
{
    setObjectName(QStringLiteral("purchaseFilterDrawer"));
    auto *title = new QLabel(QStringLiteral("Filter Tanggal"));
    AppTheme::setTextRole(title, AppTextRole::TitleMedium);
    auto *close = new BdIconButton(BdIcons::icon(BdIcon::Close));
    close->setObjectName(QStringLiteral("purchaseDrawerClose"));
    close->setToolTip(QStringLiteral("Tutup"));
    // The shell is looked up at the click, not here, because the drawer is constructed before it
    // is placed in a shell.
    connect(close, &QAbstractButton::clicked, this, [this] {
        if (AppShell *shell = AppShell::of(this))
            shell->closeEndDrawer();
    });
    auto *header = new QHBoxLayout;
    header->setContentsMargins(16, 12, 8, 4);
    header->addWidget(title, 1);
    header->addWidget(close);

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 8, 16, 16);
    auto *section = new QLabel(QStringLiteral("Periode"));
    AppTheme::setTextRole(section, AppTextRole::TitleSmall);
    column->addWidget(section);
    m_periods = new BdRadioGroup;
    m_periods->setObjectName(QStringLiteral("purchaseDrawerPeriods"));
    // The filter is read at the tap, since the search text may have changed after the drawer was
    // built. Preset rows carry their label as value; only the custom row carries customKey and
    // leads to the dialog.
    m_periods->setOnChanged([this](const QVariant &value) {
        const PurchaseFilter current = m_container.read(purchaseFilterProvider)->state();
        if (value.toString() == customKey)
            purchasePickCustomRange(this, m_container, current);
        else
            purchaseApplyPreset(m_container, current, value.toString());
        // Marks the row from the filter rather than from the tap. If the custom dialog ends
        // without a range, the mark is therefore on the period still in force.
        render();
    });
    column->addWidget(m_periods);
    column->addStretch(1);
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(content);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(header);
    layout->addWidget(bdListDivider());
    layout->addWidget(scroll, 1);

    container.listen<std::shared_ptr<ValueNotifier<PurchaseFilter>>>(
        purchaseFilterProvider, this, [this](const auto &) { render(); });
    // Fills the rows for the first time; later calls come from the listener and from taps.
    render();
}

// Brings the radio rows in line with the shared filter. The last row shows the label of a custom
// period while one is set and a fixed prompt otherwise, so its text is the only one that varies.
void PurchaseFilterDrawer::render()
{
    const PurchaseFilter filter = m_container.read(purchaseFilterProvider)->state();
    const bool custom = PurchaseFilterRules::isCustom(filter);
    const QString customLabel = custom ? filter.periodLabel : QStringLiteral("Tanggal kustom…");
    // Rows are rebuilt only when a label changes: a tap's own row must outlive it.
    if (customLabel != m_customLabel || !m_periods->row(0)) {
        QList<BdRadioOption> options;
        // Value and text are both the preset's label, which lets the filter's periodLabel select
        // its row directly.
        for (const QString &label : PurchaseFilterRules::presetLabels())
            options.append({label, label, QString()});
        options.append({customKey, customLabel, QString()});
        m_periods->setOptions(options);
        m_customLabel = customLabel;
    }
    // A custom period's label is not the value of its row, so that case has to be selected by the
    // fixed key.
    m_periods->setValue(custom ? customKey : filter.periodLabel);
}

PurchaseFilterButton::PurchaseFilterButton(ProviderContainer &container, QWidget *parent)
    : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("purchaseFilterButton"));
    setToolTip(QStringLiteral("Filter tanggal"));
    setCursor(Qt::PointingHandCursor);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (AppShell *shell = AppShell::of(this))
            shell->openEndDrawer();
    });
    container.listen<std::shared_ptr<ValueNotifier<PurchaseFilter>>>(
        purchaseFilterProvider, this,
        [this](const std::shared_ptr<ValueNotifier<PurchaseFilter>> &filter) {
            // The filter also changes with the search text. Comparing with the last result means a
            // repaint is asked for only when a period is set or removed, not at each letter typed.
            const bool active = PurchaseFilterRules::hasPeriod(filter->state());
            if (active != m_active) {
                m_active = active;
                update();
            }
        },
        true);
}

void PurchaseFilterButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const AppColorScheme &colors = AppTheme::current().colors;
    // The icon keeps its 20 by 20 size and is centred in the button: in a 40 by 40 button it
    // starts at 10, 10.
    QRectF icon(0, 0, 20, 20);
    icon.moveCenter(QRectF(rect()).center());
    BdIcons::paint(painter, icon, BdIcon::Tune,
                   toColor(m_active ? colors.primary : colors.onSurfaceVariant));
}

// The tablet row: supplier, number (with "· Dibatalkan" when void), date and total.
class PurchasePage::RowDelegate final : public BdTableRowDelegate
{
public:
    RowDelegate(const PagedListModel<PurchaseListItem> &model, QObject *parent)
        : BdTableRowDelegate(tableColumns(), parent)
        , m_model(model)
    {
        setTappable(true);
    }

protected:
    void paintCell(QPainter *painter, const QRect &cell, const QModelIndex &index,
                   int column) const override
    {
        // The row is taken straight from the model, not through item roles, so the index must
        // belong to a view that shows this same model.
        const PurchaseListItem &row = m_model.row(index.row());
        const AppTheme &theme = AppTheme::current();
        if (column == 0) {
            const QFont font = fontOf(theme.text.bodyMedium, QFont::Medium);
            painter->setFont(font);
            painter->setPen(isVoid(row) ? mutedColor() : toColor(theme.colors.onSurface));
            painter->drawText(
                cell, Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetrics(font).elidedText(row.supplierName, Qt::ElideRight, cell.width()));
        } else if (column == 1) {
            const QFont font = theme.text.bodySmall.font();
            const QFontMetrics metrics(font);
            painter->setFont(font);
            painter->setPen(mutedColor());
            const QString number = metrics.elidedText(row.number, Qt::ElideRight, cell.width());
            painter->drawText(cell, Qt::AlignLeft | Qt::AlignVCenter, number);
            if (isVoid(row)) {
                // The void tag starts where the possibly shortened number ends and gets what is
                // left of the cell. In a cell 120 wide with a number of 70, the tag has 50 and is
                // elided to fit that.
                const int used = metrics.horizontalAdvance(number);
                painter->setPen(toColor(PurchasePage::voidColor));
                painter->drawText(cell.adjusted(used, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                                  metrics.elidedText(QStringLiteral(" · Dibatalkan"),
                                                     Qt::ElideRight, cell.width() - used));
            }
        } else if (column == 2) {
            paintText(painter, cell, dateOf(row));
        } else {
            paintTotal(painter, cell, row, Qt::AlignRight);
        }
    }

private:
    const PagedListModel<PurchaseListItem> &m_model;
};

// The phone row: supplier over "number · date" on the left, the total (and "Dibatalkan") on
// the right.
class PurchasePage::TileDelegate final : public QStyledItemDelegate
{
public:
    TileDelegate(const PagedListModel<PurchaseListItem> &model, QObject *parent)
        : QStyledItemDelegate(parent)
        , m_model(model)
    {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        const AppTheme &theme = AppTheme::current();
        const PurchaseListItem &row = m_model.row(index.row());
        // Font and pen are changed below and the painter goes on to other rows, so its state is
        // saved here and restored at the end.
        painter->save();
        if (option.state.testFlag(QStyle::State_MouseOver))
            painter->fillRect(option.rect, withOpacity(theme.colors.onSurface, 0.04));
        const QRect box =
            option.rect.adjusted(tilePaddingX, tilePaddingY, -tilePaddingX, -tilePaddingY);
        const QFont nameFont = fontOf(theme.text.bodyMedium, QFont::Medium);
        const QFont smallFont = theme.text.bodySmall.font();
        const QFontMetrics nameMetrics(nameFont);
        const QFontMetrics smallMetrics(smallFont);
        // The total gets its own text width plus 4 spare pixels, but at most half the tile, so the
        // supplier keeps room. It is measured in the same semi-bold font paintTotal uses. In a
        // tile 360 wide the box is 328; a total of 90 takes 94, which leaves 328 - 94 - 12 = 222
        // for the left side.
        const int totalWidth =
            std::min(box.width() / 2, QFontMetrics(fontOf(theme.text.bodyMedium, QFont::DemiBold))
                                              .horizontalAdvance(Money::format(row.total))
                                          + 4);
        const QRect left(box.left(), box.top(), box.width() - totalWidth - 12, box.height());
        // QRect::right() is left + width - 1, hence the + 1 that makes this box end exactly at the
        // edge of the padded area.
        const QRect right(box.right() - totalWidth + 1, box.top(), totalWidth, box.height());

        painter->setFont(nameFont);
        painter->setPen(isVoid(row) ? mutedColor() : toColor(theme.colors.onSurface));
        painter->drawText(QRect(left.left(), left.top(), left.width(), nameMetrics.height()),
                          Qt::AlignLeft | Qt::AlignVCenter,
                          nameMetrics.elidedText(row.supplierName, Qt::ElideRight, left.width()));
        painter->setFont(smallFont);
        painter->setPen(mutedColor());
        // The second line starts 2 pixels below the name. sizeHint adds the same 2, so both have
        // to change together.
        painter->drawText(QRect(left.left(), left.top() + nameMetrics.height() + 2, left.width(),
                                smallMetrics.height()),
                          Qt::AlignLeft | Qt::AlignVCenter,
                          smallMetrics.elidedText(row.number + QStringLiteral(" · ") + dateOf(row),
                                                  Qt::ElideRight, left.width()));

        paintTotal(painter, QRect(right.left(), right.top(), right.width(), nameMetrics.height()),
                   row, Qt::AlignRight);
        if (isVoid(row)) {
            painter->setFont(smallFont);
            painter->setPen(toColor(PurchasePage::voidColor));
            // The word can be wider than a short total, so its box reaches 40 pixels further left.
            // The width grows by the same 40, which keeps the right edge under the total.
            painter->drawText(QRect(right.left() - 40, right.top() + nameMetrics.height() + 2,
                                    right.width() + 40, smallMetrics.height()),
                              Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("Dibatalkan"));
        }
        painter->restore();
    }

    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem &option,
                                 const QModelIndex &) const override
    {
        const AppTheme &theme = AppTheme::current();
        // Adds up what paint lays out: name line, gap of 2, small line and padding above and
        // below. Lines of 17 and 14 give 17 + 2 + 14 + 20 = 53, which is raised to the minimum of
        // 56; lines of 20 and 16 give 58 and stand.
        const int height = QFontMetrics(theme.text.bodyMedium.font()).height() + 2
                           + QFontMetrics(theme.text.bodySmall.font()).height() + 2 * tilePaddingY;
        return {option.rect.width(), std::max(height, 56)};
    }

private:
    const PagedListModel<PurchaseListItem> &m_model;
};

PurchasePage::PurchasePage(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
{
    setObjectName(QStringLiteral("purchasePage"));
    // The delegates read whole rows from the model, so the roles only need to serve text lookups
    // and accessibility; both get the supplier name.
    m_rows = new PagedListModel<PurchaseListItem>(
        [](const PurchaseListItem &row, int role) -> QVariant {
            if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
                return row.supplierName;
            return {};
        },
        this);
    // Both delegates keep a reference to the model, so it must be created before them and live as
    // long as they do.
    m_rowDelegate = new RowDelegate(*m_rows, this);
    m_tileDelegate = new TileDelegate(*m_rows, this);

    m_count = new ReportKpi(QStringLiteral("Pembelian"), QStringLiteral("0"), BdIcon::ReceiptLong,
                            0xFF2F80ED, true);
    m_count->setObjectName(QStringLiteral("purchaseCountKpi"));
    m_total = new ReportKpi(QStringLiteral("Total Nilai"), Money::format(qint64(0)),
                            BdIcon::Payments, 0xFF1DC0B6, true);
    m_total->setObjectName(QStringLiteral("purchaseTotalKpi"));
    auto *figures = new ReportKpiGrid(QList<ReportKpi *>{m_count, m_total}, 2);
    figures->setObjectName(QStringLiteral("purchaseFigures"));

    const BdSearchFieldParts search = bdSearchField(
        {.objectName = QStringLiteral("purchaseSearch"),
         .hint = QStringLiteral("Cari supplier / nomor"),
         .clearObjectName = QStringLiteral("purchaseSearchClear"),
         .capitalization = BdTextCapitalization::None},
        [this](const QString &text) { searchEdited(text); }, new PurchaseFilterButton(container));
    m_search = search.field;
    m_clear = search.clear;

    m_periodLine = new QWidget;
    m_periodLine->setObjectName(QStringLiteral("purchasePeriodLine"));
    auto *periodRow = new QHBoxLayout(m_periodLine);
    periodRow->setContentsMargins(0, 0, 0, 0);
    periodRow->setSpacing(8);
    auto *calendar = new BdIconLabel;
    calendar->setIcon(BdIcons::icon(BdIcon::CalendarToday));
    calendar->setTone(AppTextTone::Muted);
    m_periodLabel = new QLabel;
    AppTheme::setTextRole(m_periodLabel, AppTextRole::BodySmall);
    m_periodLabel->setMinimumWidth(0);
    // With an ignored size hint and no minimum width, a long period label gives way to the button
    // instead of widening the page.
    m_periodLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto *clearPeriod = new BdButton(QStringLiteral("Hapus"), BdButtonVariant::Text);
    clearPeriod->setObjectName(QStringLiteral("purchaseClearPeriod"));
    clearPeriod->setExpand(false);
    clearPeriod->setOnPressed([this] {
        // copyWith cannot clear dates: a new filter keeping the search.
        PurchaseFilter cleared;
        cleared.search = m_filter.search;
        purchaseSetFilter(m_container, cleared);
    });
    m_clearPeriod = clearPeriod;
    periodRow->addWidget(calendar);
    periodRow->addWidget(m_periodLabel, 1);
    periodRow->addWidget(clearPeriod);
    // Hidden until follow sees a filter with a period.
    m_periodLine->hide();

    m_tableList = new BdInfiniteList;
    m_tableList->setObjectName(QStringLiteral("purchaseTable"));
    m_tableList->setRows(m_rows, m_rowDelegate);
    m_tableList->setSeparators(true);
    m_tableList->setMouseTracking(true);
    auto *table = new BdTableShell(tableColumns(), m_tableList);
    table->setMargin(QMargins(16, 0, 16, 16));
    m_table = table;
    m_phoneList = new BdInfiniteList;
    m_phoneList->setObjectName(QStringLiteral("purchaseList"));
    m_phoneList->setRows(m_rows, m_tileDelegate);
    m_phoneList->setSeparators(true);
    m_phoneList->setMouseTracking(true);
    // Both lists show the same model, so a row number means the same purchase in either. It is
    // checked against the current row count, so a number outside the model opens nothing.
    for (BdInfiniteList *list : {m_tableList, m_phoneList}) {
        connect(list, &BdInfiniteList::rowClicked, this, [this](int row) {
            if (row >= 0 && row < m_rows->rowCount())
                openDetail(m_rows->row(row).id);
        });
    }
    m_empty = new BdEmptyState(BdIcons::icon(BdIcon::LocalShipping),
                               QStringLiteral("Belum ada pembelian"));
    m_empty->setObjectName(QStringLiteral("purchaseEmpty"));
    m_empty->setMessage(QStringLiteral("Catat pembelian untuk menambah stok & HPP."));
    m_noMatch = new BdEmptyState(BdIcons::icon(BdIcon::SearchOff),
                                 QStringLiteral("Tidak ada pembelian cocok"));
    m_noMatch->setObjectName(QStringLiteral("purchaseNoMatch"));
    m_noMatch->setMessage(QStringLiteral("Coba kata kunci lain."));
    // Exactly one of these four is current. The stack holds the table shell rather than the bare
    // table list, so switching to the tablet layout means selecting m_table, not m_tableList.
    m_views = new QStackedWidget;
    m_views->addWidget(m_table);
    m_views->addWidget(m_phoneList);
    m_views->addWidget(m_empty);
    m_views->addWidget(m_noMatch);
    m_async = new BdAsyncView(m_views);
    // The provider is chosen when retry is pressed, so it is the one for the filter followed then,
    // not the one in force at construction.
    m_async->setOnRetry([this] { retryOf(m_container, purchasesProvider(m_filter))(); });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *top = new QVBoxLayout;
    top->setContentsMargins(16, 16, 16, 8);
    top->setSpacing(12);
    top->addWidget(figures);
    top->addWidget(m_search);
    top->addWidget(m_periodLine);
    layout->addLayout(top);
    layout->addWidget(m_async, 1);

    // Listening keeps the filter for as long as the page lives; it is disposed with it, so the
    // next visit starts at an empty search and "Semua".
    container.listen<std::shared_ptr<ValueNotifier<PurchaseFilter>>>(
        purchaseFilterProvider, this,
        [this](const std::shared_ptr<ValueNotifier<PurchaseFilter>> &filter) {
            // follow writes to the period line, the figures and the views, so all of them must
            // exist before this subscription is made.
            follow(filter->state());
        },
        true);
}

PurchasePage::~PurchasePage() = default;

// Returns a button without a parent, which the caller has to place; purchaseShellPage hands it to
// the shell's actions.
QWidget *PurchasePage::makeAddAction()
{
    auto *add = new BdTopBarAction(BdIcons::icon(BdIcon::Add), QStringLiteral("Tambah"));
    add->setObjectName(QStringLiteral("purchaseAdd"));
    // The button sits outside the page and may still be pressed after the page is gone; the
    // guarded pointer then makes the press do nothing.
    const QPointer<PurchasePage> self(this);
    add->setOnPressed([self] {
        if (self)
            self->openForm();
    });
    return add;
}

void PurchasePage::openForm()
{
    const QPointer<PurchasePage> self(this);
    // The list and its figures follow the purchase tables once the form has booked.
    PushedPage::push(this, new PurchaseFormPage(m_container), [](bool) {});
}

void PurchasePage::openDetail(const QString &id)
{
    PushedPage::push(this, new PurchaseDetailPage(m_container, id));
}

// Null means that a list is the current view, not an empty state.
BdEmptyState *PurchasePage::emptyState() const
{
    QWidget *shown = m_views->currentWidget();
    if (shown == m_empty)
        return m_empty;
    return shown == m_noMatch ? m_noMatch : nullptr;
}

QString PurchasePage::periodText() const
{
    return m_periodLabel->text();
}

// Decided by the window size alone, so it names the list for this layout even while an empty state
// covers it.
BdInfiniteList *PurchasePage::shownList() const
{
    return BreakpointX::isTablet(window()->size()) ? m_tableList : m_phoneList;
}

void PurchasePage::searchEdited(const QString &text)
{
    // Stored before the filter is set, because that change can lead to render, which reads m_typed
    // to choose between the two empty states.
    m_typed = text;
    purchaseSetFilter(m_container, PurchaseFilterRules::withSearch(m_filter, text));
}

// Moves the page to a filter. The period line is refreshed on each call, before the early return;
// the subscriptions move only when the filter differs from the one already followed.
void PurchasePage::follow(const PurchaseFilter &filter)
{
    const bool hasPeriod = PurchaseFilterRules::hasPeriod(filter);
    m_periodLine->setVisible(hasPeriod);
    m_periodLabel->setText(filter.periodLabel);
    // m_following marks that a first call has happened. Without it, a first filter equal to the
    // default-constructed m_filter would return here and nothing would ever be subscribed.
    if (m_following && filter == m_filter)
        return;
    m_following = true;
    // Must be set before the renders below, since render and renderSummary look up their providers
    // by m_filter.
    m_filter = filter;
    // The list and summary providers are looked up per filter, so the old subscriptions go first.
    // Otherwise typing three letters would leave listeners on three filters, each of them
    // redrawing the page.
    if (m_listListener)
        m_container.removeListener(m_listListener);
    if (m_summaryListener)
        m_container.removeListener(m_summaryListener);
    using Summary = std::shared_ptr<FutureNotifier<PurchaseListSummary>>;
    m_summaryListener = m_container.listen<Summary>(purchasesSummaryProvider(filter), this,
                                                    [this](const Summary &) { renderSummary(); });
    m_listListener = m_container.listen<std::shared_ptr<PurchasesPaged>>(
        purchasesProvider(filter), this,
        [this](const std::shared_ptr<PurchasesPaged> &) { render(); });
    // Draws the new filter's present state at once; the listeners take care of later changes.
    renderSummary();
    render();
}

// Shows a summary only when it is complete. A value that is being reloaded counts as loading, so
// the figures drop to 0 instead of keeping numbers that may belong to older data.
void PurchasePage::renderSummary()
{
    const auto &state = m_container.read(purchasesSummaryProvider(m_filter))->state();
    // Loading and failure both show 0.
    const PurchaseListSummary summary = state.hasValue() && !state.hasError() && !state.isLoading()
                                            ? state.value()
                                            : PurchaseListSummary{};
    m_count->setValue(QString::number(summary.count));
    m_total->setValue(Money::format(summary.total));
}

void PurchasePage::render()
{
    const auto notifier = m_container.read(purchasesProvider(m_filter));
    // render runs on every change of list state, mostly with the same notifier. The model is
    // attached again only when the filter has brought a different one.
    if (notifier != m_notifier) {
        m_notifier = notifier;
        m_rows->follow(notifier);
    }
    m_async->setValue(notifier->state(), [this](const PagedState<PurchaseListItem> &state) {
        if (state.items.isEmpty()) {
            // Text of spaces alone does not count as a search, so an empty result then shows the
            // "no purchases yet" view instead of the "no match" one.
            const bool searching = !m_typed.trimmed().isEmpty();
            m_views->setCurrentWidget(searching ? m_noMatch : m_empty);
        } else {
            m_views->setCurrentWidget(BreakpointX::isTablet(window()->size()) ? m_table
                                                                              : m_phoneList);
        }
    });
}

void PurchasePage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Crossing the tablet limit swaps table and tiles without a state change to trigger render.
    // The two empty states look the same in both layouts, so they are left in place.
    if (m_views->currentWidget() != m_empty && m_views->currentWidget() != m_noMatch)
        m_views->setCurrentWidget(BreakpointX::isTablet(window()->size()) ? m_table : m_phoneList);
}

// Builds the page first, because the add action comes from it. The drawer gets only the container
// and no pointer to the page: the two work together through the shared filter, so neither depends
// on the other's lifetime.
QWidget *purchaseShellPage(const RoutePageContext &context, QWidget *parent)
{
    auto *page = new PurchasePage(context.container);
    AppShellOptions options;
    options.title = QStringLiteral("Pembelian");
    options.actions = {page->makeAddAction()};
    options.body = page;
    options.endDrawer = new PurchaseFilterDrawer(context.container);
    options.endDrawerOnTablets = true;
    return new AppShell(context.container, context.location, context.pushed, std::move(options),
                        parent);
}
