#pragma once

#include "data/local/tables/settings_tables.h"

#include <QString>
#include <QWidget>

#include <optional>

class BdButton;
class BdPickerField;
class BdSegmented;
class BdTextField;
class ProviderContainer;
class QLabel;

// Adds a payment method or edits one: name, cash or not, and the account that receives its
// sales. Closes with true after a save or a delete.
class PaymentMethodFormPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PaymentMethodFormPage)

public:
    PaymentMethodFormPage(ProviderContainer &container, std::optional<SettingPaymentMethod> method,
                          QWidget *parent = nullptr);

    [[nodiscard]] BdTextField *nameField() const { return m_name; }
    [[nodiscard]] BdSegmented *typeControl() const { return m_type; }
    [[nodiscard]] BdPickerField *accountField() const { return m_account; }
    [[nodiscard]] QLabel *noAccountLine() const { return m_noAccount; }
    [[nodiscard]] BdButton *saveButton() const { return m_save; }
    // Null for a new or a built-in method.
    [[nodiscard]] BdButton *deleteButton() const { return m_delete; }
    [[nodiscard]] const std::optional<QString> &chosenAccount() const { return m_chosen; }

    void chooseAccount(const std::optional<QString> &accountId);
    // The picker sheet of receiving accounts.
    void pickAccount();
    void save();
    void remove();

private:
    void render();
    void setBusy(bool busy);

    ProviderContainer &m_container;
    std::optional<SettingPaymentMethod> m_method;
    std::optional<QString> m_chosen;
    bool m_busy = false;
    BdTextField *m_name = nullptr;
    BdSegmented *m_type = nullptr;
    BdPickerField *m_account = nullptr;
    QLabel *m_noAccount = nullptr;
    BdButton *m_save = nullptr;
    BdButton *m_delete = nullptr;
};
