/*
 * Paints one picture centred in a frame of fixed proportions. The constructor loads the asset
 * once; each paint asks frame() for the box, then draws the pixmap or, when that is null, the
 * fallback icon, so both share the same place.
 */
#include "ui/onboarding/widgets/onboarding_art.h"

#include "ui/core/theme/app_theme.h"

#include <QPainter>

namespace {

constexpr double boxRadius = 24;

} // namespace

OnboardingArt::OnboardingArt(const QString &asset, BdGlyphs::Glyph fallback, int fallbackSize,
                             bool boxed, double aspect, QWidget *parent)
    : QWidget(parent)
    , m_image(asset)
    , m_fallback(fallback)
    , m_fallbackSize(fallbackSize)
    , m_boxed(boxed)
    , m_aspect(aspect)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

QRectF OnboardingArt::frame() const
{
    const QRectF area(rect());
    // An aspect of 0 fills the widget, and returning here also keeps the division below away from
    // zero.
    if (m_aspect <= 0 || area.isEmpty())
        return area;
    // Full height is tried first. With aspect 0.8, a 400 by 400 widget gives 320 by 400; one 200
    // wide and 400 high is too narrow for 320, so it gives 200 by 250.
    QSizeF size(area.height() * m_aspect, area.height());
    if (size.width() > area.width())
        size = QSizeF(area.width(), area.width() / m_aspect);
    QRectF frame(QPointF(0, 0), size);
    frame.moveCenter(area.center());
    return frame;
}

void OnboardingArt::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box = frame();
    if (!m_image.isNull()) {
        QSizeF fitted = QSizeF(m_image.size()).scaled(box.size(), Qt::KeepAspectRatio);
        QRectF target(QPointF(0, 0), fitted);
        target.moveCenter(box.center());
        painter.drawPixmap(target, m_image, QRectF(m_image.rect()));
        return;
    }
    const AppColorScheme &colors = AppTheme::current().colors;
    if (m_boxed) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(withOpacity(colors.primary, 0.1));
        painter.drawRoundedRect(box, boxRadius, boxRadius);
    }
    QRectF icon(0, 0, m_fallbackSize, m_fallbackSize);
    icon.moveCenter(box.center());
    m_fallback(painter, icon, toColor(colors.primary));
}
