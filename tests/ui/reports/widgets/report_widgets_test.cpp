/*
 * Builds real report widgets and checks them by what ends up on screen: their text, their geometry
 * after layout and the pixels they paint. A test typically creates a tile, grid, legend or bar,
 * shows it, lets Qt run the pending layout, and only then reads sizes or looks up inner labels by
 * object name. Two groups of helpers serve the tests: one returns the lines a label draws and the
 * height of a theme font, the other paints a widget into an image and sums its coverage. Sizes
 * read before the show and the event pass would not reflect the layout, so that order matters
 * throughout.
 */
#include "ui/core/theme/app_theme.h"
#include "ui/core/widgets/bd_elided_label.h"
#include "ui/core/widgets/bd_skeleton.h"
#include "ui/reports/widgets/report_kpi.h"
#include "ui/reports/widgets/report_widgets.h"
#include "support/window_fit.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QtMath>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

TEST(ReportWidgetsTest, GrowthChipReadsTheMagnitudeAndTheArrowCarriesTheSign)
{
    using Trend = ReportGrowthChip::Trend;
    struct Case
    {
        double growth;
        Trend trend;
        const char *text;
    };
    // The trend follows the rounded figure, not the raw one: 0.04 and -0.04 both show as 0.0% and
    // are Flat, while 0.05 rounds up to 0.1% and is Up. The decimal is dropped from 100 upward,
    // judged before rounding, so 99.96 reads 100.0% but 100 reads 100%. The text never holds a
    // minus; -12.34 reads 12.3% with a Down trend.
    const Case cases[] = {
        {0.04, Trend::Flat, "0.0%"},    {-0.04, Trend::Flat, "0.0%"}, {0.05, Trend::Up, "0.1%"},
        {-12.34, Trend::Down, "12.3%"}, {99.96, Trend::Up, "100.0%"}, {100, Trend::Up, "100%"},
        {-250, Trend::Down, "250%"},    {25, Trend::Up, "25.0%"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.growth);
        ReportGrowthChip chip(c.growth);
        EXPECT_EQ(chip.trend(), c.trend);
        EXPECT_EQ(chip.text(), QString::fromLatin1(c.text));
    }
}

TEST(ReportWidgetsTest, KpiWithoutGrowthHasNoChipAndNoSpaceForIt)
{
    // Both tiles share label, value, icon and colour, so a difference in their size hints can come
    // only from the chip.
    ReportKpi plain(QStringLiteral("Transaksi"), QStringLiteral("3"), BdIcon::Receipt, 0xFF2F80ED);
    ReportKpi grown(QStringLiteral("Transaksi"), QStringLiteral("3"), BdIcon::Receipt, 0xFF2F80ED,
                    std::optional<double>(200.0));
    plain.show();
    grown.show();
    EXPECT_EQ(plain.growthChip(), nullptr);
    ASSERT_NE(grown.growthChip(), nullptr);
    EXPECT_EQ(grown.growthChip()->text(), QStringLiteral("200%"));
    EXPECT_LT(plain.sizeHint().height(), grown.sizeHint().height());
    // Taking the growth away must undo the chip fully: the pointer becomes null and, once the
    // posted layout work has run, the height equals that of a tile that never had one. A leftover
    // row or spacing would show up in that last comparison.
    grown.setGrowth(std::nullopt);
    QApplication::processEvents();
    EXPECT_EQ(grown.growthChip(), nullptr);
    EXPECT_EQ(grown.sizeHint().height(), plain.sizeHint().height());
}

namespace {

// The lines a label draws at its width, failing the test when they do not fit its height (a
// line cut mid-letter at the bottom).
QStringList drawnLines(const BdElidedLabel *label)
{
    // EXPECT rather than ASSERT, because a fatal gtest assertion cannot be used in a function that
    // returns a value. A failure is recorded and the lines are still returned to the caller.
    EXPECT_GE(label->height(), label->heightForWidth(label->width()))
        << label->text().toStdString();
    return label->linesAt(label->width());
}

// The height of one line in the theme's font for the role, used as a unit: a widget lower than two
// of these cannot hold two full lines.
int lineHeight(AppTextRole role)
{
    return QFontMetrics(AppTheme::current().text.style(role).font()).height();
}

} // namespace

