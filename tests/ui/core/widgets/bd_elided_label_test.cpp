#include "core/widgets/bd_elided_label.h"

#include <gtest/gtest.h>

TEST(BdElidedLabelTest, ALineBreakStartsANewLineAndTheLastLineTakesTheRest)
{
    BdElidedLabel label(AppTextRole::BodySmall, 2);
    label.setText(QStringLiteral("Server menolak (HTTP 403).\nDirectus response: {}\nlagi"));
    EXPECT_EQ(label.linesAt(600), QStringList({QStringLiteral("Server menolak (HTTP 403)."),
                                               QStringLiteral("Directus response: {} lagi")}));

    BdElidedLabel single(AppTextRole::BodySmall, 1);
    single.setText(QStringLiteral("satu\ndua"));
    EXPECT_EQ(single.linesAt(600), QStringList({QStringLiteral("satu dua")}));
}
