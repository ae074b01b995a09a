#pragma once

#include "ui/core/widgets/bd_dialog.h"

#include <QString>

#include <memory>

class AuthController;
class BdTextField;
class QLabel;

// Asks for a password-reset e-mail. Closes accepted once the request was sent, rejected when
// cancelled; a failed request keeps it open with an error line.
class ForgotPasswordDialog final : public BdDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ForgotPasswordDialog)

public:
    ForgotPasswordDialog(QWidget *context, std::shared_ptr<AuthController> controller,
                         const QString &language, const QString &initialEmail);

    [[nodiscard]] BdTextField *emailField() const { return m_email; }
    [[nodiscard]] BdButton *cancelButton() const { return m_cancel; }
    [[nodiscard]] BdButton *sendButton() const { return m_send; }
    [[nodiscard]] QString errorText() const;

private:
    void submit();
    void setSubmitting(bool submitting);

    std::shared_ptr<AuthController> m_controller;
    QString m_language;
    BdTextField *m_email = nullptr;
    QLabel *m_error = nullptr;
    BdButton *m_cancel = nullptr;
    BdButton *m_send = nullptr;
};