// A long label takes two lines on a phone and one on a tablet, ending in an ellipsis; the
// comparison stays on one line however narrow the tile, its figure whole.
TEST(ReportWidgetsTest, KpiLabelsAndChipsKeepTheirLinesInNarrowTiles)
{
    QWidget window;
    auto *tile = new ReportKpi(QStringLiteral("Laba kotor hari ini dari semua cabang dan gudang"),
                               QStringLiteral("Rp1.250.000"), BdIcon::Payments, 0xFF1DC0B6,
                               std::optional<double>(-12.34));
    // The grid may use up to four columns but falls back to two below 720 px. With a gap of 12 the
    // phone width comes to 2 * 173 + 12 = 358, so the lone tile gets one column of 173 px.
    auto *grid = new ReportKpiGrid(QList<ReportKpi *>{tile}, 4);
    // The grid as high as its tiles ask, in a window the size of a phone.
    auto *column = new QVBoxLayout(&window);
    // Left alignment keeps the grid at the width set on it, and the stretch below takes the spare
    // height, so the tiles are not pulled taller than they ask.
    column->addWidget(grid, 0, Qt::AlignLeft);
    column->addStretch(1);
    window.resize(390, 844);
    // Two tiles a row, as the home's figures are on a phone.
    grid->setFixedWidth(2 * 173 + ReportKpiGrid::gap);
    window.show();
    // The widths and heights checked below exist only once the window has been shown and laid out,
    // so the test stops here if that fails.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QApplication::processEvents();

    auto *label = tile->findChild<BdElidedLabel *>(QStringLiteral("reportKpiLabel"));
    ASSERT_NE(label, nullptr);
    QStringList lines = drawnLines(label);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines.last().endsWith(QStringLiteral("…")));

    ReportGrowthChip *chip = tile->growthChip();
    ASSERT_NE(chip, nullptr);
    EXPECT_EQ(chip->text(), QStringLiteral("12.3%"));
    auto *since = chip->findChild<BdElidedLabel *>(QStringLiteral("reportGrowthSince"));
    ASSERT_NE(since, nullptr);
    EXPECT_EQ(drawnLines(since).size(), 1);
    // Besides asking the label for its lines, this bounds the whole chip: had the comparison
    // wrapped, the chip would reach two lines of its font.
    EXPECT_LT(chip->height(), 2 * lineHeight(AppTextRole::BodySmall));
    for (const QLabel *figure : chip->findChildren<QLabel *>())
        EXPECT_GE(figure->width(), figure->sizeHint().width());

    // Narrower still: the words give way, the figure does not.
    grid->setFixedWidth(2 * 110 + ReportKpiGrid::gap);
    // A new fixed width only posts a layout request, so events must run before measuring. The
    // label and chip pointers found earlier are used again, which relies on the tile keeping the
    // same child widgets across a resize.
    QApplication::processEvents();
    lines = drawnLines(since);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines.first().endsWith(QStringLiteral("…")));
    EXPECT_LT(chip->height(), 2 * lineHeight(AppTextRole::BodySmall));
    for (const QLabel *figure : chip->findChildren<QLabel *>())
        EXPECT_GE(figure->width(), figure->sizeHint().width());

    window.resize(1280, 800);
    // At 1200 px the grid is past its 720 px break and has four columns, about (1200 - 3 * 12) / 4
    // = 291 px for the tile. The text is still too long for that on one line, hence the ellipsis.
    grid->setFixedWidth(1200);
    QApplication::processEvents();
    lines = drawnLines(label);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines.first().endsWith(QStringLiteral("…")));
}

// A payment method's name too long for its room ends in an ellipsis on one line, beside whole
// figures, whether the share stands beside the value or under it.
TEST(ReportWidgetsTest, LegendLabelIsOneLineWithAnEllipsis)
{
    for (const bool stacked : {false, true}) {
        SCOPED_TRACE(stacked);
        QWidget window;
        auto *row =
            new ReportLegendRow(0xFF1DC0B6, QStringLiteral("Transfer Bank Mandiri Cabang Utama"),
                                QStringLiteral("Rp1.250.000"), 0.25);
        row->setStacked(stacked);
        auto *column = new QVBoxLayout(&window);
        column->addWidget(row);
        column->addStretch(1);
        // Narrow enough that the name cannot fit whole beside the value in either arrangement.
        window.resize(220, 200);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        auto *label = row->findChild<BdElidedLabel *>(QStringLiteral("reportLegendLabel"));
        ASSERT_NE(label, nullptr);
        const QStringList lines = drawnLines(label);
        ASSERT_EQ(lines.size(), 1);
        EXPECT_TRUE(lines.first().endsWith(QStringLiteral("…")));
        // The row still reports the full name; only the drawn line is shortened.
        EXPECT_EQ(row->label(), QStringLiteral("Transfer Bank Mandiri Cabang Utama"));
        EXPECT_EQ(row->share(), QStringLiteral("25%"));
        int figures = 0;
        for (const QLabel *figure : row->findChildren<QLabel *>()) {
            SCOPED_TRACE(figure->text().toStdString());
            EXPECT_GE(figure->width(), figure->sizeHint().width());
            EXPECT_LE(figure->geometry().right(), row->width());
            // Figures under one another add their heights, figures side by side count only the
            // taller, which gives the height the row is allowed below.
            figures = stacked ? figures + figure->height() : std::max(figures, figure->height());
        }
        // As high as its figures: the name adds no line.
        EXPECT_LE(row->height(), std::max(figures, lineHeight(AppTextRole::BodyMedium)));
    }
}

