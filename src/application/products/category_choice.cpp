/*
 * Applies a category choice whose ids are worked out in the background, so that the newest request
 * wins. setChoice and select both raise m_generation; the callback compares it with the number its
 * own request got and drops an overtaken result.
 */
#include "application/products/category_choice.h"

#include "foundation/utils/run_async.h"
#include "application/categories/data/category_repository.h"

#include <utility>

CategoryChoiceController::CategoryChoiceController(std::shared_ptr<CategoryRepository> categories,
                                                   QObject *parent)
    : QObject(parent)
    , m_categories(std::move(categories))
{}

void CategoryChoiceController::setChoice(CategoryChoice choice)
{
    // Raised even for an equal choice, so that a select still running cannot overwrite it
    // afterwards.
    ++m_generation;
    if (choice == m_choice)
        return;
    m_choice = std::move(choice);
    Q_EMIT changed();
}

void CategoryChoiceController::select(const std::optional<Category> &category)
{
    if (!category) {
        setChoice(CategoryChoice{});
        return;
    }
    const quint64 generation = ++m_generation;
    // The worker holds its own copies and does not touch this, which may be gone before it ends.
    const std::shared_ptr<CategoryRepository> categories = m_categories;
    const Category picked = *category;
    whenFinished(runAsync([categories, picked] {
                     const QString localId = categories->ensureLocalId(picked);
                     return CategoryChoice{localId, categories->pickerIdFor(localId), picked.name};
                 }),
                 this, [this, generation](const QFuture<CategoryChoice> &done) {
                     if (generation != m_generation)
                         return;
                     try {
                         setChoice(resultOf(done));
                     } catch (...) {
                         Q_EMIT failed();
                     }
                 });
}
