#pragma once

#include <QWidget>

#include <functional>

class BdButton;
class BdTextField;
class ProviderContainer;

// The customers page's add form: a name and an optional phone, checked on save. A stored
// customer closes the form through `closeForm`; a failed write keeps it open.
class CustomerFormSheet final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CustomerFormSheet)

public:
    static constexpr int dialogWidth = 480;

    CustomerFormSheet(ProviderContainer &container, bool tablet, QWidget *parent = nullptr);

    // Called after a successful save.
    void setOnSaved(std::function<void()> onSaved) { m_onSaved = std::move(onSaved); }

    [[nodiscard]] BdTextField *nameField() const { return m_name; }
    [[nodiscard]] BdTextField *phoneField() const { return m_phone; }
    [[nodiscard]] BdButton *saveButton() const { return m_save; }
    [[nodiscard]] bool isSaving() const { return m_saving; }

    void save();

private:
    void setSaving(bool saving);

    ProviderContainer &m_container;
    BdTextField *m_name = nullptr;
    BdTextField *m_phone = nullptr;
    BdButton *m_save = nullptr;
    std::function<void()> m_onSaved;
    bool m_saving = false;
};

// Opens the add form (a dialog on tablets, a bottom sheet on phones); `closed` runs once,
// however it closes.
void showCustomerForm(QWidget *context, ProviderContainer &container, std::function<void()> closed);
