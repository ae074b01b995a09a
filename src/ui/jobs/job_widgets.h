#pragma once

#include "foundation/models/job_models.h"
#include "application/core/providers/provider_container.h"
#include "ui/core/theme/app_theme.h"
#include "ui/core/widgets/bd_icons.h"
#include "ui/core/widgets/bd_tappable.h"
#include "data/local/tables/dining_job_tables.h"

#include <QAbstractButton>
#include <QLayout>
#include <QRgb>
#include <QString>
#include <QWidget>

#include <functional>

class QLabel;

// Glyphs of the job screens.
namespace JobIcons {
inline constexpr BdIcon history = static_cast<BdIcon>(0xe889);
inline constexpr BdIcon visibilityOff = static_cast<BdIcon>(0xe8f5);
inline constexpr BdIcon playlistAdd = static_cast<BdIcon>(0xe03b);
inline constexpr BdIcon task = static_cast<BdIcon>(0xe85d);
inline constexpr BdIcon filterOff = static_cast<BdIcon>(0xe152);
inline constexpr BdIcon schedule = static_cast<BdIcon>(0xe8b5);
inline constexpr BdIcon warning = static_cast<BdIcon>(0xe002);
inline constexpr BdIcon trendingUp = static_cast<BdIcon>(0xe8e5);
inline constexpr BdIcon chat = static_cast<BdIcon>(0xe0b7);
inline constexpr BdIcon arrowUp = static_cast<BdIcon>(0xe5d8);
inline constexpr BdIcon arrowDown = static_cast<BdIcon>(0xe5db);
inline constexpr BdIcon arrowRight = static_cast<BdIcon>(0xe5c8);
inline constexpr BdIcon camera = static_cast<BdIcon>(0xe412);
inline constexpr BdIcon brokenImage = static_cast<BdIcon>(0xe3ad);
} // namespace JobIcons

// A plain-text label in a text style of the theme; wrapped on request.
[[nodiscard]] QLabel *jobLabel(const QString &text, AppTextRole role,
                               AppTextTone tone = AppTextTone::Default, bool wrap = false);
// Takes every item out of the layout; their widgets go once control returns to the event loop.
void clearJobLayout(QLayout *layout);

// A stage's colour from its stored "AARRGGBB" text; grey when it has none or an unreadable one.
[[nodiscard]] QRgb jobStageColour(const std::optional<QString> &stored);

// Lays its widgets out in rows that wrap at the available width.
class JobWrapLayout final : public QLayout
{
public:
    explicit JobWrapLayout(int spacing, QWidget *parent = nullptr);
    ~JobWrapLayout() override;

    void addItem(QLayoutItem *item) override;
    [[nodiscard]] int count() const override { return int(m_items.size()); }
    [[nodiscard]] QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    [[nodiscard]] Qt::Orientations expandingDirections() const override { return {}; }
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;

private:
    int place(const QRect &rect, bool apply) const;

    QList<QLayoutItem *> m_items;
    int m_spacing;
};

// A choice chip: a pill that shows whether it is chosen.
class JobChoiceChip final : public QAbstractButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(JobChoiceChip)

public:
    explicit JobChoiceChip(const QString &text, QWidget *parent = nullptr);
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// One job on the board or in the list: number and total, customer, stage and promised date.
class JobCard final : public BdTappable
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(JobCard)

public:
    // stage: shown as a compact label (phone list) when given.
    JobCard(const JobRow &job, const std::optional<JobStatus> &stage, qint64 now,
            std::function<void()> onTap, QWidget *parent = nullptr);
    [[nodiscard]] const JobRow &job() const { return m_job; }
    [[nodiscard]] bool isOverdue() const { return m_overdue; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    JobRow m_job;
    bool m_overdue = false;
    QLabel *m_date = nullptr;
};

// How the stage change takes a photo: quality and the largest size asked of the picker.
struct JobPhotoRequest
{
    int quality = 80;
    int maxWidth = 1600;
    int maxHeight = 1600;

    bool operator==(const JobPhotoRequest &) const = default;
};
// Takes one photo for the request; calls picked with its file, or not at all when none came back.
using JobPhotoPicker = std::function<void(QWidget *context, const JobPhotoRequest &request,
                                          std::function<void(const QString &file)> picked)>;
// On this desktop: an image file from a file dialog, scaled into the request's bounds and saved
// at its quality.
extern const Provider<JobPhotoPicker> jobPhotoPickerProvider;
