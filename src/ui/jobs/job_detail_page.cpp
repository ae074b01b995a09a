/*
 * Shows one order's job: its current stage, customer, promised date and log of status changes,
 * with buttons to move it on and to message the customer. Provider listeners for the order, the
 * stages and the logs all lead to one render(), which copies the current states into members and
 * rebuilds the whole content from them. Those members are what the button handlers read later, so
 * they must be set before any button can be pressed. A status change runs from the sheet, which
 * only collects a stage, a note and photos, through its submitted signal to the page, which closes
 * the sheet and runs the action. The busy flag spans that run, so a rebuild in the middle of it
 * does not offer the button again.
 */
#include "ui/jobs/job_detail_page.h"

#include "ui/core/navigation/pushed_page.h"
#include "application/core/providers/future_reads.h"
#include "ui/core/theme/app_theme.h"
#include "foundation/utils/date_x.h"
#include "foundation/utils/error_code.h"
#include "foundation/utils/run_async.h"
#include "ui/core/widgets/bd_bottom_sheet.h"
#include "ui/core/widgets/bd_button.h"
#include "ui/core/widgets/bd_card.h"
#include "ui/core/widgets/bd_icon_label.h"
#include "ui/core/widgets/bd_icons.h"
#include "ui/core/widgets/bd_loading.h"
#include "ui/core/widgets/bd_snackbar.h"
#include "ui/core/widgets/bd_use_case.h"
#include "ui/core/widgets/bd_text_field.h"
#include "application/attachments/attachment_providers.h"
#include "application/checkout/order_detail_provider.h"
#include "application/jobs/job_actions.h"
#include "application/jobs/job_providers.h"
#include "application/jobs/job_screen_providers.h"
#include "application/jobs/job_screen_rules.h"
#include "ui/jobs/job_widgets.h"
#include "ui/jobs/widgets/job_status_chip.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <memory>
#include <utility>

namespace {

QLabel *wrapped(const QString &text, AppTextRole role, AppTextTone tone = AppTextTone::Default)
{
    return jobLabel(text, role, tone, true);
}

using DetailNotifier = std::shared_ptr<FutureNotifier<OrderDetail>>;
using StagesNotifier = std::shared_ptr<FutureNotifier<QList<JobStatus>>>;
using LogsNotifier = std::shared_ptr<FutureNotifier<QList<JobStatusLog>>>;
using PathsNotifier = std::shared_ptr<FutureNotifier<QStringList>>;

// The label has no parent yet; it gets one when the row it is put in becomes part of a widget's
// layout.
BdIconLabel *icon(BdIcon glyph, AppTextTone tone = AppTextTone::Muted)
{
    auto *label = new BdIconLabel;
    label->setIcon(BdIcons::icon(glyph));
    label->setIconSize(18);
    label->setTone(tone);
    return label;
}

// A photo of a log entry, cropped to fill 64 × 64 with rounded corners; a file that cannot be
// shown gets the broken-image mark.
class LogThumbnail final : public QWidget
{
public:
    // The file is loaded here, once, and a file that cannot be read or decoded leaves a null
    // pixmap, which both isBroken() and the painting test for.
    explicit LogThumbnail(const QString &path)
        : m_image(path)
    {
        setObjectName(QStringLiteral("jobLogPhoto"));
        setFixedSize(64, 64);
    }
    [[nodiscard]] bool isBroken() const { return m_image.isNull(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), 6, 6);
        // The clip is set before either branch draws, so the placeholder's background gets the
        // same rounded corners as a photo.
        painter.setClipPath(clip);
        const AppColorScheme &colors = AppTheme::current().colors;
        if (m_image.isNull()) {
            painter.fillRect(rect(), toColor(colors.surfaceContainerHighest));
            // The 24-pixel mark is centred by hand: 20 + 24 + 20 = 64, so these numbers must
            // change together with the fixed size.
            BdIcons::paint(painter, QRectF(20, 20, 24, 24), JobIcons::brokenImage,
                           toColor(colors.onSurfaceVariant));
            return;
        }
        // Expanding scales the shorter side to 64 and lets the longer one overflow. A 400 × 200
        // photo becomes 128 × 64 and is drawn at x = (64 - 128) / 2 = -32, so its middle shows and
        // 32 pixels are cut off on either side.
        const QPixmap filled =
            m_image.scaled(size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        painter.drawPixmap((width() - filled.width()) / 2, (height() - filled.height()) / 2,
                           filled);
    }

private:
    QPixmap m_image;
};

} // namespace

