#pragma once

#include "ui/core/widgets/bd_text_field.h"

#include <QString>

#include <functional>

class BdIconButton;
class QWidget;

// What a list page's search field says and calls itself.
struct BdSearchFieldTexts
{
    QString objectName;
    QString hint;
    QString clearObjectName;
    BdTextCapitalization capitalization = BdTextCapitalization::Sentences;
    bool mutedClear = true;
};

// The search field and its clear button.
struct BdSearchFieldParts
{
    BdTextField *field = nullptr;
    BdIconButton *clear = nullptr;
};

// A search field whose clear button ("Bersihkan") shows while it holds text. Every edit hands the
// text to `onChanged`; the clear button empties the field and hands it the empty text. `trailing`,
// when given, stands after the clear button inside the field.
[[nodiscard]] BdSearchFieldParts bdSearchField(const BdSearchFieldTexts &texts,
                                               std::function<void(const QString &)> onChanged,
                                               QWidget *trailing = nullptr);
