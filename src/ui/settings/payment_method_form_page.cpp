/*
 * Adds a payment method, or edits and deletes an existing one, in a single form. An empty m_method
 * means adding; a set one fills the fields and picks the titles and buttons. The name and type
 * live in their widgets until save() reads them, while the receiving account lives in m_chosen,
 * which pickAccount() changes through chooseAccount() and render() shows. save() and remove() both
 * go through setBusy(), so only one of them runs at a time, and both close the page on success.
 */
#include "ui/settings/payment_method_form_page.h"

#include "ui/core/navigation/pushed_page.h"
#include "ui/core/theme/app_theme.h"
#include "foundation/utils/account_display_name.h"
#include "foundation/utils/run_async.h"
#include "ui/core/widgets/bd_bottom_sheet.h"
#include "ui/core/widgets/bd_button.h"
#include "ui/core/widgets/bd_confirm.h"
#include "ui/core/widgets/bd_icons.h"
#include "ui/core/widgets/bd_list_tile.h"
#include "ui/core/widgets/bd_picker_field.h"
#include "ui/core/widgets/bd_segmented.h"
#include "ui/core/widgets/bd_snackbar.h"
#include "ui/core/widgets/bd_use_case.h"
#include "ui/core/widgets/bd_text_field.h"
#include "application/finance/finance_providers.h"
#include "application/settings/settings_actions.h"
#include "ui/settings/payment_methods_page.h"
#include "ui/common/settings_detail_layout.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace {

constexpr BdIcon saveIcon = static_cast<BdIcon>(0xe161);
constexpr BdIcon blockIcon = static_cast<BdIcon>(0xe14b);

// Finds the display name for an account id. The id itself is returned while the accounts have not
// loaded, and also when none of them matches, so the field still shows that an account is chosen.
QString accountName(ProviderContainer &container, const QString &id)
{
    const AsyncValue<QList<Account>> &accounts = container.read(accountsProvider)->state();
    if (accounts.hasValue())
        for (const Account &account : accounts.value())
            if (account.id == id)
                return titleCaseDisplayName(account.name, account.id);
    return id;
}

} // namespace

PaymentMethodFormPage::PaymentMethodFormPage(ProviderContainer &container,
                                             std::optional<SettingPaymentMethod> method,
                                             QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_method(std::move(method))
{
    setObjectName(QStringLiteral("paymentMethodFormPage"));
    setAutoFillBackground(true);
    const bool editing = m_method.has_value();
    // An empty account id is treated like a missing one. Otherwise m_chosen would be set to "",
    // and the picker would show a blank name in place of the hint, with the warning about
    // unrecorded sales hidden.
    if (editing && m_method->receiptAccount && !m_method->receiptAccount->isEmpty())
        m_chosen = m_method->receiptAccount;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new PushedPageBar(editing ? QStringLiteral("Ubah Metode Pembayaran")
                                                : QStringLiteral("Tambah Metode Pembayaran")));

    m_name = new BdTextField;
    m_name->setObjectName(QStringLiteral("methodNameField"));
    m_name->setLabel(QStringLiteral("Nama metode"));
    m_name->setHint(QStringLiteral("mis. GoPay, ShopeePay, Dana"));
    m_name->setText(editing ? m_method->label : QString());
    m_type = new BdSegmented;
    m_type->setSegments({{QStringLiteral("cash"), QStringLiteral("Tunai")},
                         {QStringLiteral("cashless"), QStringLiteral("Non-tunai")}});
    // A new method starts as "cashless"; an edited one keeps its stored type.
    m_type->setValue(editing ? m_method->type : QStringLiteral("cashless"));
    // The control itself holds the chosen type: the handler writes the new value into it, and
    // save() reads it back from there.
    m_type->setOnChanged([this](const QVariant &value) { m_type->setValue(value); });
    m_account = new BdPickerField;
    m_account->setObjectName(QStringLiteral("methodAccountField"));
    m_account->setOnTap([this] { pickAccount(); });
    m_noAccount = new QLabel(QStringLiteral("Tanpa akun penerima, penjualan via metode ini tidak "
                                            "tercatat ke saldo Keuangan."));
    m_noAccount->setWordWrap(true);
    AppTheme::setTextRole(m_noAccount, AppTextRole::BodySmall);
    AppTheme::setTextTone(m_noAccount, AppTextTone::Muted);
    const auto caption = [](const QString &text) {
        auto *label = new QLabel(text);
        AppTheme::setTextRole(label, AppTextRole::LabelLarge);
        return label;
    };
    auto *fields = new QWidget;
    auto *fieldColumn = new QVBoxLayout(fields);
    fieldColumn->setContentsMargins(0, 0, 0, 0);
    fieldColumn->setSpacing(10);
    fieldColumn->addWidget(m_name);
    fieldColumn->addWidget(caption(QStringLiteral("Tipe")));
    fieldColumn->addWidget(m_type);
    fieldColumn->addWidget(caption(QStringLiteral("Akun penerima")));
    fieldColumn->addWidget(m_account);
    fieldColumn->addWidget(m_noAccount);

    m_save =
        new BdButton(editing ? QStringLiteral("Simpan Perubahan") : QStringLiteral("Tambah Metode"),
                     BdButtonVariant::Primary);
    m_save->setObjectName(QStringLiteral("methodSave"));
    m_save->setIcon(BdIcons::icon(editing ? saveIcon : BdIcon::Add));
    QList<QWidget *> children{
        new SettingsSectionCard(BdIcons::icon(BdIcon::Payments),
                                editing ? QStringLiteral("Detail metode")
                                        : QStringLiteral("Metode baru"),
                                QStringLiteral("Nama ini akan tampil sebagai pilihan pembayaran di "
                                               "Kasir dan pada riwayat transaksi."),
                                fields),
        m_save};
    // Built-in methods can be edited but not deleted, so they get no delete button. This is why
    // setBusy() tests m_delete before using it.
    if (editing && !PaymentMethodText::isBuiltIn(m_method->name)) {
        m_delete = new BdButton(QStringLiteral("Hapus metode"), BdButtonVariant::Text);
        m_delete->setObjectName(QStringLiteral("methodDelete"));
        children << m_delete;
    }
    column->addWidget(new SettingsDetailBody(children), 1);
    // The accounts may load after the form opens. Until then the field shows the raw account id,
    // and this redraw replaces it with the name.
    m_container.listen<std::shared_ptr<FutureNotifier<QList<Account>>>>(
        accountsProvider, this, [this](const auto &) { render(); });
    // This first call also connects the buttons, which have no press handlers before it. It has to
    // come after m_save and m_delete are made.
    setBusy(false);
    render();
}

