/*
 * Provides the pieces the job screens share, from labels and colours to a wrapping layout, a chip,
 * a job card and the photo picker. The layout uses one routine, place(), both to measure and to
 * position, so the height it reports fits the rows it makes. The card works out its overdue state
 * once, from the time passed in, and has to be rebuilt to change it. The picker returns before a
 * file is chosen and answers through a callback.
 */
#include "ui/jobs/job_widgets.h"

#include "ui/core/theme/app_theme.h"
#include "foundation/utils/date_x.h"
#include "foundation/utils/id_gen.h"
#include "foundation/utils/money.h"
#include "ui/core/widgets/bd_card.h"
#include "ui/core/widgets/bd_icon_label.h"
#include "application/jobs/job_screen_rules.h"
#include "ui/jobs/widgets/job_status_chip.h"

#include <QDir>
#include <QFileDialog>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QStandardPaths>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace {

// Stands in both for a missing colour and for text that jobStageColour() cannot parse.
constexpr QRgb defaultStageColour = 0xFF6B7280;

// The picked image inside the request's bounds, saved as JPEG at its quality in the temporary
// folder; none when the file is not an image or cannot be written.
std::optional<QString> preparedPhoto(const QString &source, const JobPhotoRequest &request)
{
    QImageReader reader(source);
    // Applies the orientation stored in the file, so the bounds below are checked against the
    // picture as it is seen.
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    // Only shrinks, never enlarges, and keeps the proportions: within bounds of 1000 by 1000, a
    // 4000 by 3000 picture becomes 1000 by 750.
    if (image.width() > request.maxWidth || image.height() > request.maxHeight)
        image = image.scaled(request.maxWidth, request.maxHeight, Qt::KeepAspectRatio,
                             Qt::SmoothTransformation);
    const QString folder = QDir(QStandardPaths::writableLocation(QStandardPaths::TempLocation))
                               .filePath(QStringLiteral("brindo-job-photos"));
    // QImage::save() does not create missing folders.
    QDir().mkpath(folder);
    // A new name for each copy, so picking the same file twice gives two separate photos.
    const QString target = QDir(folder).filePath(IdGen::v4() + QStringLiteral(".jpg"));
    if (!image.save(target, "JPEG", request.quality))
        return std::nullopt;
    return target;
}

} // namespace

// Plain text keeps names and notes that contain markup characters as typed; QLabel would otherwise
// guess the format.
QLabel *jobLabel(const QString &text, AppTextRole role, AppTextTone tone, bool wrap)
{
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(wrap);
    AppTheme::setTextRole(label, role);
    AppTheme::setTextTone(label, tone);
    return label;
}

// Uses deleteLater() because the clearing may be set off by a signal from one of these very
// widgets. It goes one level deep: widgets inside a nested layout are not deleted.
void clearJobLayout(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        delete item;
    }
}

// Reads the text as hexadecimal with alpha first: "FF6B7280" gives 0xFF6B7280. A leading "#",
// other characters or a value beyond 32 bits make the parse fail and give the default colour.
QRgb jobStageColour(const std::optional<QString> &stored)
{
    if (!stored)
        return defaultStageColour;
    bool ok = false;
    const uint value = stored->trimmed().toUInt(&ok, 16);
    return ok ? QRgb(value) : defaultStageColour;
}

JobWrapLayout::JobWrapLayout(int spacing, QWidget *parent)
    : QLayout(parent)
    , m_spacing(spacing)
{
    setContentsMargins(0, 0, 0, 0);
}

