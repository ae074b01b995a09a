/*
 * Checks that emptying a layout takes out widgets, nested layouts and stretches alike, while the
 * layout itself stays installed on its host.
 */
#include "ui/core/widgets/bd_clear_layout.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

TEST(BdClearLayoutTest, TakesOutEveryItemAndDeletesWidgetsOfNestedLayoutsToo)
{
    for (const BdClear when : {BdClear::Now, BdClear::Later}) {
        SCOPED_TRACE(int(when));
        QWidget host;
        auto *column = new QVBoxLayout(&host);
        // A QPointer turns null when its object is destroyed, so the last two checks can observe
        // the deletion without touching a dead label.
        QPointer<QLabel> top = new QLabel(QStringLiteral("atas"));
        column->addWidget(top);
        auto *row = new QHBoxLayout;
        QPointer<QLabel> nested = new QLabel(QStringLiteral("dalam"));
        row->addWidget(nested);
        column->addLayout(row);
        column->addStretch(1);
        host.show();

        bdClearLayout(column, when);
        EXPECT_EQ(column->count(), 0);
        EXPECT_EQ(host.layout(), column);
        if (when == BdClear::Later) {
            // Still there for a handler that runs on, but out of sight.
            ASSERT_TRUE(top && nested);
            EXPECT_FALSE(top->isVisible());
            EXPECT_FALSE(nested->isVisible());
            // Deferred deletes wait for an event loop, which this test does not run, so they are
            // delivered by hand before the null checks.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        EXPECT_TRUE(top.isNull());
        EXPECT_TRUE(nested.isNull());
    }
}
