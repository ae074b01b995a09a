/*
 * Shows one customer: an editable form, three figures about the orders and the order history. The
 * constructor builds a tabbed phone layout and a side-by-side tablet layout, which share one order
 * model and one form; placeLayout() picks the layout and moves the form into it. Orders come from
 * customerTransactionsProvider, and render() writes its state into both layouts, so switching
 * needs no reload. The builders must run before render(), which uses the widgets they create.
 * Saving and deleting go through CustomerActions and are closed to the Kasir role.
 */
#include "ui/customers/customer_detail_page.h"

#include "foundation/models/staff_role.h"
#include "ui/core/navigation/feature_views.h"
#include "ui/core/navigation/pushed_page.h"
#include "application/core/pagination/paged_list_model.h"
#include "application/core/app_mode/app_mode_providers.h"
#include "ui/core/responsive/breakpoint_x.h"
#include "ui/core/theme/app_theme.h"
#include "foundation/utils/refusal_text.h"
#include "foundation/utils/date_x.h"
#include "foundation/utils/error_code.h"
#include "foundation/utils/money.h"
#include "foundation/utils/run_async.h"
#include "ui/core/widgets/bd_button.h"
#include "ui/core/widgets/bd_card.h"
#include "ui/core/widgets/bd_column.h"
#include "ui/core/widgets/bd_confirm.h"
#include "ui/core/widgets/bd_icon_label.h"
#include "ui/core/widgets/bd_icons.h"
#include "ui/core/widgets/bd_infinite_list.h"
#include "ui/core/widgets/bd_list_tile.h"
#include "ui/core/widgets/bd_loading.h"
#include "ui/core/widgets/bd_snackbar.h"
#include "ui/core/widgets/bd_use_case.h"
#include "ui/core/widgets/bd_table_row_delegate.h"
#include "ui/core/widgets/bd_table_shell.h"
#include "ui/core/widgets/bd_text_field.h"
#include "ui/core/widgets/bd_top_bar_action.h"
#include "application/customers/customer_actions.h"
#include "application/customers/customer_providers.h"
#include "application/transactions/transaction_providers.h"

#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

namespace {

BdIconLabel *iconLabel(const QIcon &icon)
{
    auto *label = new BdIconLabel;
    label->setIcon(icon);
    return label;
}

constexpr int tilePaddingX = 16;
constexpr int tilePaddingY = 10;

using Orders = QList<TransactionListItem>;
using OrdersNotifier = std::shared_ptr<FutureNotifier<Orders>>;

// The order is shared by position: statIcons() and the values in render() must list count, total
// and last in the same sequence, or a figure lands under the wrong label.
const QStringList &statLabels()
{
    static const QStringList labels{QStringLiteral("Transaksi"), QStringLiteral("Total Belanja"),
                                    QStringLiteral("Terakhir")};
    return labels;
}

const QList<BdIcon> &statIcons()
{
    static const QList<BdIcon> icons{BdIcon::ReceiptLong, BdIcon::Payments, BdIcon::Schedule};
    return icons;
}

// The table header and TableDelegate both take this list, which keeps the cells under their
// headings. paintCell() picks its text by position, so a reordering here must be repeated there.
const QList<BdColumn> &historyColumns()
{
    static const QList<BdColumn> columns{
        {QStringLiteral("Nomor"), 4, std::nullopt, Qt::AlignLeft},
        {QStringLiteral("Tanggal"), 4, std::nullopt, Qt::AlignLeft},
        {QStringLiteral("Total"), 1, 104.0, Qt::AlignRight},
    };
    return columns;
}

QString orderTime(const TransactionListItem &order)
{
    return order.createdAt ? DateX::dateTime(*order.createdAt) : QStringLiteral("-");
}

// Plain text is forced because QLabel would otherwise guess the format, and error codes set later
// could be read as markup. Wrapping is on by default; a caller that needs a single line turns it
// off.
QLabel *textLabel(const QString &text, AppTextRole role, AppTextTone tone = AppTextTone::Default)
{
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    AppTheme::setTextRole(label, role);
    AppTheme::setTextTone(label, tone);
    return label;
}

QLabel *centred(QLabel *label)
{
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// The scroll area takes ownership of the content and resizes it with the viewport, so the content
// follows the available width and scrolls only when it does not fit.
QScrollArea *scrolling(QWidget *content)
{
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(content);
    return scroll;
}

// Builds a new widget on each call, since a widget can sit in only one of the stacks at a time.
QWidget *loadingView()
{
    auto *holder = new QWidget;
    auto *row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 8, 0, 8);
    row->addWidget(new BdLoading, 0, Qt::AlignCenter);
    return holder;
}

} // namespace

