/*
 * Asks a yes-or-no question in a modal dialog and hands the answer to a callback. The buttons only
 * accept or reject; the finished signal turns the result code into a bool, so a rejected dialog
 * yields false. The shorter overload forwards to the full one with default options.
 */
#include "ui/core/widgets/bd_confirm.h"

#include "ui/core/theme/app_theme.h"

#include <QLabel>
#include <QVBoxLayout>

BdConfirmDialog::BdConfirmDialog(QWidget *context, const QString &message, const QString &title,
                                 const BdConfirmOptions &options)
    : BdDialog(context, title)
{
    auto *text = new QLabel(message, this);
    AppTheme::setTextRole(text, AppTextRole::BodyMedium);
    AppTheme::setTextTone(text, AppTextTone::Muted);
    text->setWordWrap(true);
    body()->addWidget(text);
    m_cancel = addAction(options.cancelLabel, BdButtonVariant::Text);
    m_confirm = addAction(options.confirmLabel,
                          options.danger ? BdButtonVariant::Danger : BdButtonVariant::Primary);
    m_cancel->setOnPressed([this] { reject(); });
    m_confirm->setOnPressed([this] { accept(); });
}

void bdConfirm(QWidget *context, const QString &message, const QString &title,
               BdConfirmHandler done)
{
    bdConfirm(context, message, title, BdConfirmOptions(), std::move(done));
}

void bdConfirm(QWidget *context, const QString &message, const QString &title,
               const BdConfirmOptions &options, BdConfirmHandler done)
{
    Q_ASSERT(context);
    auto *dialog = new BdConfirmDialog(context, message, title, options);
    // The lambda owns the handler, so it outlives this call, which returns while the dialog is
    // still open.
    QObject::connect(dialog, &QDialog::finished, dialog, [done = std::move(done)](int result) {
        // Calling an empty std::function would throw, so a caller may pass none.
        if (done)
            done(result == QDialog::Accepted);
    });
    dialog->open();
}
