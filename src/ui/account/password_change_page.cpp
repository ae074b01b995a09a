/*
 * Shows a form for a new password typed twice and submits the change. The constructor gives both
 * fields a validator and an eye button, then lets setSaving(false) connect the save button. save()
 * validates, locks the button and starts the update. On success m_inShell decides the ending: a
 * page in the shell is cleared for further use, a pushed page is popped.
 */
#include "ui/account/password_change_page.h"

#include "ui/core/navigation/router/route_page_registry.h"
#include "ui/core/navigation/app_shell.h"
#include "ui/core/navigation/pushed_page.h"
#include "foundation/utils/validators.h"
#include "ui/core/widgets/bd_button.h"
#include "ui/core/widgets/bd_icons.h"
#include "ui/core/widgets/bd_snackbar.h"
#include "ui/core/widgets/bd_use_case.h"
#include "ui/core/widgets/bd_text_field.h"
#include "ui/core/theme/app_theme.h"
#include "application/account/account_actions.h"
#include "ui/account/account_form_frame.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

constexpr BdIcon visibilityIcon = static_cast<BdIcon>(0xe8f4);
constexpr BdIcon visibilityOffIcon = static_cast<BdIcon>(0xe8f5);

// The eye at the end of a password field; each field keeps its own.
BdButton *visibilityButton(BdTextField *field)
{
    auto *button = new BdButton(QString(), BdButtonVariant::Text);
    button->setExpand(false);
    // Sets icon, tooltip and property from one flag so that they cannot disagree. The press
    // handler copies this lambda, since it runs long after this function has returned.
    const auto show = [button](bool hidden) {
        button->setIcon(BdIcons::icon(hidden ? visibilityIcon : visibilityOffIcon));
        button->setToolTip(hidden ? QStringLiteral("Tampilkan kata sandi")
                                  : QStringLiteral("Sembunyikan kata sandi"));
        // The property is the button's only memory of its state; the press handler reads it to
        // know which way to switch.
        button->setProperty("hidden", hidden);
    };
    // Matches the setObscureText(true) the constructor applies to both fields; with another start
    // value the first press would not change the text.
    show(true);
    button->setOnPressed([button, field, show] {
        // The first press reads true, so hidden becomes false and the text is revealed; the second
        // reads false and obscures it again.
        const bool hidden = !button->property("hidden").toBool();
        field->setObscureText(hidden);
        show(hidden);
    });
    field->setSuffix(button);
    return button;
}

} // namespace

PasswordChangePage::PasswordChangePage(ProviderContainer &container, bool inShell, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_inShell(inShell)
{
    setObjectName(QStringLiteral("passwordChangePage"));
    QVBoxLayout *fields = accountFormFrame(this, QStringLiteral("Ganti Kata Sandi"), inShell);
    auto *note = new QLabel(QStringLiteral("Gunakan minimal 6 karakter. Anda dapat menampilkan "
                                           "sandi untuk memastikan input sebelum disimpan."));
    note->setWordWrap(true);
    AppTheme::setTextRole(note, AppTextRole::BodySmall);
    AppTheme::setTextTone(note, AppTextTone::Muted);
    fields->addWidget(note);
    m_password = new BdTextField;
    m_password->setObjectName(QStringLiteral("newPasswordField"));
    m_password->setLabel(QStringLiteral("Kata sandi baru"));
    m_password->setPassword(true);
    m_password->setObscureText(true);
    m_password->setValidator([](const QString &text) { return Validators::password(text); });
    m_passwordToggle = visibilityButton(m_password);
    fields->addWidget(m_password);
    m_confirm = new BdTextField;
    m_confirm->setObjectName(QStringLiteral("confirmPasswordField"));
    m_confirm->setLabel(QStringLiteral("Ulangi kata sandi"));
    m_confirm->setPassword(true);
    m_confirm->setObscureText(true);
    // Reads m_password when the validation runs, so the comparison uses its current text even if
    // that was edited after the confirmation.
    m_confirm->setValidator(
        [this](const QString &text) { return confirmationError(m_password->text(), text); });
    visibilityButton(m_confirm);
    fields->addWidget(m_confirm);
    m_save = new BdButton(QStringLiteral("Simpan"), BdButtonVariant::Primary);
    m_save->setObjectName(QStringLiteral("passwordSave"));
    fields->addWidget(m_save);
    // Gives the save button its first handler; before this call a press has nothing to run.
    setSaving(false);
}

QWidget *PasswordChangePage::shellPage(const RoutePageContext &context, QWidget *parent)
{
    AppShellOptions options;
    options.title = QStringLiteral("Kata Sandi");
    options.body = new PasswordChangePage(context.container, true);
    return new AppShell(context.container, context.location, context.pushed, std::move(options),
                        parent);
}

std::optional<QString> PasswordChangePage::confirmationError(const QString &password,
                                                             const QString &confirmation)
{
    // The password rule comes before the comparison, so an unacceptable confirmation gets the
    // rule's message even when it also differs from the password.
    if (std::optional<QString> tooShort = Validators::password(confirmation))
        return tooShort;
    // An exact comparison: case and spaces count, so "Rahasia1" does not confirm "rahasia1".
    if (confirmation != password)
        return QStringLiteral("Konfirmasi sandi tidak cocok");
    return std::nullopt;
}

void PasswordChangePage::setSaving(bool saving)
{
    m_saving = saving;
    m_save->setLoading(saving);
    // The handler is removed while saving and put back afterwards, so a second press cannot submit
    // twice.
    m_save->setOnPressed(saving ? BdButton::Handler() : BdButton::Handler([this] { save(); }));
}

void PasswordChangePage::save()
{
    // Validated on its own line so that both fields show their errors. Joined as password &&
    // confirm, a bad password would skip the confirmation's check; for the same reason
    // m_confirm->validate() stands on the left below.
    const bool passwordValid = m_password->validate();
    if (!(m_confirm->validate() && passwordValid) || m_saving)
        return;
    // Undone by the failed callback, which leaves the typed passwords in place for another try.
    setSaving(true);
    bdRunUseCase(this, AccountActions::updatePassword(m_container, m_password->text()),
                 BdOutcome<void>{.done =
                                     [this] {
                                         // The shell page stays open, so the passwords are wiped
                                         // and the button is unlocked. The pushed page goes away
                                         // and needs neither.
                                         if (m_inShell) {
                                             m_password->setText(QString());
                                             m_confirm->setText(QString());
                                             setSaving(false);
                                             BdSnackbar::success(
                                                 this, QStringLiteral("Kata sandi diperbarui"));
                                         } else {
                                             // The message is attached to the window because this
                                             // page is about to be popped, and window() is read
                                             // while the page is still inside it.
                                             QWidget *below = window();
                                             BdSnackbar::success(
                                                 below, QStringLiteral("Kata sandi diperbarui"));
                                             PushedPage::pop(this, true);
                                         }
                                     },
                                 .failed = [this] { setSaving(false); },
                                 .describe = bdSays(QStringLiteral("Gagal memperbarui kata "
                                                                   "sandi"))});
}
