#include "ui/core/theme/app_theme.h"
#include "ui/core/widgets/bd_elided_label.h"
#include "ui/core/widgets/bd_skeleton.h"
#include "ui/reports/widgets/report_kpi.h"
#include "ui/reports/widgets/report_widgets.h"

#include <QApplication>
#include <QFontMetrics>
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
    ReportKpi plain(QStringLiteral("Transaksi"), QStringLiteral("3"), BdIcon::Receipt, 0xFF2F80ED);
    ReportKpi grown(QStringLiteral("Transaksi"), QStringLiteral("3"), BdIcon::Receipt, 0xFF2F80ED,
                    std::optional<double>(200.0));
    plain.show();
    grown.show();
    EXPECT_EQ(plain.growthChip(), nullptr);
    ASSERT_NE(grown.growthChip(), nullptr);
    EXPECT_EQ(grown.growthChip()->text(), QStringLiteral("200%"));
    EXPECT_LT(plain.sizeHint().height(), grown.sizeHint().height());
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
    EXPECT_GE(label->height(), label->heightForWidth(label->width()))
        << label->text().toStdString();
    return label->linesAt(label->width());
}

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
    auto *grid = new ReportKpiGrid(QList<ReportKpi *>{tile}, 4);
    // The grid as high as its tiles ask, in a window the size of a phone.
    auto *column = new QVBoxLayout(&window);
    column->addWidget(grid, 0, Qt::AlignLeft);
    column->addStretch(1);
    window.resize(390, 844);
    // Two tiles a row, as the home's figures are on a phone.
    grid->setFixedWidth(2 * 173 + ReportKpiGrid::gap);
    window.show();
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
    EXPECT_LT(chip->height(), 2 * lineHeight(AppTextRole::BodySmall));
    for (const QLabel *figure : chip->findChildren<QLabel *>())
        EXPECT_GE(figure->width(), figure->sizeHint().width());

    // Narrower still: the words give way, the figure does not.
    grid->setFixedWidth(2 * 110 + ReportKpiGrid::gap);
    QApplication::processEvents();
    lines = drawnLines(since);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines.first().endsWith(QStringLiteral("…")));
    EXPECT_LT(chip->height(), 2 * lineHeight(AppTextRole::BodySmall));
    for (const QLabel *figure : chip->findChildren<QLabel *>())
        EXPECT_GE(figure->width(), figure->sizeHint().width());

    window.resize(1280, 800);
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
                                QStringLiteral("Rp1.250.000"), 0.25, stacked);
        auto *column = new QVBoxLayout(&window);
        column->addWidget(row);
        column->addStretch(1);
        window.resize(220, 200);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        auto *label = row->findChild<BdElidedLabel *>(QStringLiteral("reportLegendLabel"));
        ASSERT_NE(label, nullptr);
        const QStringList lines = drawnLines(label);
        ASSERT_EQ(lines.size(), 1);
        EXPECT_TRUE(lines.first().endsWith(QStringLiteral("…")));
        EXPECT_EQ(row->label(), QStringLiteral("Transfer Bank Mandiri Cabang Utama"));
        EXPECT_EQ(row->share(), QStringLiteral("25%"));
        int figures = 0;
        for (const QLabel *figure : row->findChildren<QLabel *>()) {
            SCOPED_TRACE(figure->text().toStdString());
            EXPECT_GE(figure->width(), figure->sizeHint().width());
            EXPECT_LE(figure->geometry().right(), row->width());
            figures = stacked ? figures + figure->height() : std::max(figures, figure->height());
        }
        // As high as its figures: the name adds no line.
        EXPECT_LE(row->height(), std::max(figures, lineHeight(AppTextRole::BodyMedium)));
    }
}

TEST(ReportWidgetsTest, KpiGridGivesEqualTilesAndBreaksAt720)
{
    EXPECT_EQ(ReportKpiGrid::columnsFor(719, 4), 2);
    EXPECT_EQ(ReportKpiGrid::columnsFor(720, 4), 4);
    EXPECT_EQ(ReportKpiGrid::tileWidth(1000, 4), 241);
    EXPECT_EQ(ReportKpiGrid::tileWidth(700, 4), 344);

    QList<ReportKpi *> tiles;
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
    ASSERT_EQ(withKpis.items().size(), 3);
    ASSERT_NE(qobject_cast<ReportKpiGrid *>(withKpis.items()[0]), nullptr);
    EXPECT_EQ(qobject_cast<ReportKpiGrid *>(withKpis.items()[0])->tiles().size(), 6);

    ReportLoadingSkeleton sections(
        0, 4, false,
        {ReportSkeletonSection::List, ReportSkeletonSection::Table, ReportSkeletonSection::Text});
    ASSERT_EQ(sections.items().size(), 3);
    for (QWidget *item : sections.items())
        EXPECT_EQ(qobject_cast<ReportKpiGrid *>(item), nullptr);
    EXPECT_FALSE(sections.findChildren<BdSkeleton *>().isEmpty());
}
