/*
 * Collects an e-mail address and asks the auth controller to send a password-reset link. Enter in
 * the field and the send button both lead to submit(), which validates, locks the buttons through
 * setSubmitting() and starts the request. Success accepts the dialog; failure unlocks it and puts
 * the message in the error line, so the user can try again with the address still filled in.
 */
#include "ui/auth/forgot_password_dialog.h"

#include "foundation/l10n/app_text.h"
#include "application/core/session/auth_controller.h"
#include "ui/core/theme/app_theme.h"
#include "ui/core/widgets/bd_use_case.h"
#include "foundation/utils/validators.h"
#include "ui/core/widgets/bd_text_field.h"
#include "ui/auth/login_icons.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// Widest the form column may get; the dialog's preferred width adds its padding on both sides, so
// a padding of 24 would ask for 380 + 48 = 428.
constexpr int contentMaxWidth = 380;

} // namespace

ForgotPasswordDialog::ForgotPasswordDialog(QWidget *context,
                                           std::shared_ptr<AuthController> controller,
                                           const QString &language, const QString &initialEmail)
    : BdDialog(context, appText(language, QStringLiteral("Pulihkan kata sandi")))
    , m_controller(std::move(controller))
    , m_language(language)
{
    setPreferredWidth(contentMaxWidth + 2 * padding);
    auto *intro = new QLabel(
        appText(language, QStringLiteral("Masukkan email akun Anda. Jika akun ditemukan, kami "
                                         "akan mengirim tautan untuk membuat kata sandi baru.")),
        this);
    intro->setWordWrap(true);
    AppTheme::setTextRole(intro, AppTextRole::BodyMedium);
    AppTheme::setTextTone(intro, AppTextTone::Muted);

    m_email = new BdTextField(this);
    m_email->setLabel(appText(language, QStringLiteral("Email")));
    m_email->setHint(LoginIcons::emailExample());
    m_email->setKeyboardType(Qt::ImhEmailCharactersOnly);
    m_email->setTextCapitalization(BdTextCapitalization::None);
    m_email->setPrefixIcon(LoginIcons::mail());
    m_email->setText(initialEmail);
    // An empty optional means the address is accepted. Otherwise the validator's message goes
    // through appText() with a language copied into the lambda, which outlives the constructor's
    // argument.
    m_email->setValidator([language](const QString &text) -> std::optional<QString> {
        const std::optional<QString> message = Validators::email(text);
        return message ? std::optional<QString>(appText(language, *message)) : std::nullopt;
    });
    m_email->setOnSubmitted([this](const QString &) { submit(); });

    m_error = new QLabel(this);
    m_error->setWordWrap(true);
    AppTheme::setTextRole(m_error, AppTextRole::BodyMedium);
    AppTheme::setTextTone(m_error, AppTextTone::Error);
    // Hidden until a request fails, so the empty line takes no room in the column.
    m_error->hide();

    auto *content = new QWidget(this);
    content->setMaximumWidth(contentMaxWidth);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(AppSpacing::md);
    column->addWidget(intro);
    column->addWidget(m_email);
    column->addWidget(m_error);
    body()->addWidget(content);

    m_cancel = addAction(appText(language, QStringLiteral("Batal")), BdButtonVariant::Secondary);
    m_cancel->setOnPressed([this] { reject(); });
    m_send = addAction(appText(language, QStringLiteral("Kirim tautan")), BdButtonVariant::Primary);
    m_send->setOnPressed([this] { submit(); });
}

// Asks isHidden() rather than isVisible(), because a label inside a dialog that is not on screen
// is never visible, even when its error line has been switched on.
QString ForgotPasswordDialog::errorText() const
{
    return m_error->isHidden() ? QString() : m_error->text();
}

void ForgotPasswordDialog::submit()
{
    // The loading state of the send button doubles as the lock against a second request. It is
    // needed here because Enter in the field reaches submit() without going through the button.
    if (m_send->isLoading() || !m_email->validate())
        return;
    if (QWidget *focused = focusWidget())
        focused->clearFocus();
    // Locks before the request starts, so the unlocking in the failed handler always comes after
    // it. The old error is cleared too and does not linger beside a new attempt.
    setSubmitting(true);
    m_error->clear();
    m_error->hide();
    // Only done closes the dialog. The failed handler releases the buttons, while show receives
    // the text to display and writes it into the error line instead of some other place.
    bdRunUseCase(
        this, m_controller->requestPasswordReset(m_email->text().trimmed()),
        BdOutcome<void>{.done = [this] { accept(); },
                        .failed = [this] { setSubmitting(false); },
                        .describe = bdSays(
                            appText(m_language, QStringLiteral("Permintaan belum dapat dikirim. "
                                                               "Periksa koneksi lalu coba lagi."))),
                        .show =
                            [this](const QString &problem) {
                                m_error->setText(problem);
                                m_error->show();
                            }});
}

void ForgotPasswordDialog::setSubmitting(bool submitting)
{
    m_send->setLoading(submitting);
    m_cancel->setEnabled(!submitting);
    // Cancel loses its handler as well as being disabled, and gets reject() back once the request
    // has failed. The send button keeps its handler, since submit() checks the loading state
    // itself.
    m_cancel->setOnPressed(submitting ? BdButton::Handler()
                                      : BdButton::Handler([this] { reject(); }));
}
