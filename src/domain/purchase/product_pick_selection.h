#pragma once

#include <QList>
#include <QString>

// An item as the product multi-picker lists it.
struct PickableItem
{
    QString id{};
    QString productId{};
    QString name{};
    double cost = 0.0;
    qint64 price = 0;

    bool operator==(const PickableItem &) const = default;
};

// One picked item: its product, the item, the text of its purchase line and its cost rounded
// to whole rupiah.
struct PickedItem
{
    QString productId{};
    QString itemId{};
    QString label{};
    qint64 cost = 0;

    bool operator==(const PickedItem &) const = default;
};

// How a product's checkbox shows its items in the selection.
enum class PickCheck { Unticked, Partial, Ticked };

// The items picked so far, in the order each was last ticked.
class ProductPickSelection final
{
public:
    // Ticks the item, or unticks it when it is picked.
    void toggle(const QString &productName, const PickableItem &item);
    // Unticks every item when all are picked; otherwise ticks the missing ones, in their order,
    // after those already picked.
    void toggleAll(const QString &productName, const QList<PickableItem> &items);

    [[nodiscard]] bool contains(const QString &itemId) const;
    [[nodiscard]] int count() const { return int(m_picked.size()); }
    [[nodiscard]] bool isEmpty() const { return m_picked.isEmpty(); }
    // How many of the items are picked.
    [[nodiscard]] int countOf(const QList<PickableItem> &items) const;
    [[nodiscard]] const QList<PickedItem> &values() const { return m_picked; }

    // "Product · Item", the product name alone for a blank item name.
    [[nodiscard]] static QString labelOf(const QString &productName, const QString &itemName);
    // A product of several variants shows partly ticked; any other is ticked with one pick.
    [[nodiscard]] static PickCheck checkOf(int variantCount, int picked);
    // "Tambahkan", or "Tambahkan (n)".
    [[nodiscard]] QString confirmLabel() const;

private:
    QList<PickedItem> m_picked;
};
