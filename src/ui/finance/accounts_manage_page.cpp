/*
 * Shows the cash and bank accounts as a list and lets the user add, rename and delete them. The
 * page listens to accountsBalanceProvider, and render() rebuilds the rows from that provider's
 * state; the add, rename and delete steps go through FinanceActions and never touch the rows
 * themselves. Adding and renaming each open a sheet whose finished signal carries a bool, and the
 * page reads the rest of the outcome from the sheet or from a result shared with it. Deleting runs
 * in three steps that must stay in order: ask for a blocking reason, confirm with the user, then
 * remove. The same page widget is built either inside the app shell or on a pushed finance page,
 * each with its own add button.
 */
#include "ui/finance/accounts_manage_page.h"

#include "ui/core/navigation/router/route_page_registry.h"
#include "ui/core/navigation/app_shell.h"
#include "application/core/providers/provider_container.h"
#include "application/core/providers/table_watch.h"
#include "ui/core/theme/app_theme.h"
#include "foundation/utils/account_display_name.h"
#include "foundation/utils/error_code.h"
#include "foundation/utils/money.h"
#include "ui/core/widgets/bd_async_view.h"
#include "ui/core/widgets/bd_button.h"
#include "ui/core/widgets/bd_confirm.h"
#include "ui/core/widgets/bd_dialog.h"
#include "ui/core/widgets/bd_empty_state.h"
#include "ui/core/widgets/bd_icon_button.h"
#include "ui/core/widgets/bd_icon_label.h"
#include "ui/core/widgets/bd_icons.h"
#include "ui/core/widgets/bd_segmented.h"
#include "ui/core/widgets/bd_use_case.h"
#include "ui/core/widgets/bd_tappable.h"
#include "ui/core/widgets/bd_text_field.h"
#include "ui/core/widgets/bd_top_bar_action.h"
#include "application/finance/finance_actions.h"
#include "application/finance/finance_providers.h"
#include "application/finance/data/account_in_use_exception.h"
#include "ui/finance/finance_forms.h"
#include "ui/finance/finance_widgets.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// One account: wallet, name, type • balance, and the delete button.
class AccountRow final : public FinanceTapRow
{
public:
    // Takes over deleteButton: adding it to the row's layout makes it a child of the row, so
    // deleting the row deletes the button with it. The text column has the only stretch, so it
    // takes the spare width and keeps the button at the right edge.
    AccountRow(const QString &title, const QString &subtitle, QWidget *deleteButton)
    {
        setObjectName(QStringLiteral("accountRow"));
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(16, AppTheme::tilePaddingY, 8, AppTheme::tilePaddingY);
        row->setSpacing(16);
        auto *icon = financeIcon(BdIcons::icon(BdIcon::AccountBalanceWallet));
        row->addWidget(icon);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(financeLabel(title, AppTextRole::ListTitle));
        texts->addWidget(financeLabel(subtitle, AppTextRole::ListSubtitle, AppTextTone::Muted));
        row->addLayout(texts, 1);
        row->addWidget(deleteButton);
    }
};

// Why an account stays: the reason and one button.
class BlockedDeleteDialog final : public BdDialog
{
public:
    BlockedDeleteDialog(QWidget *context, const QString &reason)
        : BdDialog(context, QStringLiteral("Akun tidak dapat dihapus"))
    {
        auto *text = financeLabel(reason, AppTextRole::BodyMedium, AppTextTone::Muted);
        // Without wrapping, a long reason would stay on one line and widen the dialog.
        text->setWordWrap(true);
        body()->addWidget(text);
        BdButton *ok = addAction(QStringLiteral("Mengerti"), BdButtonVariant::Primary);
        ok->setOnPressed([this] { accept(); });
    }
};

} // namespace

// Matches without regard to case, so "CASH" and "Cash" both give "Kas". A missing or empty subtype
// gives "-", and an unknown one comes back in its own spelling, not lowercased: "Savings" stays
// "Savings".
QString accountTypeLabel(const std::optional<QString> &subtype)
{
    if (!subtype || subtype->isEmpty())
        return QStringLiteral("-");
    const QString lower = subtype->toLower();
    if (lower == QStringLiteral("cash"))
        return QStringLiteral("Kas");
    if (lower == QStringLiteral("bank"))
        return QStringLiteral("Bank");
    return *subtype;
}

