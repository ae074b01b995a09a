#pragma once

#include <QString>
#include <QWidget>

#include <optional>

class BdButton;
class BdTextField;
class ProviderContainer;
struct RoutePageContext;

// A new password for the signed-in user; the session authorises it, the current one is not
// asked. Blanks count: the password is sent as typed.
class PasswordChangePage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PasswordChangePage)

public:
    PasswordChangePage(ProviderContainer &container, bool inShell, QWidget *parent = nullptr);

    [[nodiscard]] static QWidget *shellPage(const RoutePageContext &context, QWidget *parent);

    // The confirmation's error: too short, else differing from the password in any way.
    [[nodiscard]] static std::optional<QString> confirmationError(const QString &password,
                                                                  const QString &confirmation);

    [[nodiscard]] BdTextField *passwordField() const { return m_password; }
    [[nodiscard]] BdTextField *confirmField() const { return m_confirm; }
    [[nodiscard]] BdButton *saveButton() const { return m_save; }
    [[nodiscard]] BdButton *passwordToggle() const { return m_passwordToggle; }
    [[nodiscard]] bool isSaving() const { return m_saving; }

    void save();

private:
    void setSaving(bool saving);

    ProviderContainer &m_container;
    bool m_inShell;
    bool m_saving = false;
    BdTextField *m_password = nullptr;
    BdTextField *m_confirm = nullptr;
    BdButton *m_save = nullptr;
    BdButton *m_passwordToggle = nullptr;
};