namespace {

// The widget painted into a transparent picture of its size.
QImage painted(QWidget *widget)
{
    QImage image(widget->size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    // Passing DrawChildren alone leaves out the window background that render would otherwise
    // paint, so the alpha in the image comes from the widget's own painting.
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// How many pixels' worth of paint the picture holds.
double coverage(const QImage &image)
{
    // Summing alpha instead of counting pixels lets a half covered edge pixel add about a half, so
    // the total comes close to the true area of a smooth-edged shape.
    double sum = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            sum += image.pixelColor(x, y).alphaF();
    }
    return sum;
}

} // namespace

// The icon is 16 px in the accent on a square of the accent at 14 %; a figure wider than its
// tile keeps its size and ends in an ellipsis.
TEST(ReportWidgetsTest, KpiIconIsSixteenPixelsOnAFaintTintAndTheValueEndsWithAnEllipsis)
{
    const QRgb accent = 0xFF2F80ED;
    QWidget window;
    auto *tile = new ReportKpi(QStringLiteral("Saldo Kas & Bank"),
                               QStringLiteral("Rp1.234.567.890"), ReportIcons::payments, accent);
    tile->setFixedWidth(173);
    (new QVBoxLayout(&window))->addWidget(tile, 0, Qt::AlignLeft | Qt::AlignTop);
    window.resize(390, 400);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // The icon's square: the one square part of the tile that is no text.
    QWidget *square = nullptr;
    // The square is found by its shape, so this has to run after the window is exposed, when the
    // parts have their final sizes.
    for (QWidget *part : tile->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (part->width() == part->height() && !qobject_cast<QLabel *>(part)
            && !qobject_cast<BdElidedLabel *>(part) && !qobject_cast<ReportGrowthChip *>(part))
            square = part;
    }
    ASSERT_NE(square, nullptr);
    const QImage icon = painted(square);
    // Just inside the left edge at half height, away from the corners and from the glyph in the
    // middle.
    const QColor tint = icon.pixelColor(1, icon.height() / 2);
    // An alpha of 0.14 is about 36 of 255. At that level one rounding step of a premultiplied
    // channel shifts the colour by about 255 / 36 = 7, which is why the channels below are allowed
    // 8.
    EXPECT_NEAR(tint.alphaF(), 0.14, 0.01);
    // The accent's own hue, give or take the rounding of a faint colour.
    EXPECT_NEAR(tint.red(), qRed(accent), 8);
    EXPECT_NEAR(tint.green(), qGreen(accent), 8);
    EXPECT_NEAR(tint.blue(), qBlue(accent), 8);
    QRect glyph;
    for (int y = 0; y < icon.height(); ++y) {
        for (int x = 0; x < icon.width(); ++x) {
            // The limit of 0.5 lies well above the tint's 0.14, so only glyph pixels widen the
            // rectangle. It starts out null, and uniting with a null rectangle gives just the
            // other one.
            if (icon.pixelColor(x, y).alphaF() > 0.5)
                glyph |= QRect(x, y, 1, 1);
        }
    }
    EXPECT_LE(std::max(glyph.width(), glyph.height()), 16);
    // The drawing inside an icon may leave a margin in its 16 px box, so the longer side can fall
    // a little short of 16.
    EXPECT_GE(std::max(glyph.width(), glyph.height()), 13);

    auto *value = tile->findChild<QWidget *>(QStringLiteral("reportKpiValue"));
    ASSERT_NE(value, nullptr);
    EXPECT_TRUE(shownLine(value).endsWith(QStringLiteral("…")));
    const auto *elided = qobject_cast<const BdElidedLabel *>(value);
    // The value may be an eliding label with a font of its own or another widget, so the font is
    // read from whichever it is. Its pixel size must match the theme's, proving the text was cut
    // and not shrunk.
    const QFont drawn = elided ? elided->textFont() : value->font();
    EXPECT_EQ(drawn.pixelSize(),
              AppTheme::current().text.style(AppTextRole::TitleLarge).font().pixelSize());
}

// Each share stands in its 40 px column beside the value while every line leaves its name room,
// and under the value on every line once one would not; the home's legend stacks them always.
TEST(ReportWidgetsTest, LegendSharesStandBesideTheValuesWhileTheNamesHaveRoom)
{
    // Builds new rows at each call, since a widget can have only one parent and two legends are
    // made.
    const auto rows = [] {
        return QList<ReportLegendRow *>{new ReportLegendRow(0xFF1DC0B6, QStringLiteral("Cash"),
                                                            QStringLiteral("Rp1.200.000"), 0.5),
                                        new ReportLegendRow(0xFF2F80ED,
                                                            QStringLiteral("Transfer Bank Mandiri"),
                                                            QStringLiteral("Rp450.000"), 0.2)};
    };
    ReportLegend report(rows(), ReportLegend::Figures::Beside);
    const int beside = report.besideWidth();
    // besideWidth() is the exact threshold: at that width the shares stand beside the values, one
    // pixel less stacks them. The first three cases resize the same legend in turn, so the third
    // also checks that it switches while shown. The last one stays stacked even at 600 px.
    const struct
    {
        const char *name;
        ReportLegend *legend;
        int width;
        bool stacked;
    } cases[] = {
        {"wide", &report, beside + 200, false},
        {"just wide enough", &report, beside, false},
        {"a pixel short of the name's room", &report, beside - 1, true},
        {"home, wide", new ReportLegend(rows(), ReportLegend::Figures::Stacked), 600, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        c.legend->resize(c.width, 200);
        c.legend->show();
        QApplication::processEvents();
        for (ReportLegendRow *row : c.legend->rows()) {
            // The legend decides for its rows together: the short name Cash is stacked too when
            // only the longer name lacks room.
            EXPECT_EQ(row->isStacked(), c.stacked);
            const auto *name = row->findChild<BdElidedLabel *>(QStringLiteral("reportLegendLabel"));
            const auto *value = row->findChild<QLabel *>(QStringLiteral("reportLegendValue"));
            const auto *share = row->findChild<QLabel *>(QStringLiteral("reportLegendShare"));
            ASSERT_TRUE(name && value && share);
            EXPECT_GE(value->width(), value->sizeHint().width());
            // QRect::right() is x + width - 1, so the last column inside the row is its width
            // minus one.
            EXPECT_LE(share->geometry().right(), row->width() - 1);
            if (c.stacked) {
                EXPECT_GT(share->y(), value->y());
            } else {
                EXPECT_EQ(share->width(), ReportLegendRow::shareColumn);
                EXPECT_GT(share->x(), value->geometry().right());
                EXPECT_EQ(share->y(), value->y());
                EXPECT_GE(name->width(), ReportLegendRow::minNameWidth);
            }
        }
    }
    // The stacked legend was created on the heap without a parent, so the test deletes it; the
    // other cases point to the legend on the stack.
    delete cases[3].legend;
}

// The report's legend marks a slice with a 10 px square of 4 px corners, the home's with a 10 px
// round dot.
TEST(ReportWidgetsTest, LegendMarkerIsASquareOrARoundDot)
{
    // A corner of radius 4 loses its 4 by 4 square less a quarter circle, 16 - 4π or about 3.4 px,
    // so the swatch covers about 100 - 13.7 = 86.3. The dot of radius 5 covers 25π, about 78.5.
    const struct
    {
        ReportLegendRow::Marker marker;
        double area;
    } cases[] = {
        {ReportLegendRow::Marker::Swatch, 100 - 4 * (16 - 4 * M_PI)},
        {ReportLegendRow::Marker::Dot, 25 * M_PI},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.marker));
        ReportLegendRow row(0xFF1DC0B6, QStringLiteral("Cash"), QStringLiteral("Rp1"), 1, c.marker);
        row.show();
        auto *marker = row.findChild<QWidget *>(QStringLiteral("reportLegendMarker"));
        ASSERT_NE(marker, nullptr);
        EXPECT_EQ(marker->size(), QSize(10, 10));
        // The two areas lie about 7.7 apart, so a tolerance of 2.5 absorbs edge smoothing yet
        // cannot take one marker for the other, nor a plain square of 100 for the swatch.
        EXPECT_NEAR(coverage(painted(marker)), c.area, 2.5);
    }
}

