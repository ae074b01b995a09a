/*
 * Paints the rows of the stock lists and holds the text, colour and font rules they share. The
 * delegates take a row number from the index, read the record from the paged model they reference,
 * and draw it with the helpers at the top. Height and painting are separate calls, so both must
 * measure with the same fonts and widths. Icon positions come from small rectangle functions used
 * for painting and for hit testing alike, which keeps a click on an icon in step with what is
 * drawn.
 */
#include "ui/stock/widgets/stock_rows.h"

#include "application/core/pagination/paged_list_model.h"
#include "ui/core/theme/app_theme.h"
#include "foundation/utils/date_x.h"
#include "ui/core/widgets/bd_icons.h"
#include "ui/stock/widgets/stock_colors.h"
#include "ui/stock/widgets/stock_icons.h"

#include <QPainter>
#include <QTextLayout>

#include <algorithm>

namespace {

// The box is the click area and the glyph is drawn smaller inside it, so changing iconBox moves
// both the painting and the hit tests.
constexpr int iconBox = 32;
constexpr int iconSide = 20;
constexpr QMargins tilePadding{16, 10, 16, 10};

// Asks for the current theme on each call instead of keeping a copy, so a repaint picks up
// whatever theme is current then.
const AppTheme &theme()
{
    return AppTheme::current();
}

// Text wrapped to at most maxLines lines in rect, the last one cut with an ellipsis; returns
// the height used.
int paintLines(QPainter &p, const QRect &rect, const QString &text, const QFont &font,
               const QColor &color, int maxLines, Qt::Alignment vertical = Qt::AlignVCenter)
{
    const QFontMetrics metrics(font);
    QStringList lines;
    QTextLayout layout(text, font);
    layout.beginLayout();
    while (lines.size() < maxLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(rect.width());
        // The last permitted line takes all the remaining text, not just what wrapped into it, so
        // the ellipsis shows that something was cut. With maxLines 2, the first line is the
        // wrapped part and the second is the rest, elided. Text that fits is left as it is.
        if (lines.size() == maxLines - 1)
            lines.append(
                metrics.elidedText(text.mid(line.textStart()), Qt::ElideRight, rect.width()));
        else
            lines.append(text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    // Empty text still counts as one line, so the returned height is at least one line high.
    if (lines.isEmpty())
        lines.append(QString());
    const int height = int(lines.size()) * metrics.height();
    int y = rect.top();
    // Two lines of 18 px in a 40 px rect start 2 px down; without AlignVCenter the text starts at
    // the top edge.
    if (vertical & Qt::AlignVCenter)
        y = rect.top() + (rect.height() - height) / 2;
    p.setFont(font);
    p.setPen(color);
    for (const QString &line : lines) {
        p.drawText(QRect(rect.left(), y, rect.width(), metrics.height()),
                   Qt::AlignLeft | Qt::AlignVCenter, line);
        y += metrics.height();
    }
    return height;
}

// Counts the lines paintLines() would use for the same font, width and limit, without drawing. The
// result lies between 1 and maxLines as long as maxLines is at least 1.
int linesNeeded(const QString &text, const QFont &font, int width, int maxLines)
{
    // A row may be measured before it has a usable width; the tile's text width is then negative
    // and one line is assumed.
    if (width <= 0)
        return 1;
    QTextLayout layout(text, font);
    layout.beginLayout();
    int count = 0;
    while (count < maxLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        ++count;
    }
    layout.endLayout();
    return std::max(1, count);
}

// Gives the box of icon index out of count, laid side by side and centred in the cell. In a cell
// at x 0 that is 88 wide, the centre is 43 and two boxes take 64, so they start at 12 and 44 and
// leave 12 px on either side. The + 1 is needed because QRect::center() rounds down for even
// sizes.
QRect iconRect(const QRect &cell, int index, int count)
{
    const int total = count * iconBox;
    const int left = cell.center().x() - total / 2 + 1 + index * iconBox;
    return {left, cell.center().y() - iconBox / 2 + 1, iconBox, iconBox};
}

void paintIcon(QPainter &p, const QRect &box, BdIcon icon)
{
    const QRectF glyph(box.center().x() - iconSide / 2.0 + 0.5,
                       box.center().y() - iconSide / 2.0 + 0.5, iconSide, iconSide);
    BdIcons::paint(p, glyph, icon, toColor(theme().colors.onSurfaceVariant));
}

// Does not elide, so the caller has to pass a rect wide enough for the number.
void paintSignedQty(QPainter &p, const QRect &rect, qint64 qty, const QFont &font,
                    Qt::Alignment align)
{
    p.setFont(font);
    p.setPen(toColor(StockColors::ofQuantity(qty)));
    p.drawText(rect, int(align), StockText::signedQty(qty));
}

// The badge and history icon at the end of a phone balance row.
QRect tileBadgeRect(const QRect &row)
{
    const QRect inner = row.marginsRemoved(tilePadding);
    // Leaves 4 px between badge and history icon. In a row 360 wide at x 0, the padded area ends
    // at 343, the icon covers 312 to 343 and the badge ends at 307.
    return {inner.right() - iconBox - 4 - stockBadgeMinWidth + 1, inner.center().y() - 13,
            stockBadgeMinWidth, 26};
}

QRect tileHistoryRect(const QRect &row)
{
    const QRect inner = row.marginsRemoved(tilePadding);
    return {inner.right() - iconBox + 1, inner.center().y() - iconBox / 2 + 1, iconBox, iconBox};
}

} // namespace

// A weight of 0 or less keeps the weight the text role already has.
QFont stockFont(AppTextRole role, int weight)
{
    QFont font = theme().text.style(role).font();
    if (weight > 0)
        font.setWeight(QFont::Weight(weight));
    return font;
}

namespace StockText {

// Zero counts as positive and gives "+0", matching StockColors::ofQuantity(). Negative numbers
// bring their own minus sign.
QString signedQty(qint64 qty)
{
    return qty >= 0 ? QStringLiteral("+%1").arg(qty) : QString::number(qty);
}

// Tests whether a time is present, not its value, so a stored 0 is still formatted as a date.
QString dateOr(const std::optional<qint64> &createdAt)
{
    return createdAt ? DateX::date(*createdAt) : QStringLiteral("-");
}

QString dateTimeOr(const std::optional<qint64> &createdAt)
{
    return createdAt ? DateX::dateTime(*createdAt) : QStringLiteral("-");
}

// A missing note and one of blanks only both come back empty, so callers need just one isEmpty()
// test.
QString noteOf(const StockMovementRow &row)
{
    return row.note.value_or(QString()).trimmed();
}

} // namespace StockText

// The order of the tests matters, since a balance of 0 also satisfies the second one. So -2 and 0
// are negative, 1 to 5 are low, and 6 upwards gets the neutral colours.
StockBadgeColors stockBadgeColors(qint64 balance)
{
    if (balance <= 0)
        return {StockColors::negative, StockColors::negativeTint};
    if (balance <= 5)
        return {StockColors::low, StockColors::lowTint};
    return {theme().colors.onSurface, theme().colors.surfaceContainerHighest};
}

void paintStockBadge(QPainter &painter, const QRect &cell, qint64 balance)
{
    const StockBadgeColors colors = stockBadgeColors(balance);
    const QFont font = stockFont(AppTextRole::BodyMedium, 700);
    const QString text = QString::number(balance);
    // Grows with the number, with 8 px on either side: digits 40 px wide ask for 56 px, used
    // unless the minimum is larger. The box widens from the cell's centre in both directions.
    const int width = std::max(stockBadgeMinWidth, QFontMetrics(font).horizontalAdvance(text) + 16);
    const QRect box(cell.center().x() - width / 2 + 1, cell.center().y() - 13, width, 26);
    // Saved and restored so that antialiasing, brush, pen and font do not leak into the cells or
    // icons painted next.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(toColor(colors.background));
    painter.drawRoundedRect(box, 4, 4);
    painter.setFont(font);
    painter.setPen(toColor(colors.text));
    painter.drawText(box, Qt::AlignCenter, text);
    painter.restore();
}

BalanceRowDelegate::BalanceRowDelegate(const PagedListModel<ItemBalance> &rows, QObject *parent)
    : BdTableRowDelegate(columns(), parent)
    , m_rows(rows)
{
    setTappable(true);
}

// The positions are used as numbers elsewhere: paintCell() switches on them and actionAt() looks
// for the icons in cell 3.
QList<BdColumn> BalanceRowDelegate::columns()
{
    return {{QStringLiteral("Produk"), 4, std::nullopt, Qt::AlignLeft},
            {QStringLiteral("Varian"), 3, std::nullopt, Qt::AlignLeft},
            {QStringLiteral("Stok"), 1, 72.0, Qt::AlignHCenter},
            {QStringLiteral("Aksi"), 1, 88.0, Qt::AlignHCenter}};
}

// Rebuilds the icon boxes with the same iconRect() arguments as paintCell(): index 0 is history,
// index 1 is adjust. A point outside both boxes gives None, which leaves the meaning of such a
// click to the caller.
StockRowAction BalanceRowDelegate::actionAt(const QRect &rowRect, const QPoint &pos) const
{
    const QList<QRect> cells = cellRects(rowRect);
    if (cells.size() < 4)
        return StockRowAction::None;
    if (iconRect(cells[3], 0, 2).contains(pos))
        return StockRowAction::History;
    if (iconRect(cells[3], 1, 2).contains(pos))
        return StockRowAction::Adjust;
    return StockRowAction::None;
}

int BalanceRowDelegate::cellsHeight(const QModelIndex &index) const
{
    if (index.row() < 0 || index.row() >= m_rows.rowCount())
        return BdTableRowDelegate::cellsHeight(index);
    // Wide enough for one line in most tables; a long name takes two.
    const ItemBalance &row = m_rows.row(index.row());
    const QFont font = stockFont(AppTextRole::BodyMedium, 500);
    // Estimates by character count, without measuring: a product name of 49 characters or an item
    // name of 37 gives two lines. With 20 px lines that makes 40 px, while a single line is raised
    // to the 32 px of the icon box.
    const int lines = row.productName.size() > 48 || row.itemName.size() > 36 ? 2 : 1;
    return std::max(iconBox, lines * QFontMetrics(font).height());
}

void BalanceRowDelegate::paintCell(QPainter *painter, const QRect &cell, const QModelIndex &index,
                                   int column) const
{
    const ItemBalance &row = m_rows.row(index.row());
    switch (column) {
    case 0:
        paintLines(*painter, cell, row.productName, stockFont(AppTextRole::BodyMedium, 500),
                   toColor(theme().colors.onSurface), 2);
        break;
    case 1: {
        // The trimmed copy only decides whether there is a name; a blank one is replaced by a
        // muted dash, any other is drawn as stored.
        const QString item = row.itemName.trimmed();
        paintLines(
            *painter, cell, item.isEmpty() ? QStringLiteral("—") : row.itemName,
            stockFont(AppTextRole::BodyMedium),
            toColor(item.isEmpty() ? theme().colors.onSurfaceVariant : theme().colors.onSurface),
            2);
        break;
    }
    case 2:
        paintStockBadge(*painter, cell, row.balance);
        break;
    case 3:
        paintIcon(*painter, iconRect(cell, 0, 2), StockIcons::history);
        paintIcon(*painter, iconRect(cell, 1, 2), StockIcons::tune);
        break;
    default:
        break;
    }
}

BalanceTileDelegate::BalanceTileDelegate(const PagedListModel<ItemBalance> &rows, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_rows(rows)
{}

// Never returns None: a point outside the history icon, the badge included, means adjust.
StockRowAction BalanceTileDelegate::actionAt(const QRect &rowRect, const QPoint &pos) const
{
    return tileHistoryRect(rowRect).contains(pos) ? StockRowAction::History
                                                  : StockRowAction::Adjust;
}

QSize BalanceTileDelegate::sizeHint(const QStyleOptionViewItem &option,
                                    const QModelIndex &index) const
{
    const ItemBalance &row = m_rows.row(index.row());
    // Must equal the text width in paint(), or the title could wrap differently from the height
    // reserved here. The last 16 is the 4 px gap between badge and icon plus the 12 px gap between
    // text and badge.
    const int textWidth = option.rect.width() - tilePadding.left() - tilePadding.right()
                          - stockBadgeMinWidth - iconBox - 16;
    const QFont title = stockFont(AppTextRole::ListTitle);
    int height = linesNeeded(row.productName, title, textWidth, 2) * QFontMetrics(title).height();
    if (!row.itemName.trimmed().isEmpty())
        height += QFontMetrics(stockFont(AppTextRole::ListSubtitle)).height();
    // With a 20 px title line and a 16 px subtitle, a two-line title gives 56 + 20 padding = 76
    // px. One title line alone gives 40 and is raised to 56.
    return {option.rect.width(), std::max(56, height + tilePadding.top() + tilePadding.bottom())};
}

void BalanceTileDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                const QModelIndex &index) const
{
    const ItemBalance &row = m_rows.row(index.row());
    painter->save();
    if (option.state.testFlag(QStyle::State_MouseOver))
        painter->fillRect(option.rect, withOpacity(theme().colors.onSurface, 0.04));
    const QRect inner = option.rect.marginsRemoved(tilePadding);
    const QRect badge = tileBadgeRect(option.rect);
    const QRect text(inner.left(), inner.top(), badge.left() - 12 - inner.left(), inner.height());
    const QFont title = stockFont(AppTextRole::ListTitle);
    const QFont subtitle = stockFont(AppTextRole::ListSubtitle);
    const bool hasItem = !row.itemName.trimmed().isEmpty();
    // Measured before drawing, because title and subtitle are centred as one block and the
    // subtitle starts where the title ends. A lone 20 px title in a 36 px text area starts 8 px
    // down.
    const int titleHeight =
        linesNeeded(row.productName, title, text.width(), 2) * QFontMetrics(title).height();
    const int total = titleHeight + (hasItem ? QFontMetrics(subtitle).height() : 0);
    const int top = text.top() + (text.height() - total) / 2;
    paintLines(*painter, QRect(text.left(), top, text.width(), titleHeight), row.productName, title,
               toColor(theme().colors.onSurface), 2, Qt::AlignTop);
    if (hasItem)
        paintLines(
            *painter,
            QRect(text.left(), top + titleHeight, text.width(), QFontMetrics(subtitle).height()),
            row.itemName, subtitle, toColor(theme().colors.onSurfaceVariant), 1, Qt::AlignTop);
    paintStockBadge(*painter, badge, row.balance);
    paintIcon(*painter, tileHistoryRect(option.rect), StockIcons::history);
    painter->restore();
}

MovementTileDelegate::MovementTileDelegate(const PagedListModel<StockMovementRow> &rows,
                                           Style style, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_rows(rows)
    , m_style(style)
{}

// Card style shows date and time and leaves the note out. Otherwise it is the date, followed by
// the note if there is one; a missing date still shows as "-" before the note.
QString MovementTileDelegate::subtitleOf(const StockMovementRow &row) const
{
    if (m_style == Style::Card)
        return StockText::dateTimeOr(row.createdAt);
    const QString note = StockText::noteOf(row);
    const QString date = StockText::dateOr(row.createdAt);
    return note.isEmpty() ? date : date + QStringLiteral(" • ") + note;
}

QString MovementTileDelegate::balanceOf(const StockMovementRow &row) const
{
    return (m_style == Style::Card ? QStringLiteral("Saldo: ") : QStringLiteral("Saldo "))
           + QString::number(row.stock);
}

// Does not look at the row, so rows of a list share one height; paint() keeps to it by cutting
// name and subtitle to one line each.
QSize MovementTileDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    const int height = QFontMetrics(stockFont(AppTextRole::ListTitle)).height()
                       + QFontMetrics(stockFont(AppTextRole::ListSubtitle)).height();
    return {option.rect.width(), std::max(56, height + tilePadding.top() + tilePadding.bottom())};
}

void MovementTileDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                 const QModelIndex &index) const
{
    const StockMovementRow &row = m_rows.row(index.row());
    painter->save();
    if (option.state.testFlag(QStyle::State_MouseOver))
        painter->fillRect(option.rect, withOpacity(theme().colors.onSurface, 0.04));
    const QRect inner = option.rect.marginsRemoved(tilePadding);
    const QFont title = stockFont(AppTextRole::ListTitle);
    const QFont subtitle = stockFont(AppTextRole::ListSubtitle);
    const QFont qtyFont =
        m_style == Style::Page ? stockFont(AppTextRole::BodyMedium, 700) : subtitle;
    const QString balance = balanceOf(row);
    // The end column is as wide as the wider of quantity and balance, so neither is cut and the
    // name gets the rest. In a row 360 wide at x 0 with an end column of 70, that column starts at
    // 274 and the text has 274 - 12 - 16 = 246 px.
    const int endWidth =
        std::max(QFontMetrics(qtyFont).horizontalAdvance(StockText::signedQty(row.qty)),
                 QFontMetrics(subtitle).horizontalAdvance(balance));
    const QRect end(inner.right() - endWidth + 1, inner.top(), endWidth, inner.height());
    const QRect text(inner.left(), inner.top(), end.left() - 12 - inner.left(), inner.height());
    const int titleHeight = QFontMetrics(title).height();
    const int subtitleHeight = QFontMetrics(subtitle).height();
    const int top = text.top() + (text.height() - titleHeight - subtitleHeight) / 2;
    // Only the Page style puts "-" in place of an empty name; other styles leave the line blank.
    const QString name =
        m_style == Style::Page && row.name.isEmpty() ? QStringLiteral("-") : row.name;
    paintLines(*painter, QRect(text.left(), top, text.width(), titleHeight), name, title,
               toColor(theme().colors.onSurface), 1, Qt::AlignTop);
    paintLines(*painter, QRect(text.left(), top + titleHeight, text.width(), subtitleHeight),
               subtitleOf(row), subtitle, toColor(theme().colors.onSurfaceVariant), 1,
               Qt::AlignTop);
    // Uses the title's line for the quantity and the subtitle's line for the balance, so the two
    // columns stay level.
    paintSignedQty(*painter, QRect(end.left(), top, end.width(), titleHeight), row.qty, qtyFont,
                   Qt::AlignRight | Qt::AlignVCenter);
    painter->setFont(subtitle);
    painter->setPen(toColor(theme().colors.onSurfaceVariant));
    painter->drawText(QRect(end.left(), top + titleHeight, end.width(), subtitleHeight),
                      Qt::AlignRight | Qt::AlignVCenter, balance);
    painter->restore();
}

// Serves the same text for display and for assistive tools; other roles get an invalid QVariant.
// The balance delegates read the record itself, so changing this text does not change what they
// paint.
QVariant balanceData(const ItemBalance &row, int role)
{
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return row.displayName();
    return {};
}

// Returns the name as stored, so an empty one stays empty here even where the delegates draw "-".
QVariant movementData(const StockMovementRow &row, int role)
{
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return row.name;
    return {};
}
