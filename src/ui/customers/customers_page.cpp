/*
 * Lists the customers with a search, two counts, and ways to add, open or delete one. One paged
 * model feeds both a table for tablets and a tile list for phones, and the window size decides
 * which is shown. A search edit goes to the query provider and then to follow(), which moves the
 * listeners to the providers of that query and renders their state. The delete button is painted
 * by the delegates rather than being a widget, so eventFilter() finds clicks on it by geometry
 * before the list treats them as row clicks.
 */
#include "ui/customers/customers_page.h"

#include "ui/core/navigation/router/route_page_registry.h"
#include "foundation/models/staff_role.h"
#include "ui/core/navigation/app_shell.h"
#include "ui/core/navigation/feature_views.h"
#include "ui/core/navigation/pushed_page.h"
#include "application/core/pagination/paged_list_model.h"
#include "application/core/app_mode/app_mode_providers.h"
#include "ui/core/responsive/breakpoint_x.h"
#include "ui/core/theme/app_theme.h"
#include "foundation/utils/refusal_text.h"
#include "foundation/utils/run_async.h"
#include "ui/core/widgets/bd_async_view.h"
#include "ui/core/widgets/bd_card.h"
#include "ui/core/widgets/bd_column.h"
#include "ui/core/widgets/bd_confirm.h"
#include "ui/core/widgets/bd_empty_state.h"
#include "ui/core/widgets/bd_icon_button.h"
#include "ui/core/widgets/bd_icon_label.h"
#include "ui/core/widgets/bd_icons.h"
#include "ui/core/widgets/bd_infinite_list.h"
#include "ui/core/widgets/bd_list_tile.h"
#include "ui/core/widgets/bd_search_field.h"
#include "ui/core/widgets/bd_snackbar.h"
#include "ui/core/widgets/bd_table_row_delegate.h"
#include "ui/core/widgets/bd_table_shell.h"
#include "ui/core/widgets/bd_text_field.h"
#include "ui/core/widgets/bd_top_bar_action.h"
#include "ui/core/widgets/bd_use_case.h"
#include "application/core/providers/table_watch.h"
#include "application/customers/customer_actions.h"
#include "application/customers/customer_providers.h"
#include "ui/customers/customer_detail_page.h"
#include "ui/customers/customer_form_sheet.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

BdIconLabel *iconLabel(const QIcon &icon)
{
    auto *label = new BdIconLabel;
    label->setIcon(icon);
    return label;
}

// The side of the clickable square around the delete icon. Painting and hit testing both use it,
// in both layouts.
constexpr int deleteSide = 36;
constexpr int tilePaddingX = 16;
constexpr int tilePaddingY = 10;

const QList<BdColumn> &tableColumns()
{
    // Built once and shared by the table shell and the row delegate, so the header and the cells
    // follow the same widths. The order matters: paintCell() and deleteRect() address the columns
    // by index, with the delete button at 2.
    static const QList<BdColumn> columns{
        {QStringLiteral("Nama"), 5, std::nullopt, Qt::AlignLeft},
        {QStringLiteral("Telepon"), 4, std::nullopt, Qt::AlignLeft},
        {QStringLiteral("Aksi"), 1, 48.0, Qt::AlignCenter},
    };
    return columns;
}

QFont nameFont()
{
    QFont font = AppTheme::current().text.bodyMedium.font();
    font.setWeight(QFont::Medium);
    return font;
}

QFont phoneFont()
{
    return AppTheme::current().text.bodySmall.font();
}

void paintDelete(QPainter *painter, const QRect &box)
{
    const int side = 20;
    // The + 1 makes up for QRect::center() rounding down on even sizes. For a box from 0 to 35 the
    // centre is 17, so the glyph starts at 17 - 10 + 1 = 8 and ends at 27, leaving 8 px on either
    // side.
    const QRect glyph(box.center().x() - side / 2 + 1, box.center().y() - side / 2 + 1, side, side);
    BdIcons::paint(*painter, glyph, BdIcon::Delete, toColor(AppTheme::current().colors.error));
}

