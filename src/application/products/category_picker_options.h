#pragma once

#include "data/local/tables/catalogue_tables.h"

#include <QList>
#include <QString>

#include <optional>

struct CategorySelectOption
{
    QString text;
    QString value;

    bool operator==(const CategorySelectOption &) const = default;
};

// The drop-down of the product form's category: its options and the value it shows.
struct CategoryDropdownModel
{
    QList<CategorySelectOption> options;
    QString shownValue;
};

inline const QString noCategoryText = QStringLiteral("Tanpa kategori");

// "Tanpa kategori" (empty value), the listed categories in order, and the chosen category by
// its name when the list lacks its picker id.
[[nodiscard]] CategoryDropdownModel
categoryDropdownModel(const QList<Category> &listed, const QString &pickerId, const QString &name);

// What a picked drop-down value means: none when nothing changes (a value no listed category
// has), an empty optional inside for "Tanpa kategori", else the listed category.
[[nodiscard]] std::optional<std::optional<Category>> categoryForValue(const QList<Category> &listed,
                                                                      const QString &value);

// The phone field's text: the listed name for the picker id, else the form's name, else
// "Tanpa kategori".
[[nodiscard]] QString categoryFieldText(const QList<Category> &listed, const QString &pickerId,
                                        const QString &name);
