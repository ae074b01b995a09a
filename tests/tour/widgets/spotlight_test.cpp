/*
 * Checks the dimming layer with its lighter cut-out over the tour's target: the pixel alpha for
 * each shape, when a new painter calls for a repaint, and how padding grows the cut-out.
 * SpotlightPainter is tested on its own, by rendering to an image; Spotlight is tested through the
 * painter it exposes.
 */
#include "tour/widgets/spotlight.h"

#include <QImage>

#include <gtest/gtest.h>

TEST(SpotlightTest, DimsTheScreenAndLightensTheCutOutByTheOverlaysOwnOpacity)
{
    const QColor overlay = QColor::fromRgbF(0, 0, 0, 0.68f);
    const QRectF cutOut(100, 100, 100, 50);
    // Dimmed: 0.68; inside the cut-out: 0.68 × (1 − 0.68) ≈ 0.22.
    const int dimmed = qRound(0.68 * 255);
    const int lightened = qRound(0.68 * 0.32 * 255);
    // With radius 12 the corner arc is centred on (112, 112), over 14 away from the pixel (101,
    // 101), which therefore stays dimmed. The point (150, 80) is above the rectangle but 45 from
    // its centre, within a circle of radius 50, half the width.
    const struct
    {
        const char *name;
        HighlightShape shape;
        QPoint point;
        int alpha;
    } cases[] = {
        {"outside", HighlightShape::Rectangle, {20, 20}, dimmed},
        {"inside the rectangle", HighlightShape::Rectangle, {150, 125}, lightened},
        {"square corner", HighlightShape::Rectangle, {101, 101}, lightened},
        {"rounded corner", HighlightShape::RoundedRectangle, {101, 101}, dimmed},
        {"rounded middle", HighlightShape::RoundedRectangle, {150, 125}, lightened},
        {"circle beyond the rectangle", HighlightShape::Circle, {150, 80}, lightened},
        {"pill corner", HighlightShape::Pill, {102, 102}, dimmed},
        {"pill middle", HighlightShape::Pill, {150, 125}, lightened},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QImage layer = SpotlightPainter(cutOut, overlay, c.shape, 12).render(QSize(300, 300));
        ASSERT_EQ(layer.format(), QImage::Format_ARGB32_Premultiplied);
        EXPECT_NEAR(qAlpha(layer.pixel(c.point)), c.alpha, 2);
    }
}

TEST(SpotlightTest, RepaintsOnlyForANewCutOutOrColour)
{
    const QColor black = QColor::fromRgbF(0, 0, 0, 0.68f);
    const SpotlightPainter painter(QRectF(0, 0, 10, 10), black, HighlightShape::Rectangle, 0);
    // The new painter is asked, with the old one as its argument.
    EXPECT_FALSE(SpotlightPainter(QRectF(0, 0, 10, 10), black, HighlightShape::Rectangle, 0)
                     .shouldRepaint(painter));
    EXPECT_TRUE(SpotlightPainter(QRectF(0, 0, 10, 11), black, HighlightShape::Rectangle, 0)
                    .shouldRepaint(painter));
    EXPECT_TRUE(SpotlightPainter(QRectF(0, 0, 10, 10), Qt::red, HighlightShape::Rectangle, 0)
                    .shouldRepaint(painter));
}

TEST(SpotlightTest, CutsOutTheTargetGrownByThePadding)
{
    Spotlight spotlight(QRectF(50, 60, 20, 10), 2, Qt::black, HighlightShape::Rectangle, 0);
    // Padding 2 moves the corner from (50, 60) to (48, 58) and adds 4 to both width and height.
    EXPECT_EQ(spotlight.painter().cutOut(), QRectF(48, 58, 24, 14));
    spotlight.setTarget(QRectF(0, 0, 10, 10));
    EXPECT_EQ(spotlight.painter().cutOut(), QRectF(-2, -2, 14, 14));
}
