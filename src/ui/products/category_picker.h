#pragma once

#include "data/local/tables/catalogue_tables.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class BdIconButton;
class BdListTile;
class BdPickerField;
class BdSelect;
class BdTextField;
class CategoryChoiceController;
class ProviderContainer;
class QProgressBar;
class QVBoxLayout;

// What the category sheet closed with: a category, or none for "Tanpa kategori".
struct CategoryPick
{
    std::optional<Category> category;
};

// Tablets: the select over the listed categories (a thin progress bar until they are there).
class CategoryDropdown final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CategoryDropdown)

public:
    CategoryDropdown(ProviderContainer &container, CategoryChoiceController &choice,
                     QWidget *parent = nullptr);

    [[nodiscard]] BdSelect *select() const { return m_select; }
    [[nodiscard]] QProgressBar *progress() const { return m_progress; }
    void render();

private:
    ProviderContainer &m_container;
    CategoryChoiceController &m_choice;
    BdSelect *m_select = nullptr;
    QProgressBar *m_progress = nullptr;
    QList<Category> m_listed;
};

// Phones: a read-only field that opens the category sheet.
class CategoryPickerField final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CategoryPickerField)

public:
    CategoryPickerField(ProviderContainer &container, CategoryChoiceController &choice,
                        QWidget *parent = nullptr);

    [[nodiscard]] BdPickerField *field() const { return m_field; }
    void open();
    void render();

private:
    ProviderContainer &m_container;
    CategoryChoiceController &m_choice;
    BdPickerField *m_field = nullptr;
};

// The product form's category input: the drop-down with "Kategori baru" on tablets, the field
// on phones, switching with the window.
class CategoryPicker final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CategoryPicker)

public:
    CategoryPicker(ProviderContainer &container, CategoryChoiceController &choice,
                   QWidget *parent = nullptr);

    [[nodiscard]] CategoryDropdown *dropdown() const { return m_dropdown; }
    [[nodiscard]] BdIconButton *addButton() const { return m_add; }
    [[nodiscard]] CategoryPickerField *pickerField() const { return m_field; }
    [[nodiscard]] bool showsTabletForm() const;
    // "Kategori baru": the category form; a created category is chosen at once.
    void addCategory();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void place();

    ProviderContainer &m_container;
    CategoryChoiceController &m_choice;
    QWidget *m_tablet = nullptr;
    CategoryDropdown *m_dropdown = nullptr;
    BdIconButton *m_add = nullptr;
    CategoryPickerField *m_field = nullptr;
};

// The searchable list of the category sheet.
class CategoryPickerSheet final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CategoryPickerSheet)

public:
    explicit CategoryPickerSheet(ProviderContainer &container, QWidget *parent = nullptr);

    [[nodiscard]] BdTextField *searchField() const { return m_search; }
    // "Tanpa kategori" first, then one entry per listed category.
    [[nodiscard]] const QList<BdListTile *> &entries() const { return m_entries; }
    [[nodiscard]] QStringList entryTexts() const;
    void addNew();

Q_SIGNALS:
    // Nothing when closed by "Tutup".
    void closed(std::optional<CategoryPick> pick);

private:
    void render();

    ProviderContainer &m_container;
    BdTextField *m_search = nullptr;
    BdListTile *m_addEntry = nullptr;
    QVBoxLayout *m_list = nullptr;
    QList<BdListTile *> m_entries;
    QList<Category> m_listed;
    QString m_query;
};

// Opens the category sheet, 60 % of the window high; `done` runs once with the pick, or with
// nothing when it was closed without a choice.
void showCategoryPickerSheet(QWidget *context, ProviderContainer &container,
                             std::function<void(std::optional<CategoryPick>)> done);
