/*
 * Checks how a label with a line limit splits its text at a given width, through linesAt() and
 * without showing the widget.
 */
#include "ui/core/widgets/bd_elided_label.h"

#include <QFontMetrics>

#include <gtest/gtest.h>

TEST(BdElidedLabelTest, ALineBreakStartsANewLineAndTheLastLineTakesTheRest)
{
    BdElidedLabel label(AppTextRole::BodySmall, 2);
    label.setText(QStringLiteral("Server menolak (HTTP 403).\nDirectus response: {}\nlagi"));
    // Two breaks but only two lines allowed: the first break starts line two, the second becomes a
    // space.
    EXPECT_EQ(label.linesAt(600), QStringList({QStringLiteral("Server menolak (HTTP 403)."),
                                               QStringLiteral("Directus response: {} lagi")}));

    BdElidedLabel single(AppTextRole::BodySmall, 1);
    single.setText(QStringLiteral("satu\ndua"));
    EXPECT_EQ(single.linesAt(600), QStringList({QStringLiteral("satu dua")}));
}

TEST(BdElidedLabelTest, AWordLongerThanALineBreaksAndTheLastLineEndsInAnEllipsis)
{
    BdElidedLabel label(AppTextRole::BodyMedium, 2);
    // One unbroken run of 255 letters offers no space to wrap at, so the label has to split inside
    // the word.
    label.setText(QString(255, QLatin1Char('K')));
    const QStringList lines = label.linesAt(150);
    ASSERT_EQ(lines.size(), 2);
    // Measured with the label's own font, as another font would give other widths.
    const QFontMetrics metrics(label.textFont());
    for (const QString &line : lines)
        EXPECT_LE(metrics.horizontalAdvance(line), 150) << line.toStdString();
    EXPECT_TRUE(lines.first().startsWith(QStringLiteral("KKK")));
    EXPECT_TRUE(lines.last().endsWith(QStringLiteral("…")));
}