// Draws the account part only, so a change in the account list does not disturb a name or type
// being entered. The note about sales missing from the balance shows just while no account is
// chosen.
void PaymentMethodFormPage::render()
{
    m_account->setText(m_chosen ? accountName(m_container, *m_chosen)
                                : QStringLiteral("Pilih akun (opsional)"));
    m_account->setPlaceholder(!m_chosen);
    m_noAccount->setVisible(!m_chosen);
}

// Both buttons lose their handlers together, so a save cannot start during a deletion or the other
// way round. The loading state shows on the save button in both cases.
void PaymentMethodFormPage::setBusy(bool busy)
{
    m_busy = busy;
    m_save->setLoading(busy);
    m_save->setOnPressed(busy ? BdButton::Handler() : BdButton::Handler([this] { save(); }));
    if (m_delete)
        m_delete->setOnPressed(busy ? BdButton::Handler()
                                    : BdButton::Handler([this] { remove(); }));
}

// Changes the form only; the choice is stored when save() runs.
void PaymentMethodFormPage::chooseAccount(const std::optional<QString> &accountId)
{
    m_chosen = accountId;
    render();
}

// Reads the accounts anew for each opening and builds the sheet once that read has finished, so
// there is a short wait between the tap and the sheet.
void PaymentMethodFormPage::pickAccount()
{
    whenFinished(
        SettingsActions::receiptAccounts(m_container), this, [this](QFuture<QList<Account>> read) {
            // The list stays empty when the read fails, and the sheet still opens, so the user can
            // remove the receiving account even then.
            QList<Account> accounts;
            try {
                accounts = resultOf(read);
            } catch (const std::exception &) {
                // No accounts to offer: only "Tanpa akun" remains.
            }
            auto *body = new QWidget;
            body->setObjectName(QStringLiteral("accountPickerSheet"));
            body->setMaximumWidth(640);
            auto *list = new QVBoxLayout(body);
            auto *heading = new QLabel(QStringLiteral("Pilih akun penerima"));
            AppTheme::setTextRole(heading, AppTextRole::TitleMedium);
            list->addWidget(heading);
            const auto row = [&](const QIcon &icon, const QString &title, bool chosen,
                                 std::optional<QString> id) {
                auto *tile = new BdListTile(icon, title);
                tile->setObjectName(QStringLiteral("accountPickerRow"));
                if (chosen) {
                    auto *check = new QLabel(BdIcons::text(BdIcon::Check));
                    check->setStyleSheet(QStringLiteral("font-family: '%1'; font-size: 20px;")
                                             .arg(QString::fromLatin1(BdIcons::fontFamily)));
                    tile->setTrailing(check);
                }
                // The tap comes after this function has returned, so the id is captured by value;
                // the row's own parameters and the list pointer are gone by then. The choice is
                // applied first and the sheet closed after it, if one is still shown.
                tile->setOnTap([this, id] {
                    chooseAccount(id);
                    if (BdBottomSheet *open = BdBottomSheet::shownOn(this))
                        open->dismiss();
                });
                list->addWidget(tile);
            };
            row(BdIcons::icon(blockIcon), QStringLiteral("Tanpa akun"), !m_chosen, std::nullopt);
            // This hint also appears after a failed read, since both cases leave the list empty.
            if (accounts.isEmpty()) {
                auto *none = new QLabel(
                    QStringLiteral("Belum ada akun. Tambahkan akun lewat menu Keuangan."));
                none->setWordWrap(true);
                list->addWidget(none);
            }
            // Comparing an unset m_chosen with an id gives false, so with no account chosen only
            // the "Tanpa akun" row has the check mark. If the chosen account is no longer in the
            // list, no row has it.
            for (const Account &account : accounts)
                row(BdIcons::icon(BdIcon::AccountBalance),
                    titleCaseDisplayName(account.name, account.id), m_chosen == account.id,
                    account.id);
            (void)BdBottomSheet::open(this, body, 0.8);
        });
}

