/*
 * Seeds a two-field form from the session's user and sends the trimmed values to the account
 * update once both fields validate. Submitting the name moves on to the e-mail field, and
 * submitting that calls the same save() as the button. While an update runs, m_saving and the
 * emptied button handler keep a second one from starting. On success the page stays open inside
 * the shell, and otherwise pops itself with a true result.
 */
#include "ui/account/profile_change_page.h"

#include "ui/core/navigation/router/route_page_registry.h"
#include "ui/core/navigation/app_shell.h"
#include "ui/core/navigation/pushed_page.h"
#include "application/core/app/app_providers.h"
#include "application/core/session/session_providers.h"
#include "foundation/utils/validators.h"
#include "ui/core/widgets/bd_button.h"
#include "ui/core/widgets/bd_snackbar.h"
#include "ui/core/widgets/bd_use_case.h"
#include "ui/core/widgets/bd_text_field.h"
#include "application/account/account_actions.h"
#include "ui/account/account_form_frame.h"

#include <QPointer>
#include <QVBoxLayout>

ProfileChangePage::ProfileChangePage(ProviderContainer &container, bool inShell, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_inShell(inShell)
{
    setObjectName(QStringLiteral("profileChangePage"));
    QVBoxLayout *fields = accountFormFrame(this, QStringLiteral("Ubah Profil"), inShell);
    // The user, the name and the e-mail are each optional; whichever is missing leaves its field
    // empty.
    const std::optional<DirectusUser> user = m_container.read(authControllerProvider)->state().user;
    m_name = new BdTextField;
    m_name->setObjectName(QStringLiteral("profileNameField"));
    m_name->setLabel(QStringLiteral("Nama"));
    m_name->setText(user ? user->firstName.value_or(QString()) : QString());
    m_name->setValidator(
        [](const QString &text) { return Validators::required(text, QStringLiteral("Nama")); });
    fields->addWidget(m_name);
    m_email = new BdTextField;
    m_email->setObjectName(QStringLiteral("profileEmailField"));
    m_email->setLabel(QStringLiteral("Email"));
    m_email->setKeyboardType(Qt::ImhEmailCharactersOnly);
    m_email->setText(user ? user->email.value_or(QString()) : QString());
    m_email->setValidator([](const QString &text) { return Validators::email(text); });
    m_name->setOnSubmitted([this](const QString &) { m_email->setFocus(); });
    m_email->setOnSubmitted([this](const QString &) { save(); });
    fields->addWidget(m_email);
    m_save = new BdButton(QStringLiteral("Simpan"), BdButtonVariant::Primary);
    m_save->setObjectName(QStringLiteral("profileSave"));
    fields->addWidget(m_save);
    // Has to come after m_save is made, because setSaving() dereferences it. This call also gives
    // the button its first press handler.
    setSaving(false);
}

QWidget *ProfileChangePage::shellPage(const RoutePageContext &context, QWidget *parent)
{
    AppShellOptions options;
    options.title = QStringLiteral("Profil Pengguna");
    options.body = new ProfileChangePage(context.container, true);
    return new AppShell(context.container, context.location, context.pushed, std::move(options),
                        parent);
}

void ProfileChangePage::setSaving(bool saving)
{
    m_saving = saving;
    m_save->setLoading(saving);
    // The handler is emptied for as long as a save runs and put back when setSaving(false) is
    // called.
    m_save->setOnPressed(saving ? BdButton::Handler() : BdButton::Handler([this] { save(); }));
}

void ProfileChangePage::save()
{
    // Kept in a variable so that both validators run. With an empty name and a malformed e-mail, a
    // short-circuit on the name would leave the e-mail unchecked until the next try.
    const bool nameValid = m_name->validate();
    // m_saving is tested here too, because submitting the e-mail field calls save() without going
    // through the button.
    if (!(m_email->validate() && nameValid) || m_saving)
        return;
    setSaving(true);
    bdRunUseCase(
        this,
        AccountActions::updateProfile(m_container, m_email->text().trimmed(),
                                      m_name->text().trimmed()),
        BdOutcome<void>{.done =
                            [this] {
                                // The window is looked up while the page is still in it; a pushed
                                // page shows its message there because the page itself is about to
                                // go.
                                QWidget *below = window();
                                if (m_inShell) {
                                    setSaving(false);
                                    BdSnackbar::success(this, QStringLiteral("Profil diperbarui"));
                                } else {
                                    BdSnackbar::success(below, QStringLiteral("Profil diperbarui"));
                                    PushedPage::pop(this, true);
                                }
                            },
                        .failed = [this] { setSaving(false); },
                        .describe = bdSays(QStringLiteral("Gagal memperbarui profil"))});
}
