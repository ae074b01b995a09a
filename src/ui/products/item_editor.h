#pragma once

#include "application/products/product_form_rules.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class BdButton;
class BdSegmented;
class BdSelect;
class BdSwitchTile;
class BdTextField;
class ProviderContainer;
class QLabel;
class QAbstractButton;
class QPushButton;
class QVBoxLayout;

// One item row of the product form: the texts and switches as the user left them. Shared by the
// form and the card that edits it, so a card can be rebuilt without losing edits.
using ItemRow = std::shared_ptr<ItemDraft>;
// One unit conversion row of the product form.
using UnitConversionRow = std::shared_ptr<ConversionDraft>;

// The card editing one item row: role, variant name, prices, SKU and stock tracking. Every edit
// lands in the row and then runs onChanged.
class ItemEditor final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ItemEditor)

public:
    struct Options
    {
        bool showName = false;
        bool nameRequired = false;
        std::function<void()> onChanged;
        std::function<void()> onRemove; // none: the row cannot be removed
    };

    ItemEditor(ItemRow row, Options options, QWidget *parent = nullptr);

    // Checks the shown fields and shows their messages; true when none fails.
    bool validate();
    // The stock switch follows the row after the row changed elsewhere.
    void syncStock();

    [[nodiscard]] BdSegmented *roleSelector() const { return m_role; }
    [[nodiscard]] BdTextField *nameField() const { return m_name; }
    [[nodiscard]] BdTextField *priceField() const { return m_price; }
    [[nodiscard]] BdTextField *costField() const { return m_cost; }
    [[nodiscard]] BdTextField *rawCostField() const { return m_rawCost; }
    [[nodiscard]] BdTextField *skuField() const { return m_sku; }
    [[nodiscard]] BdSwitchTile *stockSwitch() const { return m_stock; }
    [[nodiscard]] QAbstractButton *removeButton() const { return m_remove; }

private:
    void setRole(ItemRole role);
    void showRole();
    void changed();

    ItemRow m_row;
    Options m_options;
    BdSegmented *m_role = nullptr;
    BdTextField *m_name = nullptr;
    QWidget *m_sellablePrices = nullptr;
    QWidget *m_rawPrices = nullptr;
    BdTextField *m_price = nullptr;
    BdTextField *m_cost = nullptr;
    BdTextField *m_rawCost = nullptr;
    BdTextField *m_sku = nullptr;
    BdSwitchTile *m_stock = nullptr;
    QAbstractButton *m_remove = nullptr;
};

// The label of a unit in a select: its name, with the symbol in brackets when it has one.
[[nodiscard]] QString unitLabel(const QString &name, const std::optional<QString> &symbol);

// The base unit select over the measurement units; "Pcs" stands in while they load. Choosing a
// unit runs onChosen with its id.
class UnitSelect final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UnitSelect)

public:
    UnitSelect(ProviderContainer &container, std::function<void(const QString &)> onChosen,
               QWidget *parent = nullptr);

    void setUnit(const QString &unitId);
    // Locked: drawn at 55 % opacity and takes no input.
    void setLocked(bool locked);
    [[nodiscard]] bool isLocked() const { return m_locked; }

private:
    void render();

    ProviderContainer &m_container;
    std::function<void(const QString &)> m_onChosen;
    BdSelect *m_select = nullptr;
    QString m_unitId = QString::fromLatin1(fallbackUnitId);
    bool m_locked = false;
    bool m_available = false;
};

// The sheet over the form's conversion rows: one card per row, edited in place, and the add
// button. It checks nothing; the form's save does.
class UnitConversionsSheet final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UnitConversionsSheet)

public:
    UnitConversionsSheet(ProviderContainer &container, QString baseUnitId,
                         QList<UnitConversionRow> &rows, bool tablet, QWidget *parent = nullptr);

    [[nodiscard]] QStringList cardTitles() const;
    [[nodiscard]] QList<BdTextField *> factorFields() const { return m_factors; }
    [[nodiscard]] QList<BdSelect *> unitSelects() const { return m_selects; }
    [[nodiscard]] BdButton *addButton() const { return m_add; }
    [[nodiscard]] BdButton *doneButton() const { return m_done; }
    [[nodiscard]] QLabel *introLabel() const { return m_intro; }
    void addRow();
    void removeRow(int index);

Q_SIGNALS:
    void doneClicked();

private:
    void render();

    ProviderContainer &m_container;
    QString m_baseUnitId;
    QList<UnitConversionRow> &m_rows;
    bool m_tablet;
    QLabel *m_intro = nullptr;
    QVBoxLayout *m_cards = nullptr;
    BdButton *m_add = nullptr;
    BdButton *m_done = nullptr;
    QList<BdTextField *> m_factors;
    QList<BdSelect *> m_selects;
    QList<QAbstractButton *> m_deletes;
    QList<QLabel *> m_titles;
};
