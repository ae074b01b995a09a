/*
 * Puts a check for unsent work in front of sign-out and demo start. checkUnsentBeforeSignOut asks
 * UnsentWorkGuard what is waiting, then runs the given continuation, directly or after the user
 * has sent the changes or accepted the loss. signOutSafely passes the real logout as that
 * continuation, while signOutStepsProvider hands out the check and the logout as two separate
 * calls. startDemoSafely follows the same pattern but offers no sending. Answers arrive later, so
 * widgets are held through QPointer; the container is held by reference and must outlive open
 * dialogs and running checks.
 */
#include "ui/auth/sign_out_flow.h"

#include "foundation/l10n/app_text.h"
#include "application/core/session/auth_controller.h"
#include "application/core/session/demo_mode_controller.h"
#include "application/core/session/session_providers.h"
#include "ui/core/theme/app_theme.h"
#include "foundation/utils/app_exception.h"
#include "ui/core/widgets/bd_confirm.h"
#include "ui/core/widgets/bd_dialog.h"
#include "ui/core/widgets/bd_use_case.h"
#include "application/auth/unsent_work_guard.h"
#include "application/common/locale_controller.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <exception>
#include <memory>
#include <optional>

namespace {

QString languageOf(ProviderContainer &container)
{
    // Falls back to "id" while the locale controller has no value. The language is read once per
    // call, so an open dialog keeps the one it started with.
    return container.read(localeControllerProvider)->state().value_or(QStringLiteral("id"));
}

// The sign-out itself; a refusal (an unsettled loyalty checkout) is shown where it was asked.
void signOutNow(QWidget *context, ProviderContainer &container)
{
    const std::shared_ptr<AuthController> controller = authController(container);
    // Without a controller there is nothing to log out of, so the call ends with no message.
    if (!controller)
        return;
    // Only describe is set: a success triggers nothing here, and a failure is worded by
    // signOutFailureText.
    bdRunUseCase(context, controller->logout(), BdOutcome<void>{.describe = signOutFailureText});
}

// The last word before work is thrown away; it names what would be lost.
void confirmLoss(QWidget *context, const QString &language, const QString &title,
                 const QString &message, const QString &confirmLabel, std::function<void()> proceed)
{
    // The title and the confirm label go through appText here, so callers pass the Indonesian
    // source text. The message is handed on as given, because callers have already built the lost
    // work into it.
    BdConfirmOptions options;
    options.confirmLabel = appText(language, confirmLabel);
    options.cancelLabel = appText(language, QStringLiteral("Batal"));
    options.danger = true;
    bdConfirm(context, message, appText(language, title), options,
              [proceed = std::move(proceed)](bool confirmed) {
                  // Any answer but a confirmation leaves everything as it was, since proceed is
                  // the only thing that acts.
                  if (confirmed)
                      proceed();
              });
}

using Proceed = std::function<void()>;

void confirmSignOutLoss(QWidget *context, ProviderContainer &container, const QString &lost,
                        Proceed proceed)
{
    const QString language = languageOf(container);
    const QPointer<QWidget> shown(context);
    // The lost text is the subject of the sentence, so it must be a noun phrase without a full
    // stop: "Perubahan yang belum terkirim ke cloud" becomes "Perubahan yang belum terkirim ke
    // cloud akan hilang dari perangkat ini dan tidak dapat dikembalikan."
    confirmLoss(context, language, QStringLiteral("Keluar tanpa mengirim?"),
                lost
                    + QStringLiteral(" akan hilang dari perangkat ini dan tidak dapat "
                                     "dikembalikan."),
                QStringLiteral("Hapus dan Keluar"), [shown, proceed] {
                    // The answer may come after the asking widget is destroyed; the QPointer is
                    // then null and even a confirmed loss does nothing.
                    if (shown)
                        proceed();
                });
}

// Offers to send the waiting changes before the sign-out.
class UnsentChangesDialog final : public BdDialog
{
public:
    // The title calls languageOf itself because the base class is built before m_language exists.
    UnsentChangesDialog(QWidget *context, ProviderContainer &container, UnsentWork work,
                        Proceed proceed)
        : BdDialog(context,
                   appText(languageOf(container), QStringLiteral("Perubahan belum terkirim")))
        , m_proceed(std::move(proceed))
        , m_context(context)
        , m_container(container)
        , m_guard(std::make_shared<UnsentWorkGuard>(container))
        , m_work(work)
        , m_language(languageOf(container))
    {
        m_message = new QLabel(this);
        m_message->setObjectName(QString::fromLatin1(SignOutFlow::messageName));
        m_message->setWordWrap(true);
        AppTheme::setTextRole(m_message, AppTextRole::BodyMedium);
        AppTheme::setTextTone(m_message, AppTextTone::Muted);
        body()->addWidget(m_message);

        // Sending is what the dialog recommends: the full width under the text; on a phone
        // three actions in one row would not fit.
        m_waits = m_guard->whySendingWaits();
        // An empty reason means sending is possible. Otherwise m_send stays null and showWork
        // prints the reason in place of the question. This is decided once, so the button does not
        // appear later in an open dialog.
        if (m_waits.isEmpty()) {
            m_send = new BdButton(appText(m_language, QStringLiteral("Kirim Sekarang")),
                                  BdButtonVariant::Primary, this);
            m_send->setObjectName(QString::fromLatin1(SignOutFlow::sendNowName));
            m_send->setFixedHeight(AppTheme::dialogActionHeight);
            // In a QDialog an auto-default button can be pressed by Enter; turning that off keeps
            // a stray Enter from starting the send.
            m_send->setAutoDefault(false);
            body()->addWidget(m_send);
        }
        m_cancel = addAction(appText(m_language, QStringLiteral("Batal")), BdButtonVariant::Text);
        m_cancel->setObjectName(QString::fromLatin1(SignOutFlow::cancelName));
        m_anyway = addAction(appText(m_language, QStringLiteral("Keluar Saja")),
                             BdButtonVariant::Secondary);
        m_anyway->setObjectName(QString::fromLatin1(SignOutFlow::signOutAnywayName));
        // This first call is what attaches the button handlers. It and showWork use the buttons
        // and the label without creating them, so both must come last.
        setBusy(false);
        showWork(QString());
    }

private:
    // Rebuilds the whole message from m_work. With a problem P and a work text W it reads "P Ada
    // W. Kirim sekarang sebelum keluar?"; without a send button the question is replaced by
    // m_waits.
    void showWork(const QString &problem)
    {
        QString text = QStringLiteral("Ada %1.").arg(unsentWorkText(m_work));
        text += QLatin1Char(' ')
                + (m_send ? QStringLiteral("Kirim sekarang sebelum keluar?") : m_waits);
        if (!problem.isEmpty())
            text = problem + QLatin1Char(' ') + text;
        m_message->setText(text);
        // The dialog's height was fixed for the text it opened with.
        if (isVisible()) {
            // Both layouts may have cached sizes for the old text, so they are invalidated before
            // heightForWidth measures the new one. During construction the dialog is not visible
            // yet and this step is skipped.
            body()->invalidate();
            layout()->invalidate();
            setFixedHeight(layout()->heightForWidth(width()));
        }
    }

