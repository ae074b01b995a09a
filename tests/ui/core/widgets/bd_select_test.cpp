/*
 * Checks a dropdown whose value belongs to the caller. Clicking the box or calling openPopup
 * builds a menu, but only once a change handler is set; triggering an entry reports its value, and
 * the shown text waits for setValue. A value that equals no item brings the hint back.
 */
#include "ui/core/widgets/bd_select.h"

#include "ui/core/theme/app_theme.h"
#include "ui/core/widgets/bd_picker_field.h"
#include "support/wait.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Carried inside QVariant, to show that items can hold a caller's own enum and hand it back
// unchanged.
enum class ReportRange { Week, Month };

class BdSelectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        AppTheme::light().apply();
        // The window owns the select and deletes it as its child, so the fixture has no teardown.
        select = new BdSelect(&window);
        select->setItems({{QStringLiteral("7 hari"), QVariant::fromValue(ReportRange::Week)},
                          {QStringLiteral("30 hari"), QVariant::fromValue(ReportRange::Month)}});
        select->setHint(QStringLiteral("Pilih periode"));
        window.resize(300, 100);
        window.show();
    }

    void clickBox() { QTest::mouseClick(select->findChild<BdPickerField *>(), Qt::LeftButton); }

    QWidget window;
    BdSelect *select = nullptr;
};

} // namespace

TEST_F(BdSelectTest, WithoutHandlerShowsItsValueButCannotOpen)
{
    select->setValue(QVariant::fromValue(ReportRange::Month));
    EXPECT_EQ(select->shownText(), QStringLiteral("30 hari"));
    clickBox();
    select->openPopup();
    // Both ways in are tried, the click and the direct call; without a handler neither may open a
    // menu.
    EXPECT_EQ(select->popup(), nullptr);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

TEST_F(BdSelectTest, PickReportsTheValueAndTheShownValueStaysTheCallers)
{
    QList<ReportRange> picked;
    select->setOnChanged(
        [&picked](const QVariant &value) { picked.append(value.value<ReportRange>()); });
    EXPECT_TRUE(select->showsHint());
    EXPECT_EQ(select->shownText(), QStringLiteral("Pilih periode"));

    clickBox();
    ASSERT_NE(select->popup(), nullptr);
    // Triggering the action directly reports the pick but does not close the menu as a real click
    // would, hence the explicit close further down.
    select->popup()->actions().at(1)->trigger();
    EXPECT_EQ(picked, QList<ReportRange>{ReportRange::Month});
    EXPECT_TRUE(select->showsHint());

    select->setValue(QVariant::fromValue(ReportRange::Month));
    EXPECT_EQ(select->shownText(), QStringLiteral("30 hari"));
    select->popup()->close();
    // The old menu must be gone before openPopup is called again, so the second pick is made in a
    // freshly opened one.
    ASSERT_TRUE(waitUntil([] { return QApplication::activePopupWidget() == nullptr; }));

    // Picking the chosen value again reports it again.
    select->openPopup();
    ASSERT_NE(select->popup(), nullptr);
    select->popup()->actions().at(1)->trigger();
    EXPECT_EQ(picked.size(), 2);
    EXPECT_EQ(picked.last(), ReportRange::Month);
}

TEST_F(BdSelectTest, ValuesCompareByEquality)
{
    select->setItems({{QStringLiteral("Satu"), 1}, {QStringLiteral("Dua"), 2}});
    // A 64-bit 2 matches the item's int 2, since QVariant compares numbers by value across integer
    // types.
    select->setValue(QVariant(qint64(2)));
    EXPECT_EQ(select->shownText(), QStringLiteral("Dua"));
    select->setValue(QStringLiteral("tidak ada"));
    EXPECT_TRUE(select->showsHint());
}

TEST_F(BdSelectTest, AnAmpersandInATextShowsAsItIs)
{
    select->setItems({{QStringLiteral("Roti & Kue"), 1}});
    // The handler does nothing, but without one the popup would not open.
    select->setOnChanged([](const QVariant &) {});
    select->setValue(1);
    EXPECT_EQ(select->shownText(), QStringLiteral("Roti & Kue"));
    select->openPopup();
    ASSERT_NE(select->popup(), nullptr);
    // The menu's "&&" is one literal ampersand, not a shortcut mark before "K".
    EXPECT_EQ(select->popup()->actions().at(0)->text(), QStringLiteral("Roti && Kue"));
    select->popup()->close();
}
