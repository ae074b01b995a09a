#pragma once

#include <QImage>

class QPainter;
class QRect;
class QString;

// The brand images that ship with the application.
namespace BdBrandImage {

[[nodiscard]] QImage load(const QString &asset);
// Scaled to fit whole in `box`, centred, smoothly.
void paintFitted(QPainter &painter, const QRect &box, const QString &asset);

} // namespace BdBrandImage
