/*
 * Builds the stock screen: a balance tab with search, filter and key figures, a movements tab, and
 * the shell around them. Search text and filter live in shared providers: the search field only
 * writes its provider, and the balance tab reacts to the change by following the balance notifier
 * for the new text. Each tab feeds a tablet table and a phone list from one row model, and a stack
 * shows one of them or an empty message. Item history and stock cards open as pages pushed on the
 * page stack that encloses the shell.
 */
#include "ui/stock/stock_page.h"

#include "ui/core/navigation/router/route_page_registry.h"
#include "ui/core/navigation/app_shell.h"
#include "application/core/pagination/paged_list_model.h"
#include "application/core/providers/future_notifier.h"
#include "application/core/providers/table_watch.h"
#include "ui/core/responsive/breakpoint_x.h"
#include "ui/core/theme/app_theme.h"
#include "foundation/utils/money.h"
#include "ui/core/widgets/bd_async_view.h"
#include "ui/core/widgets/bd_bottom_sheet.h"
#include "ui/core/widgets/bd_empty_state.h"
#include "ui/core/widgets/bd_icon_button.h"
#include "ui/core/widgets/bd_infinite_list.h"
#include "ui/core/widgets/bd_tab_bar.h"
#include "ui/core/widgets/bd_table_shell.h"
#include "ui/core/widgets/bd_text_field.h"
#include "ui/core/widgets/bd_top_bar_action.h"
#include "ui/reports/widgets/report_kpi.h"
#include "application/stock/stock_actions.h"
#include "application/stock/stock_providers.h"
#include "ui/stock/adjust_stock_sheet.h"
#include "ui/stock/follow_notifier.h"
#include "ui/stock/stock_cards_page.h"
#include "ui/stock/widgets/stock_colors.h"
#include "ui/stock/stock_export_action.h"
#include "ui/stock/stock_filter_drawer.h"
#include "ui/stock/stock_history_page.h"
#include "ui/stock/widgets/stock_icons.h"
#include "ui/stock/stock_page_stack.h"
#include "ui/stock/widgets/movements_infinite_table.h"
#include "ui/stock/widgets/stock_rows.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

namespace {

// The size of the whole window decides, not that of the widget passed in. A widget without a
// parent is its own window, so until it is placed somewhere its own size is what gets measured.
bool isTabletWindow(const QWidget *widget)
{
    return BreakpointX::isTablet(widget->window()->size());
}

// The row and its rectangle under a viewport position of a list, or -1.
int rowAt(BdInfiniteList *list, const QPoint &pos, QRect *rect)
{
    const QModelIndex index = list->indexAt(pos);
    const int row = index.isValid() ? list->rowOf(index) : -1;
    // The rectangle is written only on a hit, so callers must test the returned row before they
    // use it.
    if (row >= 0 && rect)
        *rect = list->visualRect(index);
    return row;
}

} // namespace

