#pragma once

#include "data/local/tables/catalogue_tables.h"

#include <QWidget>

#include <functional>
#include <optional>

class BdButton;
class BdIconButton;
class BdTextField;
class ProviderContainer;

// Adds, renames or deletes one category. Failures keep the sheet open.
class CategoryFormSheet final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CategoryFormSheet)

public:
    CategoryFormSheet(ProviderContainer &container, std::optional<Category> category,
                      QWidget *parent = nullptr);

    [[nodiscard]] BdTextField *nameField() const { return m_name; }
    // Null for a new category.
    [[nodiscard]] BdIconButton *deleteButton() const { return m_delete; }
    void save();
    void remove();

Q_SIGNALS:
    // The new category's id after an add; none after a rename or a delete.
    void closed(std::optional<QString> createdId);

private:
    void setSaving(bool saving);

    ProviderContainer &m_container;
    std::optional<Category> m_category;
    BdTextField *m_name = nullptr;
    BdButton *m_save = nullptr;
    BdIconButton *m_delete = nullptr;
    bool m_saving = false;
};

// Opens the form in a bottom sheet; `done` runs once when it closes, with the new category's id
// after an add and none otherwise (also when dismissed).
void showCategoryForm(QWidget *context, ProviderContainer &container,
                      const std::optional<Category> &category = std::nullopt,
                      std::function<void(std::optional<QString>)> done = {});
