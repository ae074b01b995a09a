/*
 * Shows the dining tables as a board of cards and offers a sheet for picking one. The board
 * provider feeds the page, the page passes the entries to the grid, and the grid filters them by
 * area and builds the cards, whose taps return through callbacks to the page. An occupied table
 * recalls its saved order into the cart, a free one is set on the cart, and both paths lead to
 * /pOSPage. The picker listens to the same provider and answers through a future. Cards and picker
 * rows are rebuilt on changes, so their handlers keep copies of the data.
 */
#include "ui/dining_tables/dining_tables_page.h"

#include "ui/core/navigation/router/app_router.h"
#include "ui/core/navigation/router/route_page_registry.h"
#include "ui/core/navigation/app_shell.h"
#include "ui/core/responsive/breakpoint_x.h"
#include "application/core/providers/table_watch.h"
#include "ui/core/theme/app_theme.h"
#include "foundation/utils/clock.h"
#include "foundation/utils/money.h"
#include "ui/core/widgets/bd_async_view.h"
#include "ui/core/widgets/bd_bottom_sheet.h"
#include "ui/core/widgets/bd_clear_layout.h"
#include "ui/core/widgets/bd_confirm.h"
#include "ui/core/widgets/bd_elided_label.h"
#include "ui/core/widgets/bd_empty_state.h"
#include "ui/core/widgets/bd_extra_icons.h"
#include "ui/core/widgets/bd_icon_button.h"
#include "ui/core/widgets/bd_icon_label.h"
#include "ui/core/widgets/bd_icons.h"
#include "ui/core/widgets/bd_list_tile.h"
#include "ui/core/widgets/bd_responsive_loading.h"
#include "ui/core/widgets/bd_skeleton.h"
#include "ui/core/widgets/bd_snackbar.h"
#include "ui/core/widgets/bd_use_case.h"
#include "application/sale/cart_notifier.h"
#include "application/transactions/saved_orders.h"
#include "ui/transactions/saved_orders_sheet.h"
#include "ui/core/navigation/branch_page_title.h"
#include "application/dining_tables/dining_table_actions.h"
#include "application/dining_tables/dining_table_form.h"
#include "application/dining_tables/dining_table_providers.h"
#include "ui/finance/finance_forms.h"
#include "application/common/data/write_support.h"
#include "application/transactions/transaction_providers.h"
#include "application/transactions/data/void_result.h"
#include "ui/core/widgets/bd_button_text.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QPromise>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <memory>
#include <utility>

namespace {

using Entries = QList<DiningTableBoardEntry>;
using BoardNotifier = std::shared_ptr<FutureNotifier<Entries>>;

// Plain text format shows names and areas as typed, even when they contain markup characters. Word
// wrap stays off, which suits the fixed height of the cards.
QLabel *text(const QString &value, AppTextRole role, AppTextTone tone = AppTextTone::Default)
{
    auto *label = new QLabel(value);
    label->setTextFormat(Qt::PlainText);
    AppTheme::setTextRole(label, role);
    AppTheme::setTextTone(label, tone);
    return label;
}

// The colour is read from the theme once, when the line is built.
QWidget *divider()
{
    auto *line = new QFrame;
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: %1; border: none;")
                            .arg(toColor(AppTheme::current().colors.outline).name()));
    return line;
}

// Two chip placeholders, a divider, a short line and eight cards in two columns.
QWidget *phoneSkeleton()
{
    auto *skeleton = new QWidget;
    auto *column = new QVBoxLayout(skeleton);
    column->setContentsMargins(12, 8, 12, 8);
    column->setSpacing(8);
    auto *chips = new QHBoxLayout;
    chips->addWidget(new BdSkeleton(72, 32));
    chips->addWidget(new BdSkeleton(88, 32));
    chips->addStretch();
    column->addLayout(chips);
    column->addWidget(divider());
    column->addWidget(new BdSkeleton(80, 14));
    auto *grid = new QGridLayout;
    grid->setSpacing(8);
    // Filled row by row: placeholder 5 lands in row 2, column 1. The height of 136 equals that of
    // a phone card, so the content does not jump when the real cards replace it.
    for (int i = 0; i < 8; ++i)
        grid->addWidget(new BdSkeleton(BdSkeleton::unbounded, 136), i / 2, i % 2);
    column->addLayout(grid);
    column->addStretch();
    return skeleton;
}

