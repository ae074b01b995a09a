/*
 * Follows a window's place on screen from a first rectangle computed from the free area, through
 * saving it to preferences, to restoring it. The round trips restore into a second widget that
 * shares only the preferences with the first, as a later run would. Without a usable record,
 * restoring answers false and leaves the window where it was.
 */
#include "ui/app/main_window_geometry.h"

#include "foundation/storage/memory_preferences.h"

#include <QApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

TEST(MainWindowGeometryTest, FirstWindowFitsTheScreensFreeArea)
{
    // The size is capped at 1280x800 and at the free area less 24 pixels on each side, then
    // centred. With the task bar on the left, 1366 - 48 = 1318 exceeds 1280, so x is 64 + (1366 -
    // 1280) / 2 = 107, while the height is 768 - 48 = 720.
    const struct
    {
        const char *name;
        QRect available;
        QRect window;
    } cases[] = {
        {"wide screen", {0, 0, 1920, 1040}, {320, 120, 1280, 800}},
        {"small screen", {0, 0, 1024, 700}, {24, 24, 976, 652}},
        {"task bar on the left", {64, 0, 1366, 768}, {107, 24, 1280, 720}},
        {"phone-sized", {0, 0, 390, 844}, {24, 24, 342, 796}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QRect window = MainWindowGeometry::initial(c.available);
        EXPECT_EQ(window, c.window);
        EXPECT_TRUE(c.available.contains(window));
    }
}

TEST(MainWindowGeometryTest, SizeAndPositionComeBackOnTheNextRun)
{
    const QRect free = QApplication::primaryScreen()->availableGeometry();
    MemoryPreferences prefs;
    QRect left;
    {
        QWidget last;
        last.setGeometry(QRect(free.topLeft() + QPoint(40, 30), QSize(500, 400)));
        last.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&last));
        // Read back after showing, since the window system may not grant exactly the requested
        // rectangle.
        left = last.geometry();
        MainWindowGeometry::save(&last, prefs);
    }
    // As at start: the window shows at its first size, then the saved one comes back.
    QWidget next;
    next.setGeometry(MainWindowGeometry::initial(free));
    next.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&next));
    ASSERT_TRUE(MainWindowGeometry::restore(&next, prefs));
    EXPECT_EQ(next.geometry(), left);
}

TEST(MainWindowGeometryTest, AWindowFromALargerScreenComesBackOnThisOne)
{
    const QRect free = QApplication::primaryScreen()->availableGeometry();
    MemoryPreferences prefs;
    {
        QWidget huge;
        huge.setGeometry(QRect(free.topLeft() + QPoint(200, 200), free.size() * 2));
        huge.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&huge));
        MainWindowGeometry::save(&huge, prefs);
    }
    QWidget next;
    next.setGeometry(MainWindowGeometry::initial(free));
    next.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&next));
    ASSERT_TRUE(MainWindowGeometry::restore(&next, prefs));
    // The frame geometry counts the title bar and borders, so these have to fit as well.
    EXPECT_TRUE(free.contains(next.frameGeometry()));
}

TEST(MainWindowGeometryTest, NoOrAnUnreadableRecordKeepsTheFirstGeometry)
{
    const QRect first(30, 30, 600, 400);
    // The cast gives the list one element type; null stands for nothing stored at all.
    for (const char *stored : {static_cast<const char *>(nullptr), "kosong", ""}) {
        SCOPED_TRACE(stored ? stored : "none");
        MemoryPreferences prefs;
        if (stored)
            prefs.setString(MainWindowGeometry::storageKey, QString::fromLatin1(stored));
        QWidget window;
        window.setGeometry(first);
        EXPECT_FALSE(MainWindowGeometry::restore(&window, prefs));
        EXPECT_EQ(window.geometry(), first);
    }
}