// A row of the phone's order tab: number over the time, the total at the end (struck through
// and muted for a voided order).
class CustomerDetailPage::TileDelegate final : public QStyledItemDelegate
{
public:
    // The model is held by reference, so it must be created before the delegate and still be there
    // whenever a row is painted or measured.
    TileDelegate(const PagedListModel<TransactionListItem> &model, QObject *parent)
        : QStyledItemDelegate(parent)
        , m_model(model)
    {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        const AppTheme &theme = AppTheme::current();
        const TransactionListItem &order = m_model.row(index.row());
        // The view's painter goes on to other rows, so the font and pen set here are undone by
        // restore() at the end.
        painter->save();
        if (option.state.testFlag(QStyle::State_MouseOver))
            painter->fillRect(option.rect, withOpacity(theme.colors.onSurface, 0.04));
        const QRect box =
            option.rect.adjusted(tilePaddingX, tilePaddingY, -tilePaddingX, -tilePaddingY);
        QFont total = theme.text.bodyMedium.font();
        total.setWeight(QFont::Bold);
        total.setStrikeOut(order.isVoid());
        const QString totalText = Money::format(order.total);
        // The total is measured first because it is never shortened; the number and time get what
        // is left. In a row 360 wide the box is 328, and a total of 80 leaves 328 - 80 - 12 = 236
        // for the text.
        const int totalWidth = QFontMetrics(total).horizontalAdvance(totalText);
        painter->setFont(total);
        painter->setPen(
            toColor(order.isVoid() ? theme.colors.onSurfaceVariant : theme.colors.onSurface));
        painter->drawText(box, Qt::AlignRight | Qt::AlignVCenter, totalText);
        const QRect text(box.left(), box.top(), box.width() - totalWidth - 12, box.height());
        QFont number = theme.text.bodyMedium.font();
        number.setWeight(QFont::Medium);
        const QFontMetrics numberMetrics(number);
        painter->setFont(number);
        painter->setPen(toColor(theme.colors.onSurface));
        painter->drawText(QRect(text.left(), text.top(), text.width(), numberMetrics.height()),
                          Qt::AlignLeft | Qt::AlignVCenter,
                          numberMetrics.elidedText(order.number, Qt::ElideRight, text.width()));
        const QFont time = theme.text.bodySmall.font();
        painter->setFont(time);
        painter->setPen(toColor(theme.colors.onSurfaceVariant));
        // Starts 2 pixels under the number's line. sizeHint() adds the same 2, so the two must
        // change together.
        painter->drawText(QRect(text.left(), text.top() + numberMetrics.height() + 2, text.width(),
                                QFontMetrics(time).height()),
                          Qt::AlignLeft | Qt::AlignVCenter, orderTime(order));
        painter->restore();
    }

    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem &option,
                                 const QModelIndex &) const override
    {
        const AppTheme &theme = AppTheme::current();
        // Adds up what paint() stacks: number line, gap, time line and the padding above and
        // below. With lines of 17 and 15 that is 17 + 2 + 15 + 20 = 54, which the minimum below
        // raises to 56.
        const int height = QFontMetrics(theme.text.bodyMedium.font()).height() + 2
                           + QFontMetrics(theme.text.bodySmall.font()).height() + 2 * tilePaddingY;
        return {option.rect.width(), std::max(height, 56)};
    }

private:
    const PagedListModel<TransactionListItem> &m_model;
};

// A row of the tablet's history table: number, time, total.
class CustomerDetailPage::TableDelegate final : public BdTableRowDelegate
{
public:
    TableDelegate(const PagedListModel<TransactionListItem> &model, QObject *parent)
        : BdTableRowDelegate(historyColumns(), parent)
        , m_model(model)
    {
        setTappable(true);
    }

protected:
    // Reads the order straight from the model by row. The last branch serves every column after
    // the second, so a fourth column would repeat the total until it gets a branch of its own.
    void paintCell(QPainter *painter, const QRect &cell, const QModelIndex &index,
                   int column) const override
    {
        const TransactionListItem &order = m_model.row(index.row());
        if (column == 0)
            paintText(painter, cell, order.number);
        else if (column == 1)
            paintText(painter, cell, orderTime(order));
        else
            paintText(painter, cell, Money::format(order.total), Qt::AlignRight);
    }

private:
    const PagedListModel<TransactionListItem> &m_model;
};

