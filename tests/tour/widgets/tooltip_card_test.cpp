/*
 * Checks the tour's tooltip card in two layers. The free layout functions are fed plain
 * rectangles, colours and labels, and their results are compared with tables of expected values.
 * Real cards are then built from step() to see that the widgets follow the same rules: the kind of
 * next button, the progress text, the place of the box and its arrow, and which callbacks the keys
 * run.
 */
#include "tour/widgets/tooltip_card.h"

#include "tour/widgets/progress_indicator.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace TooltipLayout;

namespace {

TourStep step(const QString &nextLabel = QStringLiteral("Lanjut"), bool isLast = false)
{
    TourStep s;
    s.title = QStringLiteral("Beranda");
    s.description = QStringLiteral("Lihat ringkasan kondisi usaha dan aktivitas penting hari ini.");
    s.backgroundColor = QColor(0x1D, 0xC0, 0xB6);
    s.nextLabel = nextLabel;
    s.isLast = isLast;
    s.position = TooltipPosition::Top;
    return s;
}

} // namespace

TEST(TooltipCardTest, PlacesTheCardBesideTheTargetAndKeepsItOnScreen)
{
    // The numbers follow from a card of 280 × 180, a gap of 16 to the target and a screen margin
    // of 20. In the first case the target's centre is x = 195, so left is 195 − 140 = 55 and top
    // is 780 − 16 − 180 = 584. At the right edge, 1260 − 140 = 1120 is held to 1280 − 280 − 20 =
    // 980. On 300 × 200 the upper limit would be 0, below the margin, and the margin wins.
    const struct
    {
        const char *name;
        QSizeF screen;
        QRectF target;
        TooltipPosition position;
        QPointF topLeft;
        ArrowDirection arrow;
    } cases[] = {
        {"auto near a phone's bottom goes above",
         {390, 844},
         {0, 780, 390, 64},
         TooltipPosition::Auto,
         {55, 584},
         ArrowDirection::Down},
        {"auto with room below",
         {390, 844},
         {100, 100, 50, 40},
         TooltipPosition::Auto,
         {20, 156},
         ArrowDirection::Up},
        {"auto with room only to the right",
         {800, 400},
         {10, 150, 40, 100},
         TooltipPosition::Auto,
         {66, 110},
         ArrowDirection::Left},
        {"auto with no room around goes left",
         {400, 400},
         {300, 150, 80, 100},
         TooltipPosition::Auto,
         {20, 110},
         ArrowDirection::Right},
        {"above a target near the top stays at the margin",
         {390, 844},
         {100, 10, 50, 20},
         TooltipPosition::Top,
         {20, 20},
         ArrowDirection::Down},
        {"below a target near the bottom is pulled up",
         {390, 844},
         {100, 800, 50, 20},
         TooltipPosition::Bottom,
         {20, 644},
         ArrowDirection::Up},
        {"right edge",
         {1280, 800},
         {1250, 300, 20, 20},
         TooltipPosition::Top,
         {980, 104},
         ArrowDirection::Down},
        // Smaller than card and margins: pinned to the margin, not an undefined clamp.
        {"300 × 200",
         {300, 200},
         {10, 10, 20, 20},
         TooltipPosition::Auto,
         {20, 20},
         ArrowDirection::Right},
        {"300 × 200 below",
         {300, 200},
         {200, 150, 20, 20},
         TooltipPosition::Bottom,
         {20, 20},
         ArrowDirection::Up},
        {"no screen", {0, 844}, {10, 10, 20, 20}, TooltipPosition::Top, {0, 0}, ArrowDirection::Up},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Placement placement = calculatePositionAndArrow(c.screen, c.target, c.position);
        EXPECT_EQ(placement.position, c.topLeft);
        EXPECT_EQ(placement.arrow, c.arrow);
    }
}

