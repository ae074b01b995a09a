#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <algorithm>
#include <utility>

// How the report builders group and rank their lines, shared by the local and the cloud builder.
namespace Reports {

inline constexpr int TopLimit = 8;

// Lines summed under a key, kept in the order their keys first came.
template<typename Line>
struct Totals
{
    QList<Line> lines;
    QHash<QString, qsizetype> index;

    Line &at(const QString &key, const Line &empty)
    {
        const auto found = index.constFind(key);
        if (found != index.cend())
            return lines[*found];
        index.insert(key, lines.size());
        lines << empty;
        return lines.last();
    }
};

// Largest figure first; ties keep their order.
template<typename Line>
QList<Line> largestFirst(QList<Line> lines, qint64 Line::*figure)
{
    std::stable_sort(lines.begin(), lines.end(),
                     [figure](const Line &a, const Line &b) { return a.*figure > b.*figure; });
    return lines;
}

// The top lines of a ranking: only figures above 0, largest first, at most eight.
template<typename Line>
QList<Line> topOf(QList<Line> lines, qint64 Line::*figure)
{
    lines.removeIf([figure](const Line &line) { return line.*figure <= 0; });
    lines = largestFirst(std::move(lines), figure);
    if (lines.size() > TopLimit)
        lines.resize(TopLimit);
    return lines;
}

} // namespace Reports