// The title is copied from m_customer, not from the parameter, which has already been moved from.
// The order below matters: the model comes before the delegates that refer to it, and the
// delegates before the layouts that hand them to the lists.
CustomerDetailPage::CustomerDetailPage(ProviderContainer &container, Customer customer,
                                       QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_customer(std::move(customer))
    , m_title(m_customer.name)
{
    setObjectName(QStringLiteral("customerDetailPage"));
    setAutoFillBackground(true);
    // Read once, so a role change while the page is open does not alter it. It decides whether the
    // delete action and save button exist at all, and save() and deleteCustomer() check it again.
    m_canEdit = container.read(effectiveRoleProvider) != StaffRole::Kasir;
    m_orders = new PagedListModel<TransactionListItem>(
        [](const TransactionListItem &row, int role) -> QVariant {
            // The delegates paint from the typed row, so the model only has to answer with the
            // order number as the row's plain and accessible text.
            if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
                return row.number;
            return {};
        },
        this);
    m_tileDelegate = new TileDelegate(*m_orders, this);
    m_tableDelegate = new TableDelegate(*m_orders, this);

    m_bar = new PushedPageBar(m_title);
    if (m_canEdit) {
        m_delete = new BdTopBarAction(BdIcons::icon(BdIcon::Delete), QStringLiteral("Hapus"));
        m_delete->setObjectName(QStringLiteral("customerDelete"));
        m_delete->setColor(toColor(AppTheme::current().colors.error));
        m_delete->setOnPressed([this] { deleteCustomer(); });
        m_bar->addAction(m_delete);
    }

    // The form belongs to no layout yet; the builders only prepare a host for it and placeLayout()
    // puts it into one of them.
    m_form = buildForm();
    m_layouts = new QStackedWidget;
    m_phoneLayout = buildPhone();
    m_tabletLayout = buildTablet();
    m_layouts->addWidget(m_phoneLayout);
    m_layouts->addWidget(m_tabletLayout);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_bar);
    column->addWidget(bdListDivider());
    column->addWidget(m_layouts, 1);

    // Both lists show the same model, so a row number means the same order in either and one
    // handler is enough.
    for (BdInfiniteList *list : {m_tiles, m_table}) {
        connect(list, &BdInfiniteList::rowClicked, this, [this](int row) { openOrder(row); });
    }
    // The order list reads itself again when the order signals move.
    container.listen<OrdersNotifier>(customerTransactionsProvider(m_customer.id), this,
                                     [this](const OrdersNotifier &) { render(); });
    // Without a parent, window() is this page itself, with a size that may not be final. This is a
    // first choice that resizeEvent() makes again.
    placeLayout();
    render();
}

CustomerDetailPage::~CustomerDetailPage() = default;

// Builds the one form both layouts share. Without edit rights the fields are still shown but
// read-only, and there is no save button or submit handler.
QWidget *CustomerDetailPage::buildForm()
{
    auto *form = new QWidget;
    form->setObjectName(QStringLiteral("customerForm"));
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    const auto views = m_container.read(featureViewsProvider);
    // The loyalty card is optional twice over: the hook may be unset, and it may return null. In
    // both cases the form simply starts with its heading.
    if (views->loyaltyMemberCard)
        m_loyaltyCard = views->loyaltyMemberCard(m_container, m_customer.id, m_canEdit);
    if (m_loyaltyCard)
        column->addWidget(m_loyaltyCard);
    auto *heading = textLabel(QStringLiteral("Data Pelanggan"), AppTextRole::TitleSmall);
    heading->setStyleSheet(QStringLiteral("font-weight: 700;"));
    column->addWidget(heading);
    m_name = new BdTextField;
    m_name->setObjectName(QStringLiteral("customerName"));
    m_name->setLabel(QStringLiteral("Nama"));
    m_name->setTextCapitalization(BdTextCapitalization::Words);
    m_name->setText(m_customer.name);
    m_name->setReadOnly(!m_canEdit);
    m_phone = new BdTextField;
    m_phone->setObjectName(QStringLiteral("customerPhone"));
    m_phone->setLabel(QStringLiteral("Telepon (opsional)"));
    m_phone->setKeyboardType(Qt::ImhDialableCharactersOnly);
    // A customer without a phone number shows an empty field; save() turns an empty field back
    // into no number.
    m_phone->setText(m_customer.phone.value_or(QString()));
    m_phone->setReadOnly(!m_canEdit);
    column->addWidget(m_name);
    column->addWidget(m_phone);
    if (m_canEdit) {
        m_phone->setOnSubmitted([this](const QString &) { save(); });
        m_save = new BdButton(QStringLiteral("Simpan"), BdButtonVariant::Primary);
        m_save->setObjectName(QStringLiteral("customerSave"));
        m_save->setOnPressed([this] { save(); });
        column->addSpacing(4);
        column->addWidget(m_save);
    }
    return form;
}