    // While a send runs, the cancel and sign-out buttons get empty handlers, so neither can close
    // the dialog or start the sign-out halfway through. Calling it with false puts the handlers
    // back.
    void setBusy(bool busy)
    {
        m_cancel->setOnPressed(busy ? BdButton::Handler()
                                    : BdButton::Handler([this] { reject(); }));
        m_anyway->setOnPressed(busy ? BdButton::Handler()
                                    : BdButton::Handler([this] { signOutAnyway(); }));
        if (m_send) {
            m_send->setLoading(busy);
            m_send->setOnPressed([this] { send(); });
        }
    }

    void send()
    {
        // Failures are shown in the dialog's own message through showWork, which leaves the dialog
        // open for another try.
        bdRunUseCase(this, m_guard->sendNow(),
                     BdOutcome<UnsentWork>{
                         .busy = [this](bool busy) { setBusy(busy); },
                         .done =
                             [this](const UnsentWork &work) {
                                 // The result is what still waits after the send. Storing it makes
                                 // a later "Keluar Saja" name the remainder, not the amount the
                                 // dialog opened with.
                                 m_work = work;
                                 if (!m_work.isEmpty()) {
                                     showWork(QStringLiteral("Sebagian perubahan belum dapat "
                                                             "dikirim. Periksa koneksi lalu coba "
                                                             "lagi."));
                                     return;
                                 }
                                 // Close first, then continue, so that whatever the continuation
                                 // opens does not sit on top of this dialog. It is dropped if the
                                 // context widget is gone.
                                 accept();
                                 if (m_context)
                                     m_proceed();
                             },
                         .describe = bdSays(QStringLiteral("Perubahan belum dapat dikirim.")),
                         .show = [this](const QString &problem) { showWork(problem); }});
    }

    void signOutAnyway()
    {
        // Choosing to leave anyway does not sign out yet: it closes this dialog and asks once
        // more, naming the work that m_work holds at this moment.
        const QString lost = unsentWorkText(m_work);
        accept();
        if (m_context)
            confirmSignOutLoss(m_context, m_container, lost, m_proceed);
    }

