/*
 * Builds the two forms that book money by hand, one entry on a single account and a transfer
 * between two, and checks the input before a write starts. Both copy their widgets into plain
 * values, hand those to FinanceActions through bdRunUseCase, and get the busy state and the result
 * back through callbacks. While a write runs, m_saving turns further submits away. A stored write
 * first goes to showFinanceWriteDone and then takes the form's own way out: the done callback for
 * the record form, the finished signal for the transfer sheet.
 */
#include "ui/finance/finance_forms.h"

#include "application/core/providers/provider_container.h"
#include "ui/core/theme/app_theme.h"
#include "foundation/utils/account_display_name.h"
#include "foundation/utils/money.h"
#include "ui/core/widgets/bd_button.h"
#include "ui/core/widgets/bd_card.h"
#include "ui/core/widgets/bd_confirm.h"
#include "ui/core/widgets/bd_icons.h"
#include "ui/core/widgets/bd_segmented.h"
#include "ui/core/widgets/bd_snackbar.h"
#include "ui/core/widgets/bd_use_case.h"
#include "ui/core/widgets/bd_text_field.h"
#include "application/finance/finance_actions.h"
#include "application/finance/finance_providers.h"
#include "ui/finance/finance_widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Returned without a parent; the layout it is added to passes it on to the widget that layout
// belongs to, which then owns it.
QLabel *title(const QString &text)
{
    auto *label = new QLabel(text);
    AppTheme::setTextRole(label, AppTextRole::TitleMedium);
    return label;
}

// Money mode belongs with Money::parse: save() and submit() read the amount back from this field's
// text that way.
BdTextField *moneyField(const QString &label)
{
    auto *field = new BdTextField;
    field->setLabel(label);
    field->setMoney(true);
    return field;
}

// Keeps blank notes out of the stored data: "  sewa " becomes "sewa", while "   " becomes no note
// at all rather than an empty one.
std::optional<QString> noteOrNone(const QString &text)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

} // namespace

// The messages hang on the window, not on the form, because callers close or remove the form right
// after this call. The second message would otherwise lose its place before its turn comes.
void showFinanceWriteDone(QWidget *context, const QString &success, const WriteResult &result)
{
    QPointer<QWidget> window(context->window());
    BdSnackbar::success(window, success);
    if (result.allQueued)
        return;
    // One snackbar shows at a time: the notice follows the success message.
    QTimer::singleShot(BdSnackbar::displayMs, window, [window] {
        if (window)
            BdSnackbar::info(window, WriteResult::notQueuedText);
    });
}

// Wires the fields to m_accountId and m_income, which save() reads instead of asking the widgets.
// The preset account may be missing; the form then opens without a choice and save() insists on
// one. Cancel runs the same done callback as a stored entry, so the owner can't tell from it which
// of the two happened.
RecordForm::RecordForm(ProviderContainer &container, const std::optional<QString> &presetAccount,
                       std::function<void()> done, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_done(std::move(done))
    , m_accountId(presetAccount)
{
    setObjectName(QStringLiteral("recordForm"));
    m_cancel = new BdButton(QStringLiteral("Batal"), BdButtonVariant::Text);
    m_cancel->setExpand(false);
    m_cancel->setOnPressed([this] {
        if (m_done)
            m_done();
    });
    auto *header = new QHBoxLayout;
    header->addWidget(title(QStringLiteral("Catat Transaksi")), 1);
    header->addWidget(m_cancel);

    m_kind = new BdSegmented;
    m_kind->setSegments(
        {{true, QStringLiteral("Pemasukan")}, {false, QStringLiteral("Pengeluaran")}});
    // Must agree with m_income's initial true, or the form would show one kind and book the other
    // until the user touches the control.
    m_kind->setValue(true);
    m_kind->setOnChanged([this](const QVariant &value) {
        m_income = value.toBool();
        m_kind->setValue(m_income);
    });

    // The callback reaches the field through m_account, which is assigned only once the
    // constructor has returned, so it relies on choices arriving after that. It stores the id for
    // save() and sets it on the field, keeping the two alike.
    m_account = new AccountField(container, QStringLiteral("Akun"), [this](const QString &id) {
        m_accountId = id;
        m_account->setAccountId(id);
    });
    m_account->setAccountId(m_accountId);
    m_amount = moneyField(QStringLiteral("Nominal"));
    m_amount->setObjectName(QStringLiteral("recordAmount"));
    auto *pair = new QHBoxLayout;
    pair->setSpacing(12);
    pair->addWidget(m_account, 1);
    pair->addWidget(m_amount, 1);

    m_note = new BdTextField;
    m_note->setLabel(QStringLiteral("Keterangan (opsional)"));
    m_note->setMaxLength(0); // the cloud keeps a note whole
    m_note->setMaxLines(3);

    m_save = new BdButton(QStringLiteral("Simpan"), BdButtonVariant::Primary);
    m_save->setObjectName(QStringLiteral("recordSave"));
    m_save->setFixedWidth(200);
    m_save->setOnPressed([this] { save(); });
    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    actions->addWidget(m_save);

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addLayout(header);
    column->addWidget(m_kind);
    column->addLayout(pair);
    column->addWidget(m_note);
    column->addLayout(actions);
    auto *card = new BdCard;
    card->setMaximumWidth(maxWidth);
    card->setChild(content);

    auto *area = new QWidget;
    auto *areaColumn = new QVBoxLayout(area);
    areaColumn->setContentsMargins(16, 16, 16, 16);
    auto *centred = new QHBoxLayout;
    centred->addStretch(1);
    // The stretch of 100 against 1 on each side gives the card nearly the whole width until it
    // hits maxWidth; the sides then share the rest. With 1000 pixels inside the margins the card
    // takes 640 and each side 180.
    centred->addWidget(card, 100);
    centred->addStretch(1);
    areaColumn->addLayout(centred);
    areaColumn->addStretch(1);
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(area);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);
}