// A figure tile of the counts: an icon, the label and the figure.
QWidget *figureTile(BdIcon icon, const QString &label, QLabel *&figure)
{
    auto *content = new QWidget;
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto *glyph = iconLabel(BdIcons::icon(icon));
    glyph->setTone(AppTextTone::Primary);
    row->addWidget(glyph, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *caption = new QLabel(label);
    AppTheme::setTextRole(caption, AppTextRole::LabelMedium);
    AppTheme::setTextTone(caption, AppTextTone::Muted);
    // Handed back through the reference parameter, so the page can keep the label and
    // renderSummary() can change its text later. The card itself is the return value.
    figure = new QLabel(QStringLiteral("0"));
    AppTheme::setTextRole(figure, AppTextRole::TitleLarge);
    figure->setStyleSheet(QStringLiteral("font-weight: 700;"));
    texts->addWidget(caption);
    texts->addWidget(figure);
    row->addLayout(texts, 1);
    auto *card = new BdCard;
    card->setPadding(16);
    card->setChild(content);
    return card;
}

} // namespace

// One table row: the name (up to two lines), the phone or "—", and the delete button.
class CustomersPage::TableDelegate final : public BdTableRowDelegate
{
public:
    TableDelegate(const PagedListModel<Customer> &model, QObject *parent)
        : BdTableRowDelegate(tableColumns(), parent)
        , m_model(model)
    {
        setTappable(true);
    }

    bool canDelete = false;

    // Takes the square from the middle of the third cell. Without the right to delete the rect is
    // empty and contains no point, so a hit test against it fails.
    [[nodiscard]] QRect deleteRect(const QRect &rowRect) const
    {
        if (!canDelete)
            return {};
        const QRect cell = cellRects(rowRect).value(2);
        return QRect(cell.center().x() - deleteSide / 2, cell.center().y() - deleteSide / 2,
                     deleteSide, deleteSide);
    }

protected:
    void paintCell(QPainter *painter, const QRect &cell, const QModelIndex &index,
                   int column) const override
    {
        const Customer &customer = m_model.row(index.row());
        if (column == 0) {
            painter->setFont(nameFont());
            painter->setPen(toColor(AppTheme::current().colors.onSurface));
            const QFontMetrics metrics(nameFont());
            QString text = customer.name;
            // A name that would wrap past two lines is cut to about two cell widths: in a 200 px
            // cell that is 2 * 200 - 8 = 392 px. The 8 px leaves a little slack for space lost at
            // the line break.
            if (metrics.boundingRect(cell, Qt::TextWordWrap, text).height() > 2 * metrics.height())
                text = metrics.elidedText(text, Qt::ElideRight, cell.width() * 2 - 8);
            painter->drawText(cell, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, text);
        } else if (column == 1) {
            paintText(painter, cell, CustomersPage::shownPhone(customer.phone), Qt::AlignLeft,
                      true);
        } else if (canDelete) {
            // The same arithmetic as deleteRect(). Change both together, or clicks will miss the
            // painted icon.
            const QRect box(cell.center().x() - deleteSide / 2, cell.center().y() - deleteSide / 2,
                            deleteSide, deleteSide);
            paintDelete(painter, box);
        }
    }

    [[nodiscard]] int cellsHeight(const QModelIndex &index) const override
    {
        // A one-line row is still at least as tall as the delete square. With a 20 px font height,
        // a name 250 px wide gives max(20, 36) = 36, and one 400 px wide gives 2 * 20 = 40.
        const QFontMetrics metrics(nameFont());
        const QString &name = m_model.row(index.row()).name;
        // Wide enough names stay on one line; the row grows to two for long ones.
        return metrics.horizontalAdvance(name) > 320 ? 2 * metrics.height()
                                                     : std::max(metrics.height(), deleteSide);
    }

private:
    // Read during painting and measuring, so the model has to stay alive for as long as a list
    // uses this delegate.
    const PagedListModel<Customer> &m_model;
};

// One phone row: the name over the phone or "—", the delete button at the end.
class CustomersPage::TileDelegate final : public QStyledItemDelegate
{
public:
    TileDelegate(const PagedListModel<Customer> &model, QObject *parent)
        : QStyledItemDelegate(parent)
        , m_model(model)
    {}

    bool canDelete = false;

