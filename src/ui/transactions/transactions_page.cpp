/*
 * Lists orders page by page under a shared filter and lets the cashier narrow, export or open
 * them. The filter lives in txFilterProvider: the filter widgets, the range picker and the export
 * action work through it, and the page listens to it and points its PagedListFollower at the
 * matching transactionsProvider. The follower fills one model and calls render, which shows either
 * the rows or the empty state. The widgets around that model are built at the first show and built
 * again when the window crosses the tablet breakpoint. On phones the scroll position is kept per
 * filter in txScrollMemoryProvider, so saving must come before m_filter, the rows or the list
 * change.
 */
#include "ui/transactions/transactions_page.h"

#include "ui/core/navigation/app_shell.h"
#include "ui/core/navigation/pushed_page.h"
#include "ui/core/navigation/tablet_workspace.h"
#include "application/core/pagination/paged_list_follower.h"
#include "application/core/pagination/paged_list_model.h"
#include "application/core/providers/table_watch.h"
#include "ui/core/responsive/breakpoint_x.h"
#include "ui/core/theme/app_theme.h"
#include "foundation/utils/date_x.h"
#include "foundation/utils/money.h"
#include "ui/core/widgets/bd_async_view.h"
#include "ui/core/widgets/bd_date_range_dialog.h"
#include "ui/core/widgets/bd_empty_state.h"
#include "ui/core/widgets/bd_icons.h"
#include "ui/core/widgets/bd_infinite_list.h"
#include "ui/core/widgets/bd_skeleton.h"
#include "ui/core/widgets/bd_table_row_delegate.h"
#include "ui/core/widgets/bd_table_shell.h"
#include "ui/core/navigation/branch_page_title.h"
#include "application/transactions/transaction_providers.h"
#include "application/transactions/transactions_export.h"
#include "application/transactions/tx_filter_actions.h"
#include "ui/transactions/transaction_detail_page.h"
#include "ui/transactions/widgets/transactions_filter_bar.h"
#include "ui/transactions/widgets/transactions_filter_mobile.h"
#include "ui/transactions/widgets/tx_status_badge.h"

#include <QDateTime>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

using Model = PagedListModel<TransactionListItem>;

const AppTheme &theme()
{
    return AppTheme::current();
}

// The default weight of -1 keeps the weight of the text role; only a positive value replaces it.
QFont fontOf(AppTextRole role, int weight = -1)
{
    QFont font = theme().text.style(role).font();
    if (weight > 0)
        font.setWeight(QFont::Weight(weight));
    return font;
}

// The cast is unchecked: the index must be valid and come straight from a Model. Putting a proxy
// model between the model and the list would break every delegate method that calls this.
const TransactionListItem &rowOf(const QModelIndex &index)
{
    return static_cast<const Model *>(index.model())->row(index.row());
}

QString customerOf(const TransactionListItem &row)
{
    return row.customerName.value_or(QStringLiteral("Umum"));
}

QString dateOf(const TransactionListItem &row)
{
    return row.createdAt ? DateX::date(*row.createdAt) : QStringLiteral("-");
}

// An empty label counts as no label. The tile's sizeHint and paint both ask here, so the height
// reserved and the lines drawn stay in agreement.
std::optional<QString> labelOf(const TransactionListItem &row)
{
    if (row.paymentLabel && !row.paymentLabel->isEmpty())
        return row.paymentLabel;
    return std::nullopt;
}

// Draws one line, centred vertically in rect and shortened with an ellipsis when it is too wide.
// The width is measured with the same font copy that is drawn. The painter keeps this font and pen
// afterwards, so callers can't count on their earlier ones.
void drawLine(QPainter *painter, const QRect &rect, const QFont &font, QRgb color,
              Qt::Alignment align, const QString &text, bool strike = false)
{
    QFont f = font;
    f.setStrikeOut(strike);
    painter->setFont(f);
    painter->setPen(toColor(color));
    painter->drawText(rect, int(align | Qt::AlignVCenter),
                      QFontMetrics(f).elidedText(text, Qt::ElideRight, rect.width()));
}

