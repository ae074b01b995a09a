/*
 * Builds the sign-in page and connects it to the session: e-mail and password, password recovery,
 * the demo and a support chat. User actions start in signIn(), tryDemo(), forgotPassword() and
 * openChat(), while the state of a login comes back separately through sessionChanged(). That
 * method sets m_busy, gives the main buttons their handlers and shows each failure once. The
 * dialogs are opened without blocking, and their follow-up runs when they report that they have
 * finished.
 */
#include "ui/auth/login_page.h"

#include "foundation/l10n/app_text.h"
#include "application/core/app/app_providers.h"
#include "application/core/session/auth_controller.h"
#include "application/core/session/demo_start_exception.h"
#include "application/core/session/session_providers.h"
#include "ui/core/responsive/breakpoint_x.h"
#include "ui/core/theme/app_theme.h"
#include "foundation/utils/validators.h"
#include "foundation/utils/app_exception.h"
#include "ui/core/widgets/bd_dialog.h"
#include "ui/core/widgets/bd_glyphs.h"
#include "ui/core/widgets/bd_icon_button.h"
#include "ui/core/widgets/bd_snackbar.h"
#include "ui/core/widgets/bd_text_field.h"
#include "ui/core/widgets/bd_wordmark.h"
#include "ui/auth/demo_package_dialog.h"
#include "ui/auth/forgot_password_dialog.h"
#include "ui/auth/login_icons.h"
#include "ui/auth/sign_out_flow.h"
#include "application/common/locale_controller.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QUrl>
#include <QUrlQuery>
#include <QVBoxLayout>

namespace {

const QString chatHost = QStringLiteral("https://wa.me/");

// The confirmation after a sent reset request; it never says whether the address exists.
class ResetSentDialog final : public BdDialog
{
public:
    // Has a single button that accepts, since there is nothing to decide; the caller opens it and
    // does not look at the result.
    ResetSentDialog(QWidget *context, const QString &language)
        : BdDialog(context, appText(language, QStringLiteral("Periksa email Anda")))
    {
        setIcon(BdGlyphs::icon(BdGlyphs::mailRead), AppTextTone::Primary);
        auto *message = new QLabel(
            appText(language, QStringLiteral("Jika email terdaftar, tautan pemulihan kata "
                                             "sandi akan segera dikirim.")),
            this);
        message->setWordWrap(true);
        message->setAlignment(Qt::AlignCenter);
        AppTheme::setTextRole(message, AppTextRole::BodyMedium);
        AppTheme::setTextTone(message, AppTextTone::Muted);
        body()->addWidget(message);
        addAction(QStringLiteral("OK"), BdButtonVariant::Primary)->setOnPressed([this] {
            accept();
        });
    }
};

} // namespace