// Starts with the stage that follows the current one already chosen, so the usual step needs no
// more than a press on save. The stages are read only while the sheet is built; a later reload
// does not alter a sheet that is already open. The container is kept by reference and has to
// outlive the sheet.
JobChangeStatusSheet::JobChangeStatusSheet(ProviderContainer &container,
                                           const QList<JobStatus> &stages,
                                           const QString &currentStage, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_chosen(JobScreenRules::nextStageId(stages, currentStage))
{
    setObjectName(QStringLiteral("jobChangeStatusSheet"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(AppSpacing::lg, AppSpacing::sm, AppSpacing::lg, AppSpacing::lg);
    column->setSpacing(AppSpacing::md);
    QLabel *title = wrapped(QStringLiteral("Ubah Status"), AppTextRole::TitleMedium);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    column->addWidget(title);
    auto *chipBox = new QWidget;
    auto *chips = new JobWrapLayout(AppSpacing::sm, chipBox);
    for (const JobStatus &stage : stages) {
        // The stage the job is already in gets no chip, so it cannot be picked as its own
        // successor.
        if (stage.id == currentStage)
            continue;
        auto *chip = new JobChoiceChip(stage.name);
        // Compares an optional with an id: with no stage chosen this is false for each chip, and
        // the sheet opens with none checked.
        chip->setChecked(m_chosen == stage.id);
        // choose() recognises the chip by this property, so it must hold the same id that the
        // click handler passes on.
        chip->setProperty("stageId", stage.id);
        const QString id = stage.id;
        connect(chip, &QAbstractButton::clicked, this, [this, id] { choose(id); });
        chips->addWidget(chip);
        m_chips << chip;
    }
    column->addWidget(chipBox);
    m_note = new BdTextField;
    m_note->setLabel(QStringLiteral("Catatan (opsional)"));
    m_note->setMaxLength(0); // the cloud keeps a note whole
    m_note->setMaxLines(2);
    column->addWidget(m_note);
    auto *photoRow = new QHBoxLayout;
    m_photo = new BdButton(QStringLiteral("Tambah Foto"), BdButtonVariant::Secondary);
    m_photo->setIcon(BdIcons::icon(JobIcons::camera));
    m_photo->setOnPressed([this] { takePhoto(); });
    photoRow->addWidget(m_photo);
    m_photoCount = wrapped(QString(), AppTextRole::BodySmall, AppTextTone::Muted);
    m_photoCount->hide();
    photoRow->addWidget(m_photoCount);
    photoRow->addStretch(1);
    column->addLayout(photoRow);
    m_save = new BdButton(QStringLiteral("Simpan Perubahan"));
    m_save->setOnPressed([this] {
        // Only reports the choice; closing the sheet and saving are left to whoever receives the
        // signal. The check protects the dereference when no stage has been chosen.
        if (m_chosen)
            Q_EMIT submitted({*m_chosen, m_note->text(), m_photos});
    });
    // Without a following stage the button stays off until choose() has been called once.
    m_save->setEnabled(m_chosen.has_value());
    column->addWidget(m_save);
}

// Makes the chips act as a single choice by setting each one from the comparison. The clicked chip
// is set too, since a checkable button switches itself off when it is clicked a second time.
void JobChangeStatusSheet::choose(const QString &statusId)
{
    m_chosen = statusId;
    for (JobChoiceChip *chip : std::as_const(m_chips))
        chip->setChecked(chip->property("stageId").toString() == statusId);
    m_save->setEnabled(true);
}

// Asks the picker for a photo and does nothing when none is provided. The answer comes through a
// callback that may run later, and each file is appended, so several presses collect several
// photos: after the third the label reads "3 foto".
void JobChangeStatusSheet::takePhoto()
{
    const JobPhotoPicker picker = m_container.read(jobPhotoPickerProvider);
    if (!picker)
        return;
    QPointer<JobChangeStatusSheet> guard(this);
    picker(this, JobPhotoRequest{}, [guard](const QString &file) {
        if (!guard)
            return; // the sheet closed while the photo was taken
        guard->m_photos << file;
        guard->m_photoCount->setText(QString::number(guard->m_photos.size())
                                     + QStringLiteral(" foto"));
        guard->m_photoCount->show();
    });
}

// Builds the parts that stay for the page's lifetime, the bar and the two faces, then subscribes
// and draws once. Everything below the content layout is replaced on each render().
JobDetailPage::JobDetailPage(ProviderContainer &container, const QString &orderId, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_orderId(orderId)
{
    setObjectName(QStringLiteral("jobDetailPage"));
    setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_bar = new PushedPageBar(QStringLiteral("Pekerjaan"));
    layout->addWidget(m_bar);
    m_faces = new QStackedWidget;
    auto *loading = new QWidget;
    auto *loadingColumn = new QVBoxLayout(loading);
    loadingColumn->addWidget(new BdLoading, 0, Qt::AlignCenter);
    // Added first, so loading is index 0 and the scrolled content below is index 1; render()
    // switches by these numbers.
    m_faces->addWidget(loading);
    auto *content = new QWidget;
    m_content = new QVBoxLayout(content);
    m_content->setContentsMargins(AppSpacing::lg, AppSpacing::lg, AppSpacing::lg, AppSpacing::lg);
    m_content->setSpacing(AppSpacing::md);
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(content);
    m_faces->addWidget(scroll);
    layout->addWidget(m_faces, 1);

    container.listen<DetailNotifier>(orderDetailProvider(orderId), this,
                                     [this](const DetailNotifier &) { render(); });
    container.listen<StagesNotifier>(jobStatusesProvider, this,
                                     [this](const StagesNotifier &) { render(); });
    container.listen<LogsNotifier>(jobLogsProvider(orderId), this,
                                   [this](const LogsNotifier &) { render(); });
    // Keeps the customer read alive for the notice while the page shows.
    container.listen<std::shared_ptr<FutureNotifier<CustomerContact>>>(
        jobCustomerProvider(orderId), this,
        [](const std::shared_ptr<FutureNotifier<CustomerContact>> &) {});
    // Draws the present state at once, so the page does not depend on a later change to show
    // something.
    render();
}

QString JobDetailPage::title() const
{
    return m_bar->title();
}

// Looks inside the bottom sheet shown on this page, and gives null both when none is open and when
// the open one holds something other than the status sheet.
JobChangeStatusSheet *JobDetailPage::sheet() const
{
    BdBottomSheet *open = BdBottomSheet::shownOn(this);
    return open ? open->findChild<JobChangeStatusSheet *>() : nullptr;
}

// Rebuilds the page from the providers' current states. The order alone decides which face shows;
// stages that have not arrived merely leave out what depends on them, namely the chip and both
// buttons.
void JobDetailPage::render()
{
    const auto &detail = m_container.read(orderDetailProvider(m_orderId))->state();
    const auto &stages = m_container.read(jobStatusesProvider)->state();
    const auto &logs = m_container.read(jobLogsProvider(m_orderId))->state();
    // Copies are kept because logTile(), changeStatus() and notifyWhatsApp() look stages up in
    // them after the states were read here.
    m_stages = stages.hasValue() ? stages.value() : QList<JobStatus>{};
    m_order = detail.hasValue() ? detail.value().order : std::nullopt;
    // Stricter than the choice of face: it takes the order, the stages and the logs together,
    // while the content already shows with the order alone.
    m_loaded = m_order.has_value() && stages.hasValue() && logs.hasValue();
    // Both pointers are reset before the layout is cleared, as the buttons they name belong to the
    // old content. They stay null if the new stage needs no such button, which is why apply()
    // tests m_change.
    m_change = nullptr;
    m_notify = nullptr;
    clearJobLayout(m_content);
    if (!m_order) {
        m_bar->setTitle(QStringLiteral("Pekerjaan"));
        m_faces->setCurrentIndex(0);
        return;
    }
    m_bar->setTitle(m_order->number);
    m_faces->setCurrentIndex(1);
    const std::optional<JobStatus> stage =
        JobScreenRules::stageOf(m_stages, m_order->jobStatus.value_or(QString()));
    m_content->addWidget(header(*m_order, detail.value().customerName, stage));
    // A final stage has nowhere to go, so the button is not built at all rather than disabled.
    if (stage && !stage->isFinal) {
        m_change = new BdButton(QStringLiteral("Ubah Status"));
        m_change->setObjectName(QStringLiteral("jobChangeStatus"));
        m_change->setIcon(BdIcons::icon(JobIcons::trendingUp));
        // A provider can change while a status change is still running; the rebuilt button must
        // then come up disabled, or a press would look possible when changeStatus() ignores it.
        m_change->setEnabled(!m_busy);
        m_change->setOnPressed([this] { changeStatus(); });
        m_content->addWidget(m_change);
    }
    // Independent of the final flag: a finished job whose stage asks for a notice shows this
    // button without the one above.
    if (stage && stage->notify) {
        m_notify = new BdButton(QStringLiteral("Kabari via WhatsApp"), BdButtonVariant::Neutral);
        m_notify->setObjectName(QStringLiteral("jobNotify"));
        m_notify->setIcon(BdIcons::icon(JobIcons::chat));
        m_notify->setOnPressed([this] { notifyWhatsApp(); });
        m_content->addWidget(m_notify);
    }
    QLabel *history =
        wrapped(QStringLiteral("RIWAYAT PENGERJAAN"), AppTextRole::LabelSmall, AppTextTone::Muted);
    QFont spaced = history->font();
    spaced.setBold(true);
    spaced.setLetterSpacing(QFont::AbsoluteSpacing, 1.0);
    history->setFont(spaced);
    m_content->addSpacing(AppSpacing::sm);
    m_content->addWidget(history);
    const QList<JobStatusLog> rows = logs.hasValue() ? logs.value() : QList<JobStatusLog>{};
    if (rows.isEmpty()) {
        m_content->addWidget(wrapped(QStringLiteral("Belum ada perubahan status."),
                                     AppTextRole::BodyMedium, AppTextTone::Muted));
    }
    // The rows appear in the order the provider gives them; nothing is sorted here.
    for (const JobStatusLog &log : rows)
        m_content->addWidget(logTile(log));
    // Takes up the spare height, so a short history stays at the top instead of being spread over
    // the page.
    m_content->addStretch(1);
}

// Builds the card and, as a side effect, updates m_overdue. The comparison uses the time of this
// call, so a page left open past the deadline changes its look only at the next render().
QWidget *JobDetailPage::header(const OrderRow &order, const std::optional<QString> &customer,
                               const std::optional<JobStatus> &stage)
{
    auto *card = new BdCard;
    card->setObjectName(QStringLiteral("jobHeader"));
    auto *inner = new QWidget;
    auto *column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(AppSpacing::sm);
    auto *top = new QHBoxLayout;
    if (stage)
        top->addWidget(new JobStatusChip(*stage, false));
    top->addStretch(1);
    top->addWidget(
        wrapped(order.createdAt ? DateX::dateTime(*order.createdAt) : QStringLiteral("-"),
                AppTextRole::BodySmall, AppTextTone::Muted));
    column->addLayout(top);
    // A name made of spaces counts as no name, which avoids a row with nothing but an icon.
    if (customer && !customer->trimmed().isEmpty()) {
        auto *row = new QHBoxLayout;
        row->addWidget(icon(BdIcon::Person));
        row->addWidget(wrapped(*customer, AppTextRole::BodyMedium), 1);
        column->addLayout(row);
    }
    // Set outside the date check below, so the flag of an earlier order state does not linger once
    // the promised date is gone.
    m_overdue = JobScreenRules::isOverdue(order.promisedAt, DateX::nowUnix());
    if (order.promisedAt) {
        auto *row = new QHBoxLayout;
        row->addWidget(icon(m_overdue ? JobIcons::warning : JobIcons::schedule,
                            m_overdue ? AppTextTone::Error : AppTextTone::Muted));
        QString text = QStringLiteral("Estimasi selesai ") + DateX::date(*order.promisedAt);
        if (m_overdue)
            text += QStringLiteral(" — lewat tenggat");
        QLabel *due = wrapped(text, AppTextRole::BodyMedium,
                              m_overdue ? AppTextTone::Error : AppTextTone::Default);
        due->setObjectName(QStringLiteral("jobPromised"));
        if (m_overdue) {
            QFont semibold = due->font();
            semibold.setWeight(QFont::DemiBold);
            due->setFont(semibold);
        }
        row->addWidget(due, 1);
        column->addLayout(row);
    }
    card->setChild(inner);
    return card;
}

// Turns one log entry into a card: old stage, arrow, new stage, then time and user, note and
// photos. It resolves ids through m_stages, so render() has to fill that list first.
QWidget *JobDetailPage::logTile(const JobStatusLog &log)
{
    auto *card = new BdCard;
    card->setObjectName(QStringLiteral("jobLogTile"));
    card->setPadding(AppSpacing::md);
    auto *inner = new QWidget;
    auto *column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(AppSpacing::xs);
    auto *row = new QHBoxLayout;
    row->setSpacing(AppSpacing::xs);
    if (log.statusFrom) {
        // An earlier stage that is no longer in the list is dropped together with its arrow,
        // leaving just the target.
        if (const auto from = JobScreenRules::stageOf(m_stages, *log.statusFrom)) {
            row->addWidget(wrapped(from->name, AppTextRole::BodySmall, AppTextTone::Muted));
            row->addWidget(icon(JobIcons::arrowRight));
        }
    }
    // The target is never dropped: when its id is unknown the raw id is shown as text, so the
    // entry still says where the job went.
    if (const auto to = JobScreenRules::stageOf(m_stages, log.statusTo))
        row->addWidget(new JobStatusChip(*to, true));
    else
        row->addWidget(wrapped(log.statusTo, AppTextRole::BodySmall));
    row->addStretch(1);
    column->addLayout(row);
    column->addWidget(wrapped(DateX::dateTime(log.at) + QStringLiteral(" · ") + log.byUserName,
                              AppTextRole::BodySmall, AppTextTone::Muted));
    if (log.note && !log.note->trimmed().isEmpty()) {
        QLabel *note = wrapped(*log.note, AppTextRole::BodyMedium);
        note->setObjectName(QStringLiteral("jobLogNote"));
        column->addWidget(note);
    }
    auto *strip = new QWidget;
    auto *photos = new QHBoxLayout(strip);
    photos->setContentsMargins(0, AppSpacing::xs, 0, 0);
    photos->setSpacing(4);
    // Hidden until photos arrive, so an entry without any takes no extra space in its card.
    strip->hide();
    column->addWidget(strip);
    // The strip, not the page, is handed over with the listener, because the callback uses raw
    // pointers to the strip and its layout, and tiles are replaced while the page lives on.
    m_container.listen<PathsNotifier>(
        jobLogAttachmentsProvider(log.id), strip,
        [strip, photos](const PathsNotifier &paths) {
            if (!paths->state().hasValue() || paths->state().value().isEmpty())
                return;
            // The callback can run more than once for the same tile; clearing first keeps the
            // photos, and the trailing stretch, from being added twice.
            clearJobLayout(photos);
            for (const QString &path : paths->state().value())
                photos->addWidget(new LogThumbnail(path));
            photos->addStretch(1);
            strip->show();
        },
        true);
    card->setChild(inner);
    return card;
}

// Opens the sheet for the present stage, unless there is no order or a change is still being
// saved. The connection uses the page as its context, so it ends with the page.
void JobDetailPage::changeStatus()
{
    if (!m_order || m_busy)
        return;
    auto *body =
        new JobChangeStatusSheet(m_container, m_stages, m_order->jobStatus.value_or(QString()));
    BdBottomSheet *sheet = BdBottomSheet::open(this, body, 1.0);
    QPointer<BdBottomSheet> guard(sheet);
    connect(body, &JobChangeStatusSheet::submitted, this,
            [this, guard](const JobChangeResult &result) {
                // The sheet is tracked by a guarded pointer since it may already be gone. The
                // result belongs to the emitting call, not to a member of the sheet, so it can
                // still be used after the dismissal.
                if (guard)
                    guard->dismiss();
                apply(result);
            });
}

// Runs the change with the job's status as the page holds it at submission, not as it was when the
// sheet opened. The flag and the button are switched off before the action starts, leaving no gap
// for a second press.
void JobDetailPage::apply(const JobChangeResult &result)
{
    m_busy = true;
    if (m_change)
        m_change->setEnabled(false);
    bdRunUseCase(
        this,
        JobActions::changeStatus(m_container, m_orderId, m_order->jobStatus, result.statusId,
                                 result.note, result.photos),
        BdOutcome<int>{.busy = [this](bool busy) { m_busy = busy; },
                       .done =
                           [this](int lost) {
                               // The action yields the number of photos that were not saved, while
                               // the status itself did change. With 2 lost the message is "Status
                               // diperbarui, tetapi 2 foto gagal disimpan."; with 0 it is the
                               // plain success text.
                               if (lost > 0) {
                                   BdSnackbar::error(this, QStringLiteral("Status diperbarui, "
                                                                          "tetapi %1 foto gagal "
                                                                          "disimpan.")
                                                               .arg(lost));
                               } else {
                                   BdSnackbar::success(this, QStringLiteral("Status diperbarui"));
                               }
                           },
                       .failed =
                           [this] {
                               // After a failure the job is still in its old stage, so the same
                               // button is offered again. It is looked up through the member
                               // because a render() in between may have replaced or removed it.
                               if (m_change)
                                   m_change->setEnabled(true);
                           },
                       .describe = bdErrorCode});
}

// Waits for the customer's contact, then builds a chat link with the notice and hands it to the
// launcher. Each way this can end without a chat shows its own message.
void JobDetailPage::notifyWhatsApp()
{
    if (!m_order)
        return;
    const std::optional<JobStatus> stage =
        JobScreenRules::stageOf(m_stages, m_order->jobStatus.value_or(QString()));
    // Number and stage name are copied before the wait, because a render() in the meantime may
    // replace m_order and m_stages; the notice speaks of the job as it was when the button was
    // pressed.
    const QString number = m_order->number;
    const QString stageName = stage ? stage->name : QString();
    whenFinished(
        settledRead(m_container, jobCustomerProvider(m_orderId)), this,
        [this, number, stageName](QFuture<CustomerContact> done) {
            CustomerContact contact;
            try {
                // A failed read is rethrown by result(), so this is where it surfaces; its code is
                // shown and no link is built.
                contact = done.result();
            } catch (...) {
                BdSnackbar::error(this, errorCode(std::current_exception()));
                return;
            }
            const std::optional<QString> phone = JobScreenRules::whatsAppNumber(contact.phone);
            // A contact without a usable number is an ordinary case, hence an info message and not
            // an error.
            if (!phone) {
                BdSnackbar::info(
                    this,
                    QStringLiteral("Pelanggan pada transaksi ini belum punya nomor WhatsApp."));
                return;
            }
            const QString base = m_container.read(jobNoticeChatUrlProvider);
            const JobUrlLauncher launch = m_container.read(jobUrlLauncherProvider);
            const QString url = JobScreenRules::noticeUrl(
                base, *phone, JobScreenRules::noticeMessage(contact.name, number, stageName));
            // Without a chat address in the build there is nothing to open.
            if (base.isEmpty() || !launch || !launch(url))
                BdSnackbar::error(this, QStringLiteral("Tidak dapat membuka WhatsApp"));
        });
}