// The tablet table: order and payment label, customer and date, status badge, total.
class TxTableDelegate final : public BdTableRowDelegate
{
public:
    // Used for both the delegate and the BdTableShell around the list, so the header and the cells
    // work from the same columns. The order must match the cases in paintCell.
    static QList<BdColumn> columns()
    {
        return {{QStringLiteral("Transaksi"), 4, std::nullopt, Qt::AlignLeft},
                {QStringLiteral("Pelanggan"), 3, std::nullopt, Qt::AlignLeft},
                {QStringLiteral("Status"), 0, 96.0, Qt::AlignHCenter},
                {QStringLiteral("Total"), 0, 104.0, Qt::AlignRight}};
    }

    explicit TxTableDelegate(QObject *parent)
        : BdTableRowDelegate(columns(), parent)
    {
        setTappable(true);
    }

protected:
    // Height of the two text lines plus the 2 px gap that paintCell leaves between them. With
    // lines of 20 and 16 px this gives 38, and the lower line then starts at 22 and gets 38 - 20 -
    // 2 = 16. A row without a payment label keeps the same height.
    int cellsHeight(const QModelIndex &) const override
    {
        return QFontMetrics(fontOf(AppTextRole::BodyMedium)).height()
               + QFontMetrics(fontOf(AppTextRole::BodySmall)).height() + 2;
    }

    void paintCell(QPainter *painter, const QRect &cell, const QModelIndex &index,
                   int column) const override
    {
        const TransactionListItem &row = rowOf(index);
        const AppColorScheme &colors = theme().colors;
        const int top = QFontMetrics(fontOf(AppTextRole::BodyMedium)).height();
        const QRect upper(cell.left(), cell.top(), cell.width(), top);
        const QRect lower(cell.left(), cell.top() + top + 2, cell.width(), cell.height() - top - 2);
        switch (column) {
        case 0: {
            const std::optional<QString> label = labelOf(row);
            // Without a label the number gets the whole cell, which centres it vertically instead
            // of leaving a blank second line.
            const QRect numberRect = label ? upper : cell;
            drawLine(painter, numberRect, fontOf(AppTextRole::BodyMedium, 500), colors.onSurface,
                     Qt::AlignLeft, row.number);
            if (label)
                drawLine(painter, lower, fontOf(AppTextRole::BodySmall), colors.onSurfaceVariant,
                         Qt::AlignLeft, *label);
            return;
        }
        case 1:
            drawLine(painter, upper, fontOf(AppTextRole::BodyMedium), colors.onSurface,
                     Qt::AlignLeft, customerOf(row));
            drawLine(painter, lower, fontOf(AppTextRole::BodySmall), colors.onSurfaceVariant,
                     Qt::AlignLeft, dateOf(row));
            return;
        case 2: {
            const TxBadgeStyle style = TxStatusBadge::styleOf(row.status);
            QRect badge(QPoint(), TxStatusBadge::sizeFor(style.text));
            badge.moveCenter(cell.center());
            TxStatusBadge::paint(*painter, badge, style);
            return;
        }
        // The total column. A void order keeps its amount, but struck through and in the muted
        // colour.
        default:
            drawLine(painter, cell, fontOf(AppTextRole::BodyMedium, 600),
                     row.isVoid() ? colors.onSurfaceVariant : colors.onSurface, Qt::AlignRight,
                     Money::format(row.total), row.isVoid());
        }
    }
};