// A tab of the area bar: bold and underlined in the primary colour while chosen.
QWidget *areaTab(const QString &label, bool chosen, std::function<void()> onTap)
{
    auto *tab = new QPushButton(bdButtonText(label));
    tab->setObjectName(QStringLiteral("areaTab"));
    tab->setFlat(true);
    tab->setCursor(Qt::PointingHandCursor);
    tab->setFixedHeight(48);
    // The checked state and the style are fixed when the tab is built. A tap does not restyle this
    // button; it makes the grid build a new row of tabs.
    tab->setCheckable(true);
    tab->setChecked(chosen);
    const QString primary = toColor(AppTheme::current().colors.primary).name();
    tab->setStyleSheet(chosen
                           ? QStringLiteral("QPushButton { border: none; border-bottom: 2px solid "
                                            "%1; color: %1; font-weight: 700; padding: 0 14px; }")
                                 .arg(primary)
                           : QStringLiteral("QPushButton { border: none; padding: 0 14px; }"));
    QObject::connect(tab, &QPushButton::clicked, tab, [onTap = std::move(onTap)] { onTap(); });
    return tab;
}

} // namespace

// Everything shown is worked out here from one entry, and nothing updates it later; a changed
// order or area needs a new card. onCancel is used for an occupied table alone, since a free one
// gets no menu.
DiningTableCard::DiningTableCard(const DiningTableBoardEntry &entry, bool tablet,
                                 std::function<void()> onOpen, std::function<void()> onCancel,
                                 QWidget *parent)
    : QFrame(parent)
    , m_entry(entry)
    , m_onOpen(std::move(onOpen))
{
    setObjectName(QStringLiteral("diningTableCard"));
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(tablet ? 132 : 136);
    const AppColorScheme &colors = AppTheme::current().colors;
    const bool occupied = entry.occupied();
    // Colour tells the two states apart: an occupied table has a faint wash and a stronger border
    // in the error colour, a free one the plain surface with a light primary border.
    QColor tone = toColor(occupied ? colors.error : colors.primary);
    QColor fill = occupied ? tone : toColor(colors.surface);
    if (occupied)
        fill.setAlpha(22);
    QColor border = tone;
    border.setAlpha(occupied ? 140 : 90);
    // The selector must match the object name set above; it keeps the frame off the labels, which
    // are QFrames too. HexArgb carries the alpha into the style: alpha 22 on pure red gives
    // #16ff0000, while the plain name would lose it.
    setStyleSheet(QStringLiteral("#diningTableCard { background: %1; border: 1px solid %2; "
                                 "border-radius: 8px; }")
                      .arg(fill.name(QColor::HexArgb), border.name(QColor::HexArgb)));

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 10, 8, 10);
    column->setSpacing(2);
    auto *top = new QHBoxLayout;
    auto *icon = new BdIconLabel;
    icon->setIcon(BdIcons::icon(BdIcon::TableRestaurant));
    icon->setTone(occupied ? AppTextTone::Error : AppTextTone::Primary);
    top->addWidget(icon);
    top->addStretch();
    if (occupied) {
        m_menu = new BdIconButton(BdIcons::icon(BdExtraIcons::moreVert));
        m_menu->setObjectName(QStringLiteral("tableActions"));
        m_menu->setToolTip(QStringLiteral("Aksi meja"));
        m_menu->setIconSide(18);
        // exec blocks until the menu closes and returns null when nothing was chosen, so
        // dismissing the menu cancels no order. The position is the lower left corner of the
        // button, which opens the menu beneath it.
        connect(m_menu, &QAbstractButton::clicked, this, [this, onCancel = std::move(onCancel)] {
            QMenu menu(this);
            QAction *cancel = menu.addAction(QStringLiteral("Batalkan pesanan"));
            if (menu.exec(m_menu->mapToGlobal(QPoint(0, m_menu->height()))) == cancel)
                onCancel();
        });
        top->addWidget(m_menu);
    }
    column->addLayout(top);

    auto *name = new BdElidedLabel(AppTextRole::TitleSmall, 1);
    name->setObjectName(QStringLiteral("tableName"));
    name->setWeight(700);
    name->setText(entry.table.name);
    column->addWidget(name);

    // The area joins the state on tablets only, as in "Terisi · Indoor". An area that is blank
    // after trimming is left out, so no separator is left dangling.
    QString state = occupied ? QStringLiteral("Terisi") : QStringLiteral("Kosong");
    const QString area = entry.table.area.value_or(QString()).trimmed();
    if (tablet && !area.isEmpty())
        state += QStringLiteral(" · ") + area;
    column->addWidget(
        text(state, AppTextRole::BodySmall, occupied ? AppTextTone::Error : AppTextTone::Muted));
    // An occupied table shows its order, with "-" for a missing number and a missing total
    // formatted as 0.
    if (occupied) {
        column->addWidget(
            text(entry.orderNumber.value_or(QStringLiteral("-")), AppTextRole::BodySmall));
        auto *total = text(Money::format(entry.orderTotal.value_or(0)), AppTextRole::BodyMedium);
        QFont strong = total->font();
        strong.setBold(true);
        total->setFont(strong);
        column->addWidget(total);
        // The age is the time from creation until this card was built: created at 1000 and drawn
        // at 1600 passes 600. It does not tick on its own and is worked out afresh at the next
        // render.
        if (!tablet && entry.orderCreatedAt)
            column->addWidget(text(diningOrderAge(Clock::nowUnix() - *entry.orderCreatedAt),
                                   AppTextRole::BodySmall, AppTextTone::Muted));
    } else {
        // A free table shows its seats, or an invitation to tap when no capacity is set, so the
        // line is filled either way.
        column->addWidget(text(entry.table.capacity ? QString::number(*entry.table.capacity)
                                                          + QStringLiteral(" kursi")
                                                    : QStringLiteral("Ketuk untuk mulai"),
                               AppTextRole::BodySmall, AppTextTone::Muted));
    }
    column->addStretch();
    // Lets presses on the labels and the icon fall through to the card, which handles the tap. The
    // menu button is left out so it keeps its own clicks. This has to run after the last widget
    // has been added, because findChildren sees just those present now.
    for (QWidget *child : findChildren<QWidget *>()) {
        if (child != m_menu)
            child->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
}

