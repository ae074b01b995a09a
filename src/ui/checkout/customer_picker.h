#pragma once

#include "ui/core/widgets/bd_entity_picker.h"
#include "data/local/tables/customer_supplier_tables.h"

#include <QList>

#include <functional>
#include <optional>
#include <variant>

class ProviderContainer;

// What the picker closed with: nothing, the walk-in customer, or a customer.
struct CustomerPickerClear
{
};
using CustomerPickerResult = std::variant<std::monostate, CustomerPickerClear, Customer>;

// The picker's content: search, the walk-in choice, the customer list and the add button. While
// it lives it writes the customer search text.
class CustomerPickerContent final : public BdEntityPicker
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CustomerPickerContent)

public:
    CustomerPickerContent(ProviderContainer &container, bool inSheet, QWidget *parent = nullptr);

    [[nodiscard]] const QList<Customer> &rows() const { return m_rows; }
    // "Tambah pelanggan": the add form; a saved customer closes the picker with it.
    void add();

Q_SIGNALS:
    void closed(CustomerPickerResult result);

private:
    void render();

    ProviderContainer &m_container;
    QList<Customer> m_rows;
};

// The add form: name and optional phone; closes with the stored customer.
class AddCustomerForm final : public BdQuickAddForm
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AddCustomerForm)

public:
    explicit AddCustomerForm(ProviderContainer &container, QWidget *parent = nullptr);

Q_SIGNALS:
    void saved(const Customer &customer);

private:
    void submit(const QString &name, const std::optional<QString> &phone) override;

    ProviderContainer &m_container;
};

// Opens the picker (a dialog on tablets, a bottom sheet on phones) and puts its choice on the
// cart: the walk-in choice clears the customer, a customer becomes the cart's, nothing keeps it.
void showCustomerPicker(QWidget *context, ProviderContainer &container);
// Opens the add form; `done` runs once with the new customer, or none when closed unsaved.
void showAddCustomerSheet(QWidget *context, ProviderContainer &container,
                          std::function<void(std::optional<Customer>)> done);