// The phone tile: number, customer · date, label at the left; total and badge at the right.
class TxTileDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The 20 px are the 10 px margins that paint takes off at the top and the bottom. With a title
    // of 20 px and small lines of 16, a labelled row needs 20 + 32 + 20 = 72 and an unlabelled one
    // 56. Smaller fonts never bring a tile below 56.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const int lines = labelOf(rowOf(index)) ? 3 : 2;
        const int title = QFontMetrics(fontOf(AppTextRole::ListTitle)).height();
        const int sub = QFontMetrics(fontOf(AppTextRole::BodySmall)).height();
        return {option.rect.width(), std::max(56, title + (lines - 1) * sub + 20)};
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        const TransactionListItem &row = rowOf(index);
        const AppColorScheme &colors = theme().colors;
        painter->save();
        if (option.state & QStyle::State_MouseOver)
            painter->fillRect(option.rect, withOpacity(colors.onSurface, 0.04));
        const QRect inner = option.rect.adjusted(16, 10, -16, -10);
        const TxBadgeStyle style = TxStatusBadge::styleOf(row.status);
        const QSize badge = TxStatusBadge::sizeFor(style.text);
        const QFont totalFont = fontOf(AppTextRole::BodyMedium, 600);
        // The right column is as wide as the wider of badge and total. The total goes through
        // drawLine, which would cut it with an ellipsis if the column were narrower than the text.
        const int totalWidth = std::max(
            badge.width(), QFontMetrics(totalFont).horizontalAdvance(Money::format(row.total)) + 4);
        // QRect::right() is the last pixel inside the rectangle, hence the + 1. In a tile 360 px
        // wide that starts at 0, inner runs from 16 to 343; a right column of 90 px then covers
        // 254 to 343, and the left one gets 328 - 90 - 12 = 226 px, ending at 241 with a 12 px
        // gap.
        const QRect right(inner.right() - totalWidth + 1, inner.top(), totalWidth, inner.height());
        const QRect left(inner.left(), inner.top(), inner.width() - totalWidth - 12,
                         inner.height());
        const int title = QFontMetrics(fontOf(AppTextRole::ListTitle)).height();
        const int sub = QFontMetrics(fontOf(AppTextRole::BodySmall)).height();
        drawLine(painter, QRect(left.left(), left.top(), left.width(), title),
                 fontOf(AppTextRole::ListTitle), colors.onSurface, Qt::AlignLeft, row.number);
        drawLine(painter, QRect(left.left(), left.top() + title, left.width(), sub),
                 fontOf(AppTextRole::BodySmall), colors.onSurfaceVariant, Qt::AlignLeft,
                 customerOf(row) + QStringLiteral(" · ") + dateOf(row));
        // Drawn only under the condition that made sizeHint reserve a third line.
        if (const std::optional<QString> label = labelOf(row))
            drawLine(painter, QRect(left.left(), left.top() + title + sub, left.width(), sub),
                     fontOf(AppTextRole::BodySmall), colors.onSurfaceVariant, Qt::AlignLeft,
                     *label);
        const int totalHeight = QFontMetrics(totalFont).height();
        drawLine(painter, QRect(right.left(), right.top(), right.width(), totalHeight), totalFont,
                 row.isVoid() ? colors.onSurfaceVariant : colors.onSurface, Qt::AlignRight,
                 Money::format(row.total), row.isVoid());
        TxStatusBadge::paint(*painter,
                             QRectF(right.right() - badge.width() + 1,
                                    right.top() + totalHeight + 4, badge.width(), badge.height()),
                             style);
        painter->restore();
    }
};

// Seven placeholder tiles while the first page loads on a phone.
QWidget *mobileSkeleton()
{
    auto *skeleton = new QWidget;
    skeleton->setObjectName(QStringLiteral("transactionsMobileSkeleton"));
    auto *column = new QVBoxLayout(skeleton);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (int i = 0; i < 7; ++i) {
        // Dividers go between tiles only, so seven tiles have six.
        if (i > 0)
            column->addWidget(txDivider());
        auto *tile = new QWidget;
        auto *row = new QHBoxLayout(tile);
        row->setContentsMargins(16, 12, 16, 12);
        auto *left = new QVBoxLayout;
        left->setSpacing(6);
        left->addWidget(new BdSkeleton(140, 14));
        left->addWidget(new BdSkeleton(180, 10));
        left->addWidget(new BdSkeleton(80, 10));
        auto *right = new QVBoxLayout;
        right->setSpacing(6);
        right->addWidget(new BdSkeleton(80, 14), 0, Qt::AlignRight);
        right->addWidget(new BdSkeleton(56, 16), 0, Qt::AlignRight);
        right->addStretch(1);
        row->addLayout(left);
        row->addStretch(1);
        row->addLayout(right);
        column->addWidget(tile);
    }
    // Takes up the spare height, so the tiles stay together at the top.
    column->addStretch(1);
    return skeleton;
}

} // namespace

