/*
 * Shows the settings screen for the job module: its on/off switch and its stages, which can be
 * added, edited, moved and deleted. The page holds no truth of its own: render() copies the module
 * flag and the stage list from their providers and rebuilds the tiles. User actions go the other
 * way, through JobActions, and the provider listeners set up in the constructor bring the result
 * back by calling render() again. The form never writes either; it emits a finished JobStatus, and
 * edit() closes the sheet and stores it.
 */
#include "ui/jobs/job_status_page.h"

#include "ui/core/navigation/router/route_page_registry.h"
#include "ui/core/navigation/app_shell.h"
#include "ui/core/theme/app_theme.h"
#include "foundation/utils/id_gen.h"
#include "ui/core/widgets/bd_bottom_sheet.h"
#include "ui/core/widgets/bd_button.h"
#include "ui/core/widgets/bd_card.h"
#include "ui/core/widgets/bd_confirm.h"
#include "ui/core/widgets/bd_icon_button.h"
#include "ui/core/widgets/bd_icon_label.h"
#include "ui/core/widgets/bd_icons.h"
#include "ui/core/widgets/bd_snackbar.h"
#include "ui/core/widgets/bd_switch_tile.h"
#include "ui/core/widgets/bd_text_field.h"
#include "ui/core/widgets/bd_use_case.h"
#include "application/jobs/job_actions.h"
#include "application/jobs/job_providers.h"
#include "application/jobs/job_screen_rules.h"
#include "ui/jobs/job_widgets.h"
#include "ui/jobs/widgets/job_status_chip.h"
#include "application/settings/feature_flags.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QTimer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <memory>
#include <utility>

