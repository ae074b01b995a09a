#pragma once

#include "data/local/tables/catalogue_tables.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class BdButton;
class BdElidedLabel;
class BdIconButton;
class ProviderContainer;
class QLabel;

// Minus, the count and plus; the count stays between 1 and 99.
class QtyStepper final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QtyStepper)

public:
    QtyStepper(int count, std::function<void(int)> onChanged, QWidget *parent = nullptr);

    void setCount(int count);
    [[nodiscard]] int count() const { return m_count; }
    [[nodiscard]] BdIconButton *minusButton() const { return m_minus; }
    [[nodiscard]] BdIconButton *plusButton() const { return m_plus; }

private:
    std::function<void(int)> m_onChanged;
    BdIconButton *m_minus = nullptr;
    BdIconButton *m_plus = nullptr;
    QLabel *m_label = nullptr;
    int m_count = 1;
};

// The label sheet of one stored product: copies per item and the print button.
class BarcodePrintSheet final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BarcodePrintSheet)

public:
    BarcodePrintSheet(ProviderContainer &container, QString productName, QList<Item> items,
                      QWidget *parent = nullptr);

    void print();
    [[nodiscard]] BdButton *printButton() const { return m_print; }
    [[nodiscard]] const QList<QtyStepper *> &steppers() const { return m_steppers; }
    [[nodiscard]] QStringList titles() const;
    [[nodiscard]] bool isPrinting() const { return m_printing; }

Q_SIGNALS:
    void printed();

private:
    void render();

    ProviderContainer &m_container;
    QString m_productName;
    QList<Item> m_items;
    QHash<QString, int> m_copies;
    QList<QtyStepper *> m_steppers;
    QList<BdElidedLabel *> m_titles;
    BdButton *m_print = nullptr;
    bool m_printing = false;
};

// Reads the stored product and its items; with none bearing a SKU it says so, otherwise it
// opens the label sheet over the context's window.
void openBarcodePrintSheet(QWidget *context, ProviderContainer &container,
                           const QString &productId);