// The filter changes only when the picker returns a range; a dismissed picker leaves it alone. The
// new filter is built from the copy of current taken when the picker opened, not from whatever the
// provider holds by then.
void txPickCustomRange(QWidget *context, ProviderContainer &container, const TxFilter &current)
{
    const QDate today = QDate::currentDate();
    BdDateRangeOptions options;
    options.firstDate = QDate(2020, 1, 1);
    options.lastDate = today;
    // A from of 0 would be a day in 1970, before firstDate, so the picker starts at today instead.
    options.initial =
        BdDateRange{DateX::fromUnix(current.from == 0 ? DateX::todayStart() : current.from).date(),
                    DateX::fromUnix(current.to).date()};
    options.confirmText = QStringLiteral("Terapkan");
    // The picker answers later, possibly after the container is gone, so the callback holds only a
    // guarded pointer.
    QPointer<ProviderContainer> owner(&container);
    bdPickDateRange(context, options, [owner, current](std::optional<BdDateRange> range) {
        if (owner && range)
            txSetFilter(*owner, txCustomRangeFilter(current, range->start, range->end));
    });
}

TxExportAction::TxExportAction(ProviderContainer &container, QWidget *parent)
    : BdExportAction({.objectName = QStringLiteral("txExportAction"),
                      .tooltip = QStringLiteral("Ekspor daftar transaksi ke PDF"),
                      .sheetName = QStringLiteral("txExportSheet"),
                      .choices = {{BdIcon::Download, QStringLiteral("Download langsung"),
                                   QStringLiteral("txExportSave")},
                                  {BdIcon::Share, QStringLiteral("Bagikan / Simpan PDF"),
                                   QStringLiteral("txExportShare")}}},
                     parent)
    , m_container(container)
{}

// The index follows the order of choices in the constructor: 0 is the direct download, 1 is
// sharing.
void TxExportAction::choose(int index)
{
    exportPdf(index == 0);
}

void TxExportAction::exportPdf(bool save)
{
    // One export at a time: a request made while another is running is dropped, not queued.
    if (isBusy())
        return;
    // Read at the moment of the export, so it covers the filter now in force and not the one from
    // when the action was created.
    const TxFilter filter = m_container.read(txFilterProvider)->state();
    follow(TransactionsExport::run(this, TransactionsExport::sourcesOf(m_container), filter, save));
}

