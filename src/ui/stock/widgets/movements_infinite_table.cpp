/*
 * Draws stock movements as a table with a header and a clickable, scrolling list. The table widget
 * wires the row model and a delegate into the list and wraps the list in a shell that shows the
 * headings. For each row the delegate reads the movement from the model by row number, reports a
 * height that depends on whether there is a note, and paints cell by cell. Header and delegate
 * take their columns from the same function, so the two agree.
 */
#include "ui/stock/widgets/movements_infinite_table.h"

#include "application/core/pagination/paged_list_model.h"
#include "ui/core/theme/app_theme.h"
#include "ui/core/widgets/bd_infinite_list.h"
#include "ui/core/widgets/bd_table_shell.h"
#include "ui/stock/widgets/stock_colors.h"
#include "ui/stock/widgets/stock_rows.h"

#include <QPainter>
#include <QVBoxLayout>

namespace {

// Draws a single line, centred vertically and cut with an ellipsis at the cell's width. It leaves
// its font and pen set on the painter, so each call sets both afresh.
void drawLine(QPainter &p, const QRect &rect, const QString &text, const QFont &font, QRgb color,
              Qt::Alignment align)
{
    p.setFont(font);
    p.setPen(toColor(color));
    p.drawText(rect, int(align | Qt::AlignVCenter),
               QFontMetrics(font).elidedText(text, Qt::ElideRight, rect.width()));
}

} // namespace

MovementRowDelegate::MovementRowDelegate(const PagedListModel<StockMovementRow> &rows,
                                         QObject *parent)
    : BdTableRowDelegate(columns(), parent)
    , m_rows(rows)
{}

// The order is tied to the case numbers in paintCell(): moving a column here means moving its case
// there.
QList<BdColumn> MovementRowDelegate::columns()
{
    return {{QStringLiteral("Keterangan"), 5, std::nullopt, Qt::AlignLeft},
            {QStringLiteral("Tanggal"), 3, std::nullopt, Qt::AlignLeft},
            {QStringLiteral("Qty"), 1, 60.0, Qt::AlignRight},
            {QStringLiteral("Saldo"), 1, 60.0, Qt::AlignRight}};
}

// Measures with the same fonts as paintCell(). With a name line of 20 px and a note line of 16 px,
// a row with a note needs 36 px and one without needs 20. An index outside the model gets the
// plain name height instead of reading a row.
int MovementRowDelegate::cellsHeight(const QModelIndex &index) const
{
    const int name = QFontMetrics(stockFont(AppTextRole::BodyMedium, 500)).height();
    if (index.row() >= 0 && index.row() < m_rows.rowCount()
        && !StockText::noteOf(m_rows.row(index.row())).isEmpty())
        return name + QFontMetrics(stockFont(AppTextRole::BodySmall)).height();
    return name;
}

void MovementRowDelegate::paintCell(QPainter *painter, const QRect &cell, const QModelIndex &index,
                                    int column) const
{
    const StockMovementRow &row = m_rows.row(index.row());
    const AppTheme &theme = AppTheme::current();
    switch (column) {
    case 0: {
        const QString note = StockText::noteOf(row);
        const QFont name = stockFont(AppTextRole::BodyMedium, 500);
        const QString shown = row.name.isEmpty() ? QStringLiteral("-") : row.name;
        if (note.isEmpty()) {
            drawLine(*painter, cell, shown, name, theme.colors.onSurface, Qt::AlignLeft);
            break;
        }
        const QFont small = stockFont(AppTextRole::BodySmall);
        const int nameHeight = QFontMetrics(name).height();
        const int total = nameHeight + QFontMetrics(small).height();
        // Centres name and note as one block: 36 px of text in a 40 px cell starts 2 px down.
        const int top = cell.top() + (cell.height() - total) / 2;
        drawLine(*painter, QRect(cell.left(), top, cell.width(), nameHeight), shown, name,
                 theme.colors.onSurface, Qt::AlignLeft);
        drawLine(*painter, QRect(cell.left(), top + nameHeight, cell.width(), total - nameHeight),
                 note, small, theme.colors.onSurfaceVariant, Qt::AlignLeft);
        break;
    }
    case 1:
        drawLine(*painter, cell, StockText::dateOr(row.createdAt),
                 stockFont(AppTextRole::BodySmall), theme.colors.onSurfaceVariant, Qt::AlignLeft);
        break;
    case 2:
        drawLine(*painter, cell, StockText::signedQty(row.qty),
                 stockFont(AppTextRole::BodyMedium, 700), StockColors::ofQuantity(row.qty),
                 Qt::AlignRight);
        break;
    case 3:
        drawLine(*painter, cell, QString::number(row.stock),
                 stockFont(AppTextRole::BodyMedium, 600), theme.colors.onSurface, Qt::AlignRight);
        break;
    default:
        break;
    }
}

MovementsInfiniteTable::MovementsInfiniteTable(PagedListModel<StockMovementRow> *rows, bool roomy,
                                               QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("movementsInfiniteTable"));
    // The delegate keeps a reference to the rows, so rows must not be null and must outlive this
    // table.
    auto *delegate = new MovementRowDelegate(*rows, this);
    m_list = new BdInfiniteList;
    m_list->setObjectName(QStringLiteral("movementsList"));
    m_list->setRows(rows, delegate);
    m_list->setSeparators(true);
    m_list->setMouseTracking(true);
    connect(m_list, &BdInfiniteList::rowClicked, this, &MovementsInfiniteTable::rowClicked);
    m_shell = new BdTableShell(MovementRowDelegate::columns(), m_list, this);
    if (roomy) {
        m_shell->setMargin({0, 0, 0, 0});
        // Header and rows share the 16 px side padding, which keeps headings above their cells;
        // only the vertical padding differs.
        m_shell->setHeaderPadding({16, 12, 16, 12});
        delegate->setPadding({16, 10, 16, 10});
    } else {
        m_shell->setMargin({16, 0, 16, 16});
    }
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_shell);
}
