/*
 * Lists statement rows in a phone tab, a wider pane and a page for one account, and builds the
 * drawer that filters the tab. A filter, read from a shared provider for the tab or from m_pane
 * for the pane, becomes a StmtFilter that selects a paged notifier; the model follows that
 * notifier and the delegates paint its rows. In StatementsView, requery() drops unchanged filters,
 * follow() moves the listener, attach() takes the notifier and render() picks the list or an empty
 * state. The drawer and the tab never call each other: both read and write the filter provider and
 * react to its notifications. The pane stays without rows until setPane() is called.
 */
#include "ui/finance/statements_view.h"

#include "ui/core/navigation/app_shell.h"
#include "application/core/pagination/paged_list_model.h"
#include "application/core/providers/provider_container.h"
#include "application/core/providers/table_watch.h"
#include "ui/core/theme/app_theme.h"
#include "foundation/utils/account_display_name.h"
#include "foundation/utils/date_x.h"
#include "foundation/utils/error_code.h"
#include "foundation/utils/money.h"
#include "ui/core/widgets/bd_async_view.h"
#include "ui/core/widgets/bd_button.h"
#include "ui/core/widgets/bd_card.h"
#include "ui/core/widgets/bd_date_range_dialog.h"
#include "ui/core/widgets/bd_empty_state.h"
#include "ui/core/widgets/bd_icon_button.h"
#include "ui/core/widgets/bd_icons.h"
#include "ui/core/widgets/bd_infinite_list.h"
#include "ui/core/widgets/bd_select.h"
#include "ui/core/widgets/bd_table_row_delegate.h"
#include "ui/core/widgets/bd_table_shell.h"
#include "ui/core/widgets/bd_tappable.h"
#include "ui/core/widgets/bd_text_field.h"
#include "application/finance/finance_providers.h"
#include "ui/finance/finance_widgets.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

// Width of the amount column in both tables; the other columns share the space by weight.
constexpr int amountWidth = 120;

// The delegates paint from the typed row, so the model's own roles only need to give the number,
// which is also what assistive tools read.
QVariant formatRow(const StatementRow &row, int role)
{
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return row.number;
    return {};
}

QString dateOrDash(const std::optional<qint64> &at)
{
    return at ? DateX::date(*at) : QStringLiteral("-");
}

// Leaves its font and pen on the painter, which is why TileDelegate calls it last before
// restore(). The amount is never shortened, so the caller has to leave room for it.
void paintAmount(QPainter *painter, const QRect &cell, qint64 amount, const QFont &base, bool bold)
{
    QFont font = base;
    if (bold)
        font.setWeight(QFont::Bold);
    painter->setFont(font);
    painter->setPen(toColor(stmtAmountColor(amount)));
    painter->drawText(cell, int(Qt::AlignRight | Qt::AlignVCenter), stmtAmountText(amount));
}

QString elided(const QFont &font, const QString &text, int width)
{
    return QFontMetrics(font).elidedText(text, Qt::ElideRight, width);
}

// Shown when a filter leaves no rows; plainEmptyState() is for a list that is empty without one.
BdEmptyState *filteredEmptyState()
{
    auto *empty = new BdEmptyState(BdIcons::icon(BdIcon::SearchOff),
                                   QStringLiteral("Tidak ada mutasi cocok"));
    empty->setMessage(QStringLiteral("Ubah filter atau kata kunci."));
    return empty;
}

BdEmptyState *plainEmptyState()
{
    auto *empty =
        new BdEmptyState(BdIcons::icon(BdIcon::ReceiptLong), QStringLiteral("Belum ada mutasi"));
    empty->setMessage(QStringLiteral("Transaksi akun ini akan tampil di sini."));
    return empty;
}

// TableDelegate::paintCell() chooses a cell's content by position, so a column added or moved here
// needs the same change there. Both the delegate and the table shell take their columns from this
// function.
QList<BdColumn> paneColumns(bool withAccount)
{
    QList<BdColumn> columns{{QStringLiteral("Nomor"), 3, std::nullopt, Qt::AlignLeft}};
    if (withAccount)
        columns.append({QStringLiteral("Akun"), 2, std::nullopt, Qt::AlignLeft});
    columns.append({QStringLiteral("Keterangan"), 3, std::nullopt, Qt::AlignLeft});
    columns.append({QStringLiteral("Tanggal"), 2, std::nullopt, Qt::AlignLeft});
    columns.append({QStringLiteral("Jumlah"), 1, amountWidth, Qt::AlignRight});
    return columns;
}

} // namespace

// One phone row: number, description, account · date; the amount at the right.
class StatementsView::TileDelegate final : public QStyledItemDelegate
{
public:
    // Holds a reference to the model rather than a copy of the rows, so pages loaded later are
    // painted too. The model must exist for as long as the delegate paints.
    TileDelegate(const PagedListModel<StatementRow> &rows, QObject *parent)
        : QStyledItemDelegate(parent)
        , m_rows(rows)
    {}
    // Sets the flag without repainting; follow() calls it before the rows of the new filter are
    // attached.
    void setShowAccount(bool show) { m_showAccount = show; }

