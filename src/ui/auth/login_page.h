/*
 * Declares the signed-out screen as one widget that keeps its fields and buttons as plain pointers
 * and lends them out through const accessors. The container it is built with is kept by reference
 * and the link opener as a replaceable callable. The remaining state is the text language, the
 * support number, the last error and two flags.
 */
#pragma once

#include <QString>
#include <QWidget>

#include <exception>
#include <functional>

class BdButton;
class BdIconButton;
class BdTextField;
class ProviderContainer;
class QVBoxLayout;
struct AuthSessionState;

// The signed-out user's screen: e-mail sign-in, demo, password reset and the support chat. It
// never navigates after a sign-in; the router follows the session.
class LoginPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LoginPage)

public:
    // Opens a link; false when nothing could open it.
    using UrlLauncher = std::function<bool(const QString &url)>;

    static constexpr int columnMaxWidth = 420;

    explicit LoginPage(ProviderContainer &container, QWidget *parent = nullptr);

    void setUrlLauncher(UrlLauncher launcher);

    // These accessors are const but return pointers to the live widgets, so a caller can change
    // them; such a pointer is valid only while the page exists.
    [[nodiscard]] BdTextField *emailField() const { return m_email; }
    [[nodiscard]] BdTextField *passwordField() const { return m_password; }
    [[nodiscard]] BdButton *signInButton() const { return m_signIn; }
    [[nodiscard]] BdButton *demoButton() const { return m_demo; }
    [[nodiscard]] BdButton *forgotButton() const { return m_forgot; }
    [[nodiscard]] BdIconButton *chatButton() const { return m_chat; }
    [[nodiscard]] BdIconButton *eyeButton() const { return m_eye; }
    [[nodiscard]] QString supportChatUrl() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    [[nodiscard]] QString text(const char *indonesian) const;
    void signIn();
    void tryDemo();
    void forgotPassword();
    void openChat();
    void toggleObscure();
    void sessionChanged(const AuthSessionState &state);

    // Held by reference, so the container must outlive the page.
    ProviderContainer &m_container;
    QString m_language;
    QString m_supportNumber;
    UrlLauncher m_launcher;
    QVBoxLayout *m_outer = nullptr;
    BdTextField *m_email = nullptr;
    BdTextField *m_password = nullptr;
    BdIconButton *m_eye = nullptr;
    BdButton *m_forgot = nullptr;
    BdButton *m_demo = nullptr;
    BdButton *m_signIn = nullptr;
    BdIconButton *m_chat = nullptr;
    // Null while no error is stored; two exception_ptr values compare equal when they refer to the
    // same exception object, not when their texts match.
    std::exception_ptr m_shownError;
    bool m_obscure = true;
    bool m_busy = false;
};