// Builds the tabbed layout: figures and form under the first tab, orders under the second. The
// form's place stays empty until placeLayout() fills it.
QWidget *CustomerDetailPage::buildPhone()
{
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_tabs = new QTabBar;
    m_tabs->setObjectName(QStringLiteral("customerTabs"));
    m_tabs->setExpanding(true);
    m_tabs->setDrawBase(false);
    const AppTheme &theme = AppTheme::current();
    // The colours are written into the style sheet as text, so the tabs keep those of the theme
    // that was current when the page was built. The second argument fills both places marked %2.
    m_tabs->setStyleSheet(
        QStringLiteral("QTabBar::tab { background: transparent; border: none; padding: 12px 8px; "
                       "color: %1; font-weight: 600; border-bottom: 2px solid transparent; }"
                       "QTabBar::tab:selected { color: %2; border-bottom: 2px solid %2; }")
            .arg(toColor(theme.colors.onSurfaceVariant).name(),
                 toColor(theme.colors.primary).name()));
    m_tabs->addTab(QStringLiteral("Data Pelanggan"));
    m_tabs->addTab(QStringLiteral("Transaksi"));
    column->addWidget(m_tabs);
    column->addWidget(bdListDivider());

    // "Data Pelanggan": the figures, then the flush form.
    auto *rows = new QWidget;
    auto *rowsColumn = new QVBoxLayout(rows);
    rowsColumn->setContentsMargins(0, 0, 0, 0);
    rowsColumn->setSpacing(10);
    for (int i = 0; i < statLabels().size(); ++i) {
        auto *row = new QHBoxLayout;
        row->setSpacing(12);
        auto *icon = iconLabel(BdIcons::icon(statIcons().at(i)));
        icon->setTone(AppTextTone::Muted);
        row->addWidget(icon);
        row->addWidget(textLabel(statLabels().at(i), AppTextRole::BodyMedium), 1);
        auto *value = textLabel(QString(), AppTextRole::BodyMedium,
                                i == 0 ? AppTextTone::Primary : AppTextTone::Default);
        // Undoes the wrapping from textLabel(), so the figure stays on one line while its label
        // takes the remaining width and wraps if it must.
        value->setWordWrap(false);
        value->setStyleSheet(QStringLiteral("font-weight: 700;"));
        row->addWidget(value);
        // Appended in statLabels() order, which is how render() finds the label for each value.
        m_statValues.append(value);
        rowsColumn->addLayout(row);
    }
    m_statsError = textLabel(QString(), AppTextRole::BodySmall, AppTextTone::Error);
    // The page order is fixed: 0 loading, 1 message, 2 content. render() selects some of these
    // pages by number, so a page added in between would shift them.
    m_statsInline = new QStackedWidget;
    m_statsInline->addWidget(loadingView());
    m_statsInline->addWidget(m_statsError);
    m_statsInline->addWidget(rows);
    auto *dataTab = new QWidget;
    auto *dataColumn = new QVBoxLayout(dataTab);
    dataColumn->setContentsMargins(16, 16, 16, 24);
    dataColumn->setSpacing(16);
    dataColumn->addWidget(m_statsInline);
    dataColumn->addWidget(bdListDivider());
    m_phoneFormHost = new QVBoxLayout;
    dataColumn->addLayout(m_phoneFormHost);
    dataColumn->addStretch(1);

    // "Transaksi": the orders.
    m_ordersText = centred(textLabel(QString(), AppTextRole::BodyMedium, AppTextTone::Muted));
    m_ordersText->setContentsMargins(24, 24, 24, 24);
    m_tiles = new BdInfiniteList;
    m_tiles->setObjectName(QStringLiteral("customerOrders"));
    m_tiles->setRows(m_orders, m_tileDelegate);
    m_tiles->setSeparators(true);
    // The same order of loading, message and content. The message page serves both a failed load
    // and an empty history.
    m_ordersPane = new QStackedWidget;
    m_ordersPane->addWidget(loadingView());
    m_ordersPane->addWidget(m_ordersText);
    m_ordersPane->addWidget(m_tiles);

    // Pages are added in the order of the tabs, because the tab's index is passed on directly as
    // the page's index.
    m_tabPages = new QStackedWidget;
    m_tabPages->addWidget(scrolling(dataTab));
    m_tabPages->addWidget(m_ordersPane);
    column->addWidget(m_tabPages, 1);
    connect(m_tabs, &QTabBar::currentChanged, m_tabPages, &QStackedWidget::setCurrentIndex);
    return page;
}

