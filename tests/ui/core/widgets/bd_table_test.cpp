/*
 * Checks how a table divides its width among columns and how its parts behave on screen. One list
 * of columns feeds the span calculation, which needs no widget, the full table with header, rows
 * and empty view, and a shell that puts a given body under a header. Rows come from a builder that
 * receives the row index and returns one widget per column.
 */
#include "ui/core/widgets/bd_table.h"

#include "ui/core/theme/app_theme.h"
#include "ui/core/widgets/bd_table_header.h"
#include "ui/core/widgets/bd_table_row.h"
#include "ui/core/widgets/bd_table_shell.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The last column has both a flex of 1 and a fixed width of 48, so the geometry test can tell
// which of the two counts.
const QList<BdColumn> customerColumns = {
    {QStringLiteral("Nama"), 5, {}, Qt::AlignLeft},
    {QStringLiteral("Telepon"), 4, {}, Qt::AlignLeft},
    {QStringLiteral("Aksi"), 1, 48, Qt::AlignHCenter},
};

// Builds one row's cells in column order. The labels are created without a parent, so whoever
// receives the list has to take them over.
QList<QWidget *> labels(const QStringList &texts)
{
    QList<QWidget *> cells;
    for (const QString &text : texts)
        cells.append(new QLabel(text));
    return cells;
}

} // namespace

TEST(BdTableTest, FixedColumnsKeepTheirWidthFlexibleOnesShareTheRest)
{
    // 400 wide: 48 fixed, two gaps of 8, 336 shared 5 : 4.
    const QList<BdCellSpan> spans = BdRowGeometry::spans(customerColumns, 400);
    ASSERT_EQ(spans.size(), 3);
    EXPECT_DOUBLE_EQ(spans[0].x, 0);
    EXPECT_DOUBLE_EQ(spans[0].width, 336.0 * 5 / 9);
    EXPECT_DOUBLE_EQ(spans[1].x, 336.0 * 5 / 9 + 8);
    EXPECT_DOUBLE_EQ(spans[1].width, 336.0 * 4 / 9);
    // 336 shared pixels plus two gaps of 8 put the last column at 352, and 352 + 48 ends at the
    // row's 400.
    EXPECT_DOUBLE_EQ(spans[2].x, 352);
    EXPECT_DOUBLE_EQ(spans[2].width, 48); // width wins over flex

    const QList<BdColumn> statement = {{QStringLiteral("Keterangan"), 4, {}, Qt::AlignLeft},
                                       {QStringLiteral("Tanggal"), 3, {}, Qt::AlignLeft},
                                       {QStringLiteral("Jumlah"), 1, 120, Qt::AlignRight}};
    // The fixed 120 and two gaps of 8 need 136 of the 100 available. The remainder of -36 must not
    // turn into negative widths, and the fixed column keeps its 120 although that exceeds the row.
    const QList<BdCellSpan> narrow = BdRowGeometry::spans(statement, 100);
    EXPECT_DOUBLE_EQ(narrow[0].width, 0); // no free width left: flexible cells shrink to nothing
    EXPECT_DOUBLE_EQ(narrow[2].width, 120);
}

TEST(BdTableTest, EmptyTableShowsHeaderAndTheEmptyView)
{
    AppTheme::light().apply();
    BdTable table(customerColumns);
    auto *empty = new QLabel(QStringLiteral("Belum ada pelanggan"));
    table.setEmpty(empty);
    table.setShrinkWrap(true);
    // No builder is needed with a count of 0, as there is no row to build.
    table.setRows(0, {});
    table.resize(400, 300);
    table.show();
    EXPECT_EQ(table.rowCount(), 0);
    EXPECT_EQ(table.row(0), nullptr);
    EXPECT_TRUE(empty->isVisible());
    EXPECT_TRUE(table.header()->isVisible());
    EXPECT_LT(table.header()->geometry().bottom(), empty->mapTo(&table, QPoint(0, 0)).y());

    // Going from 0 to 2 rows on a table already shown has to hide the empty view without a call to
    // setEmpty.
    table.setRows(2, [](int row) {
        return labels({QStringLiteral("Pelanggan %1").arg(row), QStringLiteral("0812"),
                       QStringLiteral("...")});
    });
    EXPECT_FALSE(empty->isVisible());
    ASSERT_NE(table.row(1), nullptr);
}

TEST(BdTableTest, RowsReactToTapsOnlyWithAHandler)
{
    AppTheme::light().apply();
    BdTable table(customerColumns);
    table.setShrinkWrap(true);
    table.setRows(3, [](int row) {
        return labels({QStringLiteral("Pelanggan %1").arg(row), QStringLiteral("0812"),
                       QStringLiteral("...")});
    });
    table.resize(400, 300);
    table.show();
    ASSERT_NE(table.row(1), nullptr);
    EXPECT_FALSE(table.row(1)->isTappable());
    EXPECT_GE(table.row(1)->height(), BdTable::defaultRowMinHeight);

    QList<int> tapped;
    // The handler arrives after the rows were set and shown, and must still work for them.
    table.setOnRowTap([&tapped](int row) { tapped.append(row); });
    QTest::mouseClick(table.row(2), Qt::LeftButton);
    QTest::mouseClick(table.row(0), Qt::LeftButton);
    EXPECT_EQ(tapped, (QList<int>{2, 0}));

    // Cells stand where the header's captions stand.
    const QList<QRectF> captions = table.header()->captionRects();
    // The phone cell's origin is relative to its row and the caption's rectangle to the header, so
    // both are mapped to the table before their x is compared.
    const QWidget *phone = table.row(0)->cells().at(1);
    EXPECT_EQ(phone->mapTo(&table, QPoint(0, 0)).x(),
              table.header()->mapTo(&table, captions[1].topLeft().toPoint()).x());
}

TEST(BdTableTest, ShellGivesTheBodyTheHeightLeft)
{
    AppTheme::light().apply();
    auto *body = new QLabel(QStringLiteral("isi"));
    BdTableShell shell(customerColumns, body);
    shell.setHeaderPadding(QMargins(16, 12, 16, 12));
    shell.resize(400, 300);
    shell.show();
    EXPECT_EQ(shell.body(), body);
    // The body gets what the header leaves of the 300; the 10 is slack, so the exact remainder is
    // not fixed here.
    EXPECT_GT(body->height(), 300 - shell.header()->height() - 10);
}
