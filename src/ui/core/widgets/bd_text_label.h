#pragma once

#include "ui/core/theme/app_theme.h"

#include <QString>

class QFrame;
class QLabel;

// A label of plain text (never rich text, so stored names show as typed) in a role and tone of
// the current theme.
[[nodiscard]] QLabel *bdTextLabel(const QString &text, AppTextRole role,
                                  AppTextTone tone = AppTextTone::Default);

// A one-pixel line in the theme's outline colour, across (Horizontal) or upright (Vertical).
[[nodiscard]] QFrame *bdRule(Qt::Orientation orientation);