// Stores the form as a new method or as a change to m_method, which is passed along to tell the
// two apart.
void PaymentMethodFormPage::save()
{
    if (m_busy)
        return;
    // Outer spaces are cut before the test, so "  Dana " is saved as "Dana" and a name of spaces
    // alone is refused as empty.
    const QString label = m_name->text().trimmed();
    if (label.isEmpty()) {
        BdSnackbar::error(this, QStringLiteral("Nama metode wajib diisi"));
        return;
    }
    // Comes after the name check, so a refused name leaves the form usable.
    setBusy(true);
    // Success does not clear the busy state, because the page closes and its buttons should not
    // work again on the way out. A failure clears it, with the entries still in place for another
    // try.
    bdRunUseCase(this,
                 SettingsActions::savePaymentMethod(m_container, m_method, label,
                                                    m_type->value().toString(), m_chosen),
                 BdOutcome<void>{.done = [this] { PushedPage::pop(this, true); },
                                 .failed = [this] { setBusy(false); },
                                 .describe = bdSays(QStringLiteral("Gagal menyimpan metode "
                                                                   "pembayaran"))});
}

// Asks first and deletes only after a yes. Without a method there is nothing to delete, and
// m_method is read without a test from here on.
void PaymentMethodFormPage::remove()
{
    if (m_busy || !m_method)
        return;
    BdConfirmOptions options;
    options.danger = true;
    // The answer comes later, and the page may have been destroyed by then. QPointer turns null in
    // that case, and the callback stops before it touches the page.
    const QPointer<PaymentMethodFormPage> shown(this);
    bdConfirm(this,
              QStringLiteral("Metode \"%1\" akan dihapus. Transaksi lama tidak terpengaruh.")
                  .arg(m_method->label),
              QStringLiteral("Hapus metode?"), options, [shown](bool confirmed) {
                  if (!confirmed || !shown)
                      return;
                  // Busy starts after the confirmation, not before the question, so a cancelled
                  // dialog has nothing to undo.
                  shown->setBusy(true);
                  PaymentMethodFormPage *page = shown.data();
                  // The dialog shows the label, but the deletion goes by name, the same field that
                  // isBuiltIn() tests. The label can be edited in this form and so is not used to
                  // identify the method.
                  bdRunUseCase(
                      page,
                      SettingsActions::deletePaymentMethod(page->m_container, page->m_method->name),
                      BdOutcome<void>{.done = [page] { PushedPage::pop(page, true); },
                                      .failed = [page] { page->setBusy(false); },
                                      .describe = bdSays(QStringLiteral("Gagal menghapus metode "
                                                                        "pembayaran"))});
              });
}
