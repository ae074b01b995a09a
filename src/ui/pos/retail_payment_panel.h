#pragma once

#include "domain/sale/cart_state.h"

#include <QWidget>

#include <optional>

class BdButton;
class BdDialog;
class BdSegmented;
class BdTextField;
class ProviderContainer;
class QGridLayout;
class QLabel;
class QVBoxLayout;

// The discount or extra-cost editor of the retail panel: a rupiah amount or a percentage. A
// percentage above 100 or a discount above the subtotal is refused and the dialog stays open.
class RetailAdjustEditor final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RetailAdjustEditor)

public:
    struct Result
    {
        AdjustType type = AdjustType::Amount;
        qint64 value = 0;
    };

    RetailAdjustEditor(bool isDiscount, qint64 subtotal, QWidget *parent = nullptr);

    [[nodiscard]] BdSegmented *kind() const { return m_kind; }
    [[nodiscard]] BdTextField *valueField() const { return m_value; }
    [[nodiscard]] QString errorText() const;
    // The checked result, or none with the error shown.
    [[nodiscard]] std::optional<Result> check();

private:
    bool m_isDiscount;
    qint64 m_subtotal;
    BdSegmented *m_kind = nullptr;
    BdTextField *m_value = nullptr;
    QLabel *m_error = nullptr;
};

// The right-hand column of the retail face: customer, amounts with the discount and the extra
// cost, the payment method, the amount paid with the change, and the action that commits the
// sale and opens the completed-order page. The method and the amount typed outlive a sale.
class RetailPaymentPanel final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RetailPaymentPanel)

public:
    explicit RetailPaymentPanel(ProviderContainer &container, QWidget *parent = nullptr);

    [[nodiscard]] const std::optional<QString> &selectedMethod() const { return m_method; }
    [[nodiscard]] bool isBusy() const { return m_busy; }
    [[nodiscard]] BdTextField *paidField() const { return m_paid; }
    [[nodiscard]] BdButton *processButton() const { return m_process; }
    [[nodiscard]] QLabel *changeLabel() const { return m_changeLabel; }
    [[nodiscard]] QLabel *changeValue() const { return m_changeValue; }

    void selectMethod(const QString &name);
    // "Uang pas": the total as grouped digits.
    void payExact();
    // The commit, as the process button runs it.
    void process();
    // "Atur" of the discount (true) or the extra cost; the dialog is returned while it shows.
    BdDialog *editAdjust(bool isDiscount);

private:
    void refreshCart();
    void refreshMethods();
    void refreshAction();
    void scheduleDefault();
    [[nodiscard]] qint64 paid() const;
    QWidget *adjustLine(bool isDiscount);

    ProviderContainer &m_container;
    QLabel *m_customer = nullptr;
    QWidget *m_customerButton = nullptr;
    QLabel *m_subtotal = nullptr;
    QWidget *m_discountRow = nullptr;
    QWidget *m_additionalRow = nullptr;
    QVBoxLayout *m_adjustLayout = nullptr;
    QLabel *m_total = nullptr;
    QWidget *m_methodsHost = nullptr;
    QVBoxLayout *m_methodsLayout = nullptr;
    BdTextField *m_paid = nullptr;
    QWidget *m_changeRow = nullptr;
    QLabel *m_changeLabel = nullptr;
    QLabel *m_changeValue = nullptr;
    BdButton *m_process = nullptr;
    std::optional<QString> m_method;
    bool m_busy = false;
    bool m_defaultScheduled = false;
};