// Builds the side-by-side layout: the form in a card on the left, the figures and history table on
// the right. It has its own figure labels and message widgets, which render() fills alongside the
// phone's.
QWidget *CustomerDetailPage::buildTablet()
{
    auto *page = new QWidget;
    auto *row = new QHBoxLayout(page);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(16);

    auto *formContent = new QWidget;
    // Left empty here; the form comes in through placeLayout() when the window counts as a tablet.
    m_tabletFormHost = new QVBoxLayout(formContent);
    m_tabletFormHost->setContentsMargins(0, 0, 0, 0);
    auto *card = new BdCard;
    card->setPadding(16);
    card->setChild(formContent);
    auto *left = new QWidget;
    auto *leftColumn = new QVBoxLayout(left);
    leftColumn->setContentsMargins(0, 0, 0, 0);
    leftColumn->addWidget(card);
    leftColumn->addStretch(1);

    // The history: three figure boxes, the heading and the table.
    auto *boxes = new QHBoxLayout;
    boxes->setSpacing(12);
    for (int i = 0; i < statLabels().size(); ++i) {
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(4);
        auto *icon = iconLabel(BdIcons::icon(statIcons().at(i)));
        icon->setTone(i == 0 ? AppTextTone::Primary : AppTextTone::Muted);
        column->addWidget(icon);
        auto *value = textLabel(QString(), AppTextRole::TitleMedium,
                                i == 0 ? AppTextTone::Primary : AppTextTone::Default);
        value->setStyleSheet(QStringLiteral("font-weight: 700;"));
        column->addWidget(value);
        column->addWidget(
            textLabel(statLabels().at(i), AppTextRole::LabelSmall, AppTextTone::Muted));
        // The tablet's counterpart of m_statValues, with the same positions.
        m_statBoxes.append(value);
        auto *box = new BdCard;
        box->setPadding(16);
        box->setChild(content);
        boxes->addWidget(box, 1);
    }
    // A second list over the same model as the phone's, with its own delegate, so new orders reach
    // both through one call to show().
    m_table = new BdInfiniteList;
    m_table->setObjectName(QStringLiteral("customerHistory"));
    m_table->setRows(m_orders, m_tableDelegate);
    m_table->setSeparators(true);
    // Here page 0 is the table and page 1 the empty text. render() and historyMessage() rely on
    // the 1.
    m_tableBody = new QStackedWidget;
    m_tableBody->addWidget(m_table);
    auto *none = centred(textLabel(QStringLiteral("Belum ada transaksi"), AppTextRole::BodyMedium,
                                   AppTextTone::Muted));
    none->setContentsMargins(16, 24, 16, 24);
    m_tableBody->addWidget(none);
    auto *history = new QWidget;
    auto *historyColumn = new QVBoxLayout(history);
    historyColumn->setContentsMargins(0, 0, 0, 0);
    historyColumn->setSpacing(12);
    historyColumn->addLayout(boxes);
    auto *heading = textLabel(QStringLiteral("Riwayat Transaksi"), AppTextRole::TitleSmall);
    heading->setStyleSheet(QStringLiteral("font-weight: 700;"));
    historyColumn->addWidget(heading);
    historyColumn->addWidget(new BdTableShell(historyColumns(), m_tableBody), 1);

    m_historyError = textLabel(QString(), AppTextRole::BodyMedium, AppTextTone::Error);
    m_historyError->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    // Pages 0 loading, 1 error, 2 history. An error replaces the whole right side, while an empty
    // history only changes the table body inside page 2.
    m_history = new QStackedWidget;
    m_history->addWidget(loadingView());
    m_history->addWidget(m_historyError);
    m_history->addWidget(history);

    // One part to two: a page 900 wide has 900 - 32 - 16 = 852 to share after margins and gap,
    // about 284 for the form and 568 for the history.
    row->addWidget(scrolling(left), 1);
    row->addWidget(m_history, 2);
    return page;
}