    // Has to agree with paint() about when the description line exists. With a title of 24 and
    // lines of 16, a row takes 24 + 32 + 4 = 60 plus the padding, or 44 plus the padding without a
    // description. Heights therefore differ from row to row, and the list cannot treat them as
    // uniform.
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        const AppTheme &theme = AppTheme::current();
        const int title = QFontMetrics(theme.text.bodyLarge.font()).height();
        const int line = QFontMetrics(theme.text.bodySmall.font()).height();
        const StatementRow &row = m_rows.row(index.row());
        const bool withDescription = row.description && !row.description->isEmpty();
        return {0, 2 * AppTheme::tilePaddingY + title + line * (withDescription ? 2 : 1) + 4};
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        const AppTheme &theme = AppTheme::current();
        const StatementRow &row = m_rows.row(index.row());
        // The view paints its rows with one painter, so the fonts and pens set here must not reach
        // the next row.
        painter->save();
        const QRect box =
            option.rect.adjusted(16, AppTheme::tilePaddingY, -16, -AppTheme::tilePaddingY);
        const QFont titleFont = theme.text.bodyLarge.font();
        const QFont smallFont = theme.text.bodySmall.font();
        const QString amount = stmtAmountText(row.amount);
        // Measured in the same font that paintAmount() gets below; with another font the text
        // could run under the amount.
        const int amountSpace =
            QFontMetrics(theme.text.bodyMedium.font()).horizontalAdvance(amount);
        // In a box 328 wide with an amount of 90, the texts get 328 - 90 - 12 = 226 and are cut
        // with an ellipsis beyond that.
        const int textWidth = box.width() - amountSpace - 12;
        int y = box.top();
        const int titleHeight = QFontMetrics(titleFont).height();
        const int lineHeight = QFontMetrics(smallFont).height();
        painter->setFont(titleFont);
        painter->setPen(toColor(theme.colors.onSurface));
        painter->drawText(QRect(box.left(), y, textWidth, titleHeight),
                          int(Qt::AlignLeft | Qt::AlignVCenter),
                          elided(titleFont, row.number, textWidth));
        y += titleHeight + 2;
        painter->setFont(smallFont);
        painter->setPen(toColor(theme.colors.onSurfaceVariant));
        // The same test as in sizeHint(); without a description the date line moves up into its
        // place.
        if (row.description && !row.description->isEmpty()) {
            painter->drawText(QRect(box.left(), y, textWidth, lineHeight),
                              int(Qt::AlignLeft | Qt::AlignVCenter),
                              elided(smallFont, *row.description, textWidth));
            y += lineHeight;
        }
        // Joining a list puts the separator only between two parts, so a row whose account is
        // hidden or unnamed shows the date alone.
        QStringList meta;
        if (m_showAccount && row.accountName && !row.accountName->isEmpty())
            meta.append(accountDisplayName(row.accountName));
        meta.append(dateOrDash(row.createdAt));
        painter->drawText(QRect(box.left(), y, textWidth, lineHeight),
                          int(Qt::AlignLeft | Qt::AlignVCenter),
                          elided(smallFont, meta.join(QStringLiteral(" · ")), textWidth));
        // Drawn in the whole box, which centres the amount on the row's full height rather than on
        // the title line.
        paintAmount(painter, box, row.amount, theme.text.bodyMedium.font(), false);
        painter->restore();
    }

private:
    const PagedListModel<StatementRow> &m_rows;
    bool m_showAccount = true;
};

// One pane row: number, account (all accounts only), description, date and amount.
class StatementsView::TableDelegate final : public BdTableRowDelegate
{
public:
    // The columns are fixed at construction, so showing or hiding the account column takes a new
    // delegate; follow() sees to that.
    TableDelegate(const PagedListModel<StatementRow> &rows, bool withAccount, QObject *parent)
        : BdTableRowDelegate(paneColumns(withAccount), parent)
        , m_rows(rows)
        , m_withAccount(withAccount)
    {}

protected:
    void paintCell(QPainter *painter, const QRect &cell, const QModelIndex &index,
                   int column) const override
    {
        const StatementRow &row = m_rows.row(index.row());
        // Maps positions to the five-column numbering below. Without the account column, position
        // 1 becomes 2, the description, and position 3 becomes 4, the amount; position 0 stays the
        // number.
        if (!m_withAccount && column >= 1)
            ++column;
        switch (column) {
        case 0: {
            QFont font = AppTheme::current().text.bodyMedium.font();
            font.setWeight(QFont::DemiBold);
            painter->setFont(font);
            painter->setPen(toColor(AppTheme::current().colors.onSurface));
            painter->drawText(cell, int(Qt::AlignLeft | Qt::AlignVCenter),
                              elided(font, row.number, cell.width()));
            return;
        }
        case 1:
            paintText(painter, cell, titleCaseDisplayName(row.accountName));
            return;
        case 2:
            paintText(painter, cell,
                      row.description && !row.description->isEmpty() ? *row.description
                                                                     : QStringLiteral("-"));
            return;
        case 3:
            paintText(painter, cell, dateOrDash(row.createdAt));
            return;
        // Reached by column 4, the amount, in both layouts.
        default:
            paintAmount(painter, cell, row.amount, AppTheme::current().text.bodyMedium.font(),
                        true);
        }
    }

private:
    const PagedListModel<StatementRow> &m_rows;
    bool m_withAccount;
};

