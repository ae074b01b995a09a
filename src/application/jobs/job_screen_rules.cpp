/*
 * Pure functions behind the job screens: they work on the lists and values passed in, and read no
 * database or provider. They sort jobs into stages, compute stage moves and build the texts shown
 * or sent. A customer notice combines three of them: whatsAppNumber and noticeMessage give the
 * parts that noticeUrl joins.
 */
#include "application/jobs/job_screen_rules.h"

#include "foundation/utils/date_x.h"

#include <QUrl>

namespace JobScreenRules {

bool isOverdue(const std::optional<qint64> &promisedAt, qint64 now)
{
    // No promised date is never late. For a job promised on a Monday, noon on Monday gives false
    // and noon on Tuesday true.
    return promisedAt && now > DateX::endOfDay(DateX::fromUnix(*promisedAt));
}

std::optional<JobStatus> stageOf(const QList<JobStatus> &stages, const QString &id)
{
    for (const JobStatus &stage : stages) {
        if (stage.id == id)
            return stage;
    }
    return std::nullopt;
}

std::optional<QString> nextStageId(const QList<JobStatus> &stages, const QString &current)
{
    // Stopping one short keeps i + 1 in range and covers the empty list. With stages A, B, C, B
    // gives C and C gives none.
    for (qsizetype i = 0; i + 1 < stages.size(); ++i) {
        if (stages.at(i).id == current)
            return stages.at(i + 1).id;
    }
    return std::nullopt;
}

QList<BoardColumn> boardColumns(const QList<JobStatus> &stages, const QList<JobRow> &jobs)
{
    QList<BoardColumn> columns;
    // A stage without jobs still gets its column, with an empty list.
    for (const JobStatus &stage : stages)
        columns << BoardColumn{stage, jobsAt(jobs, stage.id)};
    return columns;
}

QList<JobRow> jobsAt(const QList<JobRow> &jobs, const std::optional<QString> &stage)
{
    // Only an absent value means all jobs; an empty string is compared like any other id.
    if (!stage)
        return jobs;
    QList<JobRow> out;
    for (const JobRow &job : jobs) {
        if (job.jobStatus == *stage)
            out << job;
    }
    return out;
}

std::optional<QString> whatsAppNumber(const std::optional<QString> &phone)
{
    if (!phone)
        return std::nullopt;
    QString digits;
    for (const QChar c : *phone) {
        // Tests for ASCII digits because QChar::isDigit also accepts those of other scripts.
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits += c;
    }
    if (digits.isEmpty())
        return std::nullopt;
    // "0812-3456" is "08123456" by now and becomes "628123456". That starts with 6, so the next
    // test cannot add a second 62.
    if (digits.startsWith(QLatin1Char('0')))
        digits = QStringLiteral("62") + digits.mid(1);
    if (digits.startsWith(QLatin1Char('8')))
        digits.prepend(QStringLiteral("62"));
    return digits;
}

QString noticeMessage(const std::optional<QString> &customerName, const QString &orderNumber,
                      const QString &stageName)
{
    QString out = QStringLiteral("Halo");
    if (customerName && !customerName->trimmed().isEmpty())
        out += QLatin1Char(' ') + customerName->trimmed();
    return out + QStringLiteral(", pesanan ") + orderNumber
           + QStringLiteral(" Anda sekarang berstatus: ") + stageName
           + QStringLiteral(". Terima kasih.");
}

QString noticeUrl(const QString &base, const QString &number, const QString &message)
{
    // A URI component keeps letters, digits and - _ . ! ~ * ' ( ) as they are.
    const QByteArray text = QUrl::toPercentEncoding(message, "!~*'()");
    // Base and number go in unencoded. In the message, "Halo, pesanan" becomes
    // "Halo%2C%20pesanan", and an & becomes %26, so it cannot end the text parameter.
    return base + number + QStringLiteral("?text=") + QString::fromLatin1(text);
}

std::optional<QStringList> movedStageIds(const QList<JobStatus> &stages, int from, int to)
{
    // QList::move needs both positions in range; this also rejects an empty list.
    if (from < 0 || from >= stages.size() || to < 0 || to >= stages.size())
        return std::nullopt;
    QStringList ids;
    for (const JobStatus &stage : stages)
        ids << stage.id;
    // The target counts in the finished list: A, B, C with 0 to 2 gives B, C, A.
    ids.move(from, to);
    return ids;
}

QString stageNote(const JobStatus &stage)
{
    QStringList parts;
    if (stage.isFinal)
        parts << QStringLiteral("tahap akhir");
    if (stage.notify)
        parts << QStringLiteral("tawarkan notifikasi WA");
    return parts.join(QStringLiteral(" · "));
}

QString stageInUseMessage(qint64 orders, const QString &stageName)
{
    // Each arg fills the lowest marker left, so the count must come first. The name goes in last,
    // so a "%1" typed in it stays as it is.
    return QStringLiteral("Masih ada %1 pekerjaan di tahap \"%2\". Pindahkan dulu sebelum "
                          "menghapusnya.")
        .arg(orders)
        .arg(stageName);
}

const QList<PaletteColour> &stagePalette()
{
    static const QList<PaletteColour> palette{{"Abu", "FF6B7280"},    {"Biru", "FF2563EB"},
                                              {"Langit", "FF0EA5E9"}, {"Hijau", "FF16A34A"},
                                              {"Oranye", "FFF59E0B"}, {"Merah", "FFDC2626"},
                                              {"Ungu", "FF7C3AED"}};
    return palette;
}

} // namespace JobScreenRules
