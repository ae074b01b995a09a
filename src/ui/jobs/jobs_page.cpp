/*
 * Shows the jobs as a stage board or a phone list and rebuilds it whole when its inputs change.
 * The constructor and reload subscribe to the stages, the jobs, the finished-jobs flag and the
 * stage filter, and their callbacks lead to render. That method joins the two reads into one async
 * state, copies the lists into m_stages and m_jobs, and lets board or phoneList build fresh
 * widgets from them. Scroll positions are read from the outgoing list by object name and put back
 * into the new one as its layout settles. A flag change goes through reload, because the jobs come
 * from a separate provider for each flag value.
 */
#include "ui/jobs/jobs_page.h"

#include "ui/core/navigation/router/route_page_registry.h"
#include "ui/core/navigation/app_shell.h"
#include "ui/core/navigation/pushed_page.h"
#include "application/core/providers/table_watch.h"
#include "ui/core/responsive/breakpoint_x.h"
#include "ui/core/theme/app_theme.h"
#include "foundation/utils/date_x.h"
#include "ui/core/widgets/bd_async_view.h"
#include "ui/core/widgets/bd_empty_state.h"
#include "ui/core/widgets/bd_icon_button.h"
#include "ui/core/widgets/bd_icons.h"
#include "ui/core/widgets/bd_loading.h"
#include "ui/core/widgets/bd_skeleton.h"
#include "ui/core/navigation/branch_page_title.h"
#include "application/jobs/job_providers.h"
#include "application/jobs/job_screen_providers.h"
#include "application/jobs/job_screen_rules.h"
#include "ui/jobs/job_detail_page.h"
#include "ui/jobs/job_widgets.h"
#include "ui/jobs/widgets/job_status_chip.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QHash>
#include <QPoint>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVariant>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <utility>

namespace {

using JobsNotifier = std::shared_ptr<FutureNotifier<QList<JobRow>>>;
using StagesNotifier = std::shared_ptr<FutureNotifier<QList<JobStatus>>>;

// Where a list is to be scrolled while its new content still waits for its size.
const char *const pendingPlace = "jobsPendingPlace";

// A place still waited for counts more than the bar's present value. If a second rebuild comes
// before the first new list is laid out, its bar may stand at 0 while 500 is pending, and 500 is
// what has to be carried on.
int placeOf(const QScrollBar *bar)
{
    const QVariant pending = bar->property(pendingPlace);
    return pending.isValid() ? pending.toInt() : bar->value();
}

// The named scroll areas of a list and where each is scrolled to.
QHash<QString, QPoint> scrollPlaces(QWidget *list)
{
    QHash<QString, QPoint> places;
    // Either no list has been shown yet or the last one was deleted, which clears the QPointer;
    // there is nothing to restore then.
    if (!list)
        return places;
    QList<QScrollArea *> areas = list->findChildren<QScrollArea *>();
    // findChildren leaves out the widget it is called on. The board is itself a scroll area, while
    // the phone list is a plain widget with scroll areas inside, so both shapes are covered.
    if (auto *self = qobject_cast<QScrollArea *>(list))
        areas << self;
    for (const QScrollArea *area : std::as_const(areas)) {
        if (!area->objectName().isEmpty())
            places.insert(area->objectName(), QPoint(placeOf(area->horizontalScrollBar()),
                                                     placeOf(area->verticalScrollBar())));
    }
    return places;
}

// Scrolls to value once the bar's range, which the coming layouts set, allows it; a move by the
// user ends the wait.
void scrollBack(QScrollBar *bar, int value)
{
    if (value <= 0)
        return;
    bar->setProperty(pendingPlace, value);
    // Shared because stop is copied into the first connection before the list has an entry; each
    // copy must see both handles to end them together.
    auto waits = std::make_shared<QList<QMetaObject::Connection>>();
    // Also runs on actionTriggered, which a slider emits for user actions but not for setValue, so
    // the restoring moves below do not end the wait by themselves.
    const auto stop = [bar, waits] {
        // An invalid QVariant removes the dynamic property, so placeOf goes back to the bar's own
        // value.
        bar->setProperty(pendingPlace, QVariant());
        for (const QMetaObject::Connection &wait : std::as_const(*waits))
            QObject::disconnect(wait);
    };
    *waits << QObject::connect(bar, &QScrollBar::rangeChanged, bar,
                               [bar, value, stop](int, int maximum) {
                                   // With 500 wanted, a first range up to 300 puts the bar at 300
                                   // and the wait goes on; a later range up to 800 puts it at 500
                                   // and ends the wait. If the list has become too short for 500,
                                   // the bar rests at its end and the place stays pending.
                                   bar->setValue(std::min(value, maximum));
                                   if (maximum >= value)
                                       stop();
                               });
    *waits << QObject::connect(bar, &QAbstractSlider::actionTriggered, bar,
                               [stop](int) { stop(); });
}

// A list rebuilt after a reload (a commit anywhere) stays where the user had scrolled it.
void keepPlaces(QWidget *rebuilt, const QHash<QString, QPoint> &places)
{
    QList<QScrollArea *> areas = rebuilt->findChildren<QScrollArea *>();
    if (auto *self = qobject_cast<QScrollArea *>(rebuilt))
        areas << self;
    for (QScrollArea *area : std::as_const(areas)) {
        // The object name decides the match. After a change from phone to tablet there is no saved
        // place called jobsBoard, so the board starts at its origin.
        const auto place = places.constFind(area->objectName());
        if (area->objectName().isEmpty() || place == places.cend())
            continue;
        scrollBack(area->horizontalScrollBar(), place->x());
        scrollBack(area->verticalScrollBar(), place->y());
    }
}

// The bordered box of a column without jobs.
class EmptyColumnBox final : public QWidget
{
public:
    EmptyColumnBox()
    {
        setFixedHeight(72);
        auto *column = new QVBoxLayout(this);
        column->addWidget(
            jobLabel(QStringLiteral("Kosong"), AppTextRole::BodySmall, AppTextTone::Muted), 0,
            Qt::AlignCenter);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(toColor(AppTheme::current().colors.outline), 1));
        // Half a pixel inwards, the one-pixel line runs through pixel centres, so it is drawn
        // sharp and is not cut off at the widget's edge.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), AppTheme::radius,
                                AppTheme::radius);
    }
};

