#pragma once

#include "ui/core/widgets/bd_icons.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class BdAsyncView;
class BdButton;
class BdTable;
class BdTextField;
class QVBoxLayout;

// What one kind of picker says and calls itself.
struct BdEntityPickerTexts
{
    QString objectName;
    QString title;
    BdIcon addIcon = BdIcon::Add;
    QString addObjectName;
    QString addTip;
    QString searchObjectName;
    QString searchHint;
    BdIcon emptyIcon = BdIcon::Search;
    QString emptyTitle;
    QString emptyMessage;
    // None keeps the table's own.
    std::optional<int> rowMinHeight;
};

// A picker over a short list of named records with an optional phone: title with add and close,
// a search field, the table of names and phones. What it lists, how it searches and what a
// choice does belong to its user.
class BdEntityPicker : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BdEntityPicker)

public:
    // A row as the table shows it.
    struct Row
    {
        QString name;
        std::optional<QString> phone;
    };

    [[nodiscard]] BdTextField *searchField() const { return m_search; }
    [[nodiscard]] BdTable *table() const { return m_table; }

protected:
    // In a sheet the list may shrink; in a dialog it keeps its height.
    BdEntityPicker(const BdEntityPickerTexts &texts, bool inSheet, QWidget *parent);

    // Runs on the add button, the close button, each search edit and a tapped row.
    void setOnAdd(std::function<void()> onAdd) { m_onAdd = std::move(onAdd); }
    void setOnClose(std::function<void()> onClose) { m_onClose = std::move(onClose); }
    void setOnSearch(std::function<void(const QString &)> onSearch);
    void setOnRowTap(std::function<void(int)> onRowTap);
    void setOnRetry(std::function<void()> onRetry);
    // Puts `widget` right under the search field.
    void addBelowSearch(QWidget *widget, Qt::Alignment alignment = {});
    [[nodiscard]] BdAsyncView *async() const { return m_async; }
    // Fills the table; a blank phone shows a muted dash.
    void showRows(int count, const std::function<Row(int)> &rowAt);

private:
    QVBoxLayout *m_layout = nullptr;
    BdTextField *m_search = nullptr;
    BdAsyncView *m_async = nullptr;
    BdTable *m_table = nullptr;
    std::function<void()> m_onAdd;
    std::function<void()> m_onClose;
};

// What a quick add form says and calls itself.
struct BdQuickAddTexts
{
    QString objectName;
    QString title;
    QString nameObjectName;
    QString phoneObjectName;
    QString saveObjectName;
    QString nameRequired;
    bool capitalizeWords = false;
    // Name and phone side by side, or one under the other.
    bool fieldsInRow = false;
};

// The quick add form: a name and an optional phone, saved by its user.
class BdQuickAddForm : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BdQuickAddForm)

public:
    [[nodiscard]] BdTextField *nameField() const { return m_name; }
    [[nodiscard]] BdTextField *phoneField() const { return m_phone; }
    [[nodiscard]] BdButton *saveButton() const { return m_save; }
    // Checks the name and, unless a save runs, starts one.
    void save();

protected:
    BdQuickAddForm(const BdQuickAddTexts &texts, QWidget *parent);

    // Stores the trimmed name and phone (none when blank); calls saveFailed() when it fails.
    virtual void submit(const QString &name, const std::optional<QString> &phone) = 0;
    // Lets the form be saved again.
    void saveFailed();

private:
    QString m_nameRequired;
    BdTextField *m_name = nullptr;
    BdTextField *m_phone = nullptr;
    BdButton *m_save = nullptr;
    bool m_saving = false;
};

// Hands what `result` holds to `done` exactly once, whichever way a modal closes.
template<typename T>
[[nodiscard]] std::function<void()> bdOnce(std::shared_ptr<T> result, std::function<void(T)> done)
{
    auto pending = std::make_shared<std::function<void(T)>>(std::move(done));
    return [result, pending] {
        if (*pending) {
            auto run = std::move(*pending);
            *pending = nullptr;
            run(*result);
        }
    };
}
