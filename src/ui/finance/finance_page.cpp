/*
 * Shows the finance overview and swaps between a phone layout, with a summary tab and a history
 * tab, and a tablet layout, with a statements pane or the record form. Changes in the balances,
 * the total, the selected account or the recording flag lead to render(), as do showing and
 * resizing the page; it picks the layout from the window size and fills only that one. User
 * actions on the tablet pane write to the shared providers, and the resulting notification redraws
 * the page. The top-bar actions sit outside the page and reach it through a guarded pointer or the
 * recording flag.
 */
#include "ui/finance/finance_page.h"

#include "ui/core/navigation/router/app_router.h"
#include "ui/core/navigation/router/route_page_registry.h"
#include "ui/core/navigation/app_shell.h"
#include "application/core/providers/provider_container.h"
#include "application/core/providers/table_watch.h"
#include "ui/core/responsive/breakpoint_x.h"
#include "ui/core/theme/app_theme.h"
#include "foundation/utils/account_display_name.h"
#include "foundation/utils/error_code.h"
#include "foundation/utils/money.h"
#include "ui/core/widgets/bd_async_view.h"
#include "ui/core/widgets/bd_clear_layout.h"
#include "ui/core/widgets/bd_empty_state.h"
#include "ui/core/widgets/bd_icon_button.h"
#include "ui/core/widgets/bd_icon_label.h"
#include "ui/core/widgets/bd_icons.h"
#include "ui/core/widgets/bd_tab_bar.h"
#include "ui/core/widgets/bd_tappable.h"
#include "ui/core/widgets/bd_text_label.h"
#include "ui/core/widgets/bd_top_bar_action.h"
#include "ui/core/navigation/branch_page_title.h"
#include "application/finance/finance_actions.h"
#include "application/finance/finance_providers.h"
#include "ui/finance/accounts_manage_page.h"
#include "ui/finance/finance_forms.h"
#include "ui/finance/finance_widgets.h"
#include "ui/finance/statements_view.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

namespace {

// The page's top-bar actions: icon buttons on phones, labelled actions on tablets.
class FinanceTopActions final : public QWidget
{
public:
    // Creates both sets of actions once and lets fit() choose between them. Transfer opens the
    // same sheet in either set, but recording differs: the phone button pushes a page, while the
    // tablet action raises financeRecordingProvider, which makes renderPane() show the form in
    // place.
    FinanceTopActions(FinancePage *page, ProviderContainer &container)
    {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        // The actions are handed to the shell separately from the page, so neither owns the other;
        // a click after the page is gone does nothing.
        QPointer<FinancePage> shown(page);
        auto *record = new BdIconButton(BdIcons::icon(FinanceIcons::editNote));
        record->setObjectName(QStringLiteral("financeRecordButton"));
        record->setToolTip(QStringLiteral("Catat transaksi"));
        connect(record, &QAbstractButton::clicked, this, [shown] {
            if (shown)
                shown->pushRecord();
        });
        auto *transfer = new BdIconButton(BdIcons::icon(FinanceIcons::swapHoriz));
        transfer->setObjectName(QStringLiteral("financeTransferButton"));
        transfer->setToolTip(QStringLiteral("Transfer antar akun"));
        connect(transfer, &QAbstractButton::clicked, this, [shown] {
            if (shown)
                shown->openTransfer();
        });
        auto *recordAction = new BdTopBarAction(BdIcons::icon(FinanceIcons::editNote),
                                                QStringLiteral("Catat Transaksi"));
        recordAction->setObjectName(QStringLiteral("financeRecordAction"));
        ProviderContainer *access = &container;
        recordAction->setOnPressed([access] { access->read(financeRecordingProvider)->set(true); });
        auto *transferAction =
            new BdTopBarAction(BdIcons::icon(FinanceIcons::swapHoriz), QStringLiteral("Transfer"));
        transferAction->setObjectName(QStringLiteral("financeTransferAction"));
        transferAction->setOnPressed([shown] {
            if (shown)
                shown->openTransfer();
        });
        m_phone = {record, transfer};
        m_tablet = {recordAction, transferAction};
        for (QWidget *widget : m_phone + m_tablet)
            row->addWidget(widget);
        // Has to follow addWidget(): making a widget visible while it has no parent would open it
        // as a window of its own. The choice made here is provisional, because without a parent
        // window() is this widget itself; the show event decides again.
        fit();
    }
    // Measures the window, as FinancePage::isTablet() does, so the actions and the page's layout
    // change over at the same width. Its own size would say little, being just the room the
    // buttons need.
    void fit()
    {
        const bool tablet = BreakpointX::isTablet(window()->size());
        for (QWidget *widget : std::as_const(m_phone))
            widget->setVisible(!tablet);
        for (QWidget *widget : std::as_const(m_tablet))
            widget->setVisible(tablet);
    }

protected:
    // Show is the first moment when the real window can be measured; Resize catches later changes.
    // The event still goes on to QWidget, which does the normal handling.
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::Show || event->type() == QEvent::Resize)
            fit();
        return QWidget::event(event);
    }