// The phone face while the stages or jobs are first read: chip and card placeholders.
QWidget *mobileSkeleton()
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("jobsMobileSkeleton"));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(AppSpacing::lg, AppSpacing::md, AppSpacing::lg, AppSpacing::md);
    column->setSpacing(AppSpacing::sm);
    auto *chips = new QHBoxLayout;
    chips->setSpacing(AppSpacing::sm);
    for (const int width : {76, 94, 84})
        chips->addWidget(new BdSkeleton(width, 32));
    chips->addStretch(1);
    column->addLayout(chips);
    for (int i = 0; i < 6; ++i)
        column->addWidget(new BdSkeleton(BdSkeleton::unbounded, 104));
    column->addStretch(1);
    return box;
}

} // namespace

JobsPage::JobsPage(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
{
    setObjectName(QStringLiteral("jobsPage"));
    m_content = new QWidget;
    m_contentLayout = new QVBoxLayout(m_content);
    m_contentLayout->setContentsMargins(0, 0, 0, 0);
    m_async = new BdAsyncView(m_content);
    // Page 0 is the tablet spinner and page 1 the phone skeleton. The render method picks by
    // index, so the two must be added in this order.
    auto *loading = new QStackedWidget;
    auto *spinner = new QWidget;
    auto *spinnerColumn = new QVBoxLayout(spinner);
    spinnerColumn->addWidget(new BdLoading, 0, Qt::AlignCenter);
    loading->addWidget(spinner);
    m_phoneSkeleton = mobileSkeleton();
    loading->addWidget(m_phoneSkeleton);
    m_async->setLoadingView(loading);
    m_async->setOnRetry([this] {
        // The stages are read again after the setup runs again.
        retryOf(m_container, jobModuleSetupProvider)();
        // The flag is read when the retry happens, so the jobs fetched again are those the page is
        // now set to show.
        retryOf(m_container, jobsProvider(m_container.read(jobsShowFinishedProvider)->state()))();
    });
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_async);

    container.listen<StagesNotifier>(jobStatusesProvider, this,
                                     [this](const StagesNotifier &) { render(); });
    // The flag selects which jobs provider is used and so needs reload; the filter below only
    // changes what is drawn from jobs already held.
    m_showFinishedListener = container.listen<std::shared_ptr<ValueNotifier<bool>>>(
        jobsShowFinishedProvider, this,
        [this](const std::shared_ptr<ValueNotifier<bool>> &) { reload(); });
    m_filterListener = container.listen<std::shared_ptr<ValueNotifier<std::optional<QString>>>>(
        jobsFilterStatusProvider, this,
        [this](const std::shared_ptr<ValueNotifier<std::optional<QString>>> &) { render(); });
    // Comes last because it ends in render, which uses the async view and the phone skeleton made
    // above.
    reload();
}

