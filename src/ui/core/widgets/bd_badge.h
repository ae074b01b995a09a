#pragma once

#include <QString>

class QColor;
class QPainter;
class QPointF;
class QFont;

// The count badge of navigation entries and indicators.
namespace BdBadge {

// Nothing below 1, the count from 1 to 99, "99+" from 100.
[[nodiscard]] QString text(int count);
// A pill in the error colour centred on `centre`, at least 16 across; nothing for an empty text.
void paint(QPainter &painter, const QPointF &centre, const QString &text, const QFont &base);

} // namespace BdBadge
