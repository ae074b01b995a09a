/*
 * Checks BdButton from outside, by simulated clicks and keys, by size in a layout, and by the
 * pixels of a grabbed image. A press handler decides whether a button is enabled, so tests about
 * looks or size set an empty one first. The theme is applied before the buttons are built, as the
 * expected colours come from it. Pixel checks read near the left edge at half height, where
 * neither label nor rounded corner gets in the way.
 */
#include "ui/core/widgets/bd_button.h"

#include "ui/core/theme/app_theme.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QImage>
#include <QKeySequence>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// grab() renders the widget into a pixmap, so the button need not be on screen, but it must have
// its size by then.
QRgb fillOf(BdButton &button)
{
    // Left middle, clear of the rounded corners and the centred label.
    return button.grab().toImage().pixel(6, button.height() / 2);
}

} // namespace

TEST(BdButtonTest, LoadingButtonIgnoresClicksAndShowsOnlyTheSpinner)
{
    AppTheme::light().apply();
    int presses = 0;
    BdButton button(QStringLiteral("Simpan"));
    button.setOnPressed([&presses] { ++presses; });
    button.show();
    // This first click proves that the handler is reached, so the unchanged count during loading
    // means something.
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(presses, 1);

    button.setLoading(true);
    QTest::mouseClick(&button, Qt::LeftButton);
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(presses, 1);
    EXPECT_FALSE(button.isEnabled());

    button.setLoading(false);
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(presses, 2);
}

TEST(BdButtonTest, WithoutHandlerIsDisabled)
{
    AppTheme::light().apply();
    BdButton button(QStringLiteral("Simpan"));
    EXPECT_FALSE(button.isEnabled());
    button.setOnPressed([] {});
    EXPECT_TRUE(button.isEnabled());
    // An empty function counts as no handler and disables the button again.
    button.setOnPressed({});
    EXPECT_FALSE(button.isEnabled());
}

TEST(BdButtonTest, ExpandsToTheRowUnlessToldToFitItsContent)
{
    AppTheme::light().apply();
    QWidget row;
    auto *layout = new QHBoxLayout(&row);
    auto *wide = new BdButton(QStringLiteral("Bayar"), &row);
    auto *snug = new BdButton(QStringLiteral("Batal"), BdButtonVariant::Text, &row);
    wide->setOnPressed([] {});
    snug->setOnPressed([] {});
    // Only this button gives up the spare width: it stays at its size hint, and the other one
    // takes what is left of the 800 px.
    snug->setExpand(false);
    layout->addWidget(wide);
    layout->addWidget(snug);
    row.resize(800, 100);
    row.show();
    EXPECT_EQ(wide->height(), 48);
    EXPECT_EQ(snug->height(), 48);
    EXPECT_EQ(snug->width(), snug->sizeHint().width());
    EXPECT_GT(wide->width(), 600);
}

TEST(BdButtonTest, FilledVariantsPaintTheirColours)
{
    AppTheme::light().apply();
    const struct
    {
        const char *name;
        BdButtonVariant variant;
        QRgb fill;
    } cases[] = {
        {"primary", BdButtonVariant::Primary, 0xFF1DC0B6},
        {"danger", BdButtonVariant::Danger, 0xFFD1436D},
        {"neutral", BdButtonVariant::Neutral, 0xFFFFFFFF},
        {"accent", BdButtonVariant::Accent, 0xFFF1C015},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        BdButton button(QStringLiteral("Simpan"), c.variant);
        button.setOnPressed([] {});
        button.resize(200, 48);
        EXPECT_EQ(fillOf(button), c.fill);
    }
    // The neutral fill is white, so its border is checked as well: x = 0 is the edge itself and y
    // = 24 the middle of the 48 px height.
    BdButton neutral(QStringLiteral("Netral"), BdButtonVariant::Neutral);
    neutral.setOnPressed([] {});
    neutral.resize(200, 48);
    EXPECT_EQ(neutral.grab().toImage().pixel(0, 24), 0xFFE0E3E7u);
}

TEST(BdButtonTest, LongLabelIsCutWithAnEllipsisNotOverflowing)
{
    AppTheme::light().apply();
    QWidget row;
    auto *layout = new QHBoxLayout(&row);
    auto *button = new BdButton(QStringLiteral("Simpan perubahan pengaturan struk"), &row);
    button->setOnPressed([] {});
    layout->addWidget(button);
    row.resize(120, 60);
    row.show();
    EXPECT_LE(button->width(), 120);
    // A layout respects the minimum size hint, so the button can shrink into the 120 px row only
    // if that minimum lies below the width of the full label.
    EXPECT_LT(button->minimumSizeHint().width(), button->sizeHint().width());
}