// Puts a JobsPage into the app shell together with the finished-jobs toggle. Button and page do
// not refer to each other: the button flips the shared flag, and the page's own listener reacts to
// it.
QWidget *JobsPage::shellPage(const RoutePageContext &context, QWidget *parent)
{
    ProviderContainer &container = context.container;
    auto *toggle = new BdIconButton(BdIcons::icon(JobIcons::history));
    toggle->setObjectName(QStringLiteral("jobsShowFinished"));
    // The container is captured by reference, so it has to outlive the button.
    QObject::connect(toggle, &QAbstractButton::clicked, toggle, [&container] {
        const auto flag = container.read(jobsShowFinishedProvider);
        flag->set(!flag->state());
    });
    container.listen<std::shared_ptr<ValueNotifier<bool>>>(
        jobsShowFinishedProvider, toggle,
        [toggle](const std::shared_ptr<ValueNotifier<bool>> &flag) {
            // Icon and tooltip tell what the next press will do, not the present state: while
            // finished jobs are shown, the button offers to hide them.
            const bool shown = flag->state();
            toggle->setIcon(BdIcons::icon(shown ? JobIcons::visibilityOff : JobIcons::history));
            toggle->setToolTip(shown ? QStringLiteral("Sembunyikan yang sudah selesai")
                                     : QStringLiteral("Tampilkan yang sudah selesai"));
        },
        true);
    AppShellOptions options;
    options.title = QStringLiteral("Daftar Pekerjaan");
    options.titleView = new BranchPageTitle(container, options.title, false);
    options.toolbarHeight = 68;
    options.body = new JobsPage(container);
    options.actions = {toggle};
    return new AppShell(container, context.location, context.pushed, std::move(options), parent);
}

bool JobsPage::tabletWindow() const
{
    // Measured on the window rather than the page, so the space taken by the shell around it does
    // not tip the choice between board and list.
    return BreakpointX::isTablet(window()->size());
}

void JobsPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Only crossing the tablet limit rebuilds; within one form the layouts absorb the new size.
    // This also corrects the first render, which runs in the constructor, where a page made
    // without a parent is its own window.
    if (m_tablet != tabletWindow())
        render();
}

void JobsPage::reload()
{
    // An id of 0 means nothing is subscribed yet. The old listener goes before its id is
    // overwritten; otherwise it could not be removed later, and changes to jobs no longer on show
    // would keep calling render.
    if (m_jobsListener)
        m_container.removeListener(m_jobsListener);
    const bool showFinished = m_container.read(jobsShowFinishedProvider)->state();
    m_jobsListener = m_container.listen<JobsNotifier>(jobsProvider(showFinished), this,
                                                      [this](const JobsNotifier &) { render(); });
    render();
}

