#pragma once

#include "foundation/utils/json.h"
#include "application/loyalty/loyalty_actions.h"

#include <QFuture>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class BdButton;
class BdIconButton;
class BdSwitchTile;
class BdTextField;
class LoyaltyRepository;
class ProviderContainer;
class QLabel;
class QProgressBar;
class QVBoxLayout;
struct LoyaltySelection;

struct LoyaltyMemberCardOptions
{
    // The customer's local id (a cloud id maps to itself).
    QString customerId;
    // Hides the enrol button of the plain form (a cashier's view of a customer).
    bool readOnly = false;
    // The payment page's form: the selection goes into the cart, no history.
    bool checkout = false;
    // No redemption may be offered (an order already paid through self-ordering).
    bool redeemLocked = false;
};

// One customer's membership: programme, balance and, outside checkout, the recent point history;
// the enrolment of a customer who is not a member yet. In its checkout form it keeps the cart's
// loyalty selection in step with the server and lets the cashier redeem points against the
// cart. Shows nothing while the programme is off and there is no error.
class LoyaltyMemberCard final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LoyaltyMemberCard)

public:
    LoyaltyMemberCard(ProviderContainer &container, LoyaltyMemberCardOptions options,
                      QWidget *parent = nullptr);
    ~LoyaltyMemberCard() override;

    // Reads programme, account and history again; a load that is overtaken drops its result.
    // done (if any) runs when this load ends: true when it was still current.
    void load(std::function<void(bool current)> done = {});
    void setCustomerId(const QString &customerId);
    // Reloads and re-checks everything before a payment: true when the load ended current and
    // without an error text. Cancelled when the card goes first.
    [[nodiscard]] QFuture<bool> prepareCheckout();
    // The redemption sheet over the card; its answer is applied only while it still fits.
    void redeem();

    [[nodiscard]] bool isLoading() const { return m_loading; }
    [[nodiscard]] QString errorText() const { return m_error; }
    [[nodiscard]] QLabel *balanceLabel() const { return m_balance; }
    [[nodiscard]] QLabel *noticeLabel() const { return m_notice; }
    [[nodiscard]] BdButton *enrollButton() const { return m_enroll; }
    [[nodiscard]] int historyRows() const;
    [[nodiscard]] bool isRedeeming() const { return m_redeeming; }
    [[nodiscard]] bool isRedeemLocked() const { return m_options.redeemLocked; }
    // The checkout form's parts (null in the plain form).
    [[nodiscard]] BdSwitchTile *redeemSwitch() const { return m_redeemSwitch; }
    [[nodiscard]] QLabel *estimateLabel() const { return m_estimate; }
    [[nodiscard]] QLabel *redemptionSummary() const { return m_summary; }
    [[nodiscard]] QLabel *offlineLabel() const { return m_offline; }
    [[nodiscard]] QLabel *minimumLabel() const { return m_minimum; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QString text(const char *indonesian, const char *english) const;
    [[nodiscard]] bool isCurrent(int generation, const QString &customerId,
                                 const std::shared_ptr<LoyaltyRepository> &repository) const;
    void reset(bool touchLoading);
    void enroll();
    void setLoading(bool loading);
    void render();
    void renderCheckout();
    void buildPlain(QVBoxLayout *column);
    void buildCheckout(QVBoxLayout *column);
    // The selection this card's records give, when the programme is on and the membership
    // active; redeemPoints 0.
    [[nodiscard]] std::optional<LoyaltySelection> cardSelection() const;
    // Writes the load's selection into the cart (none clears the cart's loyalty).
    void syncCart();
    void turnOffRedemption();

    ProviderContainer &m_container;
    LoyaltyMemberCardOptions m_options;
    std::shared_ptr<LoyaltyRepository> m_repository;
    LoyaltyMemberCardData m_data;
    QString m_error;
    int m_generation = 0;
    bool m_loading = false;
    bool m_started = false;
    bool m_redeeming = false;

    QWidget *m_frame = nullptr;
    BdIconButton *m_refresh = nullptr;
    QProgressBar *m_progress = nullptr;
    QLabel *m_errorLabel = nullptr;
    QLabel *m_notice = nullptr;
    BdButton *m_enroll = nullptr;
    QLabel *m_balance = nullptr;
    QLabel *m_balanceNote = nullptr;
    QLabel *m_inactive = nullptr;
    QVBoxLayout *m_history = nullptr;

    QLabel *m_headerBalance = nullptr;
    QLabel *m_estimate = nullptr;
    BdSwitchTile *m_redeemSwitch = nullptr;
    QWidget *m_summaryRow = nullptr;
    QLabel *m_summary = nullptr;
    BdButton *m_editRedemption = nullptr;
    QLabel *m_offline = nullptr;
    QLabel *m_minimum = nullptr;
};

// The points a cashier redeems on the cart: the balance, the limits for the cart as it is now and
// the discount the typed points give. applied carries points inside the limits only.
class LoyaltyRedemptionSheet final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LoyaltyRedemptionSheet)

public:
    static constexpr int maxWidth = 560;

    LoyaltyRedemptionSheet(ProviderContainer &container, const LoyaltySelection &selection,
                           qint64 currentPoints, QWidget *parent = nullptr);
    ~LoyaltyRedemptionSheet() override;

    // "Tukarkan": emits applied, or shows the limits text and stays.
    void apply();
    [[nodiscard]] BdTextField *pointsField() const { return m_points; }
    [[nodiscard]] QString errorText() const;

Q_SIGNALS:
    void applied(qint64 points);
    void cancelled();

private:
    QString text(const char *indonesian, const char *english) const;
    [[nodiscard]] qint64 typedPoints() const;
    [[nodiscard]] qint64 maximum() const;
    void render();

    ProviderContainer &m_container;
    std::unique_ptr<LoyaltySelection> m_selection;
    // What the points field shows under it; typing clears it.
    std::shared_ptr<QString> m_error;
    QLabel *m_limits = nullptr;
    BdTextField *m_points = nullptr;
    QLabel *m_discount = nullptr;
    BdButton *m_redeem = nullptr;
};