// Remembers a left press that began on this card. Presses with another button clear the mark, so
// they do not open the table.
void DiningTableCard::mousePressEvent(QMouseEvent *event)
{
    m_pressed = event->button() == Qt::LeftButton;
    QFrame::mousePressEvent(event);
}

// A tap needs both ends on the card: dragging off before letting go cancels it. The mark is
// cleared and the base handler run before m_onOpen, because opening may lead to another page and
// nothing of the card should be needed afterwards.
void DiningTableCard::mouseReleaseEvent(QMouseEvent *event)
{
    const bool tapped = m_pressed && rect().contains(event->position().toPoint());
    m_pressed = false;
    QFrame::mouseReleaseEvent(event);
    if (tapped && m_onOpen)
        m_onOpen();
}

// Builds two scroll areas, a fixed bar of area tabs above the cards. Both start empty; render()
// fills m_tabs and m_grid, and it needs setEntries to supply the data.
DiningTableGrid::DiningTableGrid(EntryHandler onOpen, EntryHandler onCancel, QWidget *parent)
    : QWidget(parent)
    , m_onOpen(std::move(onOpen))
    , m_onCancel(std::move(onCancel))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *tabsHost = new QWidget;
    m_tabs = new QHBoxLayout(tabsHost);
    m_tabs->setContentsMargins(8, 0, 8, 0);
    m_tabs->setSpacing(0);
    auto *tabScroll = new QScrollArea;
    tabScroll->setObjectName(QStringLiteral("areaTabs"));
    tabScroll->setFrameShape(QFrame::NoFrame);
    tabScroll->setWidgetResizable(true);
    tabScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tabScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Matches the fixed height of the tabs; change the two together, or the tabs are cut off or
    // leave a gap.
    tabScroll->setFixedHeight(48);
    tabScroll->setWidget(tabsHost);
    column->addWidget(tabScroll);
    column->addWidget(divider());

    auto *body = new QWidget;
    auto *bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(12, 10, 12, 12);
    bodyColumn->setSpacing(8);
    m_count = text(QString(), AppTextRole::LabelMedium, AppTextTone::Muted);
    m_count->setObjectName(QStringLiteral("tableCount"));
    bodyColumn->addWidget(m_count);
    m_grid = new QGridLayout;
    m_grid->setSpacing(8);
    bodyColumn->addLayout(m_grid);
    bodyColumn->addStretch();
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // A permanent scroll bar keeps the width for the cards the same whether few or many are shown,
    // for example after changing the area.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->setWidget(body);
    column->addWidget(scroll, 1);
}