    [[nodiscard]] QRect deleteRect(const QRect &rowRect) const
    {
        if (!canDelete)
            return {};
        // Shifted 8 px into the right padding so that the 20 px glyph, not the larger square,
        // lines up with the padding. In a row from x = 0 to 359 the square starts at 359 - 16 - 36
        // + 8 = 315 and the glyph ends at 342, about 16 px from the edge.
        return QRect(rowRect.right() - tilePaddingX - deleteSide + 8,
                     rowRect.center().y() - deleteSide / 2, deleteSide, deleteSide);
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        const AppTheme &theme = AppTheme::current();
        const Customer &customer = m_model.row(index.row());
        // The view hands the same painter from row to row; without save and restore the font and
        // pen set here would leak into later drawing.
        painter->save();
        if (option.state.testFlag(QStyle::State_MouseOver))
            painter->fillRect(option.rect, withOpacity(theme.colors.onSurface, 0.04));
        // With a delete button the text ends 8 px before its square, so a long name is elided
        // there instead of running under the icon.
        QRect text = option.rect.adjusted(tilePaddingX, tilePaddingY, -tilePaddingX, -tilePaddingY);
        if (canDelete)
            text.setRight(deleteRect(option.rect).left() - 8);
        const QFontMetrics nameMetrics(nameFont());
        painter->setFont(nameFont());
        painter->setPen(toColor(theme.colors.onSurface));
        painter->drawText(QRect(text.left(), text.top(), text.width(), nameMetrics.height()),
                          Qt::AlignLeft | Qt::AlignVCenter,
                          nameMetrics.elidedText(customer.name, Qt::ElideRight, text.width()));
        const QFontMetrics phoneMetrics(phoneFont());
        painter->setFont(phoneFont());
        painter->setPen(toColor(theme.colors.onSurfaceVariant));
        painter->drawText(QRect(text.left(), text.top() + nameMetrics.height() + 2, text.width(),
                                phoneMetrics.height()),
                          Qt::AlignLeft | Qt::AlignVCenter,
                          CustomersPage::shownPhone(customer.phone));
        if (canDelete)
            paintDelete(painter, deleteRect(option.rect));
        painter->restore();
    }

    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem &option,
                                 const QModelIndex &) const override
    {
        // Adds up what paint() draws: the name, a 2 px gap, the phone and the padding above and
        // below. Font heights of 17 and 15 give 17 + 2 + 15 + 20 = 54, which the minimum raises to
        // 56.
        const int height = QFontMetrics(nameFont()).height() + 2
                           + QFontMetrics(phoneFont()).height() + 2 * tilePaddingY;
        return {option.rect.width(), std::max(height, 56)};
    }

private:
    const PagedListModel<Customer> &m_model;
};

const QString CustomersPage::title = QStringLiteral("Pelanggan");

