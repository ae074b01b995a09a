#pragma once

#include <QRgb>
#include <QString>

struct AppTheme;

namespace AppStyleSheet {

// The style sheet of one form: text roles, tones, the kit's buttons, fields, menus and dialogs.
[[nodiscard]] QString build(const AppTheme &theme);
// A colour as the style sheet writes it: "#rrggbb", or "rgba(r, g, b, a)" when translucent.
[[nodiscard]] QString color(QRgb argb);

} // namespace AppStyleSheet
