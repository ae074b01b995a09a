#pragma once

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QFont;
class QPaintDevice;
class QPainter;
class QRectF;

// A multi-page A4 portrait document (28 pt margins, units are points) built from a flow of
// blocks and banded tables. It is laid out once to count the pages, then painted, so every
// footer can read "Hal. n/N"; a running header line can be drawn from the second page on.
// Text uses the writer's default font. Safe off the GUI thread once a QGuiApplication exists.
class PdfFlowDocument final
{
public:
    static constexpr double margin = 28;

    // Draws itself with its top-left corner at the origin (only when painter is given) and
    // returns its height; measured with device. A block is never split over pages.
    using Block =
        std::function<double(QPainter *painter, const QPaintDevice &device, double width)>;

    struct Column
    {
        QString label;
        double share = 0; // of the width the fixed columns leave; 0 for a fixed column
        double fixed = 0;
        Qt::Alignment align = Qt::AlignLeft;
        Qt::Alignment headerAlign = Qt::AlignLeft;
    };

    struct Table
    {
        QList<Column> columns;
        qsizetype rowCount = 0;
        std::function<QStringList(qsizetype row)> cells;
        double fontSize = 9;
        double headerFontSize = 9;
        double minRowHeight = 16;
        double cellPadding = 5;     // left and right
        double verticalPadding = 5; // above and below the text
        bool wrap = true;           // a cell wider than its column wraps; else it is elided
        bool repeatHeader = true;   // the header row again at the top of every page
    };

    static const QColor muted;      // small print
    static const QColor headerFill; // the table header
    static const QColor stripeFill; // every second table row

    explicit PdfFlowDocument(QString title);

    // Right-aligned 8 pt grey line at the top of the second and later pages.
    void setRunningHeader(const QString &text);
    void addBlock(Block block);
    void addSpace(double height);
    void addTable(Table table);

    // The finished document; throws AppException(failureText) when it cannot be written.
    [[nodiscard]] QByteArray toPdf(const QString &failureText) const;

    // The faces of the document's own text (header, footer, tables), the first preferred and
    // the others for characters it lacks; the writer's default family when none are set.
    void setFontFamilies(const QStringList &families);
    [[nodiscard]] QFont fontOf(double size, bool bold = false) const;
    // A font of the writer's default family.
    [[nodiscard]] static QFont font(double size, bool bold = false);
    // One line of text in rect (elided to its width) when painter is given; returns the line
    // height of the font.
    static double line(QPainter *painter, const QPaintDevice &device, const QRectF &rect,
                       const QFont &font, const QColor &color, Qt::Alignment align,
                       const QString &text);

private:
    struct Item
    {
        Block block;
        Table table;
        bool isTable = false;
    };
    class Run;

    QString m_title;
    QString m_runningHeader;
    QStringList m_families;
    QList<Item> m_items;
};
