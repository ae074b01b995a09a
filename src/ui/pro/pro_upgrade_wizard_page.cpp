/*
 * Draws the cloud migration screen from a handful of state fields and runs the migration behind
 * it. render() throws the whole content away and builds it again from the run flags, the last
 * reported steps and progress, the error text and the subscription record, so a changed field
 * becomes visible only at the next render(). migrate() starts a run; its reports return through
 * applyReport() on the GUI thread, and its end through the callbacks handed to bdRunUseCase(). The
 * widget pointers and status texts describe the view drawn last and are replaced with it.
 */
#include "ui/pro/pro_upgrade_wizard_page.h"

#include "ui/core/navigation/router/route_page_registry.h"
#include "ui/core/navigation/app_shell.h"
#include "ui/core/navigation/pushed_page.h"
#include "application/core/app_mode/app_mode_providers.h"
#include "application/pro/pro_migration_providers.h"
#include "application/core/sync/sync_service_providers.h"
#include "ui/core/theme/app_theme.h"
#include "ui/core/widgets/bd_button.h"
#include "ui/core/widgets/bd_card.h"
#include "ui/core/widgets/bd_icon_label.h"
#include "ui/core/widgets/bd_icons.h"
#include "ui/core/widgets/bd_use_case.h"
#include "ui/backup/backup_page.h"
#include "application/pro/pro_upgrade.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QScrollArea>
#include <QVBoxLayout>

#include <QApplication>

#include <algorithm>
#include <cmath>

const QString ProUpgradeWizardPage::title = QStringLiteral("Migrasi ke Cloud (Pro)");
// Stored as m_error when no run could be started, so the banner reads "Migrasi berhenti: Mode Pro
// belum aktif untuk akun ini."
const QString ProUpgradeWizardPage::notAvailableText =
    QStringLiteral("Mode Pro belum aktif untuk akun ini.");

namespace {

const QString stoppedPrefix = QStringLiteral("Migrasi berhenti: ");
// A failure that carries no words of its own.
const QString unknownFailureText = QStringLiteral("Kesalahan tidak dikenal.");
// For a run that ended without an exception but left at least one step in Error; a run that threw
// gets stoppedPrefix and its own text instead.
const QString partialText = QStringLiteral(
    "Sebagian data belum terunggah (lihat langkah bertanda merah). Tekan \"Coba Lagi\" untuk "
    "melanjutkan — aman diulang.");
const QString successText = QStringLiteral(
    "Migrasi selesai. Semua data tersinkron ke cloud. Saat online, perubahan berikutnya ditulis "
    "langsung ke cloud. Data yang dibuat saat offline dikirim manual dari Status Sinkronisasi.");
// Stands alone in the already-migrated view, whereas successText closes a run made on this page.
const QString migratedText = QStringLiteral(
    "Data sudah dimigrasikan ke cloud. Tidak perlu migrasi lagi — perubahan online berikutnya "
    "ditulis langsung ke cloud. Antrian offline dikirim manual dari Status Sinkronisasi.");

// The label has no parent yet: the caller has to put it into a layout, which hands it to that
// layout's widget.
QLabel *wrapped(const QString &text, AppTextRole role = AppTextRole::BodyMedium)
{
    auto *label = new QLabel(text);
    label->setWordWrap(true);
    AppTheme::setTextRole(label, role);
    return label;
}

BdIconLabel *mark(BdIcon icon, AppTextTone tone, int side = 24)
{
    auto *label = new BdIconLabel;
    label->setIcon(BdIcons::icon(icon));
    label->setTone(tone);
    label->setIconSize(side);
    return label;
}

// A card with a mark at the start and a wrapped text beside it.
BdCard *iconCard(BdIconLabel *icon, QLabel *text, QWidget *trailing = nullptr)
{
    auto *card = new BdCard;
    auto *body = new QWidget;
    auto *row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    // Top alignment keeps the mark beside the first line when the text wraps over several; the
    // stretch of 1 on the text gives it the width left by the mark and the trailing widget.
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addWidget(text, 1);
    if (trailing)
        row->addWidget(trailing, 0, Qt::AlignVCenter);
    card->setChild(body);
    return card;
}

} // namespace

