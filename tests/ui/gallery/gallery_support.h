#pragma once

// What every gallery program does around its shots: the output folder, letting a page settle and
// writing a picture of it.

#include <QDir>
#include <QEventLoop>
#include <QPixmap>
#include <QScreen>
#include <QString>
#include <QTimer>
#include <QWidget>

namespace Gallery {

// Runs the event loop for ms, so that loads, animations and layouts finish before a picture.
inline void settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The folder named first on the command line, else "gallery"; made when missing.
inline QString outputFolder(int argc, char **argv)
{
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("gallery");
    QDir().mkpath(folder);
    return folder;
}

// Writes a picture of the widget, or with onScreen of the screen's top-left area of size, where
// sheets, menus and dialogs in windows of their own show too; says which file it wrote.
inline bool save(QWidget &view, const QString &path, bool onScreen = false, QSize size = {})
{
    const QPixmap picture =
        onScreen ? view.screen()->grabWindow(0, 0, 0, size.width(), size.height()) : view.grab();
    const bool ok = picture.save(path);
    qInfo("%s %s", ok ? "wrote" : "FAILED", qPrintable(path));
    return ok;
}

} // namespace Gallery