private:
    QList<QWidget *> m_phone;
    QList<QWidget *> m_tablet;
};

} // namespace

// A snapshot of one account: the tile keeps labels, not the entry, so a new balance needs a new
// tile, which renderSummary() makes. Without a subtype the second line is left out rather than
// shown blank.
AccountListTile::AccountListTile(const AccountWithBalance &entry, std::function<void()> onTap,
                                 QWidget *parent)
    : QWidget(parent)
    , m_onTap(std::move(onTap))
{
    setObjectName(QStringLiteral("accountListTile"));
    setCursor(Qt::PointingHandCursor);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, AppTheme::tilePaddingY, 16, AppTheme::tilePaddingY);
    row->setSpacing(16);
    row->addWidget(financeIcon(BdIcons::icon(BdIcon::AccountBalanceWallet)));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_name = financeLabel(accountDisplayName(entry.account.name), AppTextRole::ListTitle);
    texts->addWidget(m_name);
    const QString subtype = entry.account.subtype.value_or(QString());
    if (!subtype.isEmpty())
        texts->addWidget(financeLabel(subtype, AppTextRole::ListSubtitle, AppTextTone::Muted));
    row->addLayout(texts, 1);
    m_chip = new BalanceChip(entry.balance);
    row->addWidget(m_chip);
}

// Gives the name as displayed, after accountDisplayName(), which need not equal the stored one.
QString AccountListTile::name() const
{
    return m_name->text();
}

void AccountListTile::tap()
{
    if (m_onTap)
        m_onTap();
}

// Qt sends the release to the widget that was pressed even when the pointer has moved off it.
// Testing the position lets the user cancel a tap by dragging away before letting go.
void AccountListTile::mouseReleaseEvent(QMouseEvent *event)
{
    if (rect().contains(event->position().toPoint()))
        tap();
    QWidget::mouseReleaseEvent(event);
}

