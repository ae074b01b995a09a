#pragma once

#include "data/local/tables/customer_supplier_tables.h"

#include <QWidget>

#include <functional>
#include <optional>

class BdButton;
class BdTextField;
class ProviderContainer;

// Adds or edits a supplier: name, phone, e-mail, address and website. A failure keeps the form
// open with its input.
class SupplierFormSheet final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SupplierFormSheet)

public:
    SupplierFormSheet(ProviderContainer &container, std::optional<Supplier> supplier, bool tablet,
                      QWidget *parent = nullptr);

    [[nodiscard]] BdTextField *nameField() const { return m_name; }
    [[nodiscard]] BdTextField *phoneField() const { return m_phone; }
    [[nodiscard]] BdTextField *emailField() const { return m_email; }
    [[nodiscard]] BdTextField *websiteField() const { return m_website; }
    void save();

Q_SIGNALS:
    void saved();

private:
    ProviderContainer &m_container;
    std::optional<Supplier> m_supplier;
    BdTextField *m_name = nullptr;
    BdTextField *m_phone = nullptr;
    BdTextField *m_email = nullptr;
    BdTextField *m_address = nullptr;
    BdTextField *m_website = nullptr;
    BdButton *m_save = nullptr;
    bool m_saving = false;
};

// Opens the form (a dialog on tablets, a sheet on phones); `closed` runs once however it closes.
void showSupplierForm(QWidget *context, ProviderContainer &container,
                      const std::optional<Supplier> &supplier, std::function<void()> closed);