TEST(BdButtonTest, ContentWideButtonWithIconShowsItsWholeLabel)
{
    AppTheme::light().apply();
    QPixmap glyph(20, 20);
    glyph.fill(Qt::black);
    BdButton button(QStringLiteral("Coba lagi"));
    button.setIcon(QIcon(glyph));
    button.setOnPressed([] {});
    button.setExpand(false);
    button.resize(button.sizeHint());
    button.show();
    // The style works out the contents rectangle from this option, so it has to carry the button's
    // own text, icon and icon size.
    QStyleOptionButton option;
    option.initFrom(&button);
    option.text = button.text();
    option.icon = button.icon();
    option.iconSize = button.iconSize();
    const QRect content =
        button.style()->subElementRect(QStyle::SE_PushButtonContents, &option, &button);
    // The label is drawn beside the icon and an 8-px gap.
    EXPECT_GE(content.width() - AppTheme::iconSize - 8,
              button.fontMetrics().horizontalAdvance(button.text()));
}

TEST(BdButtonTest, OutlinedBorderIsTheOutlineColourEnabledOrNot)
{
    const struct
    {
        const char *name;
        const AppTheme &theme;
        bool enabled;
    } cases[] = {
        {"light enabled", AppTheme::light(), true},
        {"light disabled", AppTheme::light(), false},
        {"dark enabled", AppTheme::dark(), true},
        {"dark disabled", AppTheme::dark(), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Applied before the button is built, so that each case paints in its own theme.
        c.theme.apply();
        BdButton button(QStringLiteral("Sekunder"), BdButtonVariant::Secondary);
        if (c.enabled)
            button.setOnPressed([] {});
        button.resize(200, 48);
        EXPECT_EQ(button.grab().toImage().pixel(0, 24), c.theme.colors.outline);
    }
    // The last case leaves the dark theme applied; light is put back for whatever runs next.
    AppTheme::light().apply();
}

TEST(BdButtonTest, KeyboardFocusShowsARingAClickDoesNot)
{
    AppTheme::light().apply();
    QWidget window;
    auto *row = new QHBoxLayout(&window);
    auto *first = new BdButton(QStringLiteral("Batal"), BdButtonVariant::Primary, &window);
    auto *second = new BdButton(QStringLiteral("Simpan"), BdButtonVariant::Primary, &window);
    first->setOnPressed([] {});
    second->setOnPressed([] {});
    row->addWidget(first);
    row->addWidget(second);
    window.show();
    // A widget has keyboard focus only while its window is active, so the focus checks below would
    // fail without this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // The ring runs 2 px inside the edge, in the label's colour (white on the primary fill).
    const auto ringPixel = [](BdButton *button) {
        return button->grab().toImage().pixel(3, button->height() / 2);
    };
    // Taken before any focus is set, as the reference for the click at the end.
    const QRgb plain = ringPixel(second);
    EXPECT_EQ(plain, 0xFF1DC0B6u);

    // Focus starts on the first button so that the Tab key carries it to the second, which then
    // receives it from the keyboard.
    first->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(&window, Qt::Key_Tab);
    ASSERT_TRUE(second->hasFocus());
    EXPECT_EQ(ringPixel(second), 0xFFFFFFFFu);

    // Clicking the first button takes the focus away, so the second gets it anew, this time by
    // mouse.
    QTest::mouseClick(first, Qt::LeftButton);
    QTest::mouseClick(second, Qt::LeftButton);
    ASSERT_TRUE(second->hasFocus());
    EXPECT_EQ(ringPixel(second), plain);
}

// The kit's labels are often the user's own words (a branch, a customer, a payment method): an
// "&" in one shows as written, makes no keyboard shortcut, and the label reads back unchanged.
TEST(BdButtonTest, AnAmpersandInALabelShowsAsWritten)
{
    AppTheme::light().apply();
    int presses = 0;
    BdButton button(QStringLiteral("Es & Jus"));
    button.setOnPressed([&presses] { ++presses; });
    button.show();
    // The second label has a doubled and a trailing ampersand, which must survive as written too.
    for (const QString &label : {QStringLiteral("Es & Jus"), QStringLiteral("Kas && Bank &")}) {
        SCOPED_TRACE(label.toStdString());
        button.setLabel(label);
        EXPECT_EQ(button.label(), label);
        const QFontMetrics metrics(button.font());
        // With TextShowMnemonic a doubled "&" measures as one and a single "&" as none, while
        // flags of 0 count each as a character. Equal widths therefore mean the button draws just
        // what the label says.
        EXPECT_EQ(metrics.size(Qt::TextShowMnemonic, button.text()).width(),
                  metrics.size(0, label).width());
        EXPECT_TRUE(QKeySequence::mnemonic(button.text()).isEmpty());
    }
    // B begins the word after the ampersands in the label the loop set last, so Alt+B is the
    // likely shortcut.
    QTest::keyClick(&button, Qt::Key_B, Qt::AltModifier);
    EXPECT_EQ(presses, 0);
}