TransactionsPage::TransactionsPage(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
{
    setObjectName(QStringLiteral("transactionsPage"));
    // The model answers only the display and accessibility roles, both with the order number. The
    // delegates bypass roles and read the whole row through rowOf.
    m_model = new Model(
        [](const TransactionListItem &row, int role) -> QVariant {
            if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
                return row.number;
            return {};
        },
        this);
    m_paged = std::make_unique<PagedListFollower<TransactionListItem>>(container, this, *m_model,
                                                                       [this] { render(); });
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_filter = container.read(txFilterProvider)->state();
    container.listen<std::shared_ptr<ValueNotifier<TxFilter>>>(
        txFilterProvider, this, [this](const std::shared_ptr<ValueNotifier<TxFilter>> &filter) {
            follow(filter->state());
        });
}

// The destructor body still has m_paged and the child widgets to read from; members and then
// children are destroyed after it.
TransactionsPage::~TransactionsPage()
{
    rememberScroll();
}

QWidget *TransactionsPage::inShell(ProviderContainer &container, const QString &location,
                                   bool pushed, QWidget *parent)
{
    auto *page = new TransactionsPage(container);
    QPointer<TransactionsPage> guard(page);
    // The drawer keeps this callback and may outlive the page, so the page is held by a guarded
    // pointer. The container is captured by reference and must outlive the drawer.
    const auto pickRange = [guard, &container] {
        if (guard)
            txPickCustomRange(guard, container, container.read(txFilterProvider)->state());
    };
    AppShellOptions options;
    options.title = QString::fromUtf8(title);
    options.titleView = new BranchPageTitle(container, options.title, false);
    options.toolbarHeight = 68;
    options.body = page;
    options.actions = {new TxExportAction(container)};
    options.endDrawer = new TransactionsFilterDrawer(container, pickRange);
    return new AppShell(container, location, pushed, std::move(options), parent);
}

void TransactionsPage::openOrder(const QString &orderId)
{
    PushedPage::push(this, new TransactionDetailPage(m_container, orderId));
}

// The layout waits for the first show because it depends on window(), which is the real top-level
// window only once the page has been placed in it. A breakpoint crossed while the page was hidden
// is also caught here.
void TransactionsPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_built || BreakpointX::isTablet(window()->size()) != m_tablet)
        rebuild();
}

void TransactionsPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A resize can arrive before the first show; m_built leaves that first build to showEvent.
    if (m_built && BreakpointX::isTablet(window()->size()) != m_tablet)
        rebuild();
    // The sidebar width depends on the window size, so it is updated even when the layout stays
    // the same.
    if (m_tablet && m_sidebar)
        m_sidebar->setFixedWidth(tabletContextSidebarWidth(window()->size()));
}

// Replaces every widget of the page with those of the layout that fits the window. The model
// belongs to the page and survives, so only the views of the rows are made anew.
void TransactionsPage::rebuild()
{
    // Must run first: it reads the old m_tablet and the old list, which the next lines replace.
    rememberScroll();
    m_tablet = BreakpointX::isTablet(window()->size());
    m_built = true;
    delete m_content;
    // The delegate is a child of the page, not of the content, so it needs its own delete, after
    // the list that used it.
    delete m_delegate;
    // Each layout creates only one of these two. The other must be null, since resizeEvent and the
    // accessors would otherwise meet a deleted widget.
    m_sidebar = nullptr;
    m_header = nullptr;
    m_content = new QWidget;
    const auto pickRange = [this] {
        txPickCustomRange(this, m_container, m_container.read(txFilterProvider)->state());
    };

    m_list = new BdInfiniteList;
    m_list->setObjectName(QStringLiteral("transactionsList"));
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setMouseTracking(true);
    m_list->setSeparators(true);
    if (m_tablet)
        m_delegate = new TxTableDelegate(this);
    else
        m_delegate = new TxTileDelegate(this);
    // m_delegate is held as a QObject pointer, but both classes assigned above are item delegates,
    // which makes the static cast valid.
    m_list->setRows(m_model, static_cast<QAbstractItemDelegate *>(m_delegate));
    connect(m_list, &BdInfiniteList::rowClicked, this, [this](int row) {
        if (row >= 0 && row < m_model->rowCount())
            openOrder(m_model->row(row).id);
    });
    m_empty =
        new BdEmptyState(BdIcons::icon(BdIcon::Receipt), QStringLiteral("Tidak ada transaksi"));
    m_empty->setObjectName(QStringLiteral("transactionsEmpty"));
    m_empty->setMessage(QStringLiteral("Coba ubah periode, status, atau kata kunci."));
    m_stack = new QStackedWidget;
    if (m_tablet) {
        auto *table = new BdTableShell(TxTableDelegate::columns(), m_list);
        m_stack->addWidget(table);
    } else {
        m_stack->addWidget(m_list);
        // Saves the position at every scroll step on phones. Steps before the position was
        // restored are ignored by rememberScroll.
        connect(m_list->verticalScrollBar(), &QScrollBar::valueChanged, this,
                [this] { rememberScroll(); });
    }
    // Must be the second page of the stack: render picks 0 for the rows and 1 for the empty state.
    m_stack->addWidget(m_empty);
    m_async = new BdAsyncView(m_stack);
    if (!m_tablet)
        m_async->setLoadingView(mobileSkeleton());
    // m_filter is read when the user retries, so the retry concerns the list now shown, not the
    // one at build time.
    m_async->setOnRetry([this] { retryOf(m_container, transactionsProvider(m_filter))(); });

    if (m_tablet) {
        auto *row = new QHBoxLayout(m_content);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        m_sidebar = new TransactionsFilterSidebar(m_container, pickRange);
        m_sidebar->setFixedWidth(tabletContextSidebarWidth(window()->size()));
        row->addWidget(m_sidebar);
        row->addWidget(txDivider(true));
        row->addWidget(m_async, 1);
    } else {
        auto *column = new QVBoxLayout(m_content);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        m_header = new TransactionsMobileHeader(m_container);
        column->addWidget(m_header);
        column->addWidget(txDivider());
        column->addWidget(m_async, 1);
    }
    layout()->addWidget(m_content);
    m_paged->forget();
    // The filter is the same, so follow saves nothing more, but it clears m_restored and the new
    // list gets its old position back.
    follow(m_filter);
}

