#pragma once

#include "core/utils/json.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class BdButton;
class BdIconButton;
class LoyaltyRepository;
class ProviderContainer;
class QLabel;
class QProgressBar;
class QVBoxLayout;

struct LoyaltyMemberCardOptions
{
    // The customer's local id (a cloud id maps to itself).
    QString customerId;
    // Hides the enrol button (a cashier's view of a customer).
    bool readOnly = false;
};

// What one load of the card read from the server (or the cache offline).
struct LoyaltyMemberCardData
{
    std::optional<Json> program;
    std::optional<Json> account;
    QList<Json> history;
};

// One customer's membership outside checkout: programme, balance and recent point history, and
// the enrolment of a customer who is not a member yet. Shows nothing while the programme is off
// and there is no error.
class LoyaltyMemberCard final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LoyaltyMemberCard)

public:
    LoyaltyMemberCard(ProviderContainer &container, LoyaltyMemberCardOptions options,
                      QWidget *parent = nullptr);
    ~LoyaltyMemberCard() override;

    // Reads programme, account and history again; a load that is overtaken drops its result.
    void load();
    void setCustomerId(const QString &customerId);

    [[nodiscard]] bool isLoading() const { return m_loading; }
    [[nodiscard]] QString errorText() const { return m_error; }
    [[nodiscard]] QLabel *balanceLabel() const { return m_balance; }
    [[nodiscard]] QLabel *noticeLabel() const { return m_notice; }
    [[nodiscard]] BdButton *enrollButton() const { return m_enroll; }
    [[nodiscard]] int historyRows() const;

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

    ProviderContainer &m_container;
    LoyaltyMemberCardOptions m_options;
    std::shared_ptr<LoyaltyRepository> m_repository;
    LoyaltyMemberCardData m_data;
    QString m_error;
    int m_generation = 0;
    bool m_loading = false;
    bool m_started = false;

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
};