void JobsPage::render()
{
    // Set first, because the list builder below dereferences it and resizeEvent compares the next
    // size against it.
    m_tablet = tabletWindow();
    if (auto *loading = qobject_cast<QStackedWidget *>(m_phoneSkeleton->parentWidget()))
        loading->setCurrentIndex(*m_tablet ? 0 : 1);
    const auto &stages = m_container.read(jobStatusesProvider)->state();
    const bool showFinished = m_container.read(jobsShowFinishedProvider)->state();
    const auto &jobs = m_container.read(jobsProvider(showFinished))->state();
    // The page needs both lists: the first that failed without a value shows its error.
    AsyncValue<bool> both = AsyncValue<bool>::data(true);
    // An error counts only where there is no value, so a failed re-read leaves the last good list
    // on show. Failures are tested before loading: if the jobs have failed while the stages are
    // still being read, the error shows without waiting for them.
    if (stages.hasError() && !stages.hasValue())
        both = AsyncValue<bool>::failure(stages.error());
    else if (jobs.hasError() && !jobs.hasValue())
        both = AsyncValue<bool>::failure(jobs.error());
    else if (!stages.hasValue() || !jobs.hasValue())
        both = AsyncValue<bool>::loading();
    // The callback refers to locals of this method, so it may run only before render returns.
    m_async->setValue(both, [&](bool) {
        m_stages = stages.value();
        m_jobs = jobs.value();
        const QHash<QString, QPoint> places = scrollPlaces(m_list);
        // The deferred deletion matters when a chip's click has led here: that chip belongs to the
        // list being removed, and its click may still be in progress.
        clearJobLayout(m_contentLayout);
        // These lists hold plain pointers to widgets, or texts, of the outgoing list, so they are
        // emptied along with the layout and filled again by board or phoneList.
        m_cards.clear();
        m_columnTitles.clear();
        m_chips.clear();
        // Missing stages are reported before missing jobs, since a job can only be followed once
        // there are stages for it.
        if (m_stages.isEmpty()) {
            auto *empty = new BdEmptyState(BdIcons::icon(JobIcons::playlistAdd),
                                           QStringLiteral("Belum ada tahapan"));
            empty->setMessage(
                QStringLiteral("Atur tahapan pengerjaan dulu di Pengaturan → Daftar Pekerjaan."));
            m_contentLayout->addWidget(empty);
        } else if (m_jobs.isEmpty()) {
            auto *empty = new BdEmptyState(BdIcons::icon(JobIcons::task),
                                           QStringLiteral("Belum ada pekerjaan"));
            empty->setMessage(QStringLiteral("Buka sebuah transaksi lalu pilih \"Jadikan "
                                             "Pekerjaan\" untuk mulai memantau tahapannya."));
            m_contentLayout->addWidget(empty);
        } else {
            QWidget *list = *m_tablet ? board() : phoneList();
            // The range listeners are attached before the list enters the page's layout, so the
            // range changes that follow from it reach them.
            keepPlaces(list, places);
            m_contentLayout->addWidget(list);
            // Set only when a list was built. After an empty state the pointer clears itself once
            // the old list is deleted, and a later list then starts at the top.
            m_list = list;
        }
    });
}

