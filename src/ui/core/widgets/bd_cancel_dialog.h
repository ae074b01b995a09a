#pragma once

#include "ui/core/widgets/bd_dialog.h"
#include "ui/core/widgets/bd_tap.h"

#include <functional>
#include <optional>

class BdMark;

// What a void of a document reverses.
struct CancelChoice
{
    bool refundPayment = true;
    bool restoreStock = true;

    bool operator==(const CancelChoice &) const = default;
};

// Receives the choice from "Batalkan", or nothing from "Batal" and every dismissal.
using BdCancelHandler = std::function<void(std::optional<CancelChoice>)>;

class BdCancelDialog final : public BdDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BdCancelDialog)

public:
    BdCancelDialog(QWidget *context, const QString &message, const QString &refundHint,
                   const QString &stockHint, const QString &title);

    // Both boxes start ticked each time the dialog opens.
    [[nodiscard]] CancelChoice choice() const { return m_choice; }
    [[nodiscard]] QWidget *refundRow() const { return m_refundRow; }
    [[nodiscard]] QWidget *stockRow() const { return m_stockRow; }
    [[nodiscard]] BdButton *confirmButton() const { return m_confirm; }
    [[nodiscard]] BdButton *cancelButton() const { return m_cancel; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *addBox(const QString &label, const QString &hint, BdMark **mark);
    void refresh();

    CancelChoice m_choice;
    QWidget *m_refundRow = nullptr;
    QWidget *m_stockRow = nullptr;
    BdMark *m_refundMark = nullptr;
    BdMark *m_stockMark = nullptr;
    BdButton *m_confirm = nullptr;
    BdButton *m_cancel = nullptr;
    BdRowTaps m_rowTaps;
};

// Asks what a void should reverse, in a modal dialog over the context's window; returns at once
// and runs `done` exactly once when the dialog closes.
void bdCancelDialog(QWidget *context, const QString &message, const QString &refundHint,
                    const QString &stockHint, const QString &title, BdCancelHandler done);
