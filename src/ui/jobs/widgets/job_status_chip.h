#pragma once

#include "foundation/models/job_models.h"
#include "data/local/tables/dining_job_tables.h"

#include <QList>
#include <QRgb>
#include <QString>
#include <QWidget>

#include <optional>

// The coloured label of a job stage: its name in the stage colour on a faint pill of it.
class JobStatusChip final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(JobStatusChip)

public:
    explicit JobStatusChip(const JobStatus &status, bool compact = false,
                           QWidget *parent = nullptr);

    // A stage colour as stored: "RRGGBB" opaque or "AARRGGBB", a leading "#" allowed; none or
    // anything unreadable gives the theme's muted text colour.
    [[nodiscard]] static QRgb colorOf(const std::optional<QString> &text);

    [[nodiscard]] QString text() const { return m_text; }
    [[nodiscard]] QRgb color() const { return m_color; }
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    QRgb m_color;
    bool m_compact;
};

// The first stage of the list with this id; none when the id is none or not listed.
[[nodiscard]] std::optional<JobStatus> jobStatusById(const QList<JobStatus> &statuses,
                                                     const std::optional<QString> &id);
