#pragma once

#include "ui/core/widgets/bd_elided_label.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QFontMetricsF>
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
// window's sides, or past its bottom outside a scrolling list, for every one-line text drawn
// narrower than it needs and for every text whose lines do not fit its height. A strip made to
// scroll sideways (no vertical scrolling) may hold more than shows; what it holds is the strip's
// own affair.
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
        // Its lines end in an ellipsis by themselves; the height must hold them all.
        const auto *elided = qobject_cast<const BdElidedLabel *>(child);
        if (elided && !elided->text().isEmpty()) {
            EXPECT_GE(elided->height(), elided->heightForWidth(elided->width()))
                << name << " is cut at its bottom";
        }
    }
}

// The shown text widget below `root` (a QLabel or a BdElidedLabel) whose text is `text`, or null.
inline QWidget *textWidgetOf(const QWidget *root, const QString &text)
{
    for (QWidget *child : root->findChildren<QWidget *>()) {
        if (!child->isVisibleTo(root))
            continue;
        const auto *elided = qobject_cast<const BdElidedLabel *>(child);
        const auto *label = qobject_cast<const QLabel *>(child);
        if ((elided && elided->text() == text) || (label && label->text() == text))
            return child;
    }
    return nullptr;
}

// The one line a text widget shows at its width, failing the running test unless it ends whole
// or with "…" inside that width (never cut at the widget's edge): a BdElidedLabel's line as
// drawn, a QLabel's whole text.
inline QString shownLine(const QWidget *widget)
{
    if (const auto *elided = qobject_cast<const BdElidedLabel *>(widget)) {
        const QStringList lines = elided->linesAt(elided->width());
        EXPECT_EQ(lines.size(), 1) << elided->text().toStdString();
        const QString line = lines.value(0);
        EXPECT_LE(QFontMetricsF(elided->textFont()).horizontalAdvance(line), elided->width())
            << line.toStdString();
        EXPECT_TRUE(line == elided->text() || line.endsWith(QChar(0x2026))) << line.toStdString();
        EXPECT_GE(elided->height(), elided->heightForWidth(elided->width())) << line.toStdString();
        return line;
    }
    if (const auto *label = qobject_cast<const QLabel *>(widget)) {
        EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()),
                  label->contentsRect().width())
            << label->text().toStdString() << " is cut at its edge";
        return label->text();
    }
    ADD_FAILURE() << "no text shown";
    return {};
}