CustomersPage::CustomersPage(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
{
    setObjectName(QStringLiteral("customersPage"));
    // Read once here and copied to both delegates and the event filter's check, so that painting
    // and clicking agree on whether a delete button exists.
    m_canDelete = container.read(effectiveRoleProvider) != StaffRole::Kasir;
    // The delegates draw from the typed row, not from these roles; the name is supplied for code
    // that asks the model for text, such as accessibility.
    m_model = new PagedListModel<Customer>(
        [](const Customer &row, int role) -> QVariant {
            if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
                return row.name;
            return {};
        },
        this);
    m_tableDelegate = new TableDelegate(*m_model, this);
    m_tableDelegate->canDelete = m_canDelete;
    m_tileDelegate = new TileDelegate(*m_model, this);
    m_tileDelegate->canDelete = m_canDelete;

    auto *summaryContent = new QWidget;
    auto *summaryRow = new QHBoxLayout(summaryContent);
    summaryRow->setContentsMargins(0, 0, 0, 0);
    summaryRow->setSpacing(12);
    summaryRow->addWidget(figureTile(BdIcon::People, QStringLiteral("Pelanggan"), m_total), 1);
    summaryRow->addWidget(figureTile(BdIcon::Phone, QStringLiteral("Dengan telepon"), m_withPhone),
                          1);
    m_summary = summaryContent;
    m_summary->setObjectName(QStringLiteral("customersSummary"));

    const BdSearchFieldParts search =
        bdSearchField({.objectName = QStringLiteral("customersSearch"),
                       .hint = QStringLiteral("Cari nama atau telepon"),
                       .clearObjectName = QStringLiteral("customersSearchClear"),
                       .capitalization = BdTextCapitalization::None},
                      [this](const QString &text) { searchEdited(text); });
    m_search = search.field;
    m_clear = search.clear;
    m_searchDivider = bdListDivider();

    m_tableList = new BdInfiniteList;
    m_tableList->setObjectName(QStringLiteral("customersTable"));
    m_tableList->setRows(m_model, m_tableDelegate);
    m_tableList->setSeparators(true);
    auto *table = new BdTableShell(tableColumns(), m_tableList);
    table->setMargin(QMargins(16, 0, 16, 16));
    m_table = table;
    m_phoneList = new BdInfiniteList;
    m_phoneList->setObjectName(QStringLiteral("customersList"));
    m_phoneList->setRows(m_model, m_tileDelegate);
    m_phoneList->setSeparators(true);
    // Mouse events of an item view arrive at its viewport, so the filter sits there and not on the
    // list. The range check in the click handler keeps a row the model does not hold from being
    // read.
    for (BdInfiniteList *list : {m_tableList, m_phoneList}) {
        list->viewport()->installEventFilter(this);
        connect(list, &BdInfiniteList::rowClicked, this, [this](int row) {
            if (row >= 0 && row < m_model->rowCount())
                openDetail(m_model->row(row));
        });
    }
    m_empty = new BdEmptyState(BdIcons::icon(BdIcon::People), QString());
    m_empty->setObjectName(QStringLiteral("customersEmpty"));
    m_views = new QStackedWidget;
    m_views->addWidget(m_table);
    m_views->addWidget(m_phoneList);
    m_views->addWidget(m_empty);
    m_async = new BdAsyncView(m_views);
    // A family member chosen by the search: the one on show when the retry is asked for.
    m_async->setOnRetry([this] { retryOf(m_container, allCustomersProvider(m_query))(); });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *top = new QVBoxLayout;
    top->setContentsMargins(16, 16, 16, 12);
    top->setSpacing(12);
    top->addWidget(m_summary);
    top->addWidget(m_search);
    layout->addLayout(top);
    layout->addWidget(m_searchDivider);
    layout->addWidget(m_async, 1);

    placeLayout();
    // The search text lives as long as the page does.
    container.listen<std::shared_ptr<ValueNotifier<QString>>>(customersQueryProvider, this,
                                                              [](const auto &) {});
    // Comes last because follow() renders at once into the labels, the model and the views built
    // above.
    follow(container.read(customersQueryProvider)->state());
}

CustomersPage::~CustomersPage() = default;

QList<QWidget *> CustomersPage::makeActions()
{
    auto *loyalty = new BdIconButton(BdIcons::icon(BdIcon::Loyalty));
    loyalty->setObjectName(QStringLiteral("customersLoyalty"));
    loyalty->setToolTip(QStringLiteral("Loyalty"));
    // The buttons are handed out to a top bar and may outlive the page, so their callbacks go
    // through a guarded pointer. setOnPressed() is given a plain callback with no receiver object
    // that could end it with the page.
    const QPointer<CustomersPage> self(this);
    connect(loyalty, &QAbstractButton::clicked, this, [self] {
        if (self)
            self->openLoyalty();
    });
    auto *add = new BdTopBarAction(BdIcons::icon(BdIcon::PersonAdd), QStringLiteral("Tambah"));
    add->setObjectName(QStringLiteral("customersAdd"));
    add->setOnPressed([self] {
        if (self)
            self->showForm();
    });
    return {loyalty, add};
}

QWidget *CustomersPage::clearButton() const
{
    return m_clear;
}

QString CustomersPage::shownPhone(const std::optional<QString> &phone)
{
    // Nullopt, an empty string and spaces alone all come out as "—"; " 0812 " is shown as "0812".
    // Both delegates use this, so the two layouts show a phone alike.
    const QString text = phone.value_or(QString()).trimmed();
    return text.isEmpty() ? QStringLiteral("—") : text;
}

QString CustomersPage::totalFigure() const
{
    return m_total->text();
}

QString CustomersPage::withPhoneFigure() const
{
    return m_withPhone->text();
}

BdInfiniteList *CustomersPage::shownList() const
{
    // Decided by the window size and not by the stack's current widget, so a list is returned even
    // while the empty state is on show.
    return BreakpointX::isTablet(window()->size()) ? m_tableList : m_phoneList;
}

int CustomersPage::rowCount() const
{
    return m_model->rowCount();
}

const Customer &CustomersPage::customerAt(int row) const
{
    // Gives a reference into the model without a range check: the row must be below rowCount(),
    // and the reference should not be kept across a change of the model.
    return m_model->row(row);
}

QRect CustomersPage::deleteButtonRect(int row) const
{
    BdInfiniteList *list = shownList();
    // The rect is in viewport coordinates, the same ones eventFilter() tests against. It is empty
    // when the view has no valid rect for the row, or when the user may not delete.
    const QRect rowRect = list->visualRect(list->viewIndexOfRow(row));
    if (!rowRect.isValid())
        return {};
    return list == m_tableList ? m_tableDelegate->deleteRect(rowRect)
                               : m_tileDelegate->deleteRect(rowRect);
}

void CustomersPage::searchEdited(const QString &text)
{
    // Trimmed before it is stored and compared, so typing a space after "budi" leaves the query as
    // it is and follow() returns early.
    const QString query = text.trimmed();
    m_container.read(customersQueryProvider)->set(query);
    follow(query);
}

void CustomersPage::follow(const QString &query)
{
    // The listener is tested too because the first call may bring an empty query equal to the
    // initial m_query; it still has to subscribe.
    if (m_listListener && query == m_query)
        return;
    // Set before anything below renders, since renderSummary() and render() look up their
    // providers by m_query. The old listeners are then removed so that results of an earlier
    // search no longer trigger a redraw.
    m_query = query;
    if (m_listListener)
        m_container.removeListener(m_listListener);
    if (m_summaryListener)
        m_container.removeListener(m_summaryListener);
    using Summary = std::shared_ptr<FutureNotifier<CustomerSummary>>;
    m_summaryListener = m_container.listen<Summary>(customersSummaryProvider(query), this,
                                                    [this](const Summary &) { renderSummary(); });
    m_listListener = m_container.listen<std::shared_ptr<CustomersPaged>>(
        allCustomersProvider(query), this,
        [this](const std::shared_ptr<CustomersPaged> &) { render(); });
    // Shows what the new providers hold right now, without waiting for a listener to report a
    // change.
    renderSummary();
    render();
}

void CustomersPage::renderSummary()
{
    const auto notifier = m_container.read(customersSummaryProvider(m_query));
    // An error wins even if the state still carries a value, so a figure that could not be
    // refreshed is not shown as current.
    const AsyncValue<CustomerSummary> &state = notifier->state();
    // Loading and failure both read 0.
    const bool known = state.hasValue() && !state.hasError();
    m_total->setText(QString::number(known ? state.value().total : 0));
    m_withPhone->setText(QString::number(known ? state.value().withPhone : 0));
}

void CustomersPage::render()
{
    const auto notifier = m_container.read(allCustomersProvider(m_query));
    // This runs on each reported change, but the model is pointed at a notifier only when the
    // provider returns a different one, as it does after a new search.
    if (notifier != m_notifier) {
        m_notifier = notifier;
        m_model->follow(notifier);
    }
    // With no items, the wording depends on the query: a search without matches suggests another
    // keyword, while an empty list without a search invites adding a customer. Otherwise the
    // window size picks the table or the tiles, by the same rule as placeLayout().
    m_async->setValue(notifier->state(), [this](const PagedState<Customer> &state) {
        if (state.items.isEmpty()) {
            const bool searching = !m_query.isEmpty();
            m_empty->titleLabel()->setText(searching ? QStringLiteral("Tidak ada pelanggan cocok")
                                                     : QStringLiteral("Belum ada pelanggan"));
            m_empty->setMessage(
                searching ? QStringLiteral("Coba kata kunci lain.")
                          : QStringLiteral("Tambahkan pelanggan untuk pencatatan transaksi."));
            m_views->setCurrentWidget(m_empty);
        } else {
            m_views->setCurrentWidget(BreakpointX::isTablet(window()->size()) ? m_table
                                                                              : m_phoneList);
        }
    });
}

void CustomersPage::placeLayout()
{
    const bool tablet = BreakpointX::isTablet(window()->size());
    m_summary->setVisible(tablet);
    m_searchDivider->setVisible(!tablet);
    // The empty state serves both layouts and is left alone; switching here would replace it with
    // a list that has no rows.
    if (m_views->currentWidget() != m_empty)
        m_views->setCurrentWidget(tablet ? m_table : m_phoneList);
}

void CustomersPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The layout depends on the size of the window, which can cross the tablet limit while the
    // page is open, for instance on rotation.
    placeLayout();
}

