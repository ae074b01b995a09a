/*
 * Lists the finance accounts in a searchable sheet and answers the id of the one tapped. The
 * constructor builds the fixed parts; render() then fills the row column anew each time
 * accountsProvider reports or the search text changes. It reads both the provider's state and the
 * search field itself, so neither trigger has to pass anything on. A tap emits chosen, which
 * showAccountPickerSheet connects to its caller's callback through PurchaseSheet::open.
 */
#include "ui/purchase/purchase_account_picker.h"

#include "application/core/providers/future_notifier.h"
#include "ui/core/theme/app_theme.h"
#include "foundation/utils/account_display_name.h"
#include "ui/core/widgets/bd_icon_button.h"
#include "ui/core/widgets/bd_icons.h"
#include "ui/core/widgets/bd_list_tile.h"
#include "ui/core/widgets/bd_text_field.h"
#include "ui/purchase/purchase_sheet.h"
#include "application/finance/finance_providers.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

QString purchaseAccountText(const Account &account)
{
    return titleCaseDisplayName(account.name, account.id);
}

QList<Account> purchaseAccountsMatching(const QList<Account> &accounts, const QString &search)
{
    // A search of " KAS " becomes "kas" and finds "Kas Kecil".
    const QString needle = search.trimmed().toLower();
    if (needle.isEmpty())
        return accounts;
    QList<Account> matching;
    for (const Account &account : accounts) {
        // An account without a name is compared as an empty text, so a non-blank search drops it
        // even though its row would show its id.
        if (account.name.value_or(QString()).toLower().contains(needle))
            matching << account;
    }
    return matching;
}

QSize AccountPickerSheet::sizeHint() const
{
    // setFixedHeight() sets the minimum height too, so this reads back the height given to the
    // constructor.
    return {QWidget::sizeHint().width(), minimumHeight()};
}

AccountPickerSheet::AccountPickerSheet(ProviderContainer &container, int height, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
{
    setObjectName(QStringLiteral("accountPickerSheet"));
    setFixedHeight(height);
    auto *close = new BdIconButton(BdIcons::icon(BdIcon::Close));
    close->setObjectName(QStringLiteral("accountPickerClose"));
    connect(close, &QAbstractButton::clicked, this, &AccountPickerSheet::closeRequested);
    QLayout *header = PurchaseSheet::header(QStringLiteral("Pilih Akun"), close);
    m_search = new BdTextField;
    m_search->setObjectName(QStringLiteral("accountPickerSearch"));
    // render() uses m_rows, m_scroll and m_empty unchecked, so the search text must not change
    // before the constructor has made them.
    m_search->setOnChanged([this](const QString &) { render(); });
    QLayout *searchRow = PurchaseSheet::searchRow(m_search, QStringLiteral("Cari akun"));

    auto *content = new QWidget;
    m_rows = new QVBoxLayout(content);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(content);
    m_scroll = scroll;
    m_empty = new QLabel(QStringLiteral("Tidak ada akun"));
    m_empty->setObjectName(QStringLiteral("accountPickerEmpty"));
    m_empty->setAlignment(Qt::AlignCenter);
    AppTheme::setTextTone(m_empty, AppTextTone::Muted);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addLayout(header);
    column->addLayout(searchRow);
    column->addWidget(bdListDivider());
    // The rows and the empty label have the same stretch and render() shows one of the two, so the
    // visible one fills the rest of the sheet.
    column->addWidget(m_scroll, 1);
    column->addWidget(m_empty, 1);

    using Accounts = std::shared_ptr<FutureNotifier<QList<Account>>>;
    container.listen<Accounts>(accountsProvider, this, [this](const Accounts &) { render(); });
    render();
}

QWidget *AccountPickerSheet::rowOf(const QString &id) const
{
    // Relies on the object name that render() gives each tile; null when no tile has it.
    return findChild<QWidget *>(QStringLiteral("account_") + id);
}

void AccountPickerSheet::render()
{
    const auto &state = m_container.read(accountsProvider)->state();
    // Loading and failure both list nothing.
    const QList<Account> loaded =
        state.hasValue() && !state.hasError() ? state.value() : QList<Account>{};
    const QList<Account> shown = purchaseAccountsMatching(loaded, m_search->text());
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            // The layout item does not own its widget, so the tile needs its own disposal. It is
            // hidden at once because deleteLater() leaves it alive until the event loop runs
            // again.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    m_shownIds.clear();
    for (const Account &account : shown) {
        auto *tile = new BdListTile(BdIcons::icon(BdIcon::AccountBalanceWallet),
                                    purchaseAccountText(account));
        tile->setObjectName(QStringLiteral("account_") + account.id);
        tile->setDense(true);
        const QString subtype = account.subtype.value_or(QString()).trimmed();
        if (!subtype.isEmpty())
            tile->setSubtitle(subtype);
        // The tap comes long after this loop, when the account it refers to is gone, so the id is
        // copied into the callback.
        const QString id = account.id;
        tile->setOnTap([this, id] { emit chosen(id); });
        m_rows->addWidget(tile);
        m_shownIds << id;
    }
    // The stretch keeps a short list at the top. It is a layout item without a widget, which is
    // why the clearing loop checks for one.
    m_rows->addStretch(1);
    m_empty->setVisible(shown.isEmpty());
    m_scroll->setVisible(!shown.isEmpty());
}

void showAccountPickerSheet(QWidget *context, ProviderContainer &container,
                            std::function<void(std::optional<QString>)> done)
{
    // The fraction is cut off: a window 999 high gives 599.
    const int height = int(context->window()->height() * 0.6);
    PurchaseSheet::open(context, new AccountPickerSheet(container, height),
                        &AccountPickerSheet::chosen, std::move(done));
}