namespace {

// Wrapping matters inside the page's resizable scroll area: an unwrapped QLabel asks for the full
// width of its text, so one long sentence would widen the whole column.
QLabel *wrapped(const QString &text, AppTextRole role, AppTextTone tone = AppTextTone::Default)
{
    return jobLabel(text, role, tone, true);
}

using StagesNotifier = std::shared_ptr<FutureNotifier<QList<JobStatus>>>;

// Starts from the font the label already has and changes only the weight, so family and size stay
// as they were.
QLabel *bold(const QString &text, AppTextRole role)
{
    QLabel *label = wrapped(text, role);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

// A round colour of the palette; the chosen one has a thick ring and a check mark.
class Swatch final : public QAbstractButton
{
public:
    // Keeps the colour in two forms: parsed for painting, and as the raw text in the "colour"
    // property, which JobStatusForm::choose() compares to find the swatch to mark.
    Swatch(const QString &label, const QString &argb)
        : m_colour(jobStageColour(argb))
    {
        setToolTip(label);
        setProperty("colour", argb);
        setCheckable(true);
        setFixedSize(40, 40);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppColorScheme &colors = AppTheme::current().colors;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The pen is centred on the outline, so the circle is pulled in by half its width. A
        // chosen swatch has a 3-pixel ring and an inset of 1.5, which puts the outer edge of the
        // ring exactly on the widget's border; without the inset the ring would be clipped.
        const int ring = isChecked() ? 3 : 1;
        painter.setPen(QPen(toColor(isChecked() ? colors.onSurface : colors.outline), ring));
        painter.setBrush(toColor(m_colour));
        painter.drawEllipse(
            QRectF(rect()).adjusted(ring / 2.0, ring / 2.0, -ring / 2.0, -ring / 2.0));
        // The mark is centred only for the fixed 40 by 40 size: 10 before it, 20 for the mark and
        // 10 after it.
        if (isChecked())
            BdIcons::paint(painter, QRectF(10, 10, 20, 20), BdIcon::Check, Qt::white);
    }

private:
    QRgb m_colour;
};

} // namespace

// Starts with the colour stored on the stage, or the palette's first entry when there is none, so
// the palette must not be empty for a new stage. The input widgets hold the name and both flags
// until save() reads them; only the colour lives in a field of its own.
JobStatusForm::JobStatusForm(const std::optional<JobStatus> &existing, qint64 sortHint,
                             QWidget *parent)
    : QWidget(parent)
    , m_existing(existing)
    , m_sortHint(sortHint)
    , m_colour(existing && existing->color
                   ? *existing->color
                   : QString::fromLatin1(JobScreenRules::stagePalette().first().argb))
{
    setObjectName(QStringLiteral("jobStatusForm"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(AppSpacing::lg, AppSpacing::sm, AppSpacing::lg, AppSpacing::lg);
    column->setSpacing(AppSpacing::md);
    column->addWidget(
        bold(existing ? QStringLiteral("Ubah Tahapan") : QStringLiteral("Tahapan Baru"),
             AppTextRole::TitleMedium));
    column->addWidget(
        wrapped(QStringLiteral("Buat nama dan penanda yang mudah dipahami oleh tim kasir."),
                AppTextRole::BodySmall, AppTextTone::Muted));
    m_name = new BdTextField;
    m_name->setLabel(QStringLiteral("Nama tahapan"));
    m_name->setHint(QStringLiteral("mis. Menunggu Sparepart"));
    if (existing)
        m_name->setText(existing->name);
    column->addWidget(m_name);
    column->addWidget(wrapped(QStringLiteral("Warna penanda"), AppTextRole::LabelLarge));
    auto *swatchBox = new QWidget;
    auto *swatches = new JobWrapLayout(AppSpacing::sm, swatchBox);
    for (const JobScreenRules::PaletteColour &colour : JobScreenRules::stagePalette()) {
        auto *swatch =
            new Swatch(QString::fromUtf8(colour.label), QString::fromLatin1(colour.argb));
        // The handler captures its own copy of the text, because it runs long after the loop
        // variable is gone.
        const QString argb = QString::fromLatin1(colour.argb);
        connect(swatch, &QAbstractButton::clicked, this, [this, argb] { choose(argb); });
        swatches->addWidget(swatch);
        m_swatches << swatch;
    }
    column->addWidget(swatchBox);
    m_final = new BdSwitchTile(QStringLiteral("Tahap akhir"));
    m_final->setSubtitle(QStringLiteral("Pekerjaan keluar dari papan aktif (mis. Selesai)"));
    // A new stage starts with this flag and the notice flag off; an edited one shows its stored
    // values.
    m_final->setValue(existing && existing->isFinal);
    // The new value is written back to the tile because save() reads the flag from there; the form
    // keeps no second copy.
    m_final->setOnChanged([this](bool on) { m_final->setValue(on); });
    column->addWidget(m_final);
    m_notify = new BdSwitchTile(QStringLiteral("Tawarkan notifikasi WhatsApp"));
    m_notify->setSubtitle(QStringLiteral("Munculkan tombol kabari pelanggan pada tahap ini"));
    m_notify->setValue(existing && existing->notify);
    m_notify->setOnChanged([this](bool on) { m_notify->setValue(on); });
    column->addWidget(m_notify);
    m_save = new BdButton(QStringLiteral("Simpan"));
    m_save->setOnPressed([this] { save(); });
    column->addWidget(m_save);
    // Must come after the loop that fills m_swatches, or no swatch would be marked at the start.
    choose(m_colour);
    if (!existing)
        m_name->setFocus();
}

// Resets the check state of every swatch, which keeps at most one colour marked as long as the
// palette has no duplicates. It also puts the mark back when the chosen swatch is clicked again,
// since a checkable button unchecks itself on that click. Case is ignored, so a stored "ff6b7280"
// matches "FF6B7280".
void JobStatusForm::choose(const QString &colour)
{
    m_colour = colour;
    // A colour outside the palette stays chosen with no swatch marked.
    for (QAbstractButton *swatch : std::as_const(m_swatches))
        swatch->setChecked(
            swatch->property("colour").toString().compare(colour, Qt::CaseInsensitive) == 0);
}

// Builds the stage and hands it out through submitted() without storing it. A name that is empty
// or only spaces shows an error and returns before the signal, so the sheet stays open with the
// input intact.
void JobStatusForm::save()
{
    const QString name = m_name->text().trimmed();
    if (name.isEmpty()) {
        BdSnackbar::error(this, QStringLiteral("Nama tahapan wajib diisi"));
        return;
    }
    JobStatus stage;
    // Keeping the id makes the later upsert hit the same stage; a fresh id makes it a new one.
    stage.id = m_existing ? m_existing->id : IdGen::v4();
    stage.name = name;
    stage.color = m_colour;
    stage.isFinal = m_final->value();
    stage.notify = m_notify->value();
    // Editing never changes the position. A new stage takes the hint: with four stages listed, the
    // add button passes 4.
    stage.sort = m_existing ? m_existing->sort : m_sortHint;
    stage.isDeleted = false;
    // Keep this last: the handler in edit() dismisses the sheet that holds this form.
    Q_EMIT submitted(stage);
}

// Builds the fixed frame once; the tiles, the switch value and the add button's visibility are
// left to render(). The widgets that render() touches must exist before the listeners are
// registered and before the call at the end.
JobStatusPage::JobStatusPage(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
{
    setObjectName(QStringLiteral("jobStatusPage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(AppSpacing::lg, AppSpacing::lg, AppSpacing::lg, 0);
    column->setSpacing(AppSpacing::md);

    auto *section = new BdCard;
    auto *sectionBody = new QWidget;
    auto *sectionColumn = new QVBoxLayout(sectionBody);
    sectionColumn->setContentsMargins(0, 0, 0, 0);
    auto *titleRow = new QHBoxLayout;
    auto *taskIcon = new BdIconLabel;
    taskIcon->setIcon(BdIcons::icon(JobIcons::task));
    taskIcon->setTone(AppTextTone::Primary);
    titleRow->addWidget(taskIcon);
    titleRow->addWidget(bold(QStringLiteral("Operasional Pekerjaan"), AppTextRole::TitleSmall), 1);
    sectionColumn->addLayout(titleRow);
    sectionColumn->addWidget(
        wrapped(QStringLiteral("Pantau progres pesanan jasa melalui tahapan yang "
                               "sesuai dengan alur kerja usaha Anda."),
                AppTextRole::BodySmall, AppTextTone::Muted));
    m_switch = new BdSwitchTile(QStringLiteral("Aktifkan Daftar Pekerjaan"));
    m_switch->setObjectName(QStringLiteral("jobModuleSwitch"));
    m_switch->setSubtitle(
        QStringLiteral("Tampilkan menu Daftar Pekerjaan dan penanda di transaksi."));
    m_switch->setOnChanged([this](bool on) { setModule(on); });
    sectionColumn->addWidget(m_switch);
    section->setChild(sectionBody);
    column->addWidget(section);

    column->addSpacing(AppSpacing::sm);
    column->addWidget(bold(QStringLiteral("Tahapan pengerjaan"), AppTextRole::TitleSmall));
    column->addWidget(
        wrapped(QStringLiteral("Urutan menentukan susunan kolom di papan. Tahapan "
                               "bertanda \"akhir\" tidak ditampilkan di papan aktif."),
                AppTextRole::BodySmall, AppTextTone::Muted));
    auto *list = new QWidget;
    m_list = new QVBoxLayout(list);
    m_list->setContentsMargins(0, 0, 0, 0);
    m_list->setSpacing(8);
    column->addWidget(list);
    // An empty spacer whose height render() sets, so that the last tile can be scrolled clear of
    // the floating button.
    m_foot = new QWidget;
    column->addWidget(m_foot);
    column->addStretch(1);

    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(content);
    layout->addWidget(scroll);

    // Put in no layout here: shellPage() passes it to the shell as the floating action.
    auto *add = new BdButton(QStringLiteral("Tahapan"), this);
    add->setObjectName(QStringLiteral("jobStageAdd"));
    add->setIcon(BdIcons::icon(BdIcon::Add));
    // The count is read when the button is pressed, not when the page is built, so it follows the
    // latest render().
    add->setOnPressed([this] { edit(std::nullopt, qint64(m_stages.size())); });
    m_add = add;

    container.listen<bool>(featureEnabledProvider(QString(FeatureKeys::JobStatus)), this,
                           [this](bool) { render(); });
    container.listen<StagesNotifier>(jobStatusesProvider, this,
                                     [this](const StagesNotifier &) { render(); });
    // Fills the page at once from the current provider state instead of waiting for a change.
    render();
}

// Creates the page without a parent and passes it to the shell as its body, together with the
// page's own add button. Both come from the same instance, so the button opens the form on the
// page being shown.
QWidget *JobStatusPage::shellPage(const RoutePageContext &context, QWidget *parent)
{
    auto *page = new JobStatusPage(context.container);
    AppShellOptions options;
    options.title = QStringLiteral("Daftar Pekerjaan");
    options.body = page;
    options.floatingAction = page->m_add;
    return new AppShell(context.container, context.location, context.pushed, std::move(options),
                        parent);
}

// Sets the add button's visibility again on the next turn of the event loop, so that m_on has the
// last word after the current resize work. The page is the timer's context, so the callback is
// dropped if the page is destroyed first.
void JobStatusPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The scaffold shows its floating action again whenever it places it.
    QTimer::singleShot(0, this, [this] { m_add->setVisible(m_on); });
}

// Looks the form up in the open sheet instead of storing a pointer that could dangle after the
// sheet closes. Gives null when no sheet is open or when the open one holds no stage form.
JobStatusForm *JobStatusPage::form() const
{
    BdBottomSheet *open = BdBottomSheet::shownOn(this);
    return open ? open->findChild<JobStatusForm *>() : nullptr;
}

// Rebuilds everything that depends on the module flag or the stages. It can run at any time, from
// either listener or after a failed switch change, so it starts by dropping the old tiles and
// keeps nothing from the previous run.
void JobStatusPage::render()
{
    m_on = m_container.read(featureEnabledProvider(QString(FeatureKeys::JobStatus)));
    const auto &state = m_container.read(jobStatusesProvider)->state();
    // A state without a value counts as an empty list, so the empty card is shown for it too.
    m_stages = state.hasValue() ? state.value() : QList<JobStatus>{};
    m_switch->setValue(m_on);
    m_add->setVisible(m_on);
    // Room under the list for the floating button while it shows.
    m_foot->setFixedHeight(m_on ? 112 : 32);
    clearJobLayout(m_list);
    // These pointers refer to widgets that were just scheduled for deletion, so they are dropped
    // together with them.
    m_tiles.clear();
    m_seed = nullptr;
    if (m_stages.isEmpty()) {
        auto *card = new BdCard;
        card->setObjectName(QStringLiteral("jobStagesEmpty"));
        auto *body = new QWidget;
        auto *column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(wrapped(m_on ? QStringLiteral("Belum ada tahapan.")
                                       : QStringLiteral("Aktifkan fitur ini untuk mengisi tahapan "
                                                        "bawaan."),
                                  AppTextRole::BodyMedium, AppTextTone::Muted));
        // The defaults can be filled in only while the module is on; otherwise the card just tells
        // the user to switch it on.
        if (m_on) {
            auto *seed =
                new BdButton(QStringLiteral("Isi Tahapan Bawaan"), BdButtonVariant::Secondary);
            seed->setOnPressed(
                [this] { afterWrite(JobActions::seedDefaultStatuses(m_container)); });
            column->addWidget(seed, 0, Qt::AlignLeft);
            m_seed = seed;
        }
        card->setChild(body);
        m_list->addWidget(card);
        return;
    }
    for (int i = 0; i < m_stages.size(); ++i) {
        // A copy, because the tap and delete handlers keep it after m_stages has been replaced.
        const JobStatus stage = m_stages.at(i);
        auto *card = new BdCard;
        card->setObjectName(QStringLiteral("jobStageTile"));
        card->setPadding(QMargins(AppSpacing::md, AppSpacing::sm, AppSpacing::sm, AppSpacing::sm));
        card->setOnTap([this, stage] { edit(stage); });
        auto *body = new QWidget;
        auto *row = new QHBoxLayout(body);
        row->setContentsMargins(0, 0, 0, 0);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(new JobStatusChip(stage, true), 0, Qt::AlignLeft);
        const QString note = JobScreenRules::stageNote(stage);
        if (!note.isEmpty())
            texts->addWidget(wrapped(note, AppTextRole::BodySmall, AppTextTone::Muted));
        row->addLayout(texts, 1);
        // Also appends the button to the row, so the order of the calls is the order on screen.
        const auto button = [&](BdIcon glyph, const QString &tip) {
            auto *b = new BdIconButton(BdIcons::icon(glyph));
            b->setToolTip(tip);
            row->addWidget(b);
            return b;
        };
        // Braced initialisers are evaluated from left to right, so the buttons appear as up, down,
        // delete and land in the matching fields of TileButtons.
        TileButtons buttons{card, button(JobIcons::arrowUp, QStringLiteral("Naikkan")),
                            button(JobIcons::arrowDown, QStringLiteral("Turunkan")),
                            button(BdIcon::Delete, QStringLiteral("Hapus"))};
        // The ends of the list have nowhere to go. With three stages, tile 0 has up disabled, and
        // tile 2 has down disabled because 2 + 1 < 3 is false.
        buttons.up->setEnabled(i > 0);
        buttons.down->setEnabled(i + 1 < m_stages.size());
        // The captured index is a position in the list of this render. It stays right because list
        // and tiles are always replaced together.
        connect(buttons.up, &QAbstractButton::clicked, this, [this, i] { move(i, i - 1); });
        connect(buttons.down, &QAbstractButton::clicked, this, [this, i] { move(i, i + 1); });
        connect(buttons.remove, &QAbstractButton::clicked, this, [this, stage] { remove(stage); });
        card->setChild(body);
        m_list->addWidget(card);
        m_tiles << buttons;
    }
}

// Shows the new position at once, before the write has finished. If the write fails, render()
// reads the stored flag again and puts the switch back.
void JobStatusPage::setModule(bool on)
{
    m_switch->setValue(on);
    bdRunUseCase(this, JobActions::setModuleEnabled(m_container, on),
                 BdOutcome<void>{.failed = [this] { render(); }, .describe = bdErrorCode});
}

// Common end of the stage writes. It has no handler for success, since redrawing is left to the
// listener on jobStatusesProvider; a failure is described by bdErrorCode.
void JobStatusPage::afterWrite(QFuture<void> write)
{
    bdRunUseCase(this, std::move(write), BdOutcome<void>{.describe = bdErrorCode});
}

// Opens the form in a bottom sheet, empty when existing is not set. The tiles leave sortHint at 0,
// which does no harm because save() uses the hint only for a new stage.
void JobStatusPage::edit(const std::optional<JobStatus> &existing, qint64 sortHint)
{
    auto *body = new JobStatusForm(existing, sortHint);
    BdBottomSheet *sheet = BdBottomSheet::open(this, body, 1.0);
    // Becomes null if the sheet is destroyed, so the handler never dismisses a deleted one.
    QPointer<BdBottomSheet> guard(sheet);
    connect(body, &JobStatusForm::submitted, this, [this, guard](const JobStatus &stage) {
        if (guard)
            guard->dismiss();
        afterWrite(JobActions::upsertStatus(m_container, stage));
    });
}

// Turns the move into the complete list of ids in their new order, which is what gets written.
// When movedStageIds() gives no list, nothing is written. The up arrow on the third tile calls
// move(2, 1).
void JobStatusPage::move(int from, int to)
{
    const std::optional<QStringList> ids = JobScreenRules::movedStageIds(m_stages, from, to);
    if (!ids)
        return;
    afterWrite(JobActions::reorderStatuses(m_container, *ids));
}

// Deletion takes up to three steps: count the orders on this stage, ask the user, then delete. The
// count arrives asynchronously, so the stage is captured by value. With 3 orders the user gets
// only the message; with 0 the question follows.
void JobStatusPage::remove(const JobStatus &stage)
{
    bdRunUseCase(this, JobActions::ordersUsingStatus(m_container, stage.id),
                 BdOutcome<qint64>{.done =
                                       [this, stage](qint64 orders) {
                                           if (orders > 0) {
                                               BdSnackbar::info(this,
                                                                JobScreenRules::stageInUseMessage(
                                                                    orders, stage.name));
                                               return;
                                           }
                                           confirmRemove(stage);
                                       },
                                   .describe = bdErrorCode});
}

// The answer can arrive after the page is gone, so the callback holds a guarded pointer and a copy
// of the id instead of this and a reference to the stage.
void JobStatusPage::confirmRemove(const JobStatus &stage)
{
    QPointer<JobStatusPage> guard(this);
    bdConfirm(this, QStringLiteral("Riwayat pengerjaan yang sudah tercatat tidak ikut terhapus."),
              QStringLiteral("Hapus tahapan \"%1\"?").arg(stage.name),
              [guard, id = stage.id](bool confirmed) {
                  if (!confirmed || !guard)
                      return;
                  // The empty continuation turns the future's bool into void, the type
                  // afterWrite() takes. An exception skips the continuation and carries over to
                  // the new future, so a failed delete is still reported.
                  guard->afterWrite(
                      JobActions::deleteStatus(guard->m_container, id).then([](bool) {}));
              });
}
