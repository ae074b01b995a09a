/*
 * Decides when a press and a release make a tap, and gives the shade for it. BdRowTaps remembers
 * the row that took the left press and puts its release to the same test.
 */
#include "ui/core/widgets/bd_tap.h"

#include "ui/core/theme/app_theme.h"

#include <QMouseEvent>
#include <QWidget>

namespace BdTap {

bool completes(bool pressed, const QMouseEvent &release, const QRect &area)
{
    return pressed && release.button() == Qt::LeftButton
           && area.contains(release.position().toPoint());
}

QColor shade(bool pressed)
{
    return withOpacity(AppTheme::current().colors.onSurface, pressed ? 0.10 : 0.04);
}

} // namespace BdTap

QWidget *BdRowTaps::tapped(QWidget *row, const QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        if (static_cast<const QMouseEvent *>(event)->button() == Qt::LeftButton)
            m_pressed = row;
    } else if (event->type() == QEvent::MouseButtonRelease) {
        // Any release ends the pending press, so letting go of the right button while the left is
        // held cancels the tap.
        const bool tap = BdTap::completes(m_pressed == row,
                                          *static_cast<const QMouseEvent *>(event), row->rect());
        m_pressed = nullptr;
        if (tap)
            return row;
    }
    return nullptr;
}