// Switches the list to the given filter. The old position is saved first, while m_filter, the
// model and the scroll bar still belong together; storing it after the assignment would file it
// under the wrong filter.
void TransactionsPage::follow(const TxFilter &filter)
{
    if (!m_built)
        return;
    if (!(filter == m_filter))
        rememberScroll();
    m_filter = filter;
    // Cleared before the follower switches, so that the first render with rows restores the
    // position for this filter.
    m_restored = false;
    m_paged->follow(transactionsProvider(filter));
}

void TransactionsPage::render()
{
    // There is no notifier before the first follow and no view before the first rebuild.
    if (!m_paged->notifier() || !m_async)
        return;
    m_async->setValue(m_paged->notifier()->state(),
                      [this](const PagedState<TransactionListItem> &page) {
                          m_stack->setCurrentIndex(page.items.isEmpty() ? 1 : 0);
                          // Restores once per follow, so further pages or reloads don't move a
                          // list the user is scrolling. An empty result leaves the flag unset, and
                          // the first rows to arrive later still trigger it.
                          if (!page.items.isEmpty() && !m_restored) {
                              m_restored = true;
                              restoreScroll();
                          }
                      });
}

// Stores the offset under the filter and the id of the first row. It needs at least one row for
// that id. Until m_restored is set, the list may still stand at the top, and saving that would
// overwrite the offset about to be restored.
void TransactionsPage::rememberScroll()
{
    if (m_tablet || !m_list || !m_paged->notifier() || m_model->rowCount() == 0 || !m_restored)
        return;
    m_container.read(txScrollMemoryProvider)
        ->store(m_filter, m_model->row(0).id, m_list->verticalScrollBar()->value());
}

// Looks up the offset with the same filter and first row id that rememberScroll stores; with no
// match the list goes to the top.
void TransactionsPage::restoreScroll()
{
    if (m_tablet || m_model->rowCount() == 0)
        return;
    const std::optional<int> offset =
        m_container.read(txScrollMemoryProvider)->offsetFor(m_filter, m_model->row(0).id);
    // A rebuild may delete the list before the timer fires, so it is held by a guarded pointer.
    // The page as timer context drops the call if the page itself goes.
    QPointer<BdInfiniteList> list(m_list);
    const int value = offset.value_or(0);
    // After the rows are laid out, so that the offset is within reach.
    QTimer::singleShot(0, this, [list, value] {
        if (list)
            list->verticalScrollBar()->setValue(value);
    });
}