// The flag and the button's loading state change together: the flag is what stops a second save(),
// the button only shows it.
void RecordForm::setSaving(bool saving)
{
    m_saving = saving;
    m_save->setLoading(saving);
}

// Checks, copies the input, then starts the write. A rejected input returns before the saving
// state is set, so the user can correct it and press again at once.
void RecordForm::save()
{
    if (m_saving)
        return;
    const qint64 amount = Money::parse(m_amount->text());
    // A preset can be present yet empty, so both cases are tested. An amount of 0 or less is
    // refused too; the direction comes from m_income, not from a sign.
    if (!m_accountId || m_accountId->isEmpty() || amount < 1) {
        BdSnackbar::error(this, QStringLiteral("Pilih akun & isi nominal"));
        return;
    }
    // Set before the use case is started, so a second press finds the guard closed. In this class
    // only the busy callback opens it again.
    setSaving(true);
    const QString account = *m_accountId;
    const std::optional<QString> note = noteOrNone(m_note->text());
    const bool income = m_income;
    bdRunUseCase(this, FinanceActions::record(m_container, account, amount, note, income),
                 BdOutcome<WriteResult>{.busy = [this](bool busy) { setSaving(busy); },
                                        .done =
                                            [this](const WriteResult &result) {
                                                // Comes before m_done because it looks up the window
                                                // through this form, and m_done may take the form
                                                // out of that window.
                                                showFinanceWriteDone(
                                                    this, QStringLiteral("Transaksi dicatat"),
                                                    result);
                                                if (m_done)
                                                    m_done();
                                            },
                                        .describe = bdErrorCode});
}

