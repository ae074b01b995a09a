#pragma once

#include "foundation/models/purchase_cost.h"
#include "data/local/tables/customer_supplier_tables.h"
#include "application/purchase/purchase_form_rules.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class BdButton;
class BdPickerField;
class BdSegmented;
class BdSelect;
class BdSwitchTile;
class BdTextField;
class ProviderContainer;
class PushedPageBar;
class QLabel;
class QProgressBar;
class QStackedWidget;
class QVBoxLayout;

// One line of the form: its label with the remove button, the purchase unit, the factor note,
// the price and the quantity.
class PurchaseLineEditor final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PurchaseLineEditor)

public:
    explicit PurchaseLineEditor(const PurchaseFormLine &line, QWidget *parent = nullptr);

    [[nodiscard]] const PurchaseFormLine &line() const { return m_line; }
    [[nodiscard]] QLabel *unitNote() const { return m_note; }
    [[nodiscard]] BdTextField *priceField() const { return m_price; }
    [[nodiscard]] BdTextField *qtyField() const { return m_qty; }
    [[nodiscard]] QWidget *removeButton() const { return m_remove; }
    void chooseUnit(const QString &unitId);

Q_SIGNALS:
    void edited();
    void removeRequested();

private:
    void showNote();

    PurchaseFormLine m_line;
    BdSelect *m_unit = nullptr;
    QLabel *m_note = nullptr;
    BdTextField *m_price = nullptr;
    BdTextField *m_qty = nullptr;
    QWidget *m_remove = nullptr;
};

// "Pembelian Baru": the supplier, the paying account, the stock and cost switches and the lines
// picked from the catalogue; saving records the purchase and closes the page.
class PurchaseFormPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PurchaseFormPage)

public:
    explicit PurchaseFormPage(ProviderContainer &container, QWidget *parent = nullptr);

    void pickSupplier();
    void pickAccount();
    void addItems();
    // Adds a line for each pick without one, in order, with its unit options read first.
    void addPicks(const QList<PurchasePick> &picks);
    void setSupplier(const std::optional<Supplier> &supplier);
    void setAccount(const std::optional<QString> &accountId);
    void save();

    [[nodiscard]] QList<PurchaseFormLine> lines() const;
    [[nodiscard]] QList<PurchaseLineEditor *> editors() const { return m_editors; }
    [[nodiscard]] BdButton *saveButton() const { return m_save; }
    [[nodiscard]] QLabel *supplierPhone() const { return m_phone; }
    [[nodiscard]] BdSelect *accountDropdown() const { return m_accountSelect; }
    [[nodiscard]] QProgressBar *accountProgress() const { return m_accountProgress; }
    [[nodiscard]] BdPickerField *accountField() const { return m_accountField; }
    [[nodiscard]] bool isSaving() const { return m_saving; }

Q_SIGNALS:
    // Unit options were read and the new lines are on the form.
    void linesAdded();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void renderAccounts();
    void renderTotal();
    void appendEditor(const PurchaseFormLine &line);
    void removeEditor(PurchaseLineEditor *editor);
    void setSaving(bool saving);
    void placeAccountControl();

    ProviderContainer &m_container;
    std::optional<Supplier> m_supplier;
    std::optional<QString> m_account;
    CostMethod m_costMethod = CostMethod::Average;
    bool m_stockAdjustment = true;
    bool m_saving = false;
    // The id every save of this form records its purchase under, so that it is booked once.
    QString m_requestId;
    bool m_saved = false;
    PushedPageBar *m_bar = nullptr;
    BdPickerField *m_supplierField = nullptr;
    QLabel *m_phone = nullptr;
    QStackedWidget *m_accountControl = nullptr;
    QStackedWidget *m_dropdownOrProgress = nullptr;
    BdSelect *m_accountSelect = nullptr;
    QProgressBar *m_accountProgress = nullptr;
    BdPickerField *m_accountField = nullptr;
    BdSwitchTile *m_stock = nullptr;
    BdSegmented *m_cost = nullptr;
    QVBoxLayout *m_lineColumn = nullptr;
    QList<PurchaseLineEditor *> m_editors;
    BdButton *m_save = nullptr;
};