// Builds the fixed frame first: m_async wraps m_modes, which stacks the empty state, the phone
// layout and the tablet layout. The rows, the pane and the record form come later from render().
// The listeners and the first render() stand at the end because they use the widgets made above.
FinancePage::FinancePage(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
{
    setObjectName(QStringLiteral("financePage"));
    m_empty = new BdEmptyState(BdIcons::icon(BdIcon::AccountBalanceWallet),
                               QStringLiteral("Belum ada akun"));
    m_empty->setMessage(QStringLiteral("Tambahkan akun kas/bank untuk mulai mencatat keuangan."));
    m_empty->setAction(QStringLiteral("Kelola Akun"), [this] { openManage(); });

    m_phone = new QWidget;
    auto *phoneColumn = new QVBoxLayout(m_phone);
    phoneColumn->setContentsMargins(0, 0, 0, 0);
    phoneColumn->setSpacing(0);
    m_tabs = new BdTabBar(BdTabBar::Fit::Fill);
    m_tabs->setObjectName(QStringLiteral("financeTabs"));
    m_tabs->addTab(QStringLiteral("Ringkasan"));
    m_tabs->addTab(QStringLiteral("Riwayat Transaksi"));
    m_phoneStack = new QStackedWidget;
    auto *summary = new QWidget;
    m_summary = new QVBoxLayout(summary);
    m_summary->setContentsMargins(0, 8, 0, 16);
    m_summary->setSpacing(0);
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(summary);
    m_phoneStack->addWidget(scroll);
    // Connected after the tabs are added, so the change signal from adding the first one isn't
    // handled here. The history view is created when its tab is first opened; as the summary
    // already holds index 0, it lands on index 1 and tab and stack indexes match.
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) {
        if (index == 1 && !m_history) {
            m_history = new StatementsView(m_container, StatementsView::Mode::Tab);
            m_phoneStack->addWidget(m_history);
        }
        m_phoneStack->setCurrentIndex(index);
    });
    phoneColumn->addWidget(m_tabs);
    phoneColumn->addWidget(bdRule(Qt::Horizontal));
    phoneColumn->addWidget(m_phoneStack, 1);

    m_tablet = new QWidget;
    auto *tabletColumn = new QVBoxLayout(m_tablet);
    tabletColumn->setContentsMargins(0, 0, 0, 0);
    m_paneStack = new QStackedWidget;
    tabletColumn->addWidget(m_paneStack);

    m_modes = new QStackedWidget;
    m_modes->addWidget(m_empty);
    m_modes->addWidget(m_phone);
    m_modes->addWidget(m_tablet);
    m_async = new BdAsyncView(m_modes);
    m_async->setErrorText([](const std::exception_ptr &error) { return errorCode(error); });
    // Only the balances decide whether the error view appears, but a retry restarts the total as
    // well, since it may have failed along with them.
    m_async->setOnRetry([this] {
        retryOf(m_container, accountsBalanceProvider)();
        retryOf(m_container, totalCashBankProvider)();
    });
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_async);

    container.listen<std::shared_ptr<FutureNotifier<QList<AccountWithBalance>>>>(
        accountsBalanceProvider, this, [this](const auto &) { render(); });
    container.listen<std::shared_ptr<FutureNotifier<qint64>>>(totalCashBankProvider, this,
                                                              [this](const auto &) { render(); });
    container.listen<std::shared_ptr<ValueNotifier<std::optional<QString>>>>(
        selectedAccountIdProvider, this, [this](const auto &) { render(); });
    container.listen<std::shared_ptr<ValueNotifier<bool>>>(financeRecordingProvider, this,
                                                           [this](const auto &) { render(); });
    // At this point the page may have no parent, so isTablet() may be measuring the page itself;
    // showEvent() renders again with the real window.
    render();
}

// Null until a recording starts in the tablet layout. If the window then narrows, the form stays
// in the hidden pane stack with its input, because only renderPane() removes it.
RecordForm *FinancePage::paneForm() const
{
    return m_form;
}

// Null unless the async view is showing data, because m_modes keeps its last current widget even
// while loading or an error covers it.
QWidget *FinancePage::shownLayout() const
{
    if (m_async->mode() != BdAsyncView::Mode::Data)
        return nullptr;
    return m_modes->currentWidget();
}

bool FinancePage::isTablet() const
{
    return BreakpointX::isTablet(window()->size());
}

// A resize can cross the tablet breakpoint, so the layout is chosen again each time. Whatever
// render() calls must therefore stand being repeated without losing what the user has typed.
void FinancePage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    render();
}

void FinancePage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    render();
}

