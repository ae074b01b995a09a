#pragma once

#include "core/widgets/bd_button.h"

#include <QDialog>

class QHBoxLayout;
class QVBoxLayout;

// The frame of the kit's dialogs: title, body, actions at the end. Opened with open(), modal over
// the context's window, deleted once closed; Escape and closing the window count as a dismissal.
class BdDialog : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BdDialog)

public:
    BdDialog(QWidget *context, const QString &title);

protected:
    void showEvent(QShowEvent *event) override;
    [[nodiscard]] QVBoxLayout *body() const { return m_body; }
    // Actions are laid out left to right in the order added; each at least 40 px high.
    BdButton *addAction(const QString &label, BdButtonVariant variant);

private:
    QVBoxLayout *m_body = nullptr;
    QHBoxLayout *m_actions = nullptr;
};
