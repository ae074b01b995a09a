/*
 * Builds what the category field shows and translates a picked value back into a category. The
 * empty value stands for no category throughout, so it is tested apart from the listed ids.
 */
#include "application/products/category_picker_options.h"

namespace {

// The result points into listed and is valid only as long as that list is unchanged.
const Category *findListed(const QList<Category> &listed, const QString &id)
{
    for (const Category &category : listed) {
        if (category.id == id)
            return &category;
    }
    return nullptr;
}

} // namespace

CategoryDropdownModel categoryDropdownModel(const QList<Category> &listed, const QString &pickerId,
                                            const QString &name)
{
    CategoryDropdownModel model;
    model.options << CategorySelectOption{noCategoryText, QString()};
    for (const Category &category : listed)
        model.options << CategorySelectOption{category.name, category.id};
    const bool isListed = findListed(listed, pickerId) != nullptr;
    // With A and B listed, a chosen id "x" named "Snack" becomes a fourth option after the "no
    // category" entry.
    if (!pickerId.isEmpty() && !isListed && !name.isEmpty())
        model.options << CategorySelectOption{name, pickerId};
    bool isOption = false;
    for (const CategorySelectOption &option : model.options)
        isOption = isOption || option.value == pickerId;
    // An id that is neither listed nor named has no option to show, so the field falls back to the
    // empty value.
    model.shownValue = !pickerId.isEmpty() && (isListed || isOption) ? pickerId : QString();
    return model;
}

std::optional<std::optional<Category>> categoryForValue(const QList<Category> &listed,
                                                        const QString &value)
{
    if (value.isEmpty())
        return std::optional<Category>();
    if (const Category *category = findListed(listed, value))
        return std::optional<Category>(*category);
    return std::nullopt;
}

QString categoryFieldText(const QList<Category> &listed, const QString &pickerId,
                          const QString &name)
{
    if (const Category *category = findListed(listed, pickerId); category && !pickerId.isEmpty())
        return category->name;
    return name.isEmpty() ? noCategoryText : name;
}