// The single entry point for redrawing. The balances drive the async view, and the callback fills
// in the layout once there is a list. An empty list shows the invitation to add accounts on any
// window size, before the total is looked at.
void FinancePage::render()
{
    const auto &state = m_container.read(accountsBalanceProvider)->state();
    m_async->setValue(state, [this](const QList<AccountWithBalance> &accounts) {
        if (accounts.isEmpty()) {
            m_modes->setCurrentWidget(m_empty);
            return;
        }
        // While the total loads, the listed balances stand in for it.
        const auto &totalState = m_container.read(totalCashBankProvider)->state();
        qint64 total = 0;
        // Without a value for the total, balances of 100 and 250 give 350 here, and the figure is
        // replaced when the provider's notification renders again.
        if (totalState.hasValue()) {
            total = totalState.value();
        } else {
            for (const AccountWithBalance &entry : accounts)
                total += entry.balance;
        }
        // The layout not chosen keeps its old content. That stays out of sight, as switching
        // layouts goes through here and refills the one about to be shown.
        if (isTablet()) {
            m_modes->setCurrentWidget(m_tablet);
            renderPane(accounts, total);
        } else {
            m_modes->setCurrentWidget(m_phone);
            renderSummary(accounts, total);
        }
    });
}

// Rebuilds the whole list instead of updating rows, so added, renamed and deleted accounts need no
// separate handling.
void FinancePage::renderSummary(const QList<AccountWithBalance> &accounts, qint64 total)
{
    bdClearLayout(m_summary);
    // These pointers refer to rows of the layout just cleared, so the two must be emptied
    // together.
    m_tiles.clear();
    auto *totalRow = new QHBoxLayout;
    totalRow->setContentsMargins(16, 12, 16, 12);
    totalRow->addWidget(financeLabel(QStringLiteral("Total Kas & Bank"), AppTextRole::TitleSmall),
                        1);
    m_total = financeLabel(Money::format(total), AppTextRole::TitleMedium);
    m_total->setObjectName(QStringLiteral("financeTotal"));
    m_total->setStyleSheet(QStringLiteral("font-weight: 700;"));
    totalRow->addWidget(m_total);
    m_summary->addLayout(totalRow);
    m_summary->addWidget(financeDivider());
    auto *heading =
        financeLabel(QStringLiteral("Akun"), AppTextRole::LabelLarge, AppTextTone::Muted);
    heading->setContentsMargins(16, 12, 16, 4);
    m_summary->addWidget(heading);
    for (const AccountWithBalance &entry : accounts) {
        // Copied for the tap handler, which runs long after this loop, when the entry it was read
        // from may no longer exist.
        const QString id = entry.account.id;
        const std::optional<QString> name = entry.account.name;
        auto *tile = new AccountListTile(
            entry, [this, id, name] { AccountStatementsPage::push(this, m_container, id, name); });
        m_summary->addWidget(tile);
        m_tiles.append(tile);
    }
    m_summary->addWidget(financeDivider());
    auto *manage = new FinanceTapRow;
    manage->setObjectName(QStringLiteral("financeManageRow"));
    auto *manageRow = new QHBoxLayout(manage);
    manageRow->setContentsMargins(16, 12, 16, 12);
    manageRow->setSpacing(16);
    manageRow->addWidget(financeIcon(BdIcons::icon(FinanceIcons::tune)));
    manageRow->addWidget(financeLabel(QStringLiteral("Kelola Akun"), AppTextRole::ListTitle), 1);
    manageRow->addWidget(financeIcon(BdIcons::icon(BdIcon::ChevronRight)));
    manage->setOnTap([this] { openManage(); });
    m_summary->addWidget(manage);
    // Takes up the spare height, so a short list stays at the top instead of being spread out.
    m_summary->addStretch(1);
}

