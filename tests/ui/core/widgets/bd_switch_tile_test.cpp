/*
 * Checks a tile with a title, a subtitle and a switch that never flips itself: a click hands the
 * opposite of the current value to the callback, and the switch moves only when the caller sets
 * the new value. The tests also cover a tile without a callback and the height that wrapped texts
 * receive. Each test applies the light theme before it builds a widget.
 */
#include "ui/core/widgets/bd_switch_tile.h"

#include "ui/core/theme/app_theme.h"
#include "ui/core/widgets/bd_mark.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

TEST(BdSwitchTileTest, RowAndSwitchBothReportTheNegatedValue)
{
    AppTheme::light().apply();
    QList<bool> reported;
    BdSwitchTile tile(QStringLiteral("Lacak stok"));
    tile.setSubtitle(QStringLiteral("Wajib aktif untuk bahan baku"));
    tile.setOnChanged([&reported](bool value) { reported.append(value); });
    tile.resize(400, 60);
    tile.show();

    // The tile's value is still false, so a click near its corner, away from the switch, reports
    // true.
    QTest::mouseClick(&tile, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(reported, QList<bool>{true});
    EXPECT_FALSE(tile.switchMark()->isChecked()); // shows the caller's value until it changes

    // Plays the caller accepting the change. With the value now true, a click on the switch
    // reports false, and exactly one entry is added, so switch and row do not both report the same
    // click.
    tile.setValue(true);
    EXPECT_TRUE(tile.switchMark()->isChecked());
    QTest::mouseClick(tile.switchMark(), Qt::LeftButton);
    EXPECT_EQ(reported, (QList<bool>{true, false}));
}

TEST(BdSwitchTileTest, WithoutHandlerIgnoresTapsAndShowsTheSwitchDisabled)
{
    AppTheme::light().apply();
    BdSwitchTile tile(QStringLiteral("Lacak stok"));
    tile.setValue(true);
    tile.show();
    QTest::mouseClick(&tile, Qt::LeftButton);
    EXPECT_TRUE(tile.value());
    EXPECT_FALSE(tile.switchMark()->isEnabled());
    EXPECT_TRUE(tile.switchMark()->isChecked());
}

// A long title and subtitle wrap onto as many lines as the row's width needs, inside a column
// that takes the row at its own height, as the settings cards do.
TEST(BdSwitchTileTest, LongTextsGetTheHeightOfAllTheirLines)
{
    AppTheme::light().apply();
    QWidget card;
    auto *column = new QVBoxLayout(&card);
    auto *tile = new BdSwitchTile(QStringLiteral("Buka laci setelah pembayaran tunai"));
    tile->setSubtitle(QStringLiteral("Kirim perintah buka laci di akhir pencetakan nota untuk "
                                     "pembayaran tunai."));
    column->addWidget(tile);
    column->addStretch(1);
    for (const int width : {300, 900}) {
        SCOPED_TRACE(width);
        card.resize(width, 600);
        card.show();
        QApplication::processEvents();
        for (const QLabel *text : tile->findChildren<QLabel *>()) {
            // heightForWidth is the height the text needs at the label's present width, so a lower
            // label would lose part of its last line.
            EXPECT_GE(text->height(), text->heightForWidth(text->width()))
                << text->text().toStdString() << " is cut at its bottom";
        }
    }
}
