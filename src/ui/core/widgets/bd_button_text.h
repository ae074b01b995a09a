#pragma once

#include <QString>

// Qt's buttons, tab bars, menu actions, check boxes, radio buttons and group boxes read a single
// "&" in their text as the mark of a keyboard shortcut: they hide it and underline the next
// letter. Text that is the user's own words (a category, a product, a customer, a branch, a
// payment method) goes in through bdButtonText, each "&" doubled, so it shows as written and
// makes no shortcut.
[[nodiscard]] QString bdButtonText(const QString &shown);
// What a text given through bdButtonText shows: the words as written.
[[nodiscard]] QString bdShownText(const QString &buttonText);