LoginPage::LoginPage(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_launcher([](const QString &url) { return QDesktopServices::openUrl(QUrl(url)); })
{
    // Read once when the page is built, falling back to Indonesian when no locale is set. Texts
    // shown later, such as snackbars and dialogs, use the same value.
    m_language = container.read(localeControllerProvider)->state().value_or(QStringLiteral("id"));

    auto *topBar = new QHBoxLayout;
    topBar->setContentsMargins(AppSpacing::lg, AppSpacing::sm, AppSpacing::sm, AppSpacing::sm);
    topBar->addWidget(new BdWordmark(BdWordmark::defaultHeight, this));
    topBar->addStretch(1);
    m_chat = new BdIconButton(LoginIcons::chat(), this);
    m_chat->setTinted(false); // the chat application's own green
    m_chat->setIconSide(28);
    m_chat->setToolTip(text("Hubungi kami via WhatsApp"));
    connect(m_chat, &BdIconButton::clicked, this, [this] { openChat(); });
    // A build without a support number has no one to chat with: no link to nowhere.
    m_supportNumber = container.read(cloudSettingsProvider).supportChatNumber;
    m_chat->setVisible(!m_supportNumber.isEmpty());
    topBar->addWidget(m_chat);

    auto *heading = new QLabel(text("Selamat datang"), this);
    AppTheme::setTextRole(heading, AppTextRole::HeadlineMedium);
    auto *subtitle = new QLabel(text("Masuk untuk melanjutkan ke Brindo"), this);
    AppTheme::setTextTone(subtitle, AppTextTone::Muted);
    subtitle->setWordWrap(true);

    // A local copy for the validators, so they capture the language itself and need no access to
    // the page.
    const QString language = m_language;
    m_email = new BdTextField(this);
    m_email->setLabel(text("Email"));
    m_email->setHint(LoginIcons::emailExample());
    m_email->setKeyboardType(Qt::ImhEmailCharactersOnly);
    m_email->setTextCapitalization(BdTextCapitalization::None);
    m_email->setPrefixIcon(LoginIcons::mail());
    // The page is for signing in: typing starts in the e-mail field.
    m_email->setAutofocus(true);
    m_email->setValidator([language](const QString &value) -> std::optional<QString> {
        const std::optional<QString> message = Validators::email(value);
        return message ? std::optional<QString>(appText(language, *message)) : std::nullopt;
    });
    // Enter moves on to the password instead of submitting. m_password is created further down,
    // but the lambda only reads it when Enter is pressed.
    m_email->setOnSubmitted([this](const QString &) {
        if (QWidget *editor = m_password->editor())
            editor->setFocus();
    });

    m_password = new BdTextField(this);
    m_password->setLabel(text("Kata sandi"));
    m_password->setHint(QStringLiteral("••••••"));
    m_password->setPassword(true);
    m_password->setObscureText(true);
    m_password->setPrefixIcon(LoginIcons::lock());
    // The open eye goes with hidden text, the same pairing toggleObscure() keeps.
    m_eye = new BdIconButton(LoginIcons::eye(true));
    connect(m_eye, &BdIconButton::clicked, this, [this] { toggleObscure(); });
    m_password->setSuffix(m_eye);
    m_password->setValidator([language](const QString &value) -> std::optional<QString> {
        const std::optional<QString> message = Validators::password(value);
        return message ? std::optional<QString>(appText(language, *message)) : std::nullopt;
    });
    m_password->setOnSubmitted([this](const QString &) { signIn(); });

    m_forgot = new BdButton(text("Lupa kata sandi?"), BdButtonVariant::Text, this);
    m_forgot->setExpand(false);
    auto *forgotRow = new QHBoxLayout;
    forgotRow->addStretch(1);
    forgotRow->addWidget(m_forgot);

    m_demo = new BdButton(text("Coba Akun Demo"), BdButtonVariant::Accent, this);
    m_signIn = new BdButton(text("Masuk"), BdButtonVariant::Primary, this);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(AppSpacing::md);
    buttons->addWidget(m_demo, 1);
    buttons->addWidget(m_signIn, 1);

    auto *column = new QWidget;
    column->setMaximumWidth(columnMaxWidth);
    auto *form = new QVBoxLayout(column);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(AppSpacing::lg);
    form->addWidget(heading);
    form->addWidget(subtitle);
    form->addSpacing(AppSpacing::sm);
    form->addWidget(m_email);
    form->addWidget(m_password);
    form->addLayout(forgotRow);
    form->addLayout(buttons);

    auto *content = new QWidget;
    m_outer = new QVBoxLayout(content);
    // The column takes the width offered, up to its maximum, centred between equal stretches.
    column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *centred = new QHBoxLayout;
    centred->addStretch(1);
    // With 100 against 1 on each side the column gets about 98 percent of the width, until its
    // maximum stops it and the stretches share the rest.
    centred->addWidget(column, 100);
    centred->addStretch(1);
    // One part of the spare height goes above the form and two below: 300 spare pixels become 100
    // and 200, which puts the form a little above the middle.
    m_outer->addStretch(1);
    m_outer->addLayout(centred);
    m_outer->addStretch(2);
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the content grow with the viewport, so the stretches have height to share; when the
    // window is too low for the form, it scrolls instead.
    scroll->setWidgetResizable(true);
    scroll->setWidget(content);

    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addLayout(topBar);
    page->addWidget(scroll, 1);

    // Comes last because sessionChanged() uses the sign-in, demo and forgot buttons, which must
    // exist by then. Those three get their press handlers only there, so without this subscription
    // they would do nothing.
    m_container.listen<std::shared_ptr<AuthSessionNotifier>>(
        authControllerProvider, this,
        [this](const std::shared_ptr<AuthSessionNotifier> &session) {
            sessionChanged(session->state());
        },
        true);
}

// Replaces the way openChat() opens an address; until this is called, the desktop's own handler is
// used.
void LoginPage::setUrlLauncher(UrlLauncher launcher)
{
    m_launcher = std::move(launcher);
}

QString LoginPage::text(const char *indonesian) const
{
    return appText(m_language, QString::fromUtf8(indonesian));
}

// Appends the support number to the chat host as the path and adds a prepared greeting as the text
// parameter. The greeting stays Indonesian whatever the page's language. Full encoding turns its
// spaces into percent escapes, so the result can be passed on as a plain string.
QString LoginPage::supportChatUrl() const
{
    QUrl url(chatHost + m_supportNumber);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("text"),
                       QStringLiteral("Halo Brindo, saya telah men-download Brindo, dan ingin "
                                      "meminta informasi dan bantuan."));
    url.setQuery(query);
    return url.toString(QUrl::FullyEncoded);
}

void LoginPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Phones fill the width from a narrow margin; wider windows leave more air around the form.
    const int margin = BreakpointX::isTablet(size()) ? AppSpacing::xxxl : AppSpacing::lg;
    // Only the scrolled content changes its margins here; the top bar keeps those set in the
    // constructor.
    m_outer->setContentsMargins(margin, margin, margin, margin);
}

void LoginPage::sessionChanged(const AuthSessionState &state)
{
    m_busy = state.loading;
    m_signIn->setLoading(m_busy);
    // Sign-in keeps its handler while busy, because signIn() returns early on m_busy, which Enter
    // in the password field needs as well. The other two buttons lose theirs for as long as the
    // session is loading.
    m_signIn->setOnPressed([this] { signIn(); });
    m_demo->setOnPressed(m_busy ? BdButton::Handler() : BdButton::Handler([this] { tryDemo(); }));
    m_forgot->setOnPressed(m_busy ? BdButton::Handler()
                                  : BdButton::Handler([this] { forgotPassword(); }));
    // A state without an error forgets the last one shown, so the same error may be reported again
    // later. A loading state that still carries an old error leaves m_shownError alone; otherwise
    // that error would pop up a second time when loading ends.
    if (!state.error || state.loading) {
        if (!state.error)
            m_shownError = nullptr;
        return;
    }
    // The session can report the same failure more than once, for instance with an unrelated
    // change of state; only an error different from the last one shown gets a snackbar.
    if (state.error == m_shownError)
        return;
    m_shownError = state.error;
    // An unreachable server is not a wrong password: each failure says what to check.
    const std::optional<QString> demoText = demoFailureMessage(state.error);
    // Goes from the most specific to the most general: a demo failure has its own text, then comes
    // a lost connection, and whatever is left is put down to the credentials.
    if (demoText)
        BdSnackbar::error(this, appText(m_language, *demoText));
    else if (isConnectionFailure(state.error))
        BdSnackbar::error(this, text("Login gagal. Periksa koneksi lalu coba lagi."));
    else
        BdSnackbar::error(this, text("Login gagal. Periksa email & kata sandi Anda."));
}

void LoginPage::signIn()
{
    if (m_busy)
        return;
    // Both fields are validated before either result is tested. Joining the calls with && would
    // skip the password whenever the e-mail is wrong.
    const bool emailOk = m_email->validate();
    const bool passwordOk = m_password->validate();
    if (!emailOk || !passwordOk)
        return;
    if (QWidget *focused = focusWidget())
        focused->clearFocus();
    // The address is trimmed but the password is sent exactly as typed, since spaces may belong to
    // it. The returned value is dropped on purpose, because the page follows the login through
    // sessionChanged().
    if (const std::shared_ptr<AuthController> controller = authController(m_container))
        (void)controller->login(m_email->text().trimmed(), m_password->text());
}

void LoginPage::tryDemo()
{
    auto *dialog = new DemoPackageDialog(this, m_language);
    QPointer<LoginPage> self(this);
    // The dialog is still alive while it emits finished(), so its choice can be read here.
    // Cancelling, or a result without a package, ends the matter before chosen() is dereferenced.
    connect(dialog, &QDialog::finished, this, [self, dialog](int result) {
        if (!self || result != QDialog::Accepted || !dialog->chosen())
            return;
        // The demo replaces the device's data: what that would lose is confirmed first.
        startDemoSafely(self, self->m_container, *dialog->chosen());
    });
    dialog->open();
}

void LoginPage::forgotPassword()
{
    const std::shared_ptr<AuthController> controller = authController(m_container);
    if (!controller)
        return;
    // Starts with the address already typed on the page, so it need not be entered twice.
    auto *dialog =
        new ForgotPasswordDialog(this, controller, m_language, m_email->text().trimmed());
    QPointer<LoginPage> self(this);
    // The dialog accepts only after the request went through, so the confirmation never follows a
    // cancelled or failed one. The guarded pointer covers the page being destroyed in the
    // meantime.
    connect(dialog, &QDialog::finished, this, [self](int result) {
        if (self && result == QDialog::Accepted)
            (new ResetSentDialog(self, self->m_language))->open();
    });
    dialog->open();
}

// A launcher that is unset, returns false or throws is treated the same way: the user gets an
// error message and no exception leaves the click handler.
void LoginPage::openChat()
{
    bool opened = false;
    try {
        opened = m_launcher && m_launcher(supportChatUrl());
    } catch (...) {
        opened = false;
    }
    if (!opened)
        BdSnackbar::error(this, text("Tidak dapat membuka WhatsApp."));
}

void LoginPage::toggleObscure()
{
    m_obscure = !m_obscure;
    m_password->setObscureText(m_obscure);
    // The icon is chosen from the new state, so it has to be set after the flip: open while the
    // password is hidden, struck through while it can be read.
    m_eye->setIcon(LoginIcons::eye(m_obscure));
}
