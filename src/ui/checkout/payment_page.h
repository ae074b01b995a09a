#pragma once

#include <QFuture>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

enum class BdIcon : char16_t;
class AppShell;
class BdButton;
class BdTextField;
class LoyaltyMemberCard;
class ProviderContainer;
class QLabel;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;
struct CartState;

// Where the cashier settles the cart: the order summary with its adjustments, the payment
// method, the amount paid and the change, and the one action that commits the sale and opens
// the completed-order page. A resumed self-order paid online is only finalised. Its location is
// "/paymentPage"; it is pushed over the selling screen.
class PaymentPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PaymentPage)

public:
    static constexpr const char *route = "/paymentPage";

    PaymentPage(ProviderContainer &container, const QString &location, bool pushed,
                QWidget *parent = nullptr);

    [[nodiscard]] const std::optional<QString> &selectedMethod() const { return m_selectedMethod; }
    [[nodiscard]] bool isProcessing() const { return m_processing; }
    [[nodiscard]] BdTextField *paidField() const { return m_paid; }
    [[nodiscard]] BdButton *payButton() const { return m_pay; }
    // The customer's loyalty card while the cart has a customer, else null.
    [[nodiscard]] LoyaltyMemberCard *loyaltyCard() const;
    // The payment action, as its button runs it.
    void process();
    void selectMethod(const QString &name);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();
    void refreshSummary();
    void refreshMethods();
    // Marks the chosen method's card in the row on show and brings it into view; false when
    // the row does not hold it.
    bool markSelectedMethod();
    void refreshAction();
    void watchPaymentInfo();
    void scheduleDefaults();
    // Keeps the loyalty card for the cart's customer: made, pointed at another customer or gone.
    void loyaltySection();
    // The loyalty card reads everything again before a payment: true when it is ready.
    [[nodiscard]] QFuture<bool> loyaltyReady();
    [[nodiscard]] bool isTablet() const;
    [[nodiscard]] bool paidOnline() const;
    [[nodiscard]] std::optional<QString> selfOrderMethod() const;
    [[nodiscard]] qint64 amountPaid() const;

    QWidget *summaryCard();
    QWidget *paymentCard();
    QWidget *adjustmentRows(const CartState &cart);

    ProviderContainer &m_container;
    AppShell *m_shell = nullptr;
    QStackedLayout *m_stack = nullptr;
    QWidget *m_empty = nullptr;
    QWidget *m_body = nullptr;
    QVBoxLayout *m_bodyLayout = nullptr;
    QWidget *m_built = nullptr;
    QVBoxLayout *m_summaryLayout = nullptr;
    QWidget *m_summaryContent = nullptr;
    QLabel *m_totalValue = nullptr;
    QWidget *m_methodsHost = nullptr;
    QVBoxLayout *m_methodsLayout = nullptr;
    QPointer<QScrollArea> m_methodRow;
    QWidget *m_methodLabel = nullptr;
    QWidget *m_paidNotice = nullptr;
    BdTextField *m_paid = nullptr;
    QWidget *m_exactButton = nullptr;
    QWidget *m_changeRow = nullptr;
    QLabel *m_changeLabel = nullptr;
    QLabel *m_changeValue = nullptr;
    BdButton *m_pay = nullptr;
    QPointer<LoyaltyMemberCard> m_loyaltyCard;
    QWidget *m_loyaltyHost = nullptr;

    std::optional<QString> m_selectedMethod;
    std::optional<QString> m_autoFilledOrderId;
    std::optional<QString> m_watchedOrderId;
    std::optional<bool> m_builtTablet;
    int m_infoListener = 0;
    bool m_processing = false;
    bool m_preparingLoyalty = false;
    bool m_pressRunning = false;
    bool m_defaultScheduled = false;
};

// The icon of a payment method by its key, on both payment screens.
[[nodiscard]] BdIcon paymentMethodIcon(const QString &name);