StatementsView::StatementsView(ProviderContainer &container, Mode mode, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_mode(mode)
{
    m_model = new PagedListModel<StatementRow>(formatRow, this);
    m_filteredEmpty = filteredEmptyState();
    m_plainEmpty = plainEmptyState();
    // Page 0 must be the list or the table host: render() switches to it by index, and
    // shownEmpty() takes every other page for an empty state. Anything added before it would break
    // both.
    m_stack = new QStackedWidget;
    if (mode == Mode::Tab) {
        m_list = new BdInfiniteList;
        m_list->setObjectName(QStringLiteral("statementList"));
        m_list->setSeparators(true);
        m_tiles = new TileDelegate(*m_model, this);
        m_list->setRows(m_model, m_tiles);
        m_stack->addWidget(m_list);
    } else {
        // Left empty here, because the table's columns depend on whether one account is chosen;
        // follow() builds the table.
        m_tableHost = new QWidget;
        auto *tableLayout = new QVBoxLayout(m_tableHost);
        tableLayout->setContentsMargins(0, 0, 0, 0);
        m_stack->addWidget(m_tableHost);
    }
    m_stack->addWidget(m_filteredEmpty);
    m_stack->addWidget(m_plainEmpty);
    m_async = new BdAsyncView(m_stack);
    m_async->setErrorText([](const std::exception_ptr &error) { return errorCode(error); });
    // The filter is read when retry is pressed, so it reloads what is followed then and not what
    // was set at construction.
    m_async->setOnRetry([this] { retryOf(m_container, statementsPagedProvider(m_filter))(); });

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *controls = new QWidget;
    if (mode == Mode::Tab)
        buildTabControls(controls);
    else
        buildPaneControls(controls);
    column->addWidget(controls);
    column->addWidget(m_async, 1);

    // The tab can load at once from the stored filter. The pane has no account or balance yet and
    // waits for setPane().
    if (mode == Mode::Tab) {
        const StmtUiFilter stored = m_container.read(stmtUiFilterProvider)->state();
        // The search text lives in the provider, so a newly built tab shows the text its list is
        // filtered by. The field is filled only here; later provider changes query again without
        // rewriting it.
        m_search->setText(stored.query);
        container.listen<std::shared_ptr<ValueNotifier<StmtUiFilter>>>(
            stmtUiFilterProvider, this, [this](const auto &) { requery(); });
        // Starts the first load, as the listener above serves later changes.
        requery();
    }
}

// The notifier and the container can outlive the view. Both routes into attach() and render() are
// cut here, since Qt drops a receiver's connections only in the QObject destructor, after this
// class's members are gone. m_listening is empty for a pane that was never given an account.
StatementsView::~StatementsView()
{
    disconnect(m_changes);
    if (m_listening)
        m_container.removeListener(m_listening);
}

void StatementsView::buildTabControls(QWidget *host)
{
    m_search = new BdTextField;
    m_search->setObjectName(QStringLiteral("statementSearch"));
    m_search->setPrefixIcon(BdIcons::icon(BdIcon::Search));
    m_search->setHint(QStringLiteral("Nomor / keterangan"));
    auto *filterButton = new BdButton(QStringLiteral("Filter"), BdButtonVariant::Text);
    filterButton->setObjectName(QStringLiteral("statementFilterButton"));
    filterButton->setIcon(BdIcons::icon(FinanceIcons::tune));
    filterButton->setExpand(false);
    filterButton->setOnPressed([this] {
        // Without an enclosing shell there is no drawer to open, and the button does nothing.
        if (AppShell *shell = AppShell::of(this))
            shell->openEndDrawer();
    });
    m_search->setSuffix(filterButton);
    m_search->setOnChanged([this](const QString &text) {
        // Typing only writes the provider; its notification then leads to requery(). The nullopt
        // leaves the category as it is.
        const auto filter = m_container.read(stmtUiFilterProvider);
        filter->set(filter->state().copyWith(std::nullopt, text));
    });
    auto *layout = new QVBoxLayout(host);
    layout->setContentsMargins(16, 12, 16, 8);
    layout->addWidget(m_search);
}

void StatementsView::buildPaneControls(QWidget *host)
{
    m_balanceCard = new BdCard;
    auto *balanceRow = new QWidget;
    auto *balanceLayout = new QHBoxLayout(balanceRow);
    balanceLayout->setContentsMargins(0, 0, 0, 0);
    balanceLayout->addWidget(financeLabel(QStringLiteral("Saldo"), AppTextRole::TitleSmall), 1);
    // A zero balance stands here until setPane() brings the real one.
    m_balance = financeLabel(Money::format(qint64(0)), AppTextRole::TitleMedium);
    m_balance->setObjectName(QStringLiteral("paneBalance"));
    m_balance->setStyleSheet(QStringLiteral("font-weight: 700;"));
    balanceLayout->addWidget(m_balance);
    static_cast<BdCard *>(m_balanceCard)->setChild(balanceRow);

    m_search = new BdTextField;
    m_search->setObjectName(QStringLiteral("statementSearch"));
    m_search->setPrefixIcon(BdIcons::icon(BdIcon::Search));
    m_search->setHint(QStringLiteral("Nomor / keterangan"));
    m_clearSearch = new BdIconButton(BdIcons::icon(BdIcon::Close));
    m_clearSearch->setToolTip(QStringLiteral("Hapus"));
    m_clearSearch->hide();
    // Updates m_pane itself instead of relying on the field's change handler. Should setText() run
    // that handler too, requery() finds an equal filter and stops, so the list is not loaded
    // twice.
    connect(m_clearSearch, &QAbstractButton::clicked, this, [this] {
        m_search->setText(QString());
        m_pane = m_pane.copyWith(std::nullopt, QString());
        renderPaneControls();
        requery();
    });
    m_search->setSuffix(m_clearSearch);
    m_search->setOnChanged([this](const QString &text) {
        m_pane = m_pane.copyWith(std::nullopt, text);
        renderPaneControls();
        requery();
    });

    m_accountSelect = new BdSelect;
    m_accountSelect->setObjectName(QStringLiteral("statementAccount"));
    // The choice goes to the owner and leaves m_account alone. The list changes only once the
    // owner answers with setPane() and the new account.
    m_accountSelect->setOnChanged([this](const QVariant &value) {
        // The "Semua akun" item carries an empty id, which is turned into nullopt, the form in
        // which the filter means every account.
        const QString id = value.toString();
        if (m_onSelect)
            m_onSelect(id.isEmpty() ? std::nullopt : std::optional<QString>(id));
    });
    m_categorySelect = new BdSelect;
    m_categorySelect->setObjectName(QStringLiteral("statementCategory"));
    // The categories travel through QVariant as int and are cast back in the change handler, so
    // the items must hold values of StmtCat.
    m_categorySelect->setItems({{QStringLiteral("Semua"), int(StmtCat::All)},
                                {QStringLiteral("Pemasukan"), int(StmtCat::Income)},
                                {QStringLiteral("Pengeluaran"), int(StmtCat::Expense)}});
    m_categorySelect->setValue(int(StmtCat::All));
    m_categorySelect->setOnChanged([this](const QVariant &value) {
        m_pane = m_pane.copyWith(StmtCat(value.toInt()));
        renderPaneControls();
        requery();
    });

    m_dateButton = new BdButton(QStringLiteral("Tanggal"), BdButtonVariant::Secondary);
    m_dateButton->setObjectName(QStringLiteral("statementDate"));
    m_dateButton->setIcon(BdIcons::icon(FinanceIcons::calendar));
    m_dateButton->setFixedHeight(48);
    m_dateButton->setOnPressed([this] {
        // The dialog may answer after the view is gone, hence the guarded pointer. An answer
        // without a range keeps the current one; removing it is left to the button beside this
        // one.
        pickStmtRange(this, m_pane.range, [self = QPointer<StatementsView>(this)](auto range) {
            if (self && range)
                self->setPaneRange(range);
        });
    });
    m_clearDate = new BdIconButton(BdIcons::icon(BdIcon::Close));
    m_clearDate->setToolTip(QStringLiteral("Hapus tanggal"));
    m_clearDate->setIconSide(16);
    m_clearDate->hide();
    connect(m_clearDate, &QAbstractButton::clicked, this, [this] { setPaneRange(std::nullopt); });
    auto *date = new QWidget;
    auto *dateRow = new QHBoxLayout(date);
    dateRow->setContentsMargins(0, 0, 0, 0);
    dateRow->setSpacing(2);
    dateRow->addWidget(m_dateButton, 1);
    dateRow->addWidget(m_clearDate);

    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(m_search, 2);
    row->addWidget(m_accountSelect, 2);
    row->addWidget(m_categorySelect, 1);
    row->addWidget(date, 1);
    auto *layout = new QVBoxLayout(host);
    layout->setContentsMargins(16, 16, 16, 12);
    layout->setSpacing(12);
    layout->addWidget(m_balanceCard);
    layout->addLayout(row);
}

// Takes a whole new state from the owner and can be called again for each balance or account
// change. The rows are loaded again only if the account changes the filter, because requery()
// compares before it acts.
void StatementsView::setPane(const std::optional<QString> &account, qint64 balance,
                             const QList<AccountWithBalance> &accounts, SelectAccount onSelect)
{
    // The balance label and the selects used below are created only by buildPaneControls().
    Q_ASSERT(m_mode == Mode::Pane);
    m_account = account;
    m_accounts = accounts;
    m_onSelect = std::move(onSelect);
    m_balance->setText(Money::format(balance));
    QList<BdSelectItem> items{{QStringLiteral("Semua akun"), QString()}};
    for (const AccountWithBalance &entry : accounts)
        items.append(
            {titleCaseDisplayName(entry.account.name, QStringLiteral("Akun")), entry.account.id});
    m_accountSelect->setItems(std::move(items));
    // Set after the items, so that the value is chosen among the new accounts; no account selects
    // "Semua akun".
    m_accountSelect->setValue(account.value_or(QString()));
    renderPaneControls();
    requery();
}

void StatementsView::setPaneRange(const std::optional<StmtDayRange> &range)
{
    // The first two nullopt values keep the category and the text. The range is passed as an
    // optional of its own, so an empty one clears the stored range.
    m_pane = m_pane.copyWith(std::nullopt, std::nullopt, range);
    renderPaneControls();
    requery();
}

// Brings the controls in line with m_pane, so it runs after each change to it. The clear button of
// the search goes by the field's own text.
void StatementsView::renderPaneControls()
{
    m_clearSearch->setVisible(!m_search->text().isEmpty());
    m_categorySelect->setValue(int(m_pane.category));
    m_dateButton->setLabel(m_pane.range ? stmtShortRangeLabel(*m_pane.range)
                                        : QStringLiteral("Tanggal"));
    m_dateButton->setProperty("rangeSet", m_pane.range.has_value());
    m_clearDate->setVisible(m_pane.range.has_value());
}

// The tab reads the provider each time and keeps no copy, so the drawer and the search field
// cannot drift apart from the list.
StmtUiFilter StatementsView::uiFilter() const
{
    return m_mode == Mode::Tab ? m_container.read(stmtUiFilterProvider)->state() : m_pane;
}

void StatementsView::requery()
{
    // The tab has no account choice and asks for every account; the pane adds the one set by
    // setPane().
    const StmtFilter next = uiFilter().toFilter(m_mode == Mode::Tab ? std::nullopt : m_account);
    // A change that ends in the same filter would reload the list for nothing. m_following is
    // needed for the first call, since the first filter may equal the untouched m_filter and would
    // then never be loaded.
    if (m_following && next == m_filter)
        return;
    follow(next);
}

// Moves the view to another filter. The pane's table is rebuilt only when the account column
// appears or goes: from one account to another it is kept, from one account to all accounts it is
// replaced.
void StatementsView::follow(const StmtFilter &filter)
{
    m_filter = filter;
    m_following = true;
    const bool withAccount = !filter.account.has_value();
    if (m_mode == Mode::Tab) {
        m_tiles->setShowAccount(withAccount);
    } else if (!m_rows || m_table->property("withAccount").toBool() != withAccount) {
        // The "Akun" column shows only while every account is listed.
        delete m_table;
        // The table is deleted first, because its list paints with this delegate.
        delete m_rows;
        m_rows = new TableDelegate(*m_model, withAccount, this);
        m_list = new BdInfiniteList;
        m_list->setObjectName(QStringLiteral("statementList"));
        m_list->setSeparators(true);
        m_list->setRows(m_model, m_rows);
        m_table = new BdTableShell(paneColumns(withAccount), m_list);
        // Records which columns this table was built with, for the comparison on the next call.
        m_table->setProperty("withAccount", withAccount);
        m_tableHost->layout()->addWidget(m_table);
    }
    // The old filter's listener goes first; otherwise its later notifications would still reach
    // attach() and bring back the earlier rows.
    if (m_listening)
        m_container.removeListener(m_listening);
    // No attach() follows this call: unlike the other listeners here, this one also delivers the
    // present notifier, which the last argument asks for. The delegate and the table must
    // therefore be in place before it.
    m_listening = m_container.listen<std::shared_ptr<StatementsPaged>>(
        statementsPagedProvider(filter), this,
        [this](const std::shared_ptr<StatementsPaged> &notifier) { attach(notifier); }, true);
}

// Called with the notifier of the followed filter, at first and again on each notification. If it
// is the same one, drawing is enough; connecting again would run render() twice for each change.
void StatementsView::attach(std::shared_ptr<StatementsPaged> notifier)
{
    if (notifier == m_notifier)
        return render();
    disconnect(m_changes);
    // Held as a shared pointer, which keeps the notifier alive while the model and the connection
    // below use it.
    m_notifier = std::move(notifier);
    // The model moves to the new notifier before render() reads its state, so the page chosen
    // there and the rows in the list come from the same source.
    m_model->follow(m_notifier);
    m_changes = connect(m_notifier.get(), &ChangeNotifier::changed, this, [this] { render(); });
    render();
}

void StatementsView::render()
{
    // A pane has no notifier until its first setPane() has led to attach().
    if (!m_notifier)
        return;
    // The callback chooses between list and empty state from a page of data; m_async gets the
    // whole state and deals with loading and errors.
    m_async->setValue(m_notifier->state(), [this](const PagedState<StatementRow> &page) {
        // Rows win over everything else. Only an empty page asks for the filter, which decides
        // between "nothing matches" and "nothing yet".
        if (!page.items.isEmpty())
            m_stack->setCurrentIndex(0);
        else if (uiFilter().isFiltered())
            m_stack->setCurrentWidget(m_filteredEmpty);
        else
            m_stack->setCurrentWidget(m_plainEmpty);
    });
}

// Null while loading, after an error or while rows show. The cast holds because the two pages
// after index 0 are both BdEmptyState.
BdEmptyState *StatementsView::shownEmpty() const
{
    if (m_async->mode() != BdAsyncView::Mode::Data || m_stack->currentIndex() == 0)
        return nullptr;
    return static_cast<BdEmptyState *>(m_stack->currentWidget());
}

int StatementsView::rowCount() const
{
    return m_model->rowCount();
}

// Built from the followed filter in the same way as the table, so "Akun" is listed only while
// every account is shown. The tab has no header and gives an empty list.
QStringList StatementsView::columnLabels() const
{
    QStringList labels;
    if (m_mode == Mode::Pane)
        for (const BdColumn &column : paneColumns(!m_filter.account.has_value()))
            labels.append(column.label);
    return labels;
}

namespace {

// One radio row of the drawer.
class StmtRadioTile final : public FinanceTapRow
{
public:
    StmtRadioTile(const QString &label, QWidget *parent = nullptr)
        : FinanceTapRow(parent)
    {
        setObjectName(QStringLiteral("stmtRadioTile"));
        // The row is a custom widget whose text sits in a child label, so it needs its own name
        // for assistive tools.
        setAccessibleName(label);
        m_icon = new QLabel;
        m_icon->setFixedSize(24, 24);
        m_label = financeLabel(label, AppTextRole::BodyMedium);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(16, 8, 16, 8);
        row->setSpacing(12);
        row->addWidget(m_icon);
        row->addWidget(m_label, 1);
    }
    // Only draws the choice. The tiles do not know each other; the drawer's render() calls this on
    // each one, which keeps a single tile marked.
    void setSelected(bool selected)
    {
        setProperty("selected", selected);
        const AppTheme &theme = AppTheme::current();
        const QColor colour =
            toColor(selected ? theme.colors.primary : theme.colors.onSurfaceVariant);
        m_icon->setPixmap(
            BdIcons::icon(selected ? FinanceIcons::radioChecked : FinanceIcons::radioUnchecked)
                .pixmap(22, 22));
        // Starts from the label's present font, so only the weight changes and the size and family
        // of its text role stay.
        QFont font = m_label->font();
        font.setWeight(selected ? QFont::DemiBold : QFont::Normal);
        m_label->setFont(font);
        m_icon->setStyleSheet(QStringLiteral("color: %1;").arg(colour.name()));
    }

private:
    QLabel *m_icon = nullptr;
    QLabel *m_label = nullptr;
};

} // namespace

// The drawer keeps no filter of its own. Its handlers write the provider, whose notification calls
// render(), so a mark or label moves only after the provider has changed.
StmtFilterDrawer::StmtFilterDrawer(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
{
    setObjectName(QStringLiteral("stmtFilterDrawer"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 8, 0, 8);
    column->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(16, 4, 8, 4);
    header->addWidget(financeLabel(QStringLiteral("Filter Mutasi"), AppTextRole::TitleMedium), 1);
    auto *close = new BdIconButton(BdIcons::icon(BdIcon::Close));
    close->setToolTip(QStringLiteral("Tutup"));
    connect(close, &QAbstractButton::clicked, this, [this] {
        if (AppShell *shell = AppShell::of(this))
            shell->closeEndDrawer();
    });
    header->addWidget(close);
    column->addLayout(header);
    column->addWidget(financeDivider());

    auto *category =
        financeLabel(QStringLiteral("Kategori"), AppTextRole::LabelLarge, AppTextTone::Muted);
    category->setContentsMargins(16, 12, 16, 4);
    column->addWidget(category);
    // render() matches tiles to categories by index, so this order must stay the same as the list
    // there.
    const QList<std::pair<QString, StmtCat>> choices{
        {QStringLiteral("Semua"), StmtCat::All},
        {QStringLiteral("Pemasukan"), StmtCat::Income},
        {QStringLiteral("Pengeluaran"), StmtCat::Expense}};
    for (const auto &[label, value] : choices) {
        auto *tile = new StmtRadioTile(label);
        // copyWith() gets the category alone, so the search text and the date range survive the
        // tap.
        tile->setOnTap([this, value] {
            const auto filter = m_container.read(stmtUiFilterProvider);
            filter->set(filter->state().copyWith(value));
        });
        m_tiles.append(tile);
        column->addWidget(tile);
    }
    column->addWidget(financeDivider());
    auto *rangeHeading = financeLabel(QStringLiteral("Rentang Tanggal"), AppTextRole::LabelLarge,
                                      AppTextTone::Muted);
    rangeHeading->setContentsMargins(16, 12, 16, 4);
    column->addWidget(rangeHeading);

    // The local pointer keeps the full type, which setOnTap() below needs; the member is used as
    // the parent of the row's contents.
    auto *rangeRow = new FinanceTapRow;
    m_rangeRow = rangeRow;
    m_rangeRow->setObjectName(QStringLiteral("stmtRangeRow"));
    auto *row = new QHBoxLayout(m_rangeRow);
    row->setContentsMargins(16, 8, 8, 8);
    row->setSpacing(12);
    m_rangeIcon = new QLabel;
    m_rangeIcon->setFixedSize(22, 22);
    row->addWidget(m_rangeIcon);
    m_rangeLabel = financeLabel(QString(), AppTextRole::BodyMedium);
    row->addWidget(m_rangeLabel, 1);
    m_clearRange = new BdIconButton(BdIcons::icon(BdIcon::Close));
    m_clearRange->setToolTip(QStringLiteral("Hapus tanggal"));
    connect(m_clearRange, &QAbstractButton::clicked, this, [this] {
        const auto filter = m_container.read(stmtUiFilterProvider);
        // A typed empty optional clears the range; the bare nullopt values before it mean that
        // category and text stay.
        filter->set(
            filter->state().copyWith(std::nullopt, std::nullopt, std::optional<StmtDayRange>()));
    });
    row->addWidget(m_clearRange);
    rangeRow->setOnTap([this] {
        pickStmtRange(this, m_container.read(stmtUiFilterProvider)->state().range,
                      [self = QPointer<StmtFilterDrawer>(this)](auto range) {
                          // The drawer may be gone when the dialog answers, and an answer without
                          // a range leaves the stored one in place.
                          if (!self || !range)
                              return;
                          const auto filter = self->m_container.read(stmtUiFilterProvider);
                          filter->set(filter->state().copyWith(std::nullopt, std::nullopt, range));
                      });
    });
    column->addWidget(m_rangeRow);
    column->addStretch(1);

    container.listen<std::shared_ptr<ValueNotifier<StmtUiFilter>>>(
        stmtUiFilterProvider, this, [this](const auto &) { render(); });
    // Draws the stored filter at once, since the listener reports only later changes.
    render();
}

void StmtFilterDrawer::render()
{
    const StmtUiFilter filter = m_container.read(stmtUiFilterProvider)->state();
    // Position i belongs to tile i of the constructor. With Income stored, tile 1 is marked and
    // tiles 0 and 2 are cleared. A new category has to be added in both places.
    const QList<StmtCat> order{StmtCat::All, StmtCat::Income, StmtCat::Expense};
    for (qsizetype i = 0; i < m_tiles.size(); ++i)
        static_cast<StmtRadioTile *>(m_tiles[i])->setSelected(order[i] == filter.category);
    const AppTheme &theme = AppTheme::current();
    m_rangeIcon->setPixmap(BdIcons::icon(FinanceIcons::calendar).pixmap(20, 20));
    m_rangeIcon->setStyleSheet(
        QStringLiteral("color: %1;")
            .arg(toColor(filter.range ? theme.colors.primary : theme.colors.onSurfaceVariant)
                     .name()));
    // With no range stored, the label says that all dates are listed, and the clear button below
    // is hidden because there is nothing to remove.
    m_rangeLabel->setText(filter.range ? stmtRangeLabel(*filter.range)
                                       : QStringLiteral("Semua tanggal"));
    m_clearRange->setVisible(filter.range.has_value());
}

// One row of the one-account page: description (or number), date and time, amount.
class AccountStatementsPage::RowDelegate final : public BdTableRowDelegate
{
public:
    // Used for the delegate and for the table header, so the titles and the cells keep the same
    // widths and order.
    static QList<BdColumn> columns()
    {
        return {{QStringLiteral("Keterangan"), 4, std::nullopt, Qt::AlignLeft},
                {QStringLiteral("Tanggal"), 3, std::nullopt, Qt::AlignLeft},
                {QStringLiteral("Jumlah"), 1, amountWidth, Qt::AlignRight}};
    }
    // Serves both paintCell() and rowTexts(), so the reported texts follow the painted ones. A row
    // with number "TRX-1", no description, no date and an amount of -5000 gives "TRX-1", "-" and
    // "-Rp5.000".
    static QStringList texts(const StatementRow &row)
    {
        return {row.description && !row.description->isEmpty() ? *row.description : row.number,
                row.createdAt ? DateX::dateTime(*row.createdAt) : QStringLiteral("-"),
                stmtAmountText(row.amount)};
    }

    RowDelegate(const PagedListModel<StatementRow> &rows, QObject *parent)
        : BdTableRowDelegate(columns(), parent)
        , m_rows(rows)
    {}

protected:
    void paintCell(QPainter *painter, const QRect &cell, const QModelIndex &index,
                   int column) const override
    {
        const StatementRow &row = m_rows.row(index.row());
        const QStringList shown = texts(row);
        if (column == 0) {
            QFont font = AppTheme::current().text.bodyMedium.font();
            font.setWeight(QFont::Medium);
            painter->setFont(font);
            painter->setPen(toColor(AppTheme::current().colors.onSurface));
            painter->drawText(cell, int(Qt::AlignLeft | Qt::AlignVCenter),
                              elided(font, shown[0], cell.width()));
        } else if (column == 1) {
            paintText(painter, cell, shown[1]);
        } else {
            // Painted from the number instead of shown[2], because the colour depends on its sign.
            paintAmount(painter, cell, row.amount, AppTheme::current().text.bodyMedium.font(),
                        true);
        }
    }

private:
    const PagedListModel<StatementRow> &m_rows;
};

AccountStatementsPage::AccountStatementsPage(ProviderContainer &container, const QString &accountId,
                                             QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_accountId(accountId)
{
    // Must be set before the listener at the end of the constructor uses it. It does not change
    // afterwards, so this page needs none of the requery() and follow() steps of StatementsView.
    m_filter.account = accountId;
    auto *card = new BdCard;
    auto *cardBody = new QWidget;
    auto *cardColumn = new QVBoxLayout(cardBody);
    cardColumn->setContentsMargins(0, 0, 0, 0);
    cardColumn->addWidget(
        financeLabel(QStringLiteral("Saldo"), AppTextRole::LabelLarge, AppTextTone::Muted));
    m_balance = financeLabel(Money::format(qint64(0)), AppTextRole::TitleLarge);
    m_balance->setStyleSheet(QStringLiteral("font-weight: 700;"));
    cardColumn->addWidget(m_balance);
    card->setChild(cardBody);

    m_model = new PagedListModel<StatementRow>(formatRow, this);
    m_rows = new RowDelegate(*m_model, this);
    m_list = new BdInfiniteList;
    m_list->setSeparators(true);
    m_list->setRows(m_model, m_rows);
    auto *table = new BdTableShell(RowDelegate::columns(), m_list);
    m_empty =
        new BdEmptyState(BdIcons::icon(BdIcon::ReceiptLong), QStringLiteral("Belum ada mutasi"));
    m_stack = new QStackedWidget;
    // The table is page 0 and the empty state page 1, the indexes render() switches between.
    m_stack->addWidget(table);
    m_stack->addWidget(m_empty);
    m_async = new BdAsyncView(m_stack);
    m_async->setErrorText([](const std::exception_ptr &error) { return errorCode(error); });
    m_async->setOnRetry([this] { retryOf(m_container, statementsPagedProvider(m_filter))(); });

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    column->addWidget(card);
    column->addWidget(m_async, 1);

    // The balance comes from its own provider and is updated independently of the rows, so a
    // change in one does not wait for the other.
    container.listen<std::shared_ptr<FutureNotifier<QList<AccountWithBalance>>>>(
        accountsBalanceProvider, this, [this](const auto &) { renderBalance(); });
    renderBalance();
    // Comes last because it can call attach() straight away, which uses the model, the stack and
    // the async view created above.
    m_listening = container.listen<std::shared_ptr<StatementsPaged>>(
        statementsPagedProvider(m_filter), this,
        [this](const std::shared_ptr<StatementsPaged> &notifier) { attach(notifier); }, true);
}

// Cuts the notifier and the container off before the members go, for the same reason as in
// StatementsView: either could otherwise still call into a page being destroyed.
AccountStatementsPage::~AccountStatementsPage()
{
    disconnect(m_changes);
    if (m_listening)
        m_container.removeListener(m_listening);
}

// The row must be one the model has loaded; its texts come in column order.
QStringList AccountStatementsPage::rowTexts(int row) const
{
    return RowDelegate::texts(m_model->row(row));
}

void AccountStatementsPage::renderBalance()
{
    const auto &state = m_container.read(accountsBalanceProvider)->state();
    // Zero is shown while the balances are not loaded, and also when the account is no longer
    // among them.
    qint64 balance = 0;
    // Only a value is asked for, not the absence of an error, so a failed refresh that still holds
    // the older list keeps showing its balance.
    if (state.hasValue())
        for (const AccountWithBalance &entry : state.value())
            if (entry.account.id == m_accountId)
                balance = entry.balance;
    m_balance->setText(Money::format(balance));
}

// The same exchange as in StatementsView: a repeated notifier only redraws, and a new one replaces
// the old connection before the model moves over.
void AccountStatementsPage::attach(std::shared_ptr<StatementsPaged> notifier)
{
    if (notifier == m_notifier)
        return render();
    disconnect(m_changes);
    m_notifier = std::move(notifier);
    m_model->follow(m_notifier);
    m_changes = connect(m_notifier.get(), &ChangeNotifier::changed, this, [this] { render(); });
    render();
}

void AccountStatementsPage::render()
{
    m_async->setValue(m_notifier->state(), [this](const PagedState<StatementRow> &page) {
        // One empty state is enough here, since the page offers no search or filter that could
        // have hidden rows.
        m_stack->setCurrentIndex(page.items.isEmpty() ? 1 : 0);
    });
}

// The page is made without a parent and handed to the pushed page, which owns it from then on. The
// returned pointer is therefore valid only until that page is closed. The title is taken from the
// name once and does not follow a later rename.
AccountStatementsPage *AccountStatementsPage::push(QWidget *context, ProviderContainer &container,
                                                   const QString &accountId,
                                                   const std::optional<QString> &name)
{
    auto *page = new AccountStatementsPage(container, accountId);
    FinancePushedPage::push(context, accountDisplayName(name), page);
    return page;
}

void pickStmtRange(QWidget *context, const std::optional<StmtDayRange> &current,
                   std::function<void(std::optional<StmtDayRange>)> done)
{
    BdDateRangeOptions options;
    options.firstDate = QDate(2020, 1, 1);
    // Ends with the next calendar year: on any day of 2025 the last date offered is 31 December
    // 2026.
    options.lastDate = QDate(QDate::currentDate().year() + 1, 12, 31);
    // Without a current range the dialog's own initial value is left alone.
    if (current)
        options.initial = BdDateRange{current->first, current->last};
    // The callback is moved into the handler, because the answer can come after this function has
    // returned. An answer without a range is passed on as nullopt, and the caller decides what
    // that means.
    bdPickDateRange(context, options, [done = std::move(done)](std::optional<BdDateRange> range) {
        if (!done)
            return;
        if (range)
            done(StmtDayRange{range->start, range->end});
        else
            done(std::nullopt);
    });
}