QWidget *JobsPage::board()
{
    auto *row = new QWidget;
    auto *columns = new QHBoxLayout(row);
    columns->setContentsMargins(AppSpacing::lg, AppSpacing::lg, AppSpacing::lg, AppSpacing::lg);
    columns->setSpacing(12);
    // One reading serves every card, so two jobs with the same promised time cannot be judged
    // differently within one build.
    const qint64 now = DateX::nowUnix();
    for (const JobScreenRules::BoardColumn &group :
         JobScreenRules::boardColumns(m_stages, m_jobs)) {
        auto *column = new QWidget;
        column->setObjectName(QStringLiteral("jobsColumn"));
        // Five columns take 5 × 280 + 4 × 12 = 1448 pixels plus the outer margins; in a narrower
        // window the board scrolls sideways instead of squeezing them.
        column->setFixedWidth(columnWidth);
        auto *stack = new QVBoxLayout(column);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(8);
        auto *header = new QHBoxLayout;
        header->addWidget(new JobStatusChip(group.stage, false));
        header->addStretch(1);
        header->addWidget(jobLabel(QString::number(group.jobs.size()), AppTextRole::LabelLarge,
                                   AppTextTone::Muted));
        stack->addLayout(header);
        m_columnTitles << group.stage.name + QStringLiteral("  ")
                              + QString::number(group.jobs.size());
        if (group.jobs.isEmpty())
            stack->addWidget(new EmptyColumnBox);
        for (const JobRow &job : group.jobs) {
            // The job is captured by value because group belongs to a temporary result that ends
            // with the loop, while the card lives on. No stage is passed, as the column header
            // already names it.
            auto *card = new JobCard(job, std::nullopt, now, [this, job] { openJob(job); });
            m_cards << card;
            stack->addWidget(card);
        }
        stack->addStretch(1);
        columns->addWidget(column, 0, Qt::AlignTop);
    }
    // Takes up the spare width, so a few columns stay together on the left.
    columns->addStretch(1);
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("jobsBoard"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(row);
    return scroll;
}

QWidget *JobsPage::phoneList()
{
    const std::optional<QString> filter = m_container.read(jobsFilterStatusProvider)->state();
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *strip = new QScrollArea;
    strip->setObjectName(QStringLiteral("jobsChips"));
    strip->setFrameShape(QFrame::NoFrame);
    strip->setFixedHeight(56);
    // The hidden bars still hold a position, so the strip's place is saved and restored across
    // rebuilds like that of the cards.
    strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    strip->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    strip->setWidgetResizable(true);
    auto *chipsRow = new QWidget;
    auto *chips = new QHBoxLayout(chipsRow);
    chips->setContentsMargins(AppSpacing::lg, AppSpacing::md, AppSpacing::lg, AppSpacing::md);
    chips->setSpacing(AppSpacing::sm);
    // The click handler outlives this call and therefore copies the chip pointer and the stage. It
    // draws nothing itself: setting the filter notifies the page's filter listener, which calls
    // render.
    const auto addChip = [&](const QString &text, bool chosen, std::optional<QString> stage) {
        auto *chip = new JobChoiceChip(text);
        chip->setChecked(chosen);
        connect(chip, &QAbstractButton::clicked, chip, [this, chip, stage] {
            chip->setChecked(true); // the chosen chip stays chosen
            m_container.read(jobsFilterStatusProvider)->set(stage);
        });
        chips->addWidget(chip);
        m_chips << chip;
    };
    addChip(QStringLiteral("Semua (%1)").arg(m_jobs.size()), !filter, std::nullopt);
    for (const JobStatus &stage : std::as_const(m_stages)) {
        // Counted with the same jobsAt that picks the cards below, so a chip's number agrees with
        // the list it opens.
        addChip(QStringLiteral("%1 (%2)")
                    .arg(stage.name)
                    .arg(JobScreenRules::jobsAt(m_jobs, stage.id).size()),
                filter == stage.id, stage.id);
    }
    chips->addStretch(1);
    strip->setWidget(chipsRow);
    column->addWidget(strip);

    const QList<JobRow> shown = JobScreenRules::jobsAt(m_jobs, filter);
    // The chip strip is already in place, so another stage can be chosen from here. This page has
    // no jobsList area, so the next rebuild finds no card position to restore.
    if (shown.isEmpty()) {
        column->addWidget(new BdEmptyState(BdIcons::icon(JobIcons::filterOff),
                                           QStringLiteral("Tidak ada pekerjaan di tahap ini")),
                          1);
        return page;
    }
    auto *list = new QWidget;
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(AppSpacing::lg, 0, AppSpacing::lg, AppSpacing::lg);
    rows->setSpacing(8);
    const qint64 now = DateX::nowUnix();
    for (const JobRow &job : shown) {
        // Cards of different stages can follow one another here, so each is given its stage to
        // label, unlike on the board.
        auto *card = new JobCard(job, JobScreenRules::stageOf(m_stages, job.jobStatus), now,
                                 [this, job] { openJob(job); });
        m_cards << card;
        rows->addWidget(card);
    }
    rows->addStretch(1);
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("jobsList"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(list);
    column->addWidget(scroll, 1);
    return page;
}

void JobsPage::openJob(const JobRow &job)
{
    // Only the id is handed on, not the row the card was built from.
    PushedPage::push(this, new JobDetailPage(m_container, job.id));
}
