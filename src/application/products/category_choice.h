#pragma once

#include "data/local/tables/catalogue_tables.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class CategoryRepository;

// The product form's category: the local id the product is saved with, the id the category
// lists show it under (a cloud id once synced) and its name. All empty for no category.
struct CategoryChoice
{
    QString localId;
    QString pickerId;
    QString name;

    bool operator==(const CategoryChoice &) const = default;
};

// Holds the form's category choice. Choosing a category gives it a local row first (a category
// read from the cloud is copied), then its picker id; choosing none clears all three.
class CategoryChoiceController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CategoryChoiceController)

public:
    explicit CategoryChoiceController(std::shared_ptr<CategoryRepository> categories,
                                      QObject *parent = nullptr);

    [[nodiscard]] const CategoryChoice &choice() const { return m_choice; }
    // Sets the three values at once, as loading a stored product does.
    void setChoice(CategoryChoice choice);
    // Runs the id work off the GUI thread; the result is dropped when the controller is gone or
    // a later choice was made in the meantime.
    void select(const std::optional<Category> &category);

Q_SIGNALS:
    void changed();
    // A choice could not be applied (the local copy failed); the previous one stays.
    void failed();

private:
    std::shared_ptr<CategoryRepository> m_categories;
    CategoryChoice m_choice;
    quint64 m_generation = 0;
};
