#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <functional>

class BdPickerField;
class QLabel;
class QMenu;

struct BdSelectItem
{
    QString text;
    QVariant value;
};

// A drop-down over the caller's value: it shows value() and reports the picked item's value,
// also when that is the value already chosen. Without an onChanged handler it cannot open.
// Values compare with QVariant equality.
class BdSelect final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BdSelect)

public:
    using Handler = std::function<void(const QVariant &)>;

    explicit BdSelect(QWidget *parent = nullptr);

    void setItems(QList<BdSelectItem> items);
    [[nodiscard]] const QList<BdSelectItem> &items() const { return m_items; }
    // An invalid QVariant means nothing is chosen; the hint shows.
    void setValue(const QVariant &value);
    [[nodiscard]] QVariant value() const { return m_value; }
    void setOnChanged(Handler onChanged);
    void setLabel(const QString &label);
    void setHint(const QString &hint);

    // The text the closed select shows, and whether it is the hint.
    [[nodiscard]] QString shownText() const;
    [[nodiscard]] bool showsHint() const;
    // Opens the list under the field; does nothing without a handler.
    void openPopup();
    // The open list, or null.
    [[nodiscard]] QMenu *popup() const;

private:
    void refresh();
    [[nodiscard]] int chosenIndex() const;

    QLabel *m_label = nullptr;
    BdPickerField *m_box = nullptr;
    QList<BdSelectItem> m_items;
    QVariant m_value;
    QString m_hint;
    Handler m_onChanged;
    QPointer<QMenu> m_menu;
};