// Builds the widgets once; later changes only refill m_list and switch between the empty state and
// the scroll area. m_empty, m_list, m_scroll and m_async must all exist before the final render(),
// which uses each of them.
AccountsManagePage::AccountsManagePage(ProviderContainer &container, bool inShell, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_inShell(inShell)
{
    setObjectName(QStringLiteral("accountsManagePage"));
    m_empty = new BdEmptyState(BdIcons::icon(BdIcon::AccountBalanceWallet),
                               QStringLiteral("Belum ada akun"));
    m_empty->setMessage(QStringLiteral("Tambahkan akun kas/bank untuk mulai mencatat keuangan."));
    m_empty->setAction(QStringLiteral("Tambah Akun"), [this] { add(); });
    m_listHost = new QWidget;
    m_list = new QVBoxLayout(m_listHost);
    m_list->setContentsMargins(0, 0, 0, 0);
    m_list->setSpacing(0);
    auto *scrolled = new QWidget;
    auto *scrolledColumn = new QVBoxLayout(scrolled);
    scrolledColumn->setContentsMargins(0, 0, 0, 0);
    scrolledColumn->addWidget(m_listHost);
    // The stretch takes the height left under a short list, so its rows stay together at the top.
    scrolledColumn->addStretch(1);
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(scrolled);
    m_scroll = scroll;
    auto *stack = new QWidget;
    auto *stackColumn = new QVBoxLayout(stack);
    stackColumn->setContentsMargins(0, 0, 0, 0);
    stackColumn->addWidget(m_empty);
    stackColumn->addWidget(scroll);
    m_async = new BdAsyncView(stack);
    m_async->setErrorText([](const std::exception_ptr &error) { return errorCode(error); });
    m_async->setOnRetry(retryOf(m_container, accountsBalanceProvider));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_async);
    // Tied to this page, the listener calls render() without using the value it is handed, because
    // render() reads the provider again itself.
    container.listen<std::shared_ptr<FutureNotifier<QList<AccountWithBalance>>>>(
        accountsBalanceProvider, this, [this](const auto &) { render(); });
    // Draws the state the provider already has, so the page does not depend on a later change to
    // show something.
    render();
}

// The title and subtitle of each row in display order, as the last rebuild in render() left them.
QList<QStringList> AccountsManagePage::rowTexts() const
{
    return m_rowTexts;
}

