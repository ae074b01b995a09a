#pragma once

#include "data/local/daos/job_dao.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Rules the job screens share, kept apart from the widgets.
namespace JobScreenRules {

// A promised date is stored as the start of the picked day; the job is late only once that whole
// day has passed.
[[nodiscard]] bool isOverdue(const std::optional<qint64> &promisedAt, qint64 now);

// The stage of that id in the list, if listed.
[[nodiscard]] std::optional<JobStatus> stageOf(const QList<JobStatus> &stages, const QString &id);
// The stage after the current one in list order; none at the last stage or for one not listed.
[[nodiscard]] std::optional<QString> nextStageId(const QList<JobStatus> &stages,
                                                 const QString &current);

// One board column: a stage and its jobs in list order.
struct BoardColumn
{
    JobStatus stage;
    QList<JobRow> jobs;

    bool operator==(const BoardColumn &) const = default;
};
// A column per stage in stage order; a job whose stage is not listed is in none.
[[nodiscard]] QList<BoardColumn> boardColumns(const QList<JobStatus> &stages,
                                              const QList<JobRow> &jobs);
// The jobs of one stage, or all of them for none.
[[nodiscard]] QList<JobRow> jobsAt(const QList<JobRow> &jobs, const std::optional<QString> &stage);

// The digits of a phone as a WhatsApp number: a leading 0 becomes 62, a leading 8 gets 62 in
// front; none without a digit.
[[nodiscard]] std::optional<QString> whatsAppNumber(const std::optional<QString> &phone);
[[nodiscard]] QString noticeMessage(const std::optional<QString> &customerName,
                                    const QString &orderNumber, const QString &stageName);
// The click-to-chat link: base (ending in "/"), number, "?text=" and the message encoded as a
// URI component.
[[nodiscard]] QString noticeUrl(const QString &base, const QString &number, const QString &message);

// The ids in list order with the one at `from` moved to `to`; none when `to` is outside the list.
[[nodiscard]] std::optional<QStringList> movedStageIds(const QList<JobStatus> &stages, int from,
                                                       int to);
// "tahap akhir" and/or "tawarkan notifikasi WA", joined by " · ".
[[nodiscard]] QString stageNote(const JobStatus &stage);
[[nodiscard]] QString stageInUseMessage(qint64 orders, const QString &stageName);

struct PaletteColour
{
    const char *label;
    const char *argb;
};
// The seven stage colours, in order; the first is the default.
[[nodiscard]] const QList<PaletteColour> &stagePalette();

} // namespace JobScreenRules
