/*
 * Measures the texts of a laid-out widget tree and lists those that do not fit. Each visible
 * descendant of the root goes through up to two tests: whether its own size holds its text, and
 * whether the widgets around it leave it whole. The first test depends on the kind of widget, the
 * second on the rectangle that survives clipping by its ancestors. Comparisons allow one pixel of
 * slack for rounding. The root must be shown and its layout settled first, since current sizes are
 * what is compared.
 */
#pragma once

// Finds texts that show cut: drawn narrower or lower than they need, or past an edge of what
// holds them, without the ellipsis that the kit's own texts end in. Used by the screen walks.

#include "ui/core/widgets/bd_button.h"
#include "ui/core/widgets/bd_elided_label.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QFontMetrics>
#include <QLabel>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStringList>
#include <QWidget>

namespace CutTexts {

// Where a widget sits: its class and object names up to `root`.
inline QString pathOf(const QWidget *widget, const QWidget *root)
{
    // Names run from the outermost holder to the widget itself, such as "QFrame#card >
    // QLabel#title". Unnamed widgets and Qt's internal "qt_" ones are left out, so the path can be
    // empty.
    QStringList parts;
    for (const QWidget *w = widget; w && w != root; w = w->parentWidget()) {
        const QString name = w->objectName();
        if (!name.isEmpty() && !name.startsWith(QLatin1String("qt_")))
            parts.prepend(QString::fromLatin1(w->metaObject()->className()) + QLatin1Char('#')
                          + name);
    }
    return parts.join(QStringLiteral(" > "));
}

// The part of the widget (in its own coordinates) left by the widgets around it, up to `root`.
// Past a scroll area's viewport only the sides count: what lies above or below scrolls into view.
inline QRect unclipped(const QWidget *widget, const QWidget *root)
{
    QRect shown = widget->rect();
    QPoint offset;
    bool scrolled = false;
    bool sideways = false;
    for (const QWidget *child = widget; child && child != root; child = child->parentWidget()) {
        const QWidget *up = child->parentWidget();
        if (!up)
            break;
        // The sum of positions is the widget's origin in `up`, so shifting by its negative brings
        // the holder's rectangle into the widget's coordinates. A widget 100 wide at x 30 in a
        // holder 80 wide gets a limit from -30 to 49, which leaves 50 pixels.
        offset += child->pos();
        QRect limit = up->rect().translated(-offset);
        const auto *area = qobject_cast<const QAbstractScrollArea *>(up->parentWidget());
        if (area && area->viewport() == up) {
            // Both flags stay set for the holders further out, since scrolling moves the widget
            // within those too. Holders inside the viewport were already applied in full.
            scrolled = true;
            // A strip that scrolls sideways holds more than shows.
            sideways = sideways || area->horizontalScrollBar()->maximum() > 0;
        }
        if (scrolled) {
            // Taking over the current edges makes the intersection below change nothing in that
            // direction.
            limit.setTop(shown.top());
            limit.setBottom(shown.bottom());
        }
        if (sideways) {
            limit.setLeft(shown.left());
            limit.setRight(shown.right());
        }
        // Rectangles that do not meet give an empty one, so a widget wholly outside its holder
        // ends with width 0.
        shown &= limit;
    }
    return shown;
}

inline QString drawnButtonText(const QString &text)
{
    QString drawn = text;
    // A doubled ampersand draws as one and a single one marks the shortcut. The pairs are set
    // aside first, or the removal would take them too: "Save && &Print" becomes "Save & Print".
    drawn.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    drawn.remove(QLatin1Char('&'));
    drawn.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    return drawn;
}

// One line per text found cut below `root` (class, path, text and why).
inline QStringList find(const QWidget *root)
{
    QStringList found;
    const auto report = [&](const QWidget *w, const QString &text, const char *why) {
        found << QStringLiteral("%1 [%2] \"%3\": %4")
                     .arg(QString::fromLatin1(w->metaObject()->className()), pathOf(w, root),
                          text.left(80), QString::fromLatin1(why));
    };
    for (const QWidget *w : root->findChildren<QWidget *>()) {
        if (!w->isVisibleTo(root) || w->size().isEmpty())
            continue;
        bool hidden = false;
        // isVisible needs the window itself to be on screen, unlike isVisibleTo above. A root that
        // was never shown therefore yields an empty list, which says nothing about its texts.
        for (const QWidget *up = w; up && up != root; up = up->parentWidget())
            hidden = hidden || !up->isVisible();
        if (hidden)
            continue;
        const QRect whole = w->rect();
        const QRect shown = unclipped(w, root);
        if (const auto *label = qobject_cast<const QLabel *>(w)) {
            const QString text = label->text();
            // Pictures have no text to measure, and markup would be measured with its tags. Tags
            // in a PlainText label are drawn as they are, so that label stays in.
            if (text.isEmpty() || !label->pixmap().isNull()
                || (label->textFormat() != Qt::PlainText && Qt::mightBeRichText(text)))
                continue;
            const QRect box = label->contentsRect().adjusted(label->margin(), label->margin(),
                                                             -label->margin(), -label->margin());
            const QFontMetrics metrics = label->fontMetrics();
            if (!label->wordWrap()) {
                int widest = 0;
                // Without wrapping, explicit line breaks still count, so the widest line decides.
                // In a box of 100 pixels a line of 101 passes and one of 102 is reported.
                for (const QString &line : text.split(QLatin1Char('\n')))
                    widest = std::max(widest, metrics.horizontalAdvance(line));
                if (widest > box.width() + 1)
                    report(w, text, "narrower than its text");
            } else {
                for (const QString &word :
                     text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
                    // Wrapping breaks between words, so a single long word can overflow even when
                    // the height suffices. One such word is enough to report the label.
                    if (metrics.horizontalAdvance(word) > box.width() + 1) {
                        report(w, text, "a word wider than the label");
                        break;
                    }
                }
                if (label->heightForWidth(label->width()) > label->height() + 1)
                    report(w, text, "lower than its lines");
            }
            // Separate from the size tests above, so a label can be listed for both reasons. A
            // side cut takes precedence over one at the top or bottom.
            if (shown.width() < whole.width() - 1)
                report(w, text, "cut at a side by what holds it");
            else if (shown.height() < whole.height() - 1 && shown.height() > 0)
                report(w, text, "cut at its top or bottom by what holds it");
        } else if (const auto *elided = qobject_cast<const BdElidedLabel *>(w)) {
            if (elided->text().isEmpty())
                continue;
            // Width is not tested, because this label shortens its own text; too little height
            // would still cut whole lines.
            if (elided->heightForWidth(elided->width()) > elided->height() + 1)
                report(w, elided->text(), "lower than its lines");
            if (shown.width() < whole.width() - 1)
                report(w, elided->text(), "cut at a side by what holds it");
        } else if (const auto *button = qobject_cast<const BdButton *>(w)) {
            // The size hint stands for the width the full label needs: with a hint of 120, a width
            // of 119 passes and 118 is reported.
            if (!button->label().isEmpty() && button->width() < button->sizeHint().width() - 1)
                report(w, button->label(), "label ends in an ellipsis");
            // Also runs for a button without a label, whose line then shows an empty text.
            if (shown.width() < whole.width() - 1)
                report(w, button->label(), "cut at a side by what holds it");
        } else if (const auto *other = qobject_cast<const QAbstractButton *>(w)) {
            const QString text = drawnButtonText(other->text());
            if (text.isEmpty())
                continue;
            // The hint also counts the icon and padding, so this can report a button before its
            // letters are cut.
            if (other->width() < other->sizeHint().width() - 1)
                report(w, text, "narrower than its label");
            if (shown.width() < whole.width() - 1)
                report(w, text, "cut at a side by what holds it");
        }
    }
    return found;
}

} // namespace CutTexts
