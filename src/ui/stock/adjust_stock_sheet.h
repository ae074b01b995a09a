#pragma once

#include "application/stock/adjust_stock_form.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class BdButton;
class BdSelect;
class BdTextField;
class ProviderContainer;
class QAbstractButton;
class QLabel;

// Records one manual movement of one item: in or out, in any unit the item counts in, typed as
// a quantity or as the stock to reach. Emits saved once the movement is written.
class AdjustStockSheet final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AdjustStockSheet)

public:
    struct Args
    {
        QString itemId;
        QString itemLabel;
        qint64 currentStock = 0;
        std::optional<QString> stockCardId{};
    };

    AdjustStockSheet(ProviderContainer &container, Args args, QWidget *parent = nullptr);

    [[nodiscard]] const AdjustStockForm &form() const { return m_form; }
    [[nodiscard]] BdTextField *quantityField() const { return m_quantity; }
    [[nodiscard]] BdTextField *finalField() const { return m_final; }
    [[nodiscard]] BdTextField *noteField() const { return m_note; }
    [[nodiscard]] BdSelect *unitSelect() const { return m_unit; }
    [[nodiscard]] BdButton *saveButton() const { return m_save; }
    [[nodiscard]] QAbstractButton *outButton() const { return m_out; }
    [[nodiscard]] QLabel *finalLabel() const { return m_finalNumber; }
    // The inline error box's text; empty while it is hidden.
    [[nodiscard]] QString errorText() const;
    [[nodiscard]] bool isBusy() const { return m_busy; }

    void save();

Q_SIGNALS:
    void saved();

private:
    void loadUnits();
    void render();
    // Writes a field's text without running its change handler.
    void setFieldText(BdTextField *field, const QString &text);
    void showError(const QString &text);
    void setBusy(bool busy);

    ProviderContainer &m_container;
    Args m_args;
    AdjustStockForm m_form;
    bool m_syncing = false;
    bool m_busy = false;
    QLabel *m_finalNumber = nullptr;
    QLabel *m_arrow = nullptr;
    QAbstractButton *m_in = nullptr;
    QAbstractButton *m_out = nullptr;
    QWidget *m_unitBlock = nullptr;
    BdSelect *m_unit = nullptr;
    QLabel *m_factorHint = nullptr;
    BdTextField *m_quantity = nullptr;
    BdTextField *m_final = nullptr;
    BdTextField *m_note = nullptr;
    QWidget *m_errorBox = nullptr;
    QLabel *m_errorLabel = nullptr;
    BdButton *m_save = nullptr;
};

// Shows the sheet over context: in a dialog at most 420 px wide, or in a bottom sheet. done runs
// once, with true when a movement was saved and false when the sheet went without one.
void showAdjustStockSheet(QWidget *context, ProviderContainer &container,
                          AdjustStockSheet::Args args, bool asDialog,
                          std::function<void(bool saved)> done);
