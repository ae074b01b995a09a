#pragma once

#include "data/local/tables/customer_supplier_tables.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <variant>

class BdAsyncView;
class BdButton;
class BdTable;
class BdTextField;
class ProviderContainer;

// What the picker closed with: nothing, the walk-in customer, or a customer.
struct CustomerPickerClear
{
};
using CustomerPickerResult = std::variant<std::monostate, CustomerPickerClear, Customer>;

// The picker's content: search, the walk-in choice, the customer list and the add button. While
// it lives it writes the customer search text.
class CustomerPickerContent final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CustomerPickerContent)

public:
    CustomerPickerContent(ProviderContainer &container, bool inSheet, QWidget *parent = nullptr);

    [[nodiscard]] BdTextField *searchField() const { return m_search; }
    [[nodiscard]] BdTable *table() const { return m_table; }
    [[nodiscard]] const QList<Customer> &rows() const { return m_rows; }
    // "Tambah pelanggan": the add form; a saved customer closes the picker with it.
    void add();

Q_SIGNALS:
    void closed(CustomerPickerResult result);

private:
    void render();

    ProviderContainer &m_container;
    BdTextField *m_search = nullptr;
    BdAsyncView *m_async = nullptr;
    BdTable *m_table = nullptr;
    QList<Customer> m_rows;
};

// The add form: name and optional phone; closes with the stored customer.
class AddCustomerForm final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AddCustomerForm)

public:
    explicit AddCustomerForm(ProviderContainer &container, QWidget *parent = nullptr);

    [[nodiscard]] BdTextField *nameField() const { return m_name; }
    [[nodiscard]] BdTextField *phoneField() const { return m_phone; }
    [[nodiscard]] BdButton *saveButton() const { return m_save; }
    void save();

Q_SIGNALS:
    void saved(const Customer &customer);

private:
    ProviderContainer &m_container;
    BdTextField *m_name = nullptr;
    BdTextField *m_phone = nullptr;
    BdButton *m_save = nullptr;
    bool m_saving = false;
};

// Opens the picker (a dialog on tablets, a bottom sheet on phones) and puts its choice on the
// cart: the walk-in choice clears the customer, a customer becomes the cart's, nothing keeps it.
void showCustomerPicker(QWidget *context, ProviderContainer &container);
// Opens the add form; `done` runs once with the new customer, or none when closed unsaved.
void showAddCustomerSheet(QWidget *context, ProviderContainer &container,
                          std::function<void(std::optional<Customer>)> done);