// Keeps the entries, so a tap on a tab or a change of layout can redraw without asking the
// provider. The chosen area survives new data.
void DiningTableGrid::setEntries(const QList<DiningTableBoardEntry> &entries)
{
    m_entries = entries;
    render();
}

// No value means all areas. The choice is stored as the label of the tab, the same text that
// render() compares with.
void DiningTableGrid::choose(const std::optional<QString> &area)
{
    m_area = area;
    render();
}

// Lists the labels in the order of their first appearance, without repeats: Indoor, Teras, Indoor
// gives Indoor, Teras. Using diningTableAreaLabel here and in render() keeps tabs and filter in
// step.
QStringList DiningTableGrid::areas() const
{
    QStringList out;
    for (const DiningTableBoardEntry &entry : m_entries) {
        const QString label = diningTableAreaLabel(entry.table.area);
        if (!out.contains(label))
            out << label;
    }
    return out;
}

// A choice whose area is no longer on the board counts as none, so the user sees all tables
// instead of an empty grid. m_area itself is kept, and the filter applies again if the area
// returns.
std::optional<QString> DiningTableGrid::chosenArea() const
{
    return m_area && areas().contains(*m_area) ? m_area : std::nullopt;
}

// Goes by the size of the whole window, not of this widget, which can be narrower because of what
// surrounds it.
bool DiningTableGrid::isTablet() const
{
    return BreakpointX::isTablet(window()->size());
}

// Card height, column count and card text depend on the device class, so the board is rebuilt when
// that class changes. Other resizes are left to the layouts, which avoids recreating the cards on
// each step of a drag.
void DiningTableGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_renderedTablet != isTablet())
        render();
}

// Rebuilds tabs and cards from m_entries, m_area and the window size. The class used is stored
// first, as resizeEvent compares against it.
void DiningTableGrid::render()
{
    const bool tablet = isTablet();
    m_renderedTablet = tablet;
    const std::optional<QString> chosen = chosenArea();
    // A tap on a tab reaches this line from inside that tab's own click handler, so the old tabs
    // must not be destroyed on the spot.
    bdClearLayout(m_tabs, BdClear::Later);
    m_tabs->addWidget(areaTab(QStringLiteral("Semua"), !chosen, [this] { choose(std::nullopt); }));
    for (const QString &label : areas())
        m_tabs->addWidget(areaTab(label, chosen == label, [this, label] { choose(label); }));
    m_tabs->addStretch();

    bdClearLayout(m_grid, BdClear::Later);
    m_cards.clear();
    // Five columns on a tablet, two on a phone. The seventh card has index 6 and lands in row 1,
    // column 1 on a tablet, or in row 3, column 0 on a phone.
    const int columns = tablet ? 5 : 2;
    int index = 0;
    // index advances for shown cards alone, so a filtered area leaves no holes in the grid, and
    // after the loop it is also the number of cards for the count line.
    for (const DiningTableBoardEntry &entry : m_entries) {
        if (chosen && diningTableAreaLabel(entry.table.area) != *chosen)
            continue;
        // The entry is captured by value, since m_entries may be replaced while a card or its open
        // menu still refers to it.
        auto *card = new DiningTableCard(
            entry, tablet, [this, entry] { m_onOpen(entry); },
            [this, entry] { m_onCancel(entry); });
        m_grid->addWidget(card, index / columns, index % columns);
        m_cards << card;
        ++index;
    }
    // Equal stretch shares the width evenly among the columns, including those without a card, so
    // a lone table does not spread over the full row.
    for (int c = 0; c < columns; ++c)
        m_grid->setColumnStretch(c, 1);
    m_count->setText(QString::number(index) + QStringLiteral(" meja"));
}