// Chooses the layout by the size of the whole window, not of this page. Called from the
// constructor and on every resize, so it does nothing while the choice stays the same.
void CustomerDetailPage::placeLayout()
{
    const bool tablet = BreakpointX::isTablet(window()->size());
    // m_placed lets the first call through even when m_tablet already holds the right answer;
    // without it the form might never enter a host.
    if (m_placed && tablet == m_tablet)
        return;
    m_placed = true;
    m_tablet = tablet;
    // The one form moves between the phone tab and the tablet card, keeping what was typed.
    (tablet ? m_tabletFormHost : m_phoneFormHost)->addWidget(m_form);
    m_layouts->setCurrentWidget(tablet ? m_tabletLayout : m_phoneLayout);
}

void CustomerDetailPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeLayout();
}

// Brings both layouts in line with the provider's current state: error, loading or orders. It
// reads the state itself instead of taking it from the listener, so the constructor can call it as
// well.
void CustomerDetailPage::render()
{
    const OrdersNotifier notifier = m_container.read(customerTransactionsProvider(m_customer.id));
    const AsyncValue<Orders> &state = notifier->state();
    // Checked before the value, so an error is shown even if the state also holds orders.
    if (state.hasError()) {
        const QString error = errorCode(state.error());
        m_statsError->setText(QStringLiteral("Gagal memuat statistik: ") + error);
        m_statsInline->setCurrentWidget(m_statsError);
        m_ordersText->setText(QStringLiteral("Gagal memuat: ") + error);
        m_ordersPane->setCurrentWidget(m_ordersText);
        m_historyError->setText(QStringLiteral("Gagal memuat riwayat: ") + error);
        m_history->setCurrentWidget(m_historyError);
        // Keeps shownStats() from reporting figures that are no longer on screen. The loading
        // branch does the same.
        m_stats.reset();
        return;
    }
    if (!state.hasValue()) {
        m_statsInline->setCurrentIndex(0);
        m_ordersPane->setCurrentIndex(0);
        m_history->setCurrentIndex(0);
        m_stats.reset();
        return;
    }
    const Orders &orders = state.value();
    // An unchanged list is not handed to the model again. The generation check covers the first
    // run: an empty result equals the initially empty m_shownOrders and would otherwise never be
    // shown.
    if (orders != m_shownOrders || m_ordersGeneration == 0) {
        m_shownOrders = orders;
        m_orders->show(PagedState<TransactionListItem>{orders, false, false}, ++m_ordersGeneration);
    }
    m_stats = customerStats(orders);
    // Same sequence as statLabels(), since the loop matches values to labels by position.
    const QStringList values{m_stats->count, m_stats->total, m_stats->last};
    for (int i = 0; i < values.size(); ++i) {
        m_statValues.at(i)->setText(values.at(i));
        m_statBoxes.at(i)->setText(values.at(i));
    }
    m_statsInline->setCurrentIndex(2);
    m_history->setCurrentIndex(2);
    // Without orders the phone swaps the list for a text, while the tablet keeps its figures and
    // heading and swaps only the table body.
    if (orders.isEmpty()) {
        m_ordersText->setText(QStringLiteral("Belum ada transaksi"));
        m_ordersPane->setCurrentWidget(m_ordersText);
        m_tableBody->setCurrentIndex(1);
    } else {
        m_ordersPane->setCurrentWidget(m_tiles);
        m_tableBody->setCurrentWidget(m_table);
    }
}

// Empty while loading or after an error, because render() clears m_stats in both cases.
QStringList CustomerDetailPage::shownStats() const
{
    if (!m_stats)
        return {};
    return {m_stats->count, m_stats->total, m_stats->last};
}

// Looks at the page being shown and not at the label's text, since the label keeps its last error
// after a later load succeeds.
QString CustomerDetailPage::statsMessage() const
{
    return m_statsInline->currentWidget() == m_statsError ? m_statsError->text() : QString();
}