// QLayout leaves its items to the subclass. Only the items are deleted here; the widgets belong to
// their parent.
JobWrapLayout::~JobWrapLayout()
{
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void JobWrapLayout::addItem(QLayoutItem *item)
{
    m_items << item;
}

QLayoutItem *JobWrapLayout::itemAt(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

// Null past the end is what stops the loops in the destructor and in clearJobLayout().
QLayoutItem *JobWrapLayout::takeAt(int index)
{
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

int JobWrapLayout::heightForWidth(int width) const
{
    return place(QRect(0, 0, width, 0), false);
}

QSize JobWrapLayout::sizeHint() const
{
    return minimumSize();
}

// The largest single item, so the layout can shrink until each row holds one item; the height of
// the rows comes from heightForWidth().
QSize JobWrapLayout::minimumSize() const
{
    QSize size;
    for (const QLayoutItem *item : m_items)
        size = size.expandedTo(item->minimumSize());
    return size;
}

void JobWrapLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    place(rect, true);
}

// Fills rows from left to right and returns the height used; items move only when apply is set.
// With width 100, spacing 8 and three items of 40 by 20, the second ends at 88, the third would
// end at 136 and so starts a row at y = 28, and the result is 48.
int JobWrapLayout::place(const QRect &rect, bool apply) const
{
    int x = rect.x();
    int y = rect.y();
    int lineHeight = 0;
    for (QLayoutItem *item : m_items) {
        const QSize hint = item->sizeHint();
        // The first test keeps an item wider than the row from leaving an empty row above it.
        // QRect::right() is one less than the true edge, hence the + 1.
        if (x > rect.x() && x + hint.width() > rect.right() + 1) {
            x = rect.x();
            y += lineHeight + m_spacing;
            lineHeight = 0;
        }
        if (apply)
            item->setGeometry(QRect(QPoint(x, y), hint));
        x += hint.width() + m_spacing;
        lineHeight = std::max(lineHeight, hint.height());
    }
    return y + lineHeight - rect.y();
}

JobChoiceChip::JobChoiceChip(const QString &text, QWidget *parent)
    : QAbstractButton(parent)
{
    setText(text);
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// The text is centred when painted, so the 28 extra pixels leave 14 on each side.
QSize JobChoiceChip::sizeHint() const
{
    return {fontMetrics().horizontalAdvance(text()) + 28, 32};
}

void JobChoiceChip::paintEvent(QPaintEvent *)
{
    const AppColorScheme &colors = AppTheme::current().colors;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(toColor(isChecked() ? colors.primary : colors.outline), 1));
    painter.setBrush(isChecked() ? withOpacity(colors.primary, 0.12) : toColor(colors.surface));
    painter.drawRoundedRect(box, AppTheme::radius * 2, AppTheme::radius * 2);
    painter.setPen(toColor(isChecked() ? colors.primary : colors.onSurface));
    painter.drawText(box, Qt::AlignCenter, text());
}

JobCard::JobCard(const JobRow &job, const std::optional<JobStatus> &stage, qint64 now,
                 std::function<void()> onTap, QWidget *parent)
    : BdTappable(parent)
    , m_job(job)
    , m_overdue(JobScreenRules::isOverdue(job.promisedAt, now))
{
    setObjectName(QStringLiteral("jobCard"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(AppSpacing::md, AppSpacing::md, AppSpacing::md, AppSpacing::md);
    column->setSpacing(AppSpacing::xs);
    auto *top = new QHBoxLayout;
    QLabel *number = jobLabel(job.number, AppTextRole::TitleSmall);
    QFont semibold = number->font();
    semibold.setWeight(QFont::DemiBold);
    number->setFont(semibold);
    number->setMinimumWidth(0);
    // Lets a long number be cut off instead of pushing the total out of the card.
    number->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    top->addWidget(number, 1);
    top->addWidget(jobLabel(Money::format(job.total), AppTextRole::BodyMedium));
    column->addLayout(top);
    if (job.customerName && !job.customerName->trimmed().isEmpty())
        column->addWidget(jobLabel(*job.customerName, AppTextRole::BodySmall, AppTextTone::Muted));
    // The row appears for a stage, a date or both; m_date is set only when a date was promised.
    if (stage || job.promisedAt) {
        auto *line = new QHBoxLayout;
        line->setSpacing(AppSpacing::sm);
        if (stage)
            line->addWidget(new JobStatusChip(*stage, true));
        if (job.promisedAt) {
            auto *icon = new BdIconLabel;
            icon->setIcon(BdIcons::icon(m_overdue ? JobIcons::warning : JobIcons::schedule));
            icon->setIconSize(16);
            icon->setTone(m_overdue ? AppTextTone::Error : AppTextTone::Muted);
            line->addWidget(icon);
            m_date = jobLabel(DateX::date(*job.promisedAt), AppTextRole::BodySmall,
                              m_overdue ? AppTextTone::Error : AppTextTone::Muted);
            m_date->setObjectName(QStringLiteral("jobDueDate"));
            if (m_overdue) {
                QFont bold = m_date->font();
                bold.setBold(true);
                m_date->setFont(bold);
            }
            line->addWidget(m_date);
        }
        line->addStretch(1);
        column->addLayout(line);
    }
    setOnTap(std::move(onTap));
}

void JobCard::paintEvent(QPaintEvent *)
{
    BdCard::paintSurface(this, tapShade());
}

const Provider<JobPhotoPicker> jobPhotoPickerProvider(
    QStringLiteral("jobPhotoPickerProvider"), [](ProviderRef &) -> JobPhotoPicker {
        // Calls picked only after a usable copy has been written. Cancelling, an unreadable image
        // or a failed save ends without a call, so callers must not wait for one.
        return [](QWidget *context, const JobPhotoRequest &request,
                  std::function<void(const QString &)> picked) {
            auto *dialog = new QFileDialog(context, QStringLiteral("Tambah Foto"), QString(),
                                           QStringLiteral("Gambar (*.jpg *.jpeg *.png *.webp)"));
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            dialog->setFileMode(QFileDialog::ExistingFile);
            QObject::connect(dialog, &QFileDialog::fileSelected, dialog,
                             [request, picked = std::move(picked)](const QString &file) {
                                 if (const auto photo = preparedPhoto(file, request))
                                     picked(*photo);
                             });
            // Returns at once; the dialog deletes itself on closing, and the stored callback goes
            // with it.
            dialog->open();
        };
    });
