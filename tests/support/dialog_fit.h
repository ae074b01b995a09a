#pragma once

#include <QAbstractScrollArea>
#include <QScrollBar>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>

// Whether the widget lies in a scroll area's viewport, where it may reach beyond what shows.
inline bool scrolls(const QWidget *widget, const QWidget *top)
{
    for (const QWidget *up = widget->parentWidget(); up && up != top; up = up->parentWidget()) {
        if (qobject_cast<const QAbstractScrollArea *>(up->parentWidget())
            && static_cast<const QAbstractScrollArea *>(up->parentWidget())->viewport() == up) {
            return true;
        }
    }
    return false;
}

// Fails the running test for every shown child of `dialog` that lies outside it or got less
// height than it needs (a wrapped text squeezed, a field drawn over its own error line).
// A scroll area must lie inside; its content only needs its own height.
inline void expectLaidOutWhole(const QWidget *dialog)
{
    const QRect bounds = dialog->rect();
    for (const QWidget *child : dialog->findChildren<QWidget *>()) {
        if (child->isWindow() || !child->isVisibleTo(dialog)
            || qobject_cast<const QScrollBar *>(child)) {
            continue;
        }
        const std::string name =
            child->metaObject()->className() + std::string(" ") + child->objectName().toStdString();
        const QRect box(child->mapTo(dialog, QPoint(0, 0)), child->size());
        if (!scrolls(child, dialog)) {
            EXPECT_TRUE(bounds.contains(box)) << name << " lies outside the dialog";
        }
        // A scroll area and its viewport are as tall as the dialog lets them be.
        if (qobject_cast<const QAbstractScrollArea *>(child)
            || qobject_cast<const QAbstractScrollArea *>(child->parentWidget())) {
            continue;
        }
        int needed = child->hasHeightForWidth() ? child->heightForWidth(child->width())
                                                : child->minimumSizeHint().height();
        if (child->sizePolicy().verticalPolicy() == QSizePolicy::Fixed)
            needed = std::max(needed, child->sizeHint().height());
        EXPECT_GE(child->height(), needed) << name << " is squeezed";
    }
}