// The empty notice is added to the stack first and the grid second; render() relies on these being
// indexes 0 and 1. The listener comes last because its callback uses m_async and the grid.
DiningTablesPage::DiningTablesPage(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
{
    setObjectName(QStringLiteral("diningTablesPage"));
    // Lets the page take the keyboard focus by click or Tab, which it needs to receive the F5 key
    // itself.
    setFocusPolicy(Qt::StrongFocus);
    m_faces = new QStackedWidget;
    auto *empty =
        new BdEmptyState(BdIcons::icon(BdIcon::TableRestaurant), QStringLiteral("Belum ada meja"));
    empty->setObjectName(QStringLiteral("diningTablesEmpty"));
    empty->setMessage(QStringLiteral("Tambahkan meja dari Pengaturan → Daftar Meja."));
    m_faces->addWidget(empty);
    m_grid = new DiningTableGrid([this](const DiningTableBoardEntry &e) { open(e); },
                                 [this](const DiningTableBoardEntry &e) { cancel(e); });
    m_faces->addWidget(m_grid);

    m_async = new BdAsyncView(m_faces);
    m_async->setLoadingView(new BdResponsiveLoading(phoneSkeleton()));
    m_async->setOnRetry([this] { refresh(); });
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_async);

    container.listen<BoardNotifier>(
        diningTableBoardProvider, this,
        [this](const BoardNotifier &notifier) {
            m_async->setValue(notifier->state(),
                              [this](const Entries &entries) { render(entries); });
        },
        true);
}

// The page is the context of the connection, so the button stops calling it once the page is
// destroyed.
QWidget *DiningTablesPage::shellPage(const RoutePageContext &context, QWidget *parent)
{
    auto *page = new DiningTablesPage(context.container);
    auto *refresh = new BdIconButton(BdIcons::icon(BdIcon::Refresh));
    refresh->setObjectName(QStringLiteral("diningTablesRefresh"));
    refresh->setToolTip(QStringLiteral("Segarkan"));
    QObject::connect(refresh, &QAbstractButton::clicked, page, [page] { page->refresh(); });
    return branchTitledShellPage(context, QStringLiteral("Daftar Meja"), page, {refresh}, parent);
}

// retryOf returns a callable, which is run at once. The top-bar button, F5 and the retry of the
// async view all come through here, so they reload in the same way.
void DiningTablesPage::refresh()
{
    retryOf(m_container, diningTableBoardProvider)();
}

// F5 is consumed here. Other keys go to the base class, which lets them travel on to the parent
// widget.
void DiningTablesPage::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F5) {
        refresh();
        return;
    }
    QWidget::keyPressEvent(event);
}

// The grid gets the entries even when there are none, so no cards of removed tables linger behind
// the empty notice.
void DiningTablesPage::render(const QList<DiningTableBoardEntry> &entries)
{
    m_faces->setCurrentIndex(entries.isEmpty() ? 0 : 1);
    m_grid->setEntries(entries);
}

void DiningTablesPage::open(const DiningTableBoardEntry &entry)
{
    if (entry.occupied())
        openOccupied(entry);
    else
        openFree(entry);
}

