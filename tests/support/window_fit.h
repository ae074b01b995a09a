#pragma once

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QLabel>
#include <QScrollBar>
#include <QWidget>

#include <gtest/gtest.h>

// The scroll area whose viewport holds the widget (below `top`), if any.
inline const QAbstractScrollArea *scrollAreaOf(const QWidget *widget, const QWidget *top)
{
    for (const QWidget *up = widget->parentWidget(); up && up != top; up = up->parentWidget()) {
        const auto *area = qobject_cast<const QAbstractScrollArea *>(up->parentWidget());
        if (area && area->viewport() == up)
            return area;
    }
    return nullptr;
}

// Fails the running test for every shown control or text of `window` that reaches past the
// window's sides, or past its bottom outside a scrolling list, and for every one-line text
// drawn narrower than it needs. A strip made to scroll sideways (no vertical scrolling) may hold
// more than shows; what it holds is the strip's own affair.
inline void expectInsideWindow(const QWidget *window)
{
    const QRect bounds = window->rect();
    for (const QWidget *child : window->findChildren<QWidget *>()) {
        if (child->isWindow() || !child->isVisibleTo(window) || child->size().isEmpty()
            || qobject_cast<const QScrollBar *>(child)) {
            continue;
        }
        std::string name =
            child->metaObject()->className() + std::string(" ") + child->objectName().toStdString();
        for (const QWidget *up = child->parentWidget(); up && up != window;
             up = up->parentWidget()) {
            if (!up->objectName().isEmpty() && !up->objectName().startsWith(QLatin1String("qt_")))
                name += " in " + up->objectName().toStdString();
        }
        const QAbstractScrollArea *area = scrollAreaOf(child, window);
        if (area && area->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff)
            continue;
        const QRect box(child->mapTo(window, QPoint(0, 0)), child->size());
        EXPECT_GE(box.left(), bounds.left()) << name << " reaches past the left edge";
        EXPECT_LE(box.right(), bounds.right()) << name << " reaches past the right edge";
        if (!area) {
            EXPECT_LE(box.bottom(), bounds.bottom()) << name << " reaches below the window";
        }
        const auto *label = qobject_cast<const QLabel *>(child);
        if (label && !label->wordWrap() && label->pixmap().isNull() && !label->text().isEmpty()) {
            EXPECT_GE(label->width(), label->sizeHint().width()) << name << " is cut";
        }
    }
}
