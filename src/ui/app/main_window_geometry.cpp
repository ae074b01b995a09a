/*
 * Computes the main window's first rectangle, and saves and restores its later ones as a Base64
 * string in the preferences. Restoring first lets Qt apply the record, then corrects a normal
 * window whose frame does not lie wholly inside the free area of its screen.
 */
#include "ui/app/main_window_geometry.h"

#include "foundation/storage/preferences.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace MainWindowGeometry {

QRect initial(const QRect &available)
{
    // On a free area of 1366x768 the room is 1318x720, so the window becomes 1280x720. An area
    // under 48 pixels gives negative room, which the lower bound of 1 catches.
    const QSize room = available.size() - QSize(2 * screenMargin, 2 * screenMargin);
    const QSize size = preferredSize.boundedTo(room).expandedTo(QSize(1, 1));
    QRect window(QPoint(0, 0), size);
    window.moveCenter(available.center());
    return window;
}

bool restore(QWidget *window, const Preferences &prefs)
{
    const std::optional<QString> stored = prefs.getString(storageKey);
    if (!stored)
        return false;
    const QByteArray geometry = QByteArray::fromBase64(stored->toLatin1());
    if (geometry.isEmpty() || !window->restoreGeometry(geometry))
        return false;
    if (window->isMaximized() || window->isFullScreen())
        return true;
    // A screen may have gone or shrunk since: the window comes back whole on one that is there.
    const QScreen *screen = QGuiApplication::screenAt(window->geometry().center());
    // No screen holds the window's centre, so the primary one takes it.
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return true;
    // The frame (title bar, borders) must fit too; it is known once the window shows.
    const QRect free = screen->availableGeometry();
    const QRect inner = window->geometry();
    QRect frame = window->frameGeometry();
    if (!free.contains(frame)) {
        const QMargins edges(inner.left() - frame.left(), inner.top() - frame.top(),
                             frame.right() - inner.right(), frame.bottom() - inner.bottom());
        // Shrinking comes before moving: a frame wider than the free area would put the upper
        // bound below the lower one.
        frame.setSize(frame.size().boundedTo(free.size()));
        // QRect's right edge is left + width - 1, hence the + 1: with a free area of 0 to 1919 and
        // a frame 1300 wide, the last allowed left is 620.
        frame.moveLeft(qBound(free.left(), frame.left(), free.right() - frame.width() + 1));
        frame.moveTop(qBound(free.top(), frame.top(), free.bottom() - frame.height() + 1));
        // setGeometry takes the area without the frame, so the edges come off again.
        window->setGeometry(frame.marginsRemoved(edges));
    }
    return true;
}

void save(const QWidget *window, Preferences &prefs)
{
    prefs.setString(storageKey, QString::fromLatin1(window->saveGeometry().toBase64()));
}

} // namespace MainWindowGeometry