bool CustomersPage::eventFilter(QObject *watched, QEvent *event)
{
    const bool press = event->type() == QEvent::MouseButtonPress;
    const bool release = event->type() == QEvent::MouseButtonRelease;
    // Without the right to delete, mouse events skip this block and reach the list untouched, so a
    // click there can only open the row.
    if (m_canDelete && (press || release)
        && (watched == m_tableList->viewport() || watched == m_phoneList->viewport())) {
        auto *list = watched == m_tableList->viewport() ? m_tableList : m_phoneList;
        // The event position, indexAt() and visualRect() all use viewport coordinates, so they can
        // be compared without mapping.
        const QPoint at = static_cast<QMouseEvent *>(event)->position().toPoint();
        const int row = list->rowOf(list->indexAt(at));
        if (row >= 0 && row < m_model->rowCount()) {
            const QRect rowRect = list->visualRect(list->indexAt(at));
            const QRect button = list == m_tableList ? m_tableDelegate->deleteRect(rowRect)
                                                     : m_tileDelegate->deleteRect(rowRect);
            if (button.contains(at)) {
                // The press and release on the button are its own: the row does not open.
                if (release)
                    deleteCustomer(m_model->row(row));
                // Consuming the press as well as the release keeps the list from seeing half a
                // click. Events elsewhere in the row fall through to the base class, and the list
                // can report rowClicked.
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CustomersPage::showForm()
{
    showCustomerForm(this, m_container, [] {});
}

void CustomersPage::openDetail(const Customer &customer)
{
    // The detail page takes the customer by value, so it does not depend on the model still
    // holding this row.
    PushedPage::push(this, new CustomerDetailPage(m_container, customer));
}

void CustomersPage::openLoyalty()
{
    const auto views = m_container.read(featureViewsProvider);
    // The loyalty page comes from a factory in the feature views; when none is set, the button
    // does nothing.
    if (views->loyaltyMembersPage)
        PushedPage::push(this, views->loyaltyMembersPage(m_container));
}

void CustomersPage::deleteCustomer(const Customer &customer)
{
    const QPointer<CustomersPage> self(this);
    // The id is copied before asking, because `customer` refers to a row of the model, which may
    // change while the dialog is open. The guarded pointer covers the page closing in the
    // meantime.
    const QString id = customer.id;
    bdConfirm(this, QStringLiteral("\"") + customer.name + QStringLiteral("\" akan dihapus."),
              QStringLiteral("Hapus pelanggan?"), [self, id](bool confirmed) {
                  if (!confirmed || !self)
                      return;
                  // Nothing here edits the model: the row leaves the list when the followed
                  // provider reports a new state.
                  bdRunUseCase(
                      self.data(), CustomerActions::remove(self->m_container, id),
                      BdOutcome<void>{.success = QStringLiteral("Pelanggan dihapus"),
                                      .failure = QStringLiteral("Gagal menghapus pelanggan")});
              });
}

QWidget *customersShellPage(const RoutePageContext &context, QWidget *parent)
{
    // The page is built first because the shell's top bar actions come from it. It is created
    // without a parent and passed to the shell as its body.
    auto *page = new CustomersPage(context.container);
    AppShellOptions options;
    options.title = CustomersPage::title;
    options.actions = page->makeActions();
    options.body = page;
    return new AppShell(context.container, context.location, context.pushed, std::move(options),
                        parent);
}
