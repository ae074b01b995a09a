#pragma once

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// Reads a PDF back through poppler's command-line tools, as a reader would.
namespace PdfProbe {

// stdout of `tool args... file`; empty when the tool cannot run.
inline QString run(const QString &tool, const QStringList &args, const QByteArray &pdf)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("doc.pdf"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size())
        return {};
    file.close();
    QProcess process;
    process.start(tool, QStringList(args) << path
                                          << (tool == QLatin1String("pdftotext")
                                                  ? QStringList{QStringLiteral("-")}
                                                  : QStringList{}));
    if (!process.waitForFinished(20000))
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The text of the layout-kept extraction, each line's runs of white space made one space.
inline QStringList textLines(const QByteArray &pdf)
{
    QStringList lines;
    const QString text = run(QStringLiteral("pdftotext"), {QStringLiteral("-layout")}, pdf);
    for (QString line : text.split(QLatin1Char('\n'))) {
        line = line.simplified();
        if (!line.isEmpty())
            lines.append(line);
    }
    return lines;
}

// "WxH" of the first page in points, and the page count, from pdfinfo.
struct PageInfo
{
    int pages = 0;
    double width = 0;
    double height = 0;
};

inline PageInfo pageInfo(const QByteArray &pdf)
{
    PageInfo info;
    const QString text = run(QStringLiteral("pdfinfo"), {}, pdf);
    const auto pages = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(text);
    const auto size =
        QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+) pts")).match(text);
    if (pages.hasMatch())
        info.pages = pages.captured(1).toInt();
    if (size.hasMatch()) {
        info.width = size.captured(1).toDouble();
        info.height = size.captured(2).toDouble();
    }
    return info;
}

} // namespace PdfProbe