// Creates all widgets before following any provider, because the callbacks reach into the clear
// button, the async view, the stack and the figures.
StockBalanceTab::StockBalanceTab(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
{
    setObjectName(QStringLiteral("stockBalanceTab"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(AppSpacing::lg, AppSpacing::lg, AppSpacing::lg, 0);
    m_column->setSpacing(AppSpacing::md);

    m_search = new BdTextField(this);
    m_search->setObjectName(QStringLiteral("stockSearch"));
    m_search->setHint(QStringLiteral("Cari produk / varian"));
    m_search->setPrefixIcon(BdIcons::icon(BdIcon::Search));
    m_search->setTextCapitalization(BdTextCapitalization::Sentences);
    // The clear and filter buttons share one holder widget, which is set as the field's suffix.
    auto *suffix = new QWidget;
    auto *suffixRow = new QHBoxLayout(suffix);
    suffixRow->setContentsMargins(0, 0, 0, 0);
    suffixRow->setSpacing(0);
    auto *clear = new BdIconButton(BdIcons::icon(StockIcons::clear), suffix);
    clear->setObjectName(QStringLiteral("stockSearchClear"));
    clear->setIconSide(18);
    clear->setToolTip(QStringLiteral("Bersihkan"));
    m_clear = clear;
    connect(m_clear, &QAbstractButton::clicked, this, [this] { clearSearch(); });
    suffixRow->addWidget(m_clear);
    suffixRow->addWidget(new StockFilterButton(container, suffix));
    m_search->setSuffix(suffix);
    // Typing changes the provider and nothing else; the list moves on when the search follower
    // below sees the new value. Because of the trim, "kopi" and "kopi " store the same text, so a
    // trailing space starts no new search.
    m_search->setOnChanged([this](const QString &text) {
        m_container.read(stockBalanceSearchProvider)->set(text.trimmed());
    });

    // One model serves both lists; only the delegates differ. Switching between table and tiles
    // therefore needs no second subscription.
    m_rows = new PagedListModel<ItemBalance>(balanceData, this);
    m_rowDelegate = new BalanceRowDelegate(*m_rows, this);
    m_tileDelegate = new BalanceTileDelegate(*m_rows, this);
    m_tableList = new BdInfiniteList;
    m_tableList->setObjectName(QStringLiteral("stockBalanceTable"));
    m_tableList->setRows(m_rows, m_rowDelegate);
    m_tableList->setSeparators(true);
    m_tableList->setMouseTracking(true);
    // What a click in a row means depends on where it lands, which the delegate works out. That
    // takes the raw mouse events, and in a scroll area these arrive at the viewport, not at the
    // list itself.
    m_tableList->viewport()->installEventFilter(this);
    auto *table = new BdTableShell(BalanceRowDelegate::columns(), m_tableList);
    table->setMargin({0, 0, 0, AppSpacing::lg});
    m_table = table;
    m_phoneList = new BdInfiniteList;
    m_phoneList->setObjectName(QStringLiteral("stockBalanceList"));
    m_phoneList->setRows(m_rows, m_tileDelegate);
    m_phoneList->setSeparators(true);
    m_phoneList->setMouseTracking(true);
    m_phoneList->viewport()->installEventFilter(this);
    m_empty = new BdEmptyState(BdIcons::icon(BdIcon::Warehouse), QString());
    m_empty->setObjectName(QStringLiteral("stockBalanceEmpty"));
    m_stack = new QStackedWidget;
    m_stack->addWidget(m_table);
    m_stack->addWidget(m_phoneList);
    m_stack->addWidget(m_empty);
    m_async = new BdAsyncView(m_stack);
    // The provider is looked up when the retry runs, because it depends on the search text at that
    // moment. Building the callback once here would tie it to the text the tab started with.
    m_async->setOnRetry([this] { retryOf(m_container, itemBalancesProvider(m_searchText))(); });

    m_column->addWidget(m_search);
    m_column->addWidget(m_async, 1);
    // A first estimate: a tab created without a parent can only measure itself here. resizeEvent()
    // repeats the check once the tab has been laid out in its real window.
    layoutFor(isTabletWindow(this));

    followNotifier<ValueNotifier<QString>>(
        container, stockBalanceSearchProvider, this,
        [this](const std::shared_ptr<ValueNotifier<QString>> &search) {
            // Before the first subscription m_listening is unset, so even an empty search, which
            // equals the initial m_searchText, gets through and loads the list. After that only a
            // changed text does.
            if (search && (!m_listening || search->state() != m_searchText))
                followSearch(search->state());
            // Must come after followSearch(), which updates m_searchText.
            m_clear->setVisible(!m_searchText.isEmpty());
        });
    // render() consults the filter to choose the wording of the empty view, so a filter change has
    // to run it as well.
    followNotifier<ValueNotifier<StockFilter>>(container, stockFilterProvider, this,
                                               [this](const auto &) { render(); });
    followNotifier<FutureNotifier<StockSummary>>(container,
                                                 stockSummaryProvider(StockActions::lowThreshold),
                                                 this, [this](const auto &) { renderSummary(); });
}

// Moves the subscription to the balance provider of the given text. The previous listener has to
// go: its callback would still accept results of the old search, set m_notifier back and show rows
// that do not match the field.
void StockBalanceTab::followSearch(const QString &search)
{
    // Set before subscribing, since render(), called from the callback below, reads it to choose
    // the empty message.
    m_searchText = search;
    if (m_listening)
        m_container.removeListener(m_listening);
    m_listening = followNotifier<ItemBalancesPaged>(
        m_container, itemBalancesProvider(search), this,
        [this](const std::shared_ptr<ItemBalancesPaged> &notifier) {
            // Only a different notifier object is handed to the model; a state change of the
            // current one just renders.
            if (notifier != m_notifier) {
                m_notifier = notifier;
                m_rows->follow(notifier);
            }
            render();
        });
}

// Writes the provider itself too, so the search is cleared whether or not the field reports a text
// set by code.
void StockBalanceTab::clearSearch()
{
    m_search->setText(QString());
    m_container.read(stockBalanceSearchProvider)->set(QString());
}

// Rebuilds the figures for tablet or phone and then refreshes everything that depends on the
// choice. It runs on each resize, so it returns early while the form stays the same; m_laidOut
// lets the very first call through even if m_tablet already has the wanted value.
void StockBalanceTab::layoutFor(bool tablet)
{
    if (m_laidOut && tablet == m_tablet)
        return;
    m_laidOut = true;
    m_tablet = tablet;
    // The tiles are compact on phones, where the low-stock tile is left out.
    delete m_figures;
    const bool compact = !tablet;
    m_total = new ReportKpi(QStringLiteral("Total Stok"), QStringLiteral("0"), BdIcon::Inventory,
                            0xFF1DC0B6, compact);
    m_items = new ReportKpi(QStringLiteral("Item"), QStringLiteral("0"), BdIcon::Category,
                            0xFF2F80ED, compact);
    QList<ReportKpi *> tiles{m_total, m_items};
    // Null marks the phone layout for renderSummary(). Without this reset the pointer would still
    // refer to the tile of an earlier tablet layout.
    m_low = nullptr;
    if (tablet) {
        m_low = new ReportKpi(QStringLiteral("Menipis (≤5)"), QStringLiteral("0"),
                              StockIcons::warning, StockColors::positive, compact);
        m_low->setObjectName(QStringLiteral("stockLowKpi"));
        tiles.append(m_low);
    }
    m_figures = new ReportKpiGrid(tiles, 3, this);
    m_figures->setObjectName(QStringLiteral("stockFigures"));
    // The search field and the list are already in the column, so the figures are inserted at
    // index 0 to stay on top after each rebuild.
    m_column->insertWidget(0, m_figures);
    // The new tiles start with "0" and need the current summary; render() then swaps table and
    // phone list to match m_tablet.
    renderSummary();
    render();
}

void StockBalanceTab::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutFor(isTabletWindow(this));
}

void StockBalanceTab::renderSummary()
{
    // No tiles exist until layoutFor() has run once.
    if (!m_total)
        return;
    const auto &state = m_container.read(stockSummaryProvider(StockActions::lowThreshold))->state();
    // While loading or after a failure every figure shows 0.
    const StockSummary summary =
        state.hasValue() && !state.hasError() ? state.value() : StockSummary{};
    m_total->setValue(Money::plain(summary.total));
    m_items->setValue(QString::number(summary.items));
    if (m_low) {
        m_low->setValue(QString::number(summary.low));
        // The accent depends on the count: 0 low items gives the positive colour, 1 or more the
        // low colour.
        m_low->setAccent(summary.low == 0 ? StockColors::positive : StockColors::low);
    }
}

// Passes the notifier's state to the async view; the callback then picks the stack page for the
// loaded rows. Called on changes of data, filter and layout.
void StockBalanceTab::render()
{
    if (!m_notifier)
        return;
    m_async->setValue(m_notifier->state(), [this](const PagedState<ItemBalance> &page) {
        if (!page.items.isEmpty()) {
            m_stack->setCurrentWidget(m_tablet ? static_cast<QWidget *>(m_table) : m_phoneList);
            return;
        }
        // An empty list can mean two things. With the search "kopi" or an active filter the advice
        // is to change these; with neither, no item tracks stock yet and the message points to the
        // product settings.
        const bool narrowed =
            !m_searchText.isEmpty() || m_container.read(stockFilterProvider)->state().isActive();
        if (narrowed) {
            m_empty->titleLabel()->setText(QStringLiteral("Tidak ada item cocok"));
            m_empty->setMessage(QStringLiteral("Coba ubah pencarian atau filter."));
        } else {
            m_empty->titleLabel()->setText(QStringLiteral("Belum ada item ber-stok"));
            m_empty->setMessage(QStringLiteral("Aktifkan \"lacak stok\" pada item produk."));
        }
        m_stack->setCurrentWidget(m_empty);
    });
}

// Turns a mouse release on either list into a row action. The event is still passed on, so the
// list handles it as usual.
bool StockBalanceTab::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        const QPoint pos = mouse->position().toPoint();
        QRect rect;
        if (watched == m_tableList->viewport()) {
            const int row = rowAt(m_tableList, pos, &rect);
            // A release below the last row gives -1 and is ignored.
            if (row >= 0) {
                // In the table only the two actions respond; a release elsewhere in the row does
                // nothing.
                const StockRowAction action = m_rowDelegate->actionAt(rect, pos);
                if (action == StockRowAction::History)
                    openHistory(m_rows->row(row));
                else if (action == StockRowAction::Adjust)
                    openAdjust(m_rows->row(row));
            }
        } else if (watched == m_phoneList->viewport()) {
            const int row = rowAt(m_phoneList, pos, &rect);
            if (row >= 0) {
                // A phone tile responds everywhere: the history spot opens the history, the whole
                // remainder opens the adjustment sheet.
                if (m_tileDelegate->actionAt(rect, pos) == StockRowAction::History)
                    openHistory(m_rows->row(row));
                else
                    openAdjust(m_rows->row(row));
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void StockBalanceTab::openAdjust(const ItemBalance &balance)
{
    AdjustStockSheet::Args args{balance.itemId, balance.displayName(), balance.balance, {}};
    // The lists follow the ledger: nothing to refresh once the sheet has saved.
    showAdjustStockSheet(this, m_container, std::move(args), isTabletWindow(this), [](bool) {});
}

// Does nothing when the tab is not inside a page stack; the page is created only once a stack is
// found.
void StockBalanceTab::openHistory(const ItemBalance &balance)
{
    if (StockPageStack *stack = StockPageStack::of(this))
        stack->push(new StockHistoryPage(m_container, balance.itemId, balance.displayName()));
}

StockMovementsTab::StockMovementsTab(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
{
    setObjectName(QStringLiteral("stockMovementsTab"));
    m_rows = new PagedListModel<StockMovementRow>(movementData, this);
    m_table = new MovementsInfiniteTable(m_rows, true);
    m_tileDelegate = new MovementTileDelegate(*m_rows, MovementTileDelegate::Style::Page, this);
    m_phoneList = new BdInfiniteList;
    m_phoneList->setObjectName(QStringLiteral("stockMovementList"));
    m_phoneList->setRows(m_rows, m_tileDelegate);
    m_phoneList->setSeparators(true);
    m_phoneList->setMouseTracking(true);
    connect(m_phoneList, &BdInfiniteList::rowClicked, this, [this](int row) {
        // Guards the row lookup against an index outside the model, such as -1.
        if (row >= 0 && row < m_rows->rowCount())
            showMovementDetail(this, m_rows->row(row));
    });
    m_empty = new BdEmptyState(BdIcons::icon(StockIcons::history),
                               QStringLiteral("Belum ada pergerakan stok"));
    m_empty->setMessage(QStringLiteral("Penjualan & penyesuaian stok akan tercatat di sini."));
    m_stack = new QStackedWidget;
    m_stack->addWidget(m_table);
    m_stack->addWidget(m_phoneList);
    m_stack->addWidget(m_empty);
    m_async = new BdAsyncView(m_stack);
    // This provider takes no argument, so unlike the balance tab the retry callback can be built
    // once.
    m_async->setOnRetry(retryOf(m_container, allMovementsProvider));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_async);
    followNotifier<AllMovementsPaged>(container, allMovementsProvider, this,
                                      [this](const std::shared_ptr<AllMovementsPaged> &n) {
                                          if (n != m_notifier) {
                                              m_notifier = n;
                                              m_rows->follow(n);
                                          }
                                          render();
                                      });
}

// The tab does not store its form: render() asks for the window size on each run, so a resize must
// call it to swap table and phone list.
void StockMovementsTab::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    render();
}

void StockMovementsTab::render()
{
    if (!m_notifier)
        return;
    m_async->setValue(m_notifier->state(), [this](const PagedState<StockMovementRow> &page) {
        if (page.items.isEmpty())
            m_stack->setCurrentWidget(m_empty);
        else if (isTabletWindow(this))
            m_stack->setCurrentWidget(m_table);
        else
            m_stack->setCurrentWidget(m_phoneList);
    });
}

// The chip's word and arrow come from the movement's type, its colour from the quantity. Any type
// other than exactly "In" is shown as outgoing, with "Keluar" and the north-east arrow.
MovementDetailSheet::MovementDetailSheet(const StockMovementRow &row, QWidget *parent)
    : QWidget(parent)
    , m_chip(row.type == QStringLiteral("In") ? QStringLiteral("Masuk") : QStringLiteral("Keluar"))
    , m_color(StockColors::ofQuantity(row.qty))
{
    setObjectName(QStringLiteral("movementDetailSheet"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(AppSpacing::lg, AppSpacing::sm, AppSpacing::lg, AppSpacing::xxl);
    column->setSpacing(AppSpacing::md);
    auto *header = new QHBoxLayout;
    auto *name = new QLabel(row.name.isEmpty() ? QStringLiteral("-") : row.name, this);
    AppTheme::setTextRole(name, AppTextRole::TitleLarge);
    name->setWordWrap(true);
    header->addWidget(name, 1);
    auto *chip = new QLabel(this);
    chip->setObjectName(QStringLiteral("movementChip"));
    const QString colour = toColor(m_color).name();
    const BdIcon arrow =
        row.type == QStringLiteral("In") ? StockIcons::southWest : StockIcons::northEast;
    // Rich text lets one label mix two fonts: the icon font for the arrow and the normal one for
    // the word.
    chip->setTextFormat(Qt::RichText);
    chip->setText(QStringLiteral("<span style=\"font-family:'%1'; font-size:14px;\">%2</span> "
                                 "<b>%3</b>")
                      .arg(QString::fromLatin1(BdIcons::fontFamily), BdIcons::text(arrow), m_chip));
    // The background is the text colour at 14 % opacity. HexArgb keeps that alpha in the string;
    // the plain form used for the text would drop it and hide the text on a solid area of its own
    // colour.
    chip->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: 4px; "
                                       "padding: 4px 8px; }")
                            .arg(colour, withOpacity(m_color, 0.14).name(QColor::HexArgb)));
    header->addWidget(chip, 0, Qt::AlignTop);
    column->addLayout(header);
    column->addWidget(stockDivider(this));
    // Adds one line with a muted label on the left and its value on the right. Without a colour
    // the placeholder becomes empty and only the bold weight is set.
    auto detail = [&](const QString &label, const QString &value, std::optional<QRgb> color) {
        auto *line = new QHBoxLayout;
        auto *key = new QLabel(label, this);
        key->setFixedWidth(96);
        AppTheme::setTextRole(key, AppTextRole::BodyMedium);
        AppTheme::setTextTone(key, AppTextTone::Muted);
        auto *shown = new QLabel(value, this);
        // The object name is the key valueOf() searches by: the label "Jumlah" becomes
        // "detail_Jumlah". Both places must build it the same way.
        shown->setObjectName(QStringLiteral("detail_") + label);
        shown->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        shown->setWordWrap(true);
        shown->setStyleSheet(
            QStringLiteral("font-weight: 600;%1")
                .arg(color ? QStringLiteral(" color: %1;").arg(toColor(*color).name())
                           : QString()));
        line->addWidget(key);
        line->addWidget(shown, 1);
        column->addLayout(line);
    };
    detail(QStringLiteral("Jumlah"), StockText::signedQty(row.qty), m_color);
    detail(QStringLiteral("Saldo akhir"), QString::number(row.stock), std::nullopt);
    detail(QStringLiteral("Tanggal"), StockText::dateTimeOr(row.createdAt), std::nullopt);
    if (const QString note = StockText::noteOf(row); !note.isEmpty())
        detail(QStringLiteral("Catatan"), note, std::nullopt);
}

// Reads a value back by its visible label. The result is empty if there is no such line, as for
// "Catatan" when the movement has no note.
QString MovementDetailSheet::valueOf(const QString &label) const
{
    const auto *shown = findChild<QLabel *>(QStringLiteral("detail_") + label);
    return shown ? shown->text() : QString();
}

void showMovementDetail(QWidget *context, const StockMovementRow &row)
{
    (void)BdBottomSheet::open(context, new MovementDetailSheet(row), 0.9);
}

StockPage::StockPage(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("stockPage"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_tabs = new BdTabBar(BdTabBar::Fit::Fill, this);
    m_tabs->setObjectName(QStringLiteral("stockTabs"));
    m_tabs->addTab(QStringLiteral("Saldo Stok"));
    m_tabs->addTab(QStringLiteral("Pergerakan Stok"));
    column->addWidget(m_tabs);
    column->addWidget(stockDivider(this));
    m_views = new QStackedWidget(this);
    // Both tabs are built at once, so the hidden one follows its provider from the start too.
    m_balance = new StockBalanceTab(container);
    m_movements = new StockMovementsTab(container);
    // The views must be added in the order of the tabs, since the connection below passes the bare
    // index: 0 is the balance, 1 the movements.
    m_views->addWidget(m_balance);
    m_views->addWidget(m_movements);
    column->addWidget(m_views, 1);
    connect(m_tabs, &QTabBar::currentChanged, m_views, &QStackedWidget::setCurrentIndex);
}

// Assembles the options in full before the shell is created, because they are moved into it.
QWidget *stockShellPage(const RoutePageContext &context, QWidget *parent)
{
    ProviderContainer &container = context.container;
    AppShellOptions options;
    options.title = QString::fromUtf8(StockPage::title);
    auto *page = new StockPage(container);
    options.body = page;
    auto *cards =
        new BdTopBarAction(BdIcons::icon(StockIcons::description), QStringLiteral("Kartu Stok"));
    cards->setObjectName(QStringLiteral("stockCardsAction"));
    // The capture refers to the container object, not to the local name, so it stays valid after
    // this function returns for as long as the container lives. The stack is looked up on each
    // press, as it does not exist yet when this callback is made.
    cards->setOnPressed([&container, cards] {
        if (StockPageStack *stack = StockPageStack::of(cards))
            stack->push(new StockCardsPage(container));
    });
    options.actions = {new StockExportActionButton(container), cards};
    // Phones filter in the end drawer; tablets open a side panel instead.
    options.endDrawer = new StockFilterDrawer(container);
    auto *shell = new AppShell(container, context.location, context.pushed, std::move(options));
    // The stack goes outermost, around the shell, so that both the tabs and the top bar action can
    // find it from inside.
    return new StockPageStack(shell, parent);
}