TEST(TooltipCardTest, ArrowPointsAtTheTargetWithinTheCardsCorners)
{
    const QPointF card(20, 300);
    const QSizeF size(280, 150);
    // Offsets are relative to the card's top left. For Up and Down the target's centre is measured
    // from the card's left edge, held between 20 and 260 and reduced by 6: a centre at 25 gives 5,
    // held to 20, so 14; 405 gives 385, held to 260, so 254; 160 gives 140, so 134.
    const struct
    {
        const char *name;
        ArrowDirection arrow;
        QRectF target;
        QPointF offset;
    } cases[] = {
        {"centre 5 from the left edge", ArrowDirection::Up, {20, 100, 10, 10}, {14, -12}},
        {"centre past the right corner", ArrowDirection::Up, {400, 100, 10, 10}, {254, -12}},
        {"centre in the middle", ArrowDirection::Up, {150, 100, 20, 10}, {134, -12}},
        {"just below the real bottom edge", ArrowDirection::Down, {150, 500, 20, 10}, {134, 150}},
        {"left edge", ArrowDirection::Left, {0, 300, 10, 10}, {-12, 24}},
        {"just right of the right edge", ArrowDirection::Right, {400, 390, 10, 20}, {280, 94}},
        {"right edge, low target", ArrowDirection::Right, {400, 700, 10, 20}, {280, 144}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(calculateArrowOffset(c.arrow, c.target, card, size), c.offset);
    }
}

TEST(TooltipCardTest, TextColourContrastsWithTheCard)
{
    // QColor compares more than 8 bits per channel, so a colour whose alpha was rounded to 222 of
    // 255 would not compare equal to this one.
    const QColor nearBlack = QColor::fromRgbF(0, 0, 0, 0.87f);
    // The teal at 0.41 still takes white and the grey at 0.62 takes near-black, so the switch lies
    // between those two luminances.
    const struct
    {
        const char *name;
        QColor background;
        double luminance;
        QColor text;
    } cases[] = {
        {"white", Qt::white, 1.0, nearBlack},
        {"mid teal", QColor(0x1D, 0xC0, 0xB6), 0.41, Qt::white},
        {"light grey", QColor(0xCF, 0xCF, 0xCF), 0.62, nearBlack},
        {"black", Qt::black, 0.0, Qt::white},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(relativeLuminance(c.background), c.luminance, 0.01);
        EXPECT_EQ(contrastingTextColor(c.background), c.text);
    }
}

TEST(TooltipCardTest, NextButtonIsTextUnlessTheLabelIsNextOrDone)
{
    // The icons need the label and the position to agree: "Next" before the last step, "Done" on
    // it. The other pairs in the table fall back to a text button.
    const struct
    {
        const char *label;
        bool isLast;
        NextButtonKind kind;
    } cases[] = {
        {"Lanjut", false, NextButtonKind::Text}, {"Next", false, NextButtonKind::Chevron},
        {"Next", true, NextButtonKind::Text},    {"Done", true, NextButtonKind::CheckCircle},
        {"Done", false, NextButtonKind::Text},   {"Selesai", true, NextButtonKind::Text},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        const QString label = QString::fromLatin1(c.label);
        EXPECT_EQ(nextButtonKind(label, c.isLast), c.kind);
        const TooltipCard card(step(label, c.isLast), QRectF(100, 700, 50, 50), 1, 8, {});
        if (c.kind == NextButtonKind::Text) {
            const auto *button = qobject_cast<QPushButton *>(card.nextButton());
            ASSERT_NE(button, nullptr);
            EXPECT_EQ(button->text(), label);
        } else {
            const auto *button = qobject_cast<QToolButton *>(card.nextButton());
            ASSERT_NE(button, nullptr);
            EXPECT_EQ(button->toolTip(), label);
            EXPECT_GE(button->minimumWidth(), 32);
        }
    }
}

TEST(TooltipCardTest, ProgressReadsTheStepAndTheTotal)
{
    // The index counts from 0 and the text from 1, so index 2 of 8 reads as 3.
    EXPECT_EQ(tourProgressText(ProgressIndicatorStyle::TextCompact, 2, 8), QStringLiteral("3 / 8"));
    EXPECT_EQ(tourProgressText(ProgressIndicatorStyle::Text, 2, 8), QStringLiteral("Step 3 of 8"));
    EXPECT_EQ(tourProgressText(ProgressIndicatorStyle::Dots, 2, 8), QString());

    const TooltipCard card(step(), QRectF(100, 700, 50, 50), 2, 8, {});
    EXPECT_EQ(card.progress()->text(), QStringLiteral("3 / 8"));
    // Only the first card goes without "Kembali".
    EXPECT_NE(card.previousButton(), nullptr);
    const TooltipCard first(step(), QRectF(100, 700, 50, 50), 0, 8, {});
    EXPECT_EQ(first.previousButton(), nullptr);
}

TEST(TooltipCardTest, CardOverAPhoneBarHasItsArrowJustBelowItsRealBottom)
{
    TooltipCard card(step(), QRectF(120, 776, 80, 68), 1, 8, {});
    // The card widget takes the whole screen size and places its 280-wide box inside it.
    card.resize(390, 844);
    card.show();
    // The target's centre is x = 160, so left is 160 − 140 = 20; top is 776 − 16 − 180 = 580.
    EXPECT_EQ(card.placement().position, QPointF(20, 580));
    EXPECT_EQ(card.placement().arrow, ArrowDirection::Down);
    const QRect box = card.cardGeometry();
    EXPECT_EQ(box.width(), 280);
    // QRect::bottom() is one less than top plus height, so the sum is used to mean the first row
    // below the box.
    EXPECT_EQ(card.arrowGeometry().top(), box.top() + box.height());
    EXPECT_EQ(card.arrowGeometry().center().x(), 160);
}

TEST(TooltipCardTest, KeysSkipGoNextAndGoBackExceptOnTheFirstStep)
{
    for (int index : {0, 1}) {
        SCOPED_TRACE(index);
        int next = 0;
        int previous = 0;
        int skip = 0;
        TooltipCard card(step(), QRectF(100, 700, 50, 50), index, 3,
                         {[&next] { ++next; }, [&previous] { ++previous; }, [&skip] { ++skip; }});
        const struct
        {
            Qt::Key key;
            bool handled;
        } keys[] = {{Qt::Key_Escape, true}, {Qt::Key_Return, true}, {Qt::Key_Enter, true},
                    {Qt::Key_Space, true},  {Qt::Key_Left, true},   {Qt::Key_Up, true},
                    {Qt::Key_A, false},     {Qt::Key_Right, false}};
        for (const auto &k : keys) {
            // A new QKeyEvent starts out accepted, so an unhandled key counts as such only when it
            // has been explicitly ignored on the way.
            QKeyEvent press(QEvent::KeyPress, k.key, Qt::NoModifier);
            QCoreApplication::sendEvent(&card, &press);
            EXPECT_EQ(press.isAccepted(), k.handled) << k.key;
        }
        EXPECT_EQ(skip, 1);
        // Return, Enter and Space each go next; Left and Up each go back, but at index 0 they are
        // accepted without running the callback.
        EXPECT_EQ(next, 3);
        EXPECT_EQ(previous, index == 0 ? 0 : 2);
    }
}
