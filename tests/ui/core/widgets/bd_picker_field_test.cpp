/*
 * Checks that a click at either far corner of the field, or the Space key, runs the caller's
 * callback, and that this leaves text and height alone.
 */
#include "ui/core/widgets/bd_picker_field.h"

#include "ui/core/theme/app_theme.h"

#include <QTest>

#include <gtest/gtest.h>

TEST(BdPickerFieldTest, TapAnywhereOpensTheCallersPicker)
{
    AppTheme::light().apply();
    int taps = 0;
    BdPickerField field;
    field.setText(QStringLiteral("Pilih supplier"));
    field.setPlaceholder(true);
    field.resize(300, 48);
    field.show();
    QTest::mouseClick(&field, Qt::LeftButton); // nothing to open yet
    field.setOnTap([&taps] { ++taps; });
    QTest::mouseClick(&field, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseClick(&field, Qt::LeftButton, {}, QPoint(290, 40));
    QTest::keyClick(&field, Qt::Key_Space);
    // Three, not four: the click made before setOnTap had no callback to run.
    EXPECT_EQ(taps, 3);
    EXPECT_EQ(field.height(), 48);
    EXPECT_EQ(field.text(), QStringLiteral("Pilih supplier"));
}