TEST(ReportWidgetsTest, KpiGridGivesEqualTilesAndBreaksAt720)
{
    EXPECT_EQ(ReportKpiGrid::columnsFor(719, 4), 2);
    EXPECT_EQ(ReportKpiGrid::columnsFor(720, 4), 4);
    // With a gap of 12, four columns leave (1000 - 3 * 12) / 4 = 241 and two leave (700 - 12) / 2
    // = 344. The second call also applies the break, as it still passes four as the maximum.
    EXPECT_EQ(ReportKpiGrid::tileWidth(1000, 4), 241);
    EXPECT_EQ(ReportKpiGrid::tileWidth(700, 4), 344);

    QList<ReportKpi *> tiles;
    // Five tiles leave one alone in the last row in both arrangements, four plus one and two plus
    // two plus one.
    for (int i = 0; i < 5; ++i)
        tiles << new ReportKpi(QStringLiteral("Label %1").arg(i), QStringLiteral("Rp1.250.000"),
                               BdIcon::Payments, 0xFF1DC0B6);
    ReportKpiGrid grid(tiles, 4);
    grid.resize(1000, 400);
    grid.show();
    QApplication::processEvents();
    EXPECT_EQ(grid.shownColumns(), 4);
    for (ReportKpi *tile : tiles.first(4))
        EXPECT_NEAR(tile->width(), 241, 1);
    EXPECT_EQ(tiles[0]->y(), tiles[3]->y());
    EXPECT_GT(tiles[4]->y(), tiles[0]->y());
    EXPECT_EQ(tiles[4]->x(), 0);
    EXPECT_NEAR(tiles[4]->width(), 241, 1); // the last row is not stretched

    // Resizing the shown grid must move the existing tiles into two columns; the fifth then starts
    // the row below the third.
    grid.resize(700, 600);
    QApplication::processEvents();
    EXPECT_EQ(grid.shownColumns(), 2);
    EXPECT_NEAR(tiles[0]->width(), 344, 1);
    EXPECT_EQ(tiles[4]->x(), 0);
    EXPECT_GT(tiles[4]->y(), tiles[2]->y()); // three rows
}

