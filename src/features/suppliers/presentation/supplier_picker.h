#pragma once

#include "data/local/tables/customer_supplier_tables.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class BdAsyncView;
class BdButton;
class BdTable;
class BdTextField;
class ProviderContainer;

// The picker's content: title with add and close, search and the supplier table.
class SupplierPickerContent final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SupplierPickerContent)

public:
    SupplierPickerContent(ProviderContainer &container, bool inSheet, QWidget *parent = nullptr);

    [[nodiscard]] BdTextField *searchField() const { return m_search; }
    [[nodiscard]] BdTable *table() const { return m_table; }
    [[nodiscard]] const QList<Supplier> &rows() const { return m_rows; }
    // The quick add form; a saved supplier closes the picker with it.
    void add();

Q_SIGNALS:
    // None when closed without a choice.
    void closed(std::optional<Supplier> supplier);

private:
    void render();

    ProviderContainer &m_container;
    BdTextField *m_search = nullptr;
    BdAsyncView *m_async = nullptr;
    BdTable *m_table = nullptr;
    QList<Supplier> m_rows;
};

// The quick add form: name and optional phone.
class AddSupplierForm final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AddSupplierForm)

public:
    explicit AddSupplierForm(ProviderContainer &container, QWidget *parent = nullptr);

    [[nodiscard]] BdTextField *nameField() const { return m_name; }
    [[nodiscard]] BdTextField *phoneField() const { return m_phone; }
    [[nodiscard]] BdButton *saveButton() const { return m_save; }
    void save();

Q_SIGNALS:
    void saved(const Supplier &supplier);

private:
    ProviderContainer &m_container;
    BdTextField *m_name = nullptr;
    BdTextField *m_phone = nullptr;
    BdButton *m_save = nullptr;
    bool m_saving = false;
};

// Clears the shared supplier search, then opens the picker (a dialog on tablets, a sheet on
// phones); `done` runs once with the chosen supplier, possibly from a cloud list, or none.
void showSupplierPicker(QWidget *context, ProviderContainer &container,
                        std::function<void(std::optional<Supplier>)> done);
// Opens the quick add form; `done` runs once with the new supplier, or none when closed unsaved.
void showAddSupplierSheet(QWidget *context, ProviderContainer &container,
                          std::function<void(std::optional<Supplier>)> done);

// The supplier's phone for a list, "—" when blank.
[[nodiscard]] QString supplierContactText(const std::optional<QString> &value);