// Call this for occupied entries only, since orderId is read without a check. The id is copied
// because the answer to the question comes later, when the card and its entry may be gone.
void DiningTablesPage::openOccupied(const DiningTableBoardEntry &entry)
{
    QPointer<DiningTablesPage> page(this);
    ProviderContainer *container = &m_container;
    const QString orderId = *entry.orderId;
    // The recalled order takes the place of the current cart, hence the question first. On a
    // refusal, or when the page has gone in the meantime, the cart is left untouched.
    confirmReplaceCart(this, m_container, [page, container, orderId](bool confirmed) {
        if (!confirmed || !page)
            return;
        bdRunUseCase(
            page.data(), recallSavedOrder(*container, orderId),
            BdOutcome<CartLoadResult>{
                .done =
                    [page, container](const CartLoadResult &result) {
                        // Success is judged by the cart: if it is empty after the recall, there is
                        // nothing to show, so an error appears and the user stays on the board.
                        if (container->read(cartProvider)->state().isEmpty()) {
                            BdSnackbar::error(
                                page, QStringLiteral("Pesanan meja belum tersedia di perangkat"));
                            return;
                        }
                        // Any adjustment made during the recall is reported before moving on, so
                        // the user learns of it on the way to the order.
                        if (const std::optional<QString> message = recallAdjustmentMessage(result))
                            BdSnackbar::info(page, *message);
                        container->read(routerProvider)->go(QStringLiteral("/pOSPage"));
                    },
                .describe = bdSays(QStringLiteral("Gagal membuka pesanan meja"))});
    });
}

// A free table has no order to recall, so no question about replacing the cart is asked. The table
// is copied out of the entry, because the result arrives after this method has returned.
void DiningTablesPage::openFree(const DiningTableBoardEntry &entry)
{
    ProviderContainer *container = &m_container;
    const DiningTable table = entry.table;
    bdRunUseCase(this, DiningTableActions::ensureLocalId(m_container, table),
                 BdOutcome<QString>{
                     .done =
                         [container, table](const QString &localId) {
                             // The cart receives the local id from ensureLocalId and not the id in
                             // the entry. It is set before the navigation, so the next page opens
                             // with the table already on the cart.
                             container->read(cartProvider)->setDiningTable(localId, table.name);
                             container->read(routerProvider)->go(QStringLiteral("/pOSPage"));
                         },
                     .describe = bdSays(QStringLiteral("Gagal membuka pesanan meja"))});
}

// The occupied check guards the orderId read below. As with opening, the callbacks work on copies,
// and the QPointer covers the time the question is on screen.
void DiningTablesPage::cancel(const DiningTableBoardEntry &entry)
{
    if (!entry.occupied())
        return;
    QPointer<DiningTablesPage> page(this);
    ProviderContainer *container = &m_container;
    const QString orderId = *entry.orderId;
    BdConfirmOptions options;
    options.confirmLabel = QStringLiteral("Batalkan Pesanan");
    bdConfirm(this,
              QStringLiteral("Pesanan ") + entry.orderNumber.value_or(QString())
                  + QStringLiteral(" akan menjadi Void dan meja kembali kosong."),
              QStringLiteral("Batalkan pesanan ") + entry.table.name + QLatin1Char('?'), options,
              [page, container, orderId](bool confirmed) {
                  if (!confirmed || !page)
                      return;
                  DiningTablesPage *shown = page.data();
                  bdRunUseCase(
                      shown, cancelTableOrder(*container, orderId),
                      BdOutcome<VoidResult>{
                          .done =
                              [shown](const VoidResult &result) {
                                  // The use case can complete and still report that nothing was
                                  // voided. That counts as a failure for the user, so it shows the
                                  // same message as an error.
                                  if (!result.voided) {
                                      BdSnackbar::error(
                                          shown, QStringLiteral("Gagal membatalkan pesanan"));
                                      return;
                                  }
                                  // allQueued is passed on as a WriteResult, so this cancellation
                                  // is announced by the same helper as the other writes.
                                  showFinanceWriteDone(shown, QStringLiteral("Pesanan dibatalkan"),
                                                       WriteResult{result.allQueued});
                              },
                          .describe = bdSays(QStringLiteral("Gagal membatalkan pesanan"))});
              });
}