ProUpgradeWizardPage::ProUpgradeWizardPage(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
{
    setObjectName(QStringLiteral("proUpgradeWizardPage"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea;
    // The content follows the viewport's width, so the wrapped labels break their lines to fit;
    // with the horizontal bar switched off, wider content could not be scrolled into view.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *scrolled = new QWidget;
    m_body = new QVBoxLayout(scrolled);
    m_body->setContentsMargins(16, 16, 16, 16);
    m_body->setSpacing(12);
    scroll->setWidget(scrolled);
    column->addWidget(scroll, 1);

    // The notifier passed in is ignored because render() reads the record again through
    // tenantMigrated(). This redraw is what enables the start button, or swaps in the
    // already-migrated view, when the record arrives after the page has opened.
    m_container.listen<std::shared_ptr<SubscriptionRecordNotifier>>(
        subscriptionRecordProvider, this,
        [this](const std::shared_ptr<SubscriptionRecordNotifier> &) { render(); });
    render();
}

// Location and pushed flag come from the route here, while push() supplies fixed ones for a page
// opened on top of another.
QWidget *ProUpgradeWizardPage::shellPage(const RoutePageContext &context, QWidget *parent)
{
    AppShellOptions options;
    options.title = title;
    options.body = new ProUpgradeWizardPage(context.container);
    return new AppShell(context.container, context.location, context.pushed, std::move(options),
                        parent);
}

void ProUpgradeWizardPage::push(ProviderContainer &container, QWidget *from)
{
    AppShellOptions options;
    options.title = title;
    options.body = new ProUpgradeWizardPage(container);
    PushedPage::push(from, new AppShell(container, QStringLiteral("/accountMigrationPage"), true,
                                        std::move(options)));
}

// Three answers: no value while the subscription record is not known, otherwise whether it notes a
// cloud migration. Callers must keep "unknown" apart from "no", since the start button stays
// disabled for the first and works for the second.
std::optional<bool> ProUpgradeWizardPage::tenantMigrated() const
{
    const std::optional<SubscriptionInfo> record =
        m_container.read(subscriptionRecordProvider)->state();
    if (!record)
        return std::nullopt;
    return record->hasCloudMigration;
}

// An unknown record counts as not migrated here, so the wizard shows meanwhile. The tests on steps
// and running keep a run made on this page in view: if the record turns to migrated during or
// after it, the step list and the closing banner are not replaced by the short notice.
bool ProUpgradeWizardPage::showsAlreadyMigrated() const
{
    return tenantMigrated().value_or(false) && m_steps.isEmpty() && !m_running;
}

// False for an empty list, so a run that finished without reporting a step counts as a full
// success.
bool ProUpgradeWizardPage::anyError() const
{
    return std::any_of(m_steps.begin(), m_steps.end(), [](const MigrationStep &step) {
        return step.status == MigrationStepStatus::Error;
    });
}

QString ProUpgradeWizardPage::statusText(const MigrationStep &step)
{
    switch (step.status) {
    case MigrationStepStatus::Pending:
        return QStringLiteral("Menunggu");
    case MigrationStepStatus::Running:
        return QStringLiteral("Proses…");
    case MigrationStepStatus::Done:
        return QStringLiteral("Done");
    case MigrationStepStatus::Error:
        // A missing and an empty error text are treated alike, so a failed row never has a blank
        // status.
        return step.error && !step.error->isEmpty() ? *step.error : QStringLiteral("Gagal");
    }
    // Reached only by a value outside the enumerators. With no default case in the switch,
    // compilers can warn when a new status is added and not handled.
    return {};
}

QString ProUpgradeWizardPage::progressText() const
{
    return m_progressLabel ? m_progressLabel->text() : QString();
}

QString ProUpgradeWizardPage::bannerText() const
{
    return m_bannerLabel ? m_bannerLabel->text() : QString();
}

BdButton *ProUpgradeWizardPage::startButton() const
{
    return m_start;
}

QStringList ProUpgradeWizardPage::stepStatusTexts() const
{
    return m_statusTexts;
}

// Must run on the GUI thread and after the state fields are set, as it reads them and keeps
// nothing of the previous view.
void ProUpgradeWizardPage::render()
{
    // takeAt() hands the item over to the caller, and deleting a layout item does not delete its
    // widget, so both are deleted. For the stretch at the end widget() is null, which delete
    // accepts.
    while (QLayoutItem *item = m_body->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // These pointed into the widgets just deleted. A part the new view leaves out stays null,
    // which the accessors report as an absent widget or an empty text.
    m_bar = nullptr;
    m_progressLabel = nullptr;
    m_bannerLabel = nullptr;
    m_start = nullptr;
    m_backup = nullptr;
    m_done = nullptr;
    // stepRow() appends to this list, so without the reset the texts of the previous view would
    // stay in front of the new ones.
    m_statusTexts.clear();

    // This view ends the method early: no start button, backup button or progress bar exists in
    // it.
    if (showsAlreadyMigrated()) {
        m_body->addWidget(
            iconCard(mark(BdIcon::CloudSync, AppTextTone::Primary), wrapped(migratedText)));
        m_done = new BdButton(QStringLiteral("Selesai"), BdButtonVariant::Primary);
        m_done->setObjectName(QStringLiteral("migrationDoneButton"));
        m_done->setOnPressed([this] {
            // Nothing below a route page: only a pushed page closes.
            if (PushedPage::top(this))
                PushedPage::pop(this);
        });
        m_body->addWidget(m_done);
        m_body->addStretch(1);
        return;
    }

    auto *intro = new BdCard;
    auto *introBody = new QWidget;
    auto *introColumn = new QVBoxLayout(introBody);
    introColumn->setContentsMargins(0, 0, 0, 0);
    introColumn->setSpacing(8);
    introColumn->addWidget(
        wrapped(QStringLiteral("Unggah data ke cloud"), AppTextRole::TitleMedium));
    introColumn->addWidget(wrapped(QStringLiteral(
        "Data lokal Anda (produk, pelanggan, transaksi, stok, keuangan, pengaturan) diunggah ke "
        "cloud agar bisa diakses multi-perangkat & multi-cabang. Aman & dapat diulang — data "
        "lokal tidak dihapus.")));
    intro->setChild(introBody);
    m_body->addWidget(intro);

    m_backup = new BdButton(QStringLiteral("Backup"), BdButtonVariant::Text);
    m_backup->setObjectName(QStringLiteral("migrationBackupButton"));
    m_backup->setExpand(false);
    // A button without a handler is disabled.
    if (!m_running)
        m_backup->setOnPressed([this] { BackupPage::push(m_container, this); });
    m_body->addWidget(iconCard(
        mark(BdIcon::VerifiedUser, AppTextTone::Primary),
        wrapped(QStringLiteral("Disarankan cadangkan (backup) dulu sebelum migrasi.")), m_backup));

    // In a first run the card appears with the first report that carries steps, not at the press
    // of the button.
    if (!m_steps.isEmpty())
        m_body->addWidget(progressCard());
    if (QWidget *shown = banner())
        m_body->addWidget(shown);

    // The button goes away only after a complete success. A run that finished with a failed step,
    // or one that threw and so never set m_finished, keeps it for another attempt.
    if (!(m_finished && !anyError())) {
        // Running is tested first because m_attempted is already true during the first run;
        // otherwise that run would show "Coba Lagi".
        const QString label = m_running     ? QStringLiteral("Memproses…")
                              : m_attempted ? QStringLiteral("Coba Lagi")
                                            : QStringLiteral("Mulai Migrasi ke Cloud");
        m_start = new BdButton(label, BdButtonVariant::Primary);
        m_start->setObjectName(QStringLiteral("migrationStartButton"));
        m_start->setIcon(BdIcons::icon(BdIcon::CloudUpload));
        // The record decides whether a run may wipe live cloud data: wait until it is known.
        if (!m_running && tenantMigrated().has_value())
            m_start->setOnPressed([this] { migrate(); });
        m_body->addWidget(m_start);
    }
    m_body->addStretch(1);
}

// Called by render() only when there are steps. It sets m_progressLabel and m_bar and, through
// stepRow(), fills m_statusTexts in the order of the rows.
QWidget *ProUpgradeWizardPage::progressCard()
{
    auto *card = new BdCard;
    card->setObjectName(QStringLiteral("migrationProgressCard"));
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    auto *head = new QHBoxLayout;
    head->addWidget(wrapped(QStringLiteral("Progres migrasi"), AppTextRole::TitleSmall), 1);
    // m_progress is a fraction of 1, rounded to whole percent: 0.456 gives 45.6 and shows "46%".
    m_progressLabel =
        new QLabel(QString::number(int(std::lround(m_progress * 100))) + QStringLiteral("%"));
    AppTheme::setTextRole(m_progressLabel, AppTextRole::TitleSmall);
    AppTheme::setTextTone(m_progressLabel, AppTextTone::Primary);
    head->addWidget(m_progressLabel);
    column->addLayout(head);

    m_bar = new QProgressBar;
    m_bar->setObjectName(QStringLiteral("migrationProgressBar"));
    m_bar->setTextVisible(false);
    m_bar->setFixedHeight(8);
    const QColor primary = QColor::fromRgba(AppTheme::current().colors.primary);
    const QColor track = QColor::fromRgba(AppTheme::current().colors.outline);
    // The radius of 4 is half the fixed height of 8, which makes the ends round; change the two
    // together. HexArgb keeps the alpha of the theme colours.
    m_bar->setStyleSheet(QStringLiteral("QProgressBar{border:none;border-radius:4px;background:%1;}"
                                        "QProgressBar::chunk{border-radius:4px;background:%2;}")
                             .arg(track.name(QColor::HexArgb), primary.name(QColor::HexArgb)));
    // Exactly 0: no value yet, the bar moves.
    if (m_progress == 0.0) {
        // Qt draws a progress bar whose minimum and maximum are both 0 as a busy indicator.
        m_bar->setRange(0, 0);
    } else {
        // A thousand steps move the bar more finely than the percent text: 0.456 sets 456. The
        // clamp matters because QProgressBar ignores a value outside its range.
        m_bar->setRange(0, 1000);
        m_bar->setValue(int(std::lround(std::clamp(m_progress, 0.0, 1.0) * 1000)));
    }
    column->addWidget(m_bar);

    for (const MigrationStep &step : std::as_const(m_steps))
        column->addWidget(stepRow(step));
    card->setChild(body);
    return card;
}

// One tone serves both the mark and the status text, so a failed step is red at both ends of its
// row where the theme's error tone is red.
QWidget *ProUpgradeWizardPage::stepRow(const MigrationStep &step)
{
    auto *row = new QWidget;
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 2, 0, 2);
    line->setSpacing(10);
    AppTextTone tone = AppTextTone::Default;
    BdIcon icon = BdIcon::Schedule;
    switch (step.status) {
    case MigrationStepStatus::Pending:
        tone = AppTextTone::Muted;
        icon = BdIcon::Schedule;
        break;
    case MigrationStepStatus::Running:
        tone = AppTextTone::Default;
        icon = BdIcon::Refresh;
        break;
    case MigrationStepStatus::Done:
        tone = AppTextTone::Primary;
        icon = BdIcon::CheckCircle;
        break;
    case MigrationStepStatus::Error:
        tone = AppTextTone::Error;
        icon = BdIcon::ErrorOutline;
        break;
    }
    line->addWidget(mark(icon, tone, 18));
    auto *label = new QLabel(step.label);
    label->setWordWrap(true);
    AppTheme::setTextRole(label, AppTextRole::BodyMedium);
    line->addWidget(label, 1);
    const QString text = statusText(step);
    auto *status = new QLabel(text);
    status->setWordWrap(true);
    status->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // A step's error text can be long; the cap makes it wrap in its own column instead of
    // squeezing the step's label.
    status->setMaximumWidth(180);
    AppTheme::setTextRole(status, AppTextRole::BodySmall);
    AppTheme::setTextTone(status, tone);
    line->addWidget(status);
    m_statusTexts << text;
    return row;
}

// Returns null when there is nothing to tell, before a first run and during a run. The error is
// tested first, so a start that was refused shows its reason even if an earlier run had finished.
QWidget *ProUpgradeWizardPage::banner()
{
    BdIcon icon = BdIcon::CheckCircle;
    AppTextTone tone = AppTextTone::Primary;
    QString text;
    if (m_error) {
        icon = BdIcon::ErrorOutline;
        tone = AppTextTone::Error;
        text = stoppedPrefix + *m_error;
    } else if (m_finished && anyError()) {
        icon = BdIcon::ErrorOutline;
        tone = AppTextTone::Error;
        text = partialText;
    } else if (m_finished) {
        text = successText;
    } else {
        return nullptr;
    }
    m_bannerLabel = wrapped(text);
    BdCard *card = iconCard(mark(icon, tone), m_bannerLabel);
    card->setObjectName(QStringLiteral("migrationBanner"));
    return card;
}

// Each report replaces the whole step list and is not merged into the old one, so it has to carry
// all steps.
void ProUpgradeWizardPage::applyReport(const QList<MigrationStep> &steps, double progress)
{
    m_steps = steps;
    m_progress = progress;
    render();
}

// Being public, it can be called without the button, so it guards against a second run itself. It
// does not check the subscription record; that condition sits in render(), on the button's
// handler.
void ProUpgradeWizardPage::migrate()
{
    if (m_running)
        return;
    // The run may outlive the page, so its reports hold this guarded pointer, which turns null
    // when the page is deleted, and not a bare this.
    const QPointer<ProUpgradeWizardPage> page(this);
    // Steps and fraction are copied into the queued call because the references may be gone by the
    // time it runs. The application object is its target, as it does not depend on the page being
    // alive.
    ProMigrationService::Progress report = [page](const QList<MigrationStep> &steps,
                                                  double fraction) {
        // From the run's thread; dropped once the page is gone.
        QMetaObject::invokeMethod(
            qApp,
            [page, steps, fraction] {
                // Tested here, on the GUI thread where the page is also destroyed, so the page
                // cannot vanish between the test and the call.
                if (page)
                    page->applyReport(steps, fraction);
            },
            Qt::QueuedConnection);
    };
    const std::optional<QFuture<void>> run = ProUpgrade::migrate(m_container, report);
    if (!run) {
        // No run exists, so the run flags stay as they were: the button remains usable and, before
        // any attempt, keeps its first label.
        m_error = notAvailableText;
        render();
        return;
    }
    // Set before the render() below, which then draws the start and backup buttons disabled.
    // m_steps is left alone, so on a repeat the old rows stay until the first new report.
    m_running = true;
    m_attempted = true;
    m_finished = false;
    m_error.reset();
    render();
    // Reports queued before the end are delivered first: the outcome comes after them.
    bdRunUseCase(this, *run,
                 BdOutcome<void>{.busy = [this](bool busy) { m_running = busy; },
                                 .done =
                                     [this] {
                                         // Means only that the run came to its end; whether it was
                                         // a full success is decided from the steps by anyError().
                                         m_finished = true;
                                         render();
                                     },
                                 .describe =
                                     [](const std::exception_ptr &error) {
                                         // An empty text would leave the banner with nothing after
                                         // its prefix.
                                         const QString text = failureTextOf(error);
                                         return text.isEmpty() ? unknownFailureText : text;
                                     },
                                 .show =
                                     [this](const QString &problem) {
                                         m_error = problem;
                                         render();
                                     }});
}
