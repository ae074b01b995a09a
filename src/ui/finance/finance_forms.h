#pragma once

#include "application/finance/data/account_with_balance.h"
#include "application/common/data/write_support.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class AccountField;
class BdButton;
class BdSegmented;
class BdTextField;
class ProviderContainer;

// Tells the user a finance write was stored: the success message and, when its sync records
// were not queued, the notice about it once that message has shown.
void showFinanceWriteDone(QWidget *context, const QString &success, const WriteResult &result);

// A manual income or expense on one account.
class RecordForm final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RecordForm)

public:
    static constexpr int maxWidth = 640;

    RecordForm(ProviderContainer &container, const std::optional<QString> &presetAccount,
               std::function<void()> done, QWidget *parent = nullptr);

    [[nodiscard]] AccountField *accountField() const { return m_account; }
    [[nodiscard]] BdTextField *amountField() const { return m_amount; }
    [[nodiscard]] BdButton *saveButton() const { return m_save; }
    [[nodiscard]] BdButton *cancelButton() const { return m_cancel; }
    [[nodiscard]] const std::optional<QString> &accountId() const { return m_accountId; }

    void save();

private:
    void setSaving(bool saving);

    ProviderContainer &m_container;
    std::function<void()> m_done;
    std::optional<QString> m_accountId;
    bool m_income = true;
    bool m_saving = false;
    AccountField *m_account = nullptr;
    BdSegmented *m_kind = nullptr;
    BdTextField *m_amount = nullptr;
    BdTextField *m_note = nullptr;
    BdButton *m_save = nullptr;
    BdButton *m_cancel = nullptr;
};

// Moves an amount between two accounts after a confirmation; finished(true) after a transfer.
class TransferSheet final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TransferSheet)

public:
    explicit TransferSheet(ProviderContainer &container, QWidget *parent = nullptr);

    // The confirmation's message; the note line only for a note that is not blank.
    [[nodiscard]] static QString confirmText(const QString &from, const QString &to, qint64 amount,
                                             const QString &note);

    [[nodiscard]] AccountField *fromField() const { return m_fromField; }
    [[nodiscard]] AccountField *toField() const { return m_toField; }
    [[nodiscard]] BdTextField *amountField() const { return m_amount; }
    [[nodiscard]] BdTextField *noteField() const { return m_note; }
    [[nodiscard]] BdButton *swapButton() const { return m_swap; }
    [[nodiscard]] BdButton *transferButton() const { return m_transfer; }
    [[nodiscard]] const std::optional<QString> &fromId() const { return m_from; }
    [[nodiscard]] const std::optional<QString> &toId() const { return m_to; }

    // By value: the swap passes the members themselves.
    void setAccounts(std::optional<QString> from, std::optional<QString> to);
    void submit();

Q_SIGNALS:
    void finished(bool transferred);

private:
    [[nodiscard]] QString accountName(const QString &id) const;
    void setSaving(bool saving);
    void run(qint64 amount, const QString &from, const QString &to, const QString &note);

    ProviderContainer &m_container;
    std::optional<QString> m_from;
    std::optional<QString> m_to;
    bool m_saving = false;
    AccountField *m_fromField = nullptr;
    AccountField *m_toField = nullptr;
    BdTextField *m_amount = nullptr;
    BdTextField *m_note = nullptr;
    BdButton *m_swap = nullptr;
    BdButton *m_transfer = nullptr;
};
