#pragma once

#include "ui/core/widgets/bd_dialog.h"

#include <QString>

#include <functional>

struct BdConfirmOptions
{
    QString confirmLabel = QStringLiteral("Hapus");
    QString cancelLabel = QStringLiteral("Batal");
    // The confirm button on the error colour.
    bool danger = true;
};

// Receives true only from the confirm button; cancel and every dismissal give false.
using BdConfirmHandler = std::function<void(bool)>;

class BdConfirmDialog final : public BdDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BdConfirmDialog)

public:
    BdConfirmDialog(QWidget *context, const QString &message, const QString &title,
                    const BdConfirmOptions &options);

    [[nodiscard]] BdButton *confirmButton() const { return m_confirm; }
    [[nodiscard]] BdButton *cancelButton() const { return m_cancel; }

private:
    BdButton *m_confirm = nullptr;
    BdButton *m_cancel = nullptr;
};

// Asks a yes-or-no question in a modal dialog over the context's window and returns at once;
// `done` runs exactly once when the dialog closes.
void bdConfirm(QWidget *context, const QString &message, const QString &title,
               BdConfirmHandler done);
void bdConfirm(QWidget *context, const QString &message, const QString &title,
               const BdConfirmOptions &options, BdConfirmHandler done);