// Gives the load error or the text for an empty history, as both use the same label; empty while
// loading or when the list is shown.
QString CustomerDetailPage::ordersMessage() const
{
    return m_ordersPane->currentWidget() == m_ordersText ? m_ordersText->text() : QString();
}

// Follows the tablet's two nested stacks: an error sits on the outer one, the empty text on the
// inner one. The inner page counts only while the outer stack shows the history, as it keeps its
// last choice during a reload.
QString CustomerDetailPage::historyMessage() const
{
    if (m_history->currentWidget() == m_historyError)
        return m_historyError->text();
    if (m_history->currentIndex() == 2 && m_tableBody->currentIndex() == 1)
        return QStringLiteral("Belum ada transaksi");
    return {};
}

// The list of the layout now in use; the other one exists too and holds the same rows.
BdInfiniteList *CustomerDetailPage::ordersList() const
{
    return m_tablet ? m_table : m_tiles;
}

int CustomerDetailPage::orderCount() const
{
    return m_orders->rowCount();
}

// Rows outside the model are ignored, since the order is read by index below. If no detail page is
// registered in the feature views, the click has no effect.
void CustomerDetailPage::openOrder(int row)
{
    if (row < 0 || row >= m_orders->rowCount())
        return;
    const auto views = m_container.read(featureViewsProvider);
    if (views->transactionDetailPage)
        PushedPage::push(this, views->transactionDetailPage(m_container, m_orders->row(row).id));
}

// Keeps the flag that save() checks and the button's loading look in step. The button exists only
// with edit rights, hence the null check.
void CustomerDetailPage::setSaving(bool saving)
{
    m_saving = saving;
    if (m_save)
        m_save->setLoading(saving);
}

void CustomerDetailPage::save()
{
    // The phone field's submit calls save() directly, past the button, so the flag is what stops a
    // second save while one is running.
    if (!m_canEdit || m_saving)
        return;
    // Trimmed before the check, so a name of spaces alone is refused, and "  Ani " is stored as
    // "Ani".
    const QString name = m_name->text().trimmed();
    if (name.isEmpty()) {
        BdSnackbar::error(this, QStringLiteral("Nama wajib diisi"));
        return;
    }
    const QString phone = m_phone->text().trimmed();
    // An empty field is stored as no number, not as an empty text.
    const std::optional<QString> stored = phone.isEmpty() ? std::nullopt : std::optional(phone);
    // Set before the use case starts, so the guard above holds from here on; the busy callback
    // then takes over the flag.
    setSaving(true);
    bdRunUseCase(this, CustomerActions::update(m_container, m_customer.id, name, stored),
                 BdOutcome<void>{.busy = [this](bool busy) { setSaving(busy); },
                                 .success = QStringLiteral("Perubahan disimpan"),
                                 .done =
                                     [this, name] {
                                         // Only the title follows a successful save; m_customer
                                         // keeps the values the page was opened with. Code that
                                         // needs the current name must read m_title, as the delete
                                         // prompt does.
                                         m_title = name;
                                         m_bar->setTitle(name);
                                     },
                                 .failure = QStringLiteral("Gagal menyimpan perubahan")});
}

// Asks first and removes the customer only after a yes. The answer comes in a callback, possibly
// when this page is already gone, so the callback captures no bare this.
void CustomerDetailPage::deleteCustomer()
{
    if (!m_canEdit)
        return;
    const QPointer<CustomerDetailPage> self(this);
    // The container and id are taken out now, so the callback does not have to reach through the
    // page for them.
    ProviderContainer *container = &m_container;
    const QString id = m_customer.id;
    bdConfirm(this, QStringLiteral("\"") + m_title + QStringLiteral("\" akan dihapus."),
              QStringLiteral("Hapus pelanggan?"), [self, container, id](bool confirmed) {
                  // Covers both a refusal and a page destroyed while the question was open;
                  // nothing is deleted in either case.
                  if (!confirmed || !self)
                      return;
                  bdRunUseCase(self.data(), CustomerActions::remove(*container, id),
                               BdOutcome<void>{
                                   .done =
                                       [self] {
                                           // Shown on the window because the page itself is popped
                                           // on the next line and would take the message with it.
                                           BdSnackbar::success(self->window(),
                                                               QStringLiteral("Pelanggan dihapus"));
                                           PushedPage::pop(self, true);
                                       },
                                   .failure = QStringLiteral("Gagal menghapus pelanggan")});
              });
}
