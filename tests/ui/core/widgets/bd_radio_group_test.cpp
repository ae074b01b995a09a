/*
 * Checks that a radio group reports taps without choosing for itself. A tap passes the row's value
 * to the callback, and the selected row changes only when the caller answers with setValue.
 * Replacing the options rebuilds the rows and the dividers between them.
 */
#include "ui/core/widgets/bd_radio_group.h"

#include "ui/core/theme/app_theme.h"

#include <QFrame>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

TEST(BdRadioGroupTest, TapOnAnyRowReportsItsValueAlsoWhenChosen)
{
    AppTheme::light().apply();
    QVariantList reported;
    BdRadioGroup group;
    group.setOptions({{QStringLiteral("system"), QStringLiteral("Ikuti sistem"),
                       QStringLiteral("Mengikuti perangkat")},
                      {QStringLiteral("light"), QStringLiteral("Terang"), {}},
                      {QStringLiteral("dark"), QStringLiteral("Gelap"), {}}});
    group.setValue(QStringLiteral("light"));
    group.setOnChanged([&reported](const QVariant &value) { reported.append(value); });
    group.resize(300, 200);
    group.show();

    EXPECT_FALSE(group.isRowSelected(0));
    EXPECT_TRUE(group.isRowSelected(1));
    QTest::mouseClick(group.row(2), Qt::LeftButton);
    QTest::mouseClick(group.row(1), Qt::LeftButton);
    // A tap on the row's text counts as a tap on the row.
    QTest::mouseClick(group.row(0)->findChild<QLabel *>(), Qt::LeftButton);
    EXPECT_EQ(reported, (QVariantList{QStringLiteral("dark"), QStringLiteral("light"),
                                      QStringLiteral("system")}));
    // Three taps were reported, yet "light" is still selected because the callback here only
    // records and never calls setValue.
    EXPECT_TRUE(group.isRowSelected(1));

    group.setValue(QStringLiteral("dark"));
    EXPECT_FALSE(group.isRowSelected(1));
    EXPECT_TRUE(group.isRowSelected(2));
}

TEST(BdRadioGroupTest, DividersOnlyBetweenRows)
{
    AppTheme::light().apply();
    BdRadioGroup group;
    group.setOptions({{1, QStringLiteral("Satu"), {}},
                      {2, QStringLiteral("Dua"), {}},
                      {3, QStringLiteral("Tiga"), {}}});
    const auto dividers = [&group] {
        // QLabel is a QFrame too, so the search also finds text labels; the bdDivider property
        // picks out the real dividers.
        const auto frames = group.findChildren<QFrame *>();
        return std::count_if(frames.begin(), frames.end(),
                             [](QFrame *frame) { return frame->property("bdDivider").toBool(); });
    };
    EXPECT_EQ(dividers(), 2);
    group.setOptions({{1, QStringLiteral("Satu"), {}}});
    // Counted with no event loop run in between, so old dividers must already have left the group.
    // Ones merely waiting for deleteLater would still be found.
    EXPECT_EQ(dividers(), 0);
}