// The account fields and the swap button all go through setAccounts(), each passing the side it
// leaves alone from the members. The swap handler here is set again in setSaving(), so a change to
// one must be made in both.
TransferSheet::TransferSheet(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
{
    setObjectName(QStringLiteral("transferSheet"));
    m_fromField = new AccountField(container, QStringLiteral("Dari akun"),
                                   [this](const QString &id) { setAccounts(id, m_to); });
    m_toField = new AccountField(container, QStringLiteral("Ke akun"),
                                 [this](const QString &id) { setAccounts(m_from, id); });
    m_swap = new BdButton(QStringLiteral("Tukar akun"), BdButtonVariant::Text);
    m_swap->setIcon(BdIcons::icon(FinanceIcons::swapVert));
    m_swap->setExpand(false);
    m_swap->setOnPressed([this] { setAccounts(m_to, m_from); });
    m_amount = moneyField(QStringLiteral("Nominal"));
    m_amount->setObjectName(QStringLiteral("transferAmount"));
    m_note = new BdTextField;
    m_note->setLabel(QStringLiteral("Catatan (opsional)"));
    m_note->setMaxLength(0); // the cloud keeps a note whole
    m_note->setHint(QStringLiteral("Contoh: Pindah saldo operasional"));
    m_note->setMaxLines(2);
    m_transfer = new BdButton(QStringLiteral("Transfer"), BdButtonVariant::Primary);
    m_transfer->setObjectName(QStringLiteral("transferSubmit"));
    m_transfer->setOnPressed([this] { submit(); });

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    column->addWidget(title(QStringLiteral("Transfer")));
    column->addWidget(m_fromField);
    column->addWidget(m_swap, 0, Qt::AlignLeft);
    column->addWidget(m_toField);
    column->addWidget(m_amount);
    column->addWidget(m_note);
    column->addWidget(m_transfer);
}

// Takes display names and a parsed amount, not ids or typed text, so the user confirms what was
// understood. The note is trimmed here as well, since a static method can't count on its caller
// having done so.
QString TransferSheet::confirmText(const QString &from, const QString &to, qint64 amount,
                                   const QString &note)
{
    QString text = QStringLiteral("Pastikan detail transfer sudah benar:\n\nDari: ") + from
                   + QStringLiteral("\nKe: ") + to + QStringLiteral("\nNominal: ")
                   + Money::format(amount);
    if (!note.trimmed().isEmpty())
        text += QStringLiteral("\nCatatan: ") + note.trimmed();
    return text + QStringLiteral("\n\nSaldo akan langsung dipindahkan setelah dikonfirmasi.");
}

// The one place that changes the pair, so members and fields stay in step. With A and B chosen, a
// swap arrives as copies (B, A); assigning m_from first therefore can't spoil the value meant for
// m_to.
void TransferSheet::setAccounts(std::optional<QString> from, std::optional<QString> to)
{
    m_from = std::move(from);
    m_to = std::move(to);
    m_fromField->setAccountId(m_from);
    m_toField->setAccountId(m_to);
}

// For display only; the transfer itself works with ids. Falls back to the id when the account list
// has no value yet or doesn't contain the account, so the confirmation still names something.
QString TransferSheet::accountName(const QString &id) const
{
    const auto &state = m_container.read(accountsProvider)->state();
    if (state.hasValue())
        for (const Account &account : state.value())
            if (account.id == id)
                return titleCaseDisplayName(account.name.value_or(QString()).trimmed(), id);
    return id;
}

// Besides the button's loading state this takes the swap handler away during a write and puts it
// back afterwards, so the accounts on screen don't trade places while a transfer between them is
// running.
void TransferSheet::setSaving(bool saving)
{
    m_saving = saving;
    m_transfer->setLoading(saving);
    m_swap->setOnPressed(saving ? BdButton::Handler()
                                : BdButton::Handler([this] { setAccounts(m_to, m_from); }));
}

// Validates and asks; run() does the booking, and only after a yes. Missing input is tested before
// equal accounts, because the comparison reads both optionals and needs them filled.
void TransferSheet::submit()
{
    if (m_saving)
        return;
    const qint64 amount = Money::parse(m_amount->text());
    if (!m_from || m_from->isEmpty() || !m_to || m_to->isEmpty() || amount < 1) {
        BdSnackbar::error(this, QStringLiteral("Lengkapi akun & nominal"));
        return;
    }
    if (*m_from == *m_to) {
        BdSnackbar::error(this, QStringLiteral("Akun asal & tujuan harus berbeda"));
        return;
    }
    const QString note = m_note->text().trimmed();
    const QString from = *m_from;
    const QString to = *m_to;
    BdConfirmOptions options;
    options.confirmLabel = QStringLiteral("Transfer sekarang");
    options.cancelLabel = QStringLiteral("Periksa lagi");
    options.danger = false;
    // The answer comes through a callback, by which time the sheet may be gone; a late yes then
    // does nothing. The amount, ids and note are captured by value, so what gets booked is what
    // the message showed, even if the fields have changed since.
    QPointer<TransferSheet> sheet(this);
    bdConfirm(this, confirmText(accountName(from), accountName(to), amount, note),
              QStringLiteral("Konfirmasi transfer"), options,
              [sheet, amount, from, to, note](bool confirmed) {
                  if (confirmed && sheet)
                      sheet->run(amount, from, to, note);
              });
}

// An empty note becomes no note here, through noteOrNone(). On failure finished is not emitted, so
// the sheet's input stays for another try.
void TransferSheet::run(qint64 amount, const QString &from, const QString &to, const QString &note)
{
    bdRunUseCase(this, FinanceActions::transfer(m_container, amount, from, noteOrNone(note), to),
                 BdOutcome<WriteResult>{
                     .busy = [this](bool busy) { setSaving(busy); },
                     .done =
                         [this, amount](const WriteResult &result) {
                             showFinanceWriteDone(this,
                                                  QStringLiteral("Transfer berhasil: ")
                                                      + Money::format(amount),
                                                  result);
                             // Emitted last, since a listener may close the sheet, and the success
                             // message needs the sheet's window first.
                             Q_EMIT finished(true);
                         },
                     // Nothing was stored: the user may book it again.
                     .describe = bdSays(QStringLiteral("Transfer gagal. Silakan coba lagi."))});
}