// Rebuilds the whole list instead of patching it, so rows, m_rows and m_rowTexts always come from
// the same set of accounts. Row pointers from before a rebuild are dead after it.
void AccountsManagePage::render()
{
    const auto &state = m_container.read(accountsBalanceProvider)->state();
    m_async->setValue(state, [this](const QList<AccountWithBalance> &accounts) {
        // The two are opposites, so exactly one of them is shown for loaded data.
        m_empty->setVisible(accounts.isEmpty());
        m_scroll->setVisible(!accounts.isEmpty());
        // Deleting a row widget also takes its item out of m_list, since a Qt layout drops a child
        // that is destroyed. The loop below therefore meets only the dividers, which m_rows does
        // not track. Running the loop first would leave m_rows with dangling pointers for
        // qDeleteAll to delete again.
        qDeleteAll(m_rows);
        m_rows.clear();
        m_rowTexts.clear();
        while (QLayoutItem *item = m_list->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        for (const AccountWithBalance &entry : accounts) {
            // A copy, because the handlers below capture the account and run long after the list
            // passed to this callback may be gone.
            const Account account = entry.account;
            const QString title = accountDisplayName(account.name);
            const QString subtitle = accountTypeLabel(account.subtype) + QStringLiteral(" • ")
                                     + Money::format(entry.balance);
            auto *remove = new BdIconButton(BdIcons::icon(FinanceIcons::deleteOutline));
            remove->setObjectName(QStringLiteral("accountDelete"));
            remove->setTone(AppTextTone::Error);
            remove->setToolTip(QStringLiteral("Hapus"));
            // The local button named remove hides the method, hence this->remove in the handler.
            connect(remove, &QAbstractButton::clicked, this,
                    [this, account] { this->remove(account); });
            auto *row = new AccountRow(title, subtitle, remove);
            row->setOnTap([this, account] { rename(account); });
            // A divider goes before each row but the first, so three accounts give row, divider,
            // row, divider, row. The check relies on m_rows being extended only after the row is
            // placed.
            if (!m_rows.isEmpty())
                m_list->addWidget(financeDivider());
            m_list->addWidget(row);
            m_rows.append(row);
            m_rowTexts.append({title, subtitle});
        }
    });
}

// The sheet's callback gets only a bool, so the write's result travels through a WriteResult that
// both sides share. The sheet fills it before it reports true. The pointer to the page is guarded
// because the page may be gone by the time the sheet ends.
void AccountsManagePage::add()
{
    auto result = std::make_shared<WriteResult>();
    auto *sheet = new AddAccountSheet(m_container, result);
    QPointer<AccountsManagePage> page(this);
    openFinanceSheet<AddAccountSheet>(this, sheet, [page, result](bool added) {
        if (!added || !page)
            return;
        showFinanceWriteDone(page, QStringLiteral("Akun ditambahkan"), *result);
    });
}

// The sheet only edits text; the write starts here after it has finished. An account without a
// name opens with an empty field.
void AccountsManagePage::rename(const Account &account)
{
    auto *sheet = new RenameSheet(account.name.value_or(QString()));
    QPointer<RenameSheet> shown(sheet);
    QPointer<AccountsManagePage> page(this);
    // Copied now, since account may refer to the copy held by the tapped row's handler, and a
    // render() while the sheet is open deletes that row.
    const QString id = account.id;
    openFinanceSheet<RenameSheet>(this, sheet, [page, shown, id](bool saved) {
        if (!saved || !shown || !page)
            return;
        const QString name = shown->text();
        // The text is already trimmed, so a name of spaces only ends here and the old name stays.
        if (name.isEmpty())
            return;
        AccountsManagePage *shownPage = page.data();
        bdRunUseCase(shownPage, FinanceActions::renameAccount(shownPage->m_container, id, name),
                     BdOutcome<WriteResult>{
                         .done =
                             [shownPage](const WriteResult &result) {
                                 showFinanceWriteDone(
                                     shownPage, QStringLiteral("Nama akun diperbarui"), result);
                             },
                         .describe = bdErrorCode});
    });
}

// Asks first whether something blocks the deletion. A reason ends the flow with a dialog that
// shows it; only an absent reason leads on to the confirmation.
void AccountsManagePage::remove(const Account &account)
{
    bdRunUseCase(this, FinanceActions::deleteBlockReason(m_container, account.id),
                 BdOutcome<std::optional<QString>>{
                     .done =
                         [this, account](const std::optional<QString> &reason) {
                             if (reason) {
                                 (new BlockedDeleteDialog(this, *reason))->open();
                                 return;
                             }
                             confirmRemove(account);
                         },
                     .describe = bdErrorCode});
}

// The dialog answers later, so the account is captured by value and the page through a guarded
// pointer; a refusal or a destroyed page ends the flow without a write.
void AccountsManagePage::confirmRemove(const Account &account)
{
    QPointer<AccountsManagePage> page(this);
    bdConfirm(this,
              QStringLiteral("\"") + accountDisplayName(account.name)
                  + QStringLiteral("\" akan dihapus. Mutasi yang sudah tercatat tidak ikut "
                                   "terhapus."),
              QStringLiteral("Hapus akun?"), [page, account](bool confirmed) {
                  if (confirmed && page)
                      page->removeConfirmed(account);
              });
}

void AccountsManagePage::removeConfirmed(const Account &account)
{
    // A failure is the account in use since the check (AccountInUseException) or the store's.
    bdRunUseCase(this, FinanceActions::removeAccount(m_container, account.id),
                 BdOutcome<WriteResult>{.done =
                                            [this](const WriteResult &result) {
                                                showFinanceWriteDone(
                                                    this, QStringLiteral("Akun dihapus"), result);
                                            },
                                        .describe = bdErrorCode});
}

QWidget *AccountsManagePage::shellPage(const RoutePageContext &context, QWidget *parent)
{
    auto *page = new AccountsManagePage(context.container, true);
    auto *addAction = new BdTopBarAction(BdIcons::icon(BdIcon::Add), QStringLiteral("Tambah Akun"));
    addAction->setObjectName(QStringLiteral("accountsAddAction"));
    // The action and the page are separate widgets, so the press checks that the page still
    // exists.
    QPointer<AccountsManagePage> shown(page);
    addAction->setOnPressed([shown] {
        if (shown)
            shown->add();
    });
    AppShellOptions options;
    options.title = QStringLiteral("Akun Kas & Bank");
    options.body = page;
    options.actions = {addAction};
    return new AppShell(context.container, context.location, context.pushed, std::move(options),
                        parent);
}

// Returns the accounts page itself, not the pushed page around it. The closed handler is optional.
AccountsManagePage *AccountsManagePage::push(QWidget *context, ProviderContainer &container,
                                             std::function<void()> closed)
{
    auto *page = new AccountsManagePage(container, false);
    auto *trailing = new QWidget;
    auto *row = new QHBoxLayout(trailing);
    row->setContentsMargins(0, 0, 0, 0);
    auto *line = new QFrame;
    line->setFrameShape(QFrame::VLine);
    line->setFixedHeight(24);
    row->addWidget(line);
    auto *addButton = new BdButton(QStringLiteral("+ Tambah"), BdButtonVariant::Text);
    addButton->setObjectName(QStringLiteral("accountsAddButton"));
    addButton->setExpand(false);
    QPointer<AccountsManagePage> shown(page);
    addButton->setOnPressed([shown] {
        if (shown)
            shown->add();
    });
    row->addWidget(addButton);
    FinancePushedPage *pushed =
        FinancePushedPage::push(context, QStringLiteral("Kelola Akun"), page, trailing);
    // Calling an empty std::function throws, so only a filled one is connected. With pushed as
    // both sender and context, the connection ends with it.
    if (closed)
        QObject::connect(pushed, &FinancePushedPage::closed, pushed, std::move(closed));
    return page;
}

AddAccountSheet::AddAccountSheet(ProviderContainer &container, std::shared_ptr<WriteResult> result,
                                 QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_result(std::move(result))
{
    setObjectName(QStringLiteral("addAccountSheet"));
    m_name = new BdTextField;
    m_name->setLabel(QStringLiteral("Nama akun"));
    m_type = new BdSegmented;
    // The value is what gets saved and the second text is what the user sees. A saved "Cash" is
    // lowercased by accountTypeLabel and shows as "Kas" in the list.
    m_type->setSegments({{QStringLiteral("Cash"), QStringLiteral("Kas")},
                         {QStringLiteral("Bank"), QStringLiteral("Bank")}});
    m_type->setValue(m_subtype);
    // Keeps the choice in m_subtype, which save() reads, and sets it back on the control so both
    // agree.
    m_type->setOnChanged([this](const QVariant &value) {
        m_subtype = value.toString();
        m_type->setValue(m_subtype);
    });
    m_balance = new BdTextField;
    m_balance->setLabel(QStringLiteral("Saldo awal (opsional)"));
    m_balance->setMoney(true);
    m_balance->setHint(QStringLiteral("0"));
    m_save = new BdButton(QStringLiteral("Simpan"), BdButtonVariant::Primary);
    m_save->setOnPressed([this] { save(); });
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    column->addWidget(financeLabel(QStringLiteral("Tambah Akun"), AppTextRole::TitleMedium));
    column->addWidget(m_name);
    column->addWidget(m_type);
    column->addWidget(m_balance);
    column->addWidget(m_save);
}

void AddAccountSheet::setSaving(bool saving)
{
    m_saving = saving;
    m_save->setLoading(saving);
}

// Ignores a press while a write is running, so a double press cannot add the account twice, and
// leaves the sheet open when the trimmed name is empty. Only a failure turns the saving state off
// again, for another try with the fields as they are; on success the sheet finishes with it still
// on.
void AddAccountSheet::save()
{
    const QString name = m_name->text().trimmed();
    if (m_saving || name.isEmpty())
        return;
    // Set before the write starts, so that the failed handler, whenever it runs, comes after it
    // and can clear it.
    setSaving(true);
    const qint64 opening = Money::parse(m_balance->text());
    const QString subtype = m_subtype;
    bdRunUseCase(this, FinanceActions::addAccount(m_container, name, opening, subtype),
                 BdOutcome<WriteResult>{.done =
                                            [this](const WriteResult &result) {
                                                *m_result = result;
                                                // Must follow the assignment above, because the page
                                                // reads the shared result once the sheet reports
                                                // true.
                                                Q_EMIT finished(true);
                                            },
                                        .failed = [this] { setSaving(false); },
                                        .describe = bdErrorCode});
}

// Writes nothing itself: submitting the field and pressing the button both just report true, even
// with an empty name, and the page then fetches text() and decides.
RenameSheet::RenameSheet(const QString &current, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("renameSheet"));
    m_name = new BdTextField;
    m_name->setLabel(QStringLiteral("Nama akun"));
    m_name->setTextCapitalization(BdTextCapitalization::Sentences);
    m_name->setText(current);
    m_name->setOnSubmitted([this](const QString &) { Q_EMIT finished(true); });
    m_save = new BdButton(QStringLiteral("Simpan"), BdButtonVariant::Primary);
    m_save->setOnPressed([this] { Q_EMIT finished(true); });
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    column->addWidget(financeLabel(QStringLiteral("Ubah Nama Akun"), AppTextRole::TitleMedium));
    column->addWidget(m_name);
    column->addWidget(m_save);
}

QString RenameSheet::text() const
{
    return m_name->text().trimmed();
}
