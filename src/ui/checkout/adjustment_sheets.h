#pragma once

#include "domain/sale/cart_state.h"

#include <QWidget>

#include <functional>
#include <optional>

class BdSegmented;
class BdTextField;
class QLabel;

// The discount or extra-cost editor: a rupiah amount or a percentage. It only checks the value;
// the cart stores and clamps it.
class AdjustSheet final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AdjustSheet)

public:
    struct Result
    {
        AdjustType type = AdjustType::Amount;
        qint64 value = 0;
    };

    AdjustSheet(const QString &title, bool isDiscount, qint64 subtotal, QWidget *parent = nullptr);

    // "Terapkan": emits applied, or shows the error and stays.
    void apply();
    void setType(AdjustType type);
    [[nodiscard]] BdTextField *valueField() const { return m_value; }
    [[nodiscard]] QString errorText() const;

Q_SIGNALS:
    void applied(AdjustSheet::Result result);
    void cancelled();

private:
    void setError(const QString &error);

    bool m_isDiscount;
    qint64 m_subtotal;
    AdjustType m_type = AdjustType::Amount;
    BdSegmented *m_kind = nullptr;
    BdTextField *m_value = nullptr;
    QLabel *m_error = nullptr;
};

// The service-charge or tax editor: a whole percentage 0 … 100.
class PercentageSheet final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PercentageSheet)

public:
    PercentageSheet(const QString &title, int current, QWidget *parent = nullptr);

    void apply();
    [[nodiscard]] BdTextField *valueField() const { return m_value; }
    [[nodiscard]] QString errorText() const;

Q_SIGNALS:
    void applied(int percent);
    void cancelled();

private:
    BdTextField *m_value = nullptr;
    QLabel *m_error = nullptr;
};

// Opens the sheet in a bottom sheet over the context; `done` runs once with the result, or with
// none when the sheet is closed without applying.
void showAdjustSheet(QWidget *context, const QString &title, bool isDiscount, qint64 subtotal,
                     std::function<void(std::optional<AdjustSheet::Result>)> done);
void showPercentageSheet(QWidget *context, const QString &title, int current,
                         std::function<void(std::optional<int>)> done);