    Proceed m_proceed;
    QPointer<QWidget> m_context;
    ProviderContainer &m_container;
    std::shared_ptr<UnsentWorkGuard> m_guard;
    UnsentWork m_work;
    QString m_language;
    QString m_waits; // why nothing can be sent now; empty when it can
    QLabel *m_message = nullptr;
    BdButton *m_cancel = nullptr;
    BdButton *m_anyway = nullptr;
    // Null when sending has to wait, so every use outside its creation tests it first.
    BdButton *m_send = nullptr;
};

} // namespace

void signOutSafely(QWidget *context, ProviderContainer &container)
{
    const QPointer<QWidget> shown(context);
    checkUnsentBeforeSignOut(context, container, [shown, &container] {
        // Tested again here because a send or a question may have passed since the check began.
        if (shown)
            signOutNow(shown, container);
    });
}

void checkUnsentBeforeSignOut(QWidget *context, ProviderContainer &container, Proceed proceed)
{
    const QPointer<QWidget> shown(context);
    // The outbox cannot be read: its content is unknown, not absent.
    const auto decide = [shown, &container, proceed](const std::optional<UnsentWork> &work) {
        // No value means the check itself failed. There is nothing to count or send then, so the
        // question falls back to a general description of the loss.
        if (!work) {
            confirmSignOutLoss(shown, container,
                               QStringLiteral("Perubahan yang belum terkirim ke cloud"), proceed);
        } else if (work->isEmpty()) {
            proceed();
        } else {
            (new UnsentChangesDialog(shown, container, *work, proceed))->open();
        }
    };
    const UnsentWorkGuard guard(container);
    // Success and failure both end in decide, a failure as nullopt. The empty show keeps the
    // failure from also being reported as an error, since the confirmation already answers it.
    bdRunUseCase(context, guard.beforeSignOut(),
                 BdOutcome<UnsentWork>{.done = decide,
                                       .failed = [decide] { decide(std::nullopt); },
                                       .show = [](const QString &) {}});
}

const Provider<SignOutSteps>
    signOutStepsProvider(QStringLiteral("signOutStepsProvider"), [](ProviderRef &ref) {
        // Both steps capture this reference, so a copy of SignOutSteps must not be used after the
        // container is gone.
        ProviderContainer &container = ref.container();
        SignOutSteps steps;
        steps.checkUnsent = [&container](QWidget *context, std::function<void()> proceed) {
            checkUnsentBeforeSignOut(context, container, std::move(proceed));
        };
        steps.logout = [&container]() -> QFuture<void> {
            if (const std::shared_ptr<AuthController> controller = authController(container))
                return controller->logout();
            // An already finished future lets the caller's follow-up run even when there is no
            // controller.
            return QtFuture::makeReadyFuture();
        };
        return steps;
    });

void startDemoSafely(QWidget *context, ProviderContainer &container, DemoPackage package)
{
    const QPointer<QWidget> shown(context);
    // Unknown is not nothing: ask as if something would be lost.
    const auto decide = [shown, &container, package](const std::optional<UnsentWork> &work) {
        const auto start = [&container, package] {
            if (const std::shared_ptr<AuthController> controller = authController(container))
                (void)controller->loginDemo(package);
        };
        // Only a result that is known and empty skips the question; nullopt fails the first test
        // and goes on to the confirmation.
        if (work && work->isEmpty()) {
            start();
            return;
        }
        // With an unknown outbox the second sentence reads "Data toko di perangkat ini akan hilang
        // dan tidak dapat dikembalikan."
        const QString lost =
            work ? unsentWorkText(*work) : QStringLiteral("Data toko di perangkat ini");
        confirmLoss(shown, languageOf(container), QStringLiteral("Ganti data dengan demo?"),
                    QStringLiteral("Data di perangkat ini akan diganti dengan data "
                                   "demo. %1 akan hilang dan tidak dapat "
                                   "dikembalikan.")
                        .arg(lost),
                    QStringLiteral("Hapus dan Mulai Demo"), start);
    };
    const UnsentWorkGuard guard(container);
    bdRunUseCase(context, guard.beforeDemoStart(),
                 BdOutcome<UnsentWork>{.done = decide,
                                       .failed = [decide] { decide(std::nullopt); },
                                       .show = [](const QString &) {}});
}

QString signOutFailureText(const std::exception_ptr &error)
{
    // Rethrowing is how the type behind an exception_ptr is recovered. The pointer must not be
    // null, because rethrowing a null one is undefined.
    try {
        std::rethrow_exception(error);
    } catch (const AppException &refused) {
        // An unsettled loyalty checkout: nothing changed, the user must recover it first.
        return refused.userText();
    } catch (...) {
        return QStringLiteral("Gagal keluar. Silakan coba lagi.");
    }
}
