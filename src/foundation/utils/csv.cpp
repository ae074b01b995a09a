/*
 * Turns rows of cells into CSV text, quoting a field only when it holds a comma, a quote or a line
 * break.
 */
#include "foundation/utils/csv.h"

QString Csv::escape(const QString &field)
{
    const bool needsQuotes = field.contains(QLatin1Char(',')) || field.contains(QLatin1Char('"'))
                             || field.contains(QLatin1Char('\n'))
                             || field.contains(QLatin1Char('\r'));
    if (!needsQuotes)
        return field;
    QString doubled = field;
    // A quote inside a quoted field is written twice, so a"b becomes "a""b".
    doubled.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + doubled + QLatin1Char('"');
}

QString Csv::build(const QList<QStringList> &rows)
{
    // Rows are not checked against these four columns; callers must supply the cells in this
    // order.
    QString out = QStringLiteral("Produk,Varian,Stok,Status\n");
    for (const QStringList &row : rows) {
        QStringList escaped;
        escaped.reserve(row.size());
        for (const QString &field : row)
            escaped << escape(field);
        out += escaped.join(QLatin1Char(',')) + QLatin1Char('\n');
    }
    return out;
}

QByteArray Csv::bytes(const QList<QStringList> &rows)
{
    return (QChar(0xFEFF) + build(rows)).toUtf8();
}