// Opens the sheet and returns at once; the future delivers the chosen table, or no value when the
// sheet is closed without a choice. currentTableId marks the table already in use by the caller,
// which stays selectable even when occupied.
QFuture<std::optional<DiningTable>>
showDiningTablePicker(QWidget *context, ProviderContainer &container,
                      const std::optional<QString> &currentTableId)
{
    // QPromise cannot be copied, so the row handlers and the dismissal share one through a
    // pointer, which also keeps it alive after this function returns.
    auto promise = std::make_shared<QPromise<std::optional<DiningTable>>>();
    QFuture<std::optional<DiningTable>> future = promise->future();
    promise->start();
    // The first answer wins. Choosing a row finishes with the table and then closes the sheet,
    // whose dismissed signal calls this again without one; the check drops that second call.
    auto finish = [promise](std::optional<DiningTable> table) {
        if (promise->future().isFinished())
            return;
        promise->addResult(std::move(table));
        promise->finish();
    };

    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("diningTablePicker"));
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(16, 0, 16, 16);
    column->setSpacing(8);
    column->addWidget(text(QStringLiteral("Pilih Meja"), AppTextRole::TitleMedium));
    auto *rows = new QWidget;
    auto *rowColumn = new QVBoxLayout(rows);
    rowColumn->setContentsMargins(0, 0, 0, 0);
    rowColumn->setSpacing(0);
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(rows);
    // Limits the list to 55 percent of the window height, 440 of 800 pixels; longer lists scroll
    // inside the sheet, below the title.
    scroll->setMaximumHeight(int(context->window()->height() * 0.55));
    auto *async = new BdAsyncView(scroll);
    async->setOnRetry(retryOf(container, diningTableBoardProvider));
    column->addWidget(async, 1);

    BdBottomSheet *sheet = BdBottomSheet::open(context, body, 0.9);
    QPointer<BdBottomSheet> shown(sheet);
    // Covers closing without a choice, so the caller's future does not wait forever.
    QObject::connect(sheet, &BdBottomSheet::dismissed, sheet, [finish] { finish(std::nullopt); });
    // The body owns the listener, so updates end with the sheet. While it is open, a table that
    // becomes occupied or free changes its row at once.
    container.listen<BoardNotifier>(
        diningTableBoardProvider, body,
        [async, rowColumn, currentTableId, finish, shown](const BoardNotifier &notifier) {
            async->setValue(notifier->state(), [&](const Entries &entries) {
                bdClearLayout(rowColumn, BdClear::Later);
                bool first = true;
                for (const DiningTableBoardEntry &entry : entries) {
                    if (!first)
                        rowColumn->addWidget(bdListDivider());
                    first = false;
                    // The caller's own table is exempt from the lock. If T2 is current and both T1
                    // and T2 are occupied, T1 is locked and T2 can still be tapped.
                    const bool current = currentTableId && entry.table.id == *currentTableId;
                    const bool locked = entry.occupied() && !current;
                    auto *row =
                        new BdListTile(BdIcons::icon(BdIcon::TableRestaurant), entry.table.name);
                    row->setObjectName(QStringLiteral("pickerRow"));
                    row->setSubtitle(locked
                                         ? QStringLiteral("Sedang dipakai ")
                                               + entry.orderNumber.value_or(QString())
                                         : entry.table.area.value_or(QStringLiteral("Tanpa Area")));
                    // At most one mark is shown: a check for the current table, a lock for one
                    // taken by another order. A free table has none.
                    if (current || locked) {
                        auto *mark = new BdIconLabel;
                        mark->setObjectName(current ? QStringLiteral("currentMark")
                                                    : QStringLiteral("lockMark"));
                        mark->setIcon(BdIcons::icon(current ? BdIcon::Check : BdIcon::Lock));
                        mark->setTone(current ? AppTextTone::Primary : AppTextTone::Muted);
                        row->setTrailing(mark);
                    }
                    if (locked) {
                        row->setEnabled(false);
                    } else {
                        const DiningTable table = entry.table;
                        row->setOnTap([finish, shown, table] {
                            // The order matters: finishing after the dismissal would let the empty
                            // answer arrive first and lose the choice. The QPointer covers a sheet
                            // that has already gone.
                            finish(table);
                            if (shown)
                                shown->dismiss();
                        });
                    }
                    rowColumn->addWidget(row);
                }
                // Pushes the rows to the top when they do not fill the height. It is added again
                // on each rebuild, after the layout has been cleared.
                rowColumn->addStretch();
            });
        },
        true);
    return future;
}