TEST(ReportWidgetsTest, BarsClampTheirFraction)
{
    EXPECT_DOUBLE_EQ(ReportBar::clamped(1.4), 1.0);
    EXPECT_DOUBLE_EQ(ReportBar::clamped(-0.2), 0.0);
    EXPECT_DOUBLE_EQ(ReportBar::clamped(0.5), 0.5);
    // The same out-of-range fractions go in through the list, showing that the bars it creates
    // draw the clamped values: 1.4 fills the bar and -0.2 leaves it empty.
    ReportBarList list({{QStringLiteral("A"), QStringLiteral("Rp1"), 1.4, QStringLiteral("1x")},
                        {QStringLiteral("B"), QStringLiteral("Rp0"), -0.2, QStringLiteral("0x")}},
                       0xFF2F80ED);
    ASSERT_EQ(list.bars().size(), 2);
    EXPECT_DOUBLE_EQ(list.bars()[0]->drawnFraction(), 1.0);
    EXPECT_DOUBLE_EQ(list.bars()[1]->drawnFraction(), 0.0);
    EXPECT_EQ(ReportLegendRow::shareText(0.25), QStringLiteral("25%"));
}

TEST(ReportWidgetsTest, SkeletonStartsWithTheKpisOnlyWhenAsked)
{
    ReportLoadingSkeleton withKpis(6, 4, true,
                                   {ReportSkeletonSection::Chart, ReportSkeletonSection::List});
    EXPECT_EQ(withKpis.objectName(), QStringLiteral("report-loading-skeleton"));
    // One grid of tiles plus the two sections makes three items, with the grid first.
    ASSERT_EQ(withKpis.items().size(), 3);
    // Fatal on purpose, because the next line dereferences the result of the same cast.
    ASSERT_NE(qobject_cast<ReportKpiGrid *>(withKpis.items()[0]), nullptr);
    EXPECT_EQ(qobject_cast<ReportKpiGrid *>(withKpis.items()[0])->tiles().size(), 6);

    ReportLoadingSkeleton sections(
        0, 4, false,
        {ReportSkeletonSection::List, ReportSkeletonSection::Table, ReportSkeletonSection::Text});
    // Without KPIs the three items are just the three sections, so none of them may be a tile
    // grid, not even an empty one.
    ASSERT_EQ(sections.items().size(), 3);
    for (QWidget *item : sections.items())
        EXPECT_EQ(qobject_cast<ReportKpiGrid *>(item), nullptr);
    EXPECT_FALSE(sections.findChildren<BdSkeleton *>().isEmpty());
}
