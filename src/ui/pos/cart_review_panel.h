#pragma once

#include "ui/core/widgets/bd_dialog.h"
#include "domain/sale/cart_line.h"

#include <QWidget>

#include <functional>
#include <optional>

class BdButton;
class BdTextField;
class ProviderContainer;
class QVBoxLayout;

// Where a cart line gets its note for the kitchen. Closes with the trimmed text on "Simpan", with
// nothing on "Batal" or a dismissal.
class LineNoteDialog final : public BdDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LineNoteDialog)

public:
    using Done = std::function<void(std::optional<QString>)>;

    LineNoteDialog(QWidget *context, const QString &displayName, const std::optional<QString> &note,
                   Done done);

    [[nodiscard]] BdTextField *field() const { return m_field; }
    [[nodiscard]] BdButton *saveButton() const { return m_save; }
    [[nodiscard]] BdButton *cancelButton() const { return m_cancel; }

private:
    BdTextField *m_field = nullptr;
    BdButton *m_save = nullptr;
    BdButton *m_cancel = nullptr;
    Done m_done;
    bool m_answered = false;
};

// The current cart as lines with their notes, quantity steps and amounts, ending in the host's
// pay action (and its hold action when given). Plus adds a unit without a stock check: the cart
// is checked again on the way to payment.
class CartReviewPanel final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CartReviewPanel)

public:
    using Action = std::function<void()>;

    CartReviewPanel(ProviderContainer &container, Action pay, Action hold = {},
                    QWidget *parent = nullptr);

    [[nodiscard]] BdButton *payButton() const { return m_payButton; }
    [[nodiscard]] BdButton *holdButton() const { return m_holdButton; }

private:
    void rebuild();
    QWidget *lineTile(const CartLine &line);
    void editNote(const CartLine &line);
    void runPay();
    void runHold();

    ProviderContainer &m_container;
    Action m_pay;
    Action m_hold;
    QVBoxLayout *m_layout = nullptr;
    BdButton *m_payButton = nullptr;
    BdButton *m_holdButton = nullptr;
};
