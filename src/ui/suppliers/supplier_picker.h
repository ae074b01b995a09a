#pragma once

#include "ui/core/widgets/bd_entity_picker.h"
#include "data/local/tables/customer_supplier_tables.h"

#include <QList>

#include <functional>
#include <optional>

class ProviderContainer;

// The picker's content: title with add and close, search and the supplier table.
class SupplierPickerContent final : public BdEntityPicker
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SupplierPickerContent)

public:
    SupplierPickerContent(ProviderContainer &container, bool inSheet, QWidget *parent = nullptr);

    [[nodiscard]] const QList<Supplier> &rows() const { return m_rows; }
    // The quick add form; a saved supplier closes the picker with it.
    void add();

Q_SIGNALS:
    // None when closed without a choice.
    void closed(std::optional<Supplier> supplier);

private:
    void render();

    ProviderContainer &m_container;
    QList<Supplier> m_rows;
};

// The quick add form: name and optional phone.
class AddSupplierForm final : public BdQuickAddForm
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AddSupplierForm)

public:
    explicit AddSupplierForm(ProviderContainer &container, QWidget *parent = nullptr);

Q_SIGNALS:
    void saved(const Supplier &supplier);

private:
    void submit(const QString &name, const std::optional<QString> &phone) override;

    ProviderContainer &m_container;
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