// Shows the record form or the statements pane. With "b" selected and balances a = 100 and b =
// 250, the pane gets 250; with nothing selected it gets the total.
void FinancePage::renderPane(const QList<AccountWithBalance> &accounts, qint64 total)
{
    std::optional<QString> selected = m_container.read(selectedAccountIdProvider)->state();
    // Doubles as the sign that the account was found. Being optional, it keeps an account with
    // balance 0 apart from one that is missing.
    std::optional<qint64> selectedBalance;
    for (const AccountWithBalance &entry : accounts)
        if (selected && entry.account.id == *selected)
            selectedBalance = entry.balance;
    // An account deleted elsewhere no longer counts as chosen.
    if (!selectedBalance)
        selected.reset();

    if (m_container.read(financeRecordingProvider)->state()) {
        // Created once per recording and reused by later renders, so a resize or a new balance
        // doesn't wipe the input. For the same reason the selected account is only a preset:
        // choosing another one later doesn't change an open form.
        if (!m_form) {
            ProviderContainer *access = &m_container;
            // Runs after a save and after a cancel. It lowers the flag and leaves the removal to
            // the render that follows, so the form is taken down in one place.
            m_form = new RecordForm(m_container, selected, [access] {
                access->read(financeRecordingProvider)->set(false);
            });
            m_paneStack->addWidget(m_form);
        }
        m_paneStack->setCurrentWidget(m_form);
        return;
    }
    if (m_form) {
        // This render can be running inside the form's own button or result callback, so the form
        // must outlive the call; deleteLater() waits for the event loop. Clearing the pointer
        // makes the next recording start with a fresh form.
        m_form->deleteLater();
        m_form = nullptr;
    }
    if (!m_pane) {
        m_pane = new StatementsView(m_container, StatementsView::Mode::Pane);
        m_paneStack->addWidget(m_pane);
    }
    m_paneStack->setCurrentWidget(m_pane);
    ProviderContainer *access = &m_container;
    // The pane is kept and given new data on each render. Its choice goes to the provider rather
    // than straight back into the pane, and returns here through the listener.
    m_pane->setPane(selected, selectedBalance.value_or(total), accounts,
                    [access](const std::optional<QString> &id) {
                        access->read(selectedAccountIdProvider)->set(id);
                    });
}

// On tablets the accounts page is a route of its own; on phones it is pushed over this page.
void FinancePage::openManage()
{
    if (isTablet()) {
        m_container.read(routerProvider)->go(QStringLiteral("/financeAccountsPage"));
        return;
    }
    // The balances follow the accounts table: nothing to refresh when the page closes.
    AccountsManagePage::push(this, m_container, [] {});
}

// The outcome is ignored because the page redraws from the providers it listens to, not from the
// sheet's answer.
void FinancePage::openTransfer()
{
    openFinanceSheet<TransferSheet>(this, new TransferSheet(m_container), [](bool) {});
}

// The form needs a way to close a page that can only be created around the finished form. The
// shared holder breaks that circle: the callback keeps it empty at first, and push() fills it. If
// the page is already gone, the pointer inside is null and closing is skipped.
void FinancePage::pushRecord()
{
    auto holder = std::make_shared<QPointer<FinancePushedPage>>();
    auto *form = new RecordForm(m_container, std::nullopt, [holder] {
        if (*holder)
            (*holder)->close();
    });
    *holder = FinancePushedPage::push(this, QStringLiteral("Catat Transaksi"), form);
}

// The page goes in as the shell's body and the actions beside it, so the page must be created
// first for the actions to point at.
QWidget *FinancePage::shellPage(const RoutePageContext &context, QWidget *parent)
{
    auto *page = new FinancePage(context.container);
    AppShellOptions options;
    options.title = QStringLiteral("Transaksi");
    options.titleView = new BranchPageTitle(context.container, QStringLiteral("Keuangan"), false);
    // Phones only: the scaffold shows it there; tablets keep it out of sight.
    options.titleView->hide();
    options.toolbarHeight = 68;
    options.body = page;
    options.actions = {new FinanceTopActions(page, context.container)};
    options.endDrawer = new StmtFilterDrawer(context.container);
    return new AppShell(context.container, context.location, context.pushed, std::move(options),
                        parent);
}
