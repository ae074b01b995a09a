/*
 * Takes the window from the splash to the running application, or to an error or damage screen.
 * startLoading() reads the preferences and checks the database on a worker; back on the GUI
 * thread, showReady() builds the container and the application, and a whole-file check may follow
 * in the background. Each screen goes in through replaceView() and sets m_stage, which decides
 * what retry() and closing may do. m_generation marks results that belong to an earlier load.
 * Pages hold references into the container, so they are deleted before it is disposed.
 */
#include "ui/app/brindo_bootstrap.h"

#include "ui/app/brindo_app.h"
#include "ui/app/file_dialog_image_picker.h"
#include "ui/app/main_window_geometry.h"
#include "ui/app/system_pdf_output.h"
#include "ui/app/splash_page.h"
#include "foundation/analytics/analytics_service.h"
#include "ui/core/navigation/pushed_page.h"
#include "ui/core/navigation/shell_services.h"
#include "application/core/app_mode/app_mode_providers.h"
#include "application/core/app/app_providers.h"
#include "application/core/session/session_providers.h"
#include "application/core/database/database_providers.h"
#include "application/core/providers/provider_container.h"
#include "foundation/storage/ini_preferences.h"
#include "ui/core/theme/app_theme.h"
#include "foundation/utils/app_constants.h"
#include "foundation/utils/run_async.h"
#include "ui/core/widgets/bd_button.h"
#include "data/local/app_database.h"
#include "data/local/open_connection.h"
#include "application/services/pdf/pdf_output_providers.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFuture>
#include <QHBoxLayout>
#include <QLabel>
#include <QStackedLayout>
#include <QStyle>
#include <QVBoxLayout>

#include <stdexcept>

// Decides once whether this installation belongs to a returning user; after that the stored flag
// ends the function early. A lookup that is absent or throws a standard exception counts as a new
// installation. Failures in load() or in the writes are not caught here and reach the caller.
std::shared_ptr<Preferences> loadAndClassify(const PreferencesLoader &load,
                                             const EarlierInstallLookup &findEarlierInstall)
{
    std::shared_ptr<Preferences> prefs = load();
    if (prefs->contains(StorageKey::InstallClassified))
        return prefs;
    bool returning = false;
    try {
        returning = findEarlierInstall && findEarlierInstall();
    } catch (const std::exception &) {
        returning = false; // cannot tell: a new installation
    }
    // The answer is written before the flag that marks it as known. If the second write fails, the
    // next start classifies again instead of relying on an answer that may be missing.
    prefs->setBool(StorageKey::IsReturningUser, returning);
    prefs->setBool(StorageKey::InstallClassified, true);
    return prefs;
}

std::shared_ptr<Preferences> loadDevicePreferences()
{
    // Made on the worker that loads it and used under its own lock from then on.
    auto prefs = std::make_shared<IniPreferences>();
    // Reading a key makes QSettings read the file now, off the GUI thread.
    (void)prefs->contains(StorageKey::InstallClassified);
    return prefs;
}

// The exception is caught in loadAndClassify(), which then records a new installation.
bool earlierInstallationFound()
{
    // Earlier versions kept their SQLite files in a platform databases folder; a desktop build
    // has no such folder.
    throw std::runtime_error("no default databases folder on this platform");
}

// Fills in the functions used by the real application. The container setup is left empty, so
// showReady() skips that step.
BrindoBootstrap::BrindoBootstrap(QWidget *parent)
    : BrindoBootstrap(
        &loadDevicePreferences, &earlierInstallationFound,
        std::make_shared<DeferredFirebaseAnalyticsService>(initializePlatformAnalytics()), {},
        [] { return damagedMainDatabase(databaseFolder()); },
        [](IntegrityCheckStop &stop) { return checkOwedMainDatabase(databaseFolder(), &stop); },
        parent)
{}

BrindoBootstrap::BrindoBootstrap(PreferencesLoader load, EarlierInstallLookup findEarlierInstall,
                                 std::shared_ptr<AnalyticsService> analytics, ContainerSetup setup,
                                 DatabaseCheck checkDatabase, OwedDatabaseCheck checkOwed,
                                 QWidget *parent)
    : QWidget(parent)
    , m_load(std::move(load))
    , m_findEarlierInstall(std::move(findEarlierInstall))
    , m_checkDatabase(std::move(checkDatabase))
    , m_checkOwed(std::move(checkOwed))
    , m_checkStop(std::make_shared<IntegrityCheckStop>())
    , m_analytics(std::move(analytics))
    , m_setup(std::move(setup))
{
    // The main function waits for the workers once the event loop has ended.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [stop = m_checkStop] { stop->stop(); });
    // The splash and the error screen wear the kit's look before the user's theme is known.
    if (!AppTheme::isApplied())
        AppTheme::light().apply();
    m_views = new QStackedLayout(this);
    m_views->setContentsMargins(0, 0, 0, 0);
    // Comes last because it shows the splash through m_views and copies the functions stored above
    // into the worker.
    startLoading();
}

BrindoBootstrap::~BrindoBootstrap()
{
    // The workers hold their own reference to this stop object, so it stays valid for a check that
    // is still running when the window is gone.
    m_checkStop->stop();
    // The pages watch the container: they go first, then what the container built.
    delete m_view;
    m_view = nullptr;
    // When the application was showing, m_app was the same widget as m_view, so it is cleared and
    // not deleted a second time.
    m_app = nullptr;
    if (m_container)
        m_container->dispose();
    for (const std::unique_ptr<ProviderContainer> &retired : m_retired)
        retired->dispose();
}

// Returns true when the close has to be held back, either because the backup prompt is opened now
// or because a prompt or backup is already under way. It returns false, letting the window close,
// unless the application is ready, in Lite mode and has a signed-in user.
bool BrindoBootstrap::askBeforeClosing()
{
    if (!m_container || m_stage != Stage::Ready || property(exitConfirmedKey).toBool())
        return false;
    ProviderContainer &container = *m_container;
    if (container.read(appModeProvider) != AppMode::Lite
        || !container.read(authControllerProvider)->state().user)
        return false;
    // The data lives only here: leaving goes through the same backup prompt as Back at home.
    if (m_exitPromptOpen || container.read(exitBackupInProgressProvider)->state())
        return true;
    // Set before the dialog is made, so a second close request meanwhile stops at the check above
    // and opens no second prompt.
    m_exitPromptOpen = true;
    const ExitBackupDialog dialog = container.read(exitBackupDialogProvider);
    // Fetched now and captured by value, so the continuation does not need the container.
    const std::function<void(QWidget *)> close = container.read(closeApplicationProvider);
    whenFinished(dialog(m_view ? m_view : this), this, [this, close](const QFuture<bool> &done) {
        m_exitPromptOpen = false;
        // A dialog that fails leaves this false, and the window stays open.
        bool goOn = false;
        try {
            goOn = done.result();
        } catch (const std::exception &error) {
            qWarning("exit backup dialog failed: %s", error.what());
        }
        if (goOn)
            close(this);
    });
    return true;
}

// The order matters: unsaved edits are asked about first, then the backup, and the geometry is
// stored only when the window is really going to close. Embedded in another widget, this one skips
// all three steps.
void BrindoBootstrap::closeEvent(QCloseEvent *event)
{
    // A page holding unsaved edits asks first and stays open.
    if (isWindow() && !PushedPage::mayCloseWindow(this)) {
        event->ignore();
        return;
    }
    if (isWindow() && askBeforeClosing()) {
        event->ignore();
        return;
    }
    if (m_container && isWindow()) {
        try {
            MainWindowGeometry::save(this, *m_container->read(sharedPrefsProvider));
        } catch (const std::exception &) {
            // A store that cannot be written must not keep the window open.
        }
    }
    QWidget::closeEvent(event);
}

// Takes over the new view and makes it current before the old one leaves the stack, so the window
// is not blank in between.
void BrindoBootstrap::replaceView(QWidget *view)
{
    QWidget *old = m_view;
    m_view = view;
    m_views->addWidget(view);
    m_views->setCurrentWidget(view);
    if (old) {
        m_views->removeWidget(old);
        // Deleted later because the old view may still be running code: a press on its retry
        // button leads here through retry() and startLoading().
        old->deleteLater();
    }
}

void BrindoBootstrap::startLoading()
{
    // The callback below compares its copy of this number with the current one and drops the
    // result if a newer load has begun.
    const quint64 generation = ++m_generation;
    showLoading();
    struct Loaded
    {
        std::shared_ptr<Preferences> prefs;
        std::optional<QString> damaged;
    };
    // The worker gets copies of the functions and the stop object and does not touch this widget,
    // which may be destroyed meanwhile. The whole-file check is passed in only after damage was
    // found while the application was running.
    thenOn(this,
           runAsync([load = m_load, find = m_findEarlierInstall, check = m_checkDatabase,
                     owed = m_checkWholeFirst ? m_checkOwed : OwedDatabaseCheck(),
                     stop = m_checkStop] {
               Loaded loaded{loadAndClassify(load, find), std::nullopt};
               if (check)
                   loaded.damaged = check();
               // The longer check runs only when the first one found nothing; a path already
               // reported is enough to stop.
               if (!loaded.damaged && owed)
                   loaded.damaged = owed(*stop);
               return loaded;
           }),
           [this, generation](QFuture<Loaded> done) {
               if (generation != m_generation)
                   return;
               // result() throws again here what the worker threw. showReady() is inside the same
               // block, so a failure while building the application also ends on the error screen.
               try {
                   const Loaded loaded = done.result();
                   if (loaded.damaged) {
                       showDamaged(*loaded.damaged);
                   } else {
                       // Cleared only after a load that found no damage, so a retry that fails or
                       // finds damage again keeps the whole-file check in front.
                       m_checkWholeFirst = false;
                       showReady(loaded.prefs);
                       runOwedCheck();
                   }
               } catch (const DatabaseReadOnlyException &readOnly) {
                   // Said at once, rather than by the first sale that cannot be saved.
                   showFailed(readOnly.userText(), readOnly.path());
               } catch (const std::exception &) {
                   // The store could not be read or written, the database file not prepared,
                   // or the application not built.
                   showFailed();
               }
           });
}

// Does nothing in the other stages. A quick second press finds the stage already at Loading and
// starts no second load.
void BrindoBootstrap::retry()
{
    if (m_stage == Stage::Failed || m_stage == Stage::Damaged)
        startLoading();
}

void BrindoBootstrap::showLoading()
{
    m_stage = Stage::Loading;
    replaceView(new SplashPage);
    // Emitted last, as on the other screens, so that a listener finds the stage and the visible
    // view in agreement.
    Q_EMIT stageChanged(m_stage);
}

void BrindoBootstrap::showFailed(const QString &detail, const QString &path)
{
    auto *screen = new QWidget;
    screen->setObjectName(QStringLiteral("bootstrapError"));
    auto *column = new QVBoxLayout(screen);
    column->setAlignment(Qt::AlignCenter);
    column->setSpacing(AppSpacing::md);
    auto *message = new QLabel(QStringLiteral("Brindo belum dapat disiapkan."), screen);
    message->setAlignment(Qt::AlignCenter);
    auto *again = new BdButton(QStringLiteral("Coba Lagi"), BdButtonVariant::Primary, screen);
    again->setObjectName(QStringLiteral("bootstrapRetry"));
    again->setIcon(screen->style()->standardIcon(QStyle::SP_BrowserReload));
    again->setExpand(false);
    again->setOnPressed([this] { retry(); });
    column->addWidget(message, 0, Qt::AlignHCenter);
    // Called without arguments, both texts are empty and only the message and the button appear. A
    // read-only database brings its explanation and its path, each on its own line.
    for (const QString &text : {detail, QDir::toNativeSeparators(path)}) {
        if (text.isEmpty())
            continue;
        auto *line = new QLabel(text, screen);
        line->setWordWrap(true);
        line->setAlignment(Qt::AlignCenter);
        line->setMaximumWidth(480);
        // Lets the user select the text and copy it, for example the file's path.
        line->setTextInteractionFlags(Qt::TextSelectableByMouse);
        column->addWidget(line, 0, Qt::AlignHCenter);
    }
    column->addWidget(again, 0, Qt::AlignHCenter);
    m_stage = Stage::Failed;
    replaceView(screen);
    Q_EMIT stageChanged(m_stage);
}

void BrindoBootstrap::showDamaged(const QString &path)
{
    auto *screen = new QWidget;
    screen->setObjectName(QStringLiteral("bootstrapDamaged"));
    // One column of at most 480 px in the middle of the window; its texts wrap within it.
    auto *content = new QWidget(screen);
    content->setMaximumWidth(480);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    // Hands the label back so that the title and the path can be styled further; the other texts
    // ignore the result.
    const auto addText = [content, column](const QString &text) {
        auto *label = new QLabel(text, content);
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignCenter);
        column->addWidget(label);
        return label;
    };
    AppTheme::setTextRole(addText(QStringLiteral("Data Brindo rusak")), AppTextRole::TitleLarge);
    addText(QStringLiteral("Berkas data di perangkat ini tidak lolos pemeriksaan, jadi Brindo "
                           "tidak membukanya agar tidak ada data yang tertimpa. Berkas itu "
                           "dibiarkan apa adanya di:"));
    QLabel *location = addText(QDir::toNativeSeparators(path));
    location->setObjectName(QStringLiteral("bootstrapDamagedPath"));
    location->setTextInteractionFlags(Qt::TextSelectableByMouse);
    AppTheme::setTextTone(location, AppTextTone::Muted);
    addText(QStringLiteral("Salin berkas itu sebagai cadangan, lalu hubungi dukungan Brindo."));
    auto *again = new BdButton(QStringLiteral("Coba Lagi"), BdButtonVariant::Secondary, content);
    again->setObjectName(QStringLiteral("bootstrapRetry"));
    again->setExpand(false);
    again->setOnPressed([this] { retry(); });
    column->addSpacing(4);
    column->addWidget(again, 0, Qt::AlignHCenter);

    auto *row = new QHBoxLayout;
    row->addStretch(1);
    // The large stretch gives the column nearly all the width until it reaches its maximum, and
    // the rest goes to the sides. In a window 1000 px wide the outer margins leave 952, the column
    // takes 480 and each side gets about 236.
    row->addWidget(content, 100);
    row->addStretch(1);
    auto *outer = new QVBoxLayout(screen);
    outer->setContentsMargins(24, 24, 24, 24);
    outer->addStretch(1);
    outer->addLayout(row);
    outer->addStretch(1);
    m_stage = Stage::Damaged;
    replaceView(screen);
    Q_EMIT stageChanged(m_stage);
}

// Runs while the user is already working, so a finding has to take the application down again. The
// generation is only read here, since this check belongs to the load that has just succeeded.
void BrindoBootstrap::runOwedCheck()
{
    if (!m_checkOwed)
        return;
    const quint64 generation = m_generation;
    thenOn(this, runAsync([check = m_checkOwed, stop = m_checkStop] { return check(*stop); }),
           [this, generation](QFuture<std::optional<QString>> done) {
               std::optional<QString> damaged;
               try {
                   damaged = done.result();
               } catch (const std::exception &error) {
                   // No verdict: the file stays marked and the next start checks it again.
                   qWarning("whole-file check of the database ended early: %s", error.what());
                   return;
               }
               // Acts only while the application from the same load is still on screen; otherwise
               // there is nothing left for this result to close.
               if (damaged && generation == m_generation && m_stage == Stage::Ready)
                   leaveForDamaged(*damaged);
           });
}

void BrindoBootstrap::leaveForDamaged(const QString &path)
{
    // Deleted at once and not later, so that no page is left watching the container when its
    // database closes below. With m_view null, replaceView() has no old view to remove.
    delete m_view;
    m_view = nullptr;
    m_app = nullptr;
    if (m_container) {
        // Nothing more reaches the damaged file: a statement still running ends, later ones
        // fail. The container itself may still serve work on a worker, so it stays until the
        // window goes, when those have ended.
        m_container->read(appDatabaseProvider)->close();
        // The move leaves m_container null, so closing the window from the damage screen skips the
        // backup prompt and the geometry. The destructor disposes the retired containers.
        m_retired.push_back(std::move(m_container));
    }
    // Makes the next startLoading() check the whole file before the application is built on it
    // again.
    m_checkWholeFirst = true;
    showDamaged(path);
}

void BrindoBootstrap::showReady(std::shared_ptr<Preferences> prefs)
{
    if (isWindow())
        MainWindowGeometry::restore(this, *prefs);
    // Kept only once the application stands: a failure leaves nothing half built behind.
    auto container = std::make_unique<ProviderContainer>();
    // The overrides are in place before BrindoApp is made, because its constructor already reads
    // providers.
    container->overrideWithValue(sharedPrefsProvider, std::move(prefs));
    container->overrideWithValue(analyticsProvider, m_analytics);
    container->overrideWithValue<std::shared_ptr<PdfPrinter>>(pdfPrinterProvider,
                                                              std::make_shared<SystemPdfPrinter>());
    container->overrideWithValue<std::shared_ptr<PdfSharer>>(pdfSharerProvider,
                                                             std::make_shared<SystemPdfSharer>());
    container->overrideWithValue<std::shared_ptr<ImagePicker>>(
        imagePickerProvider, std::make_shared<FileDialogImagePicker>());
    // Runs after the values above are set and before anything in this function reads from the
    // container.
    if (m_setup)
        m_setup(*container);
    m_app = new BrindoApp(*container);
    // Moving the unique_ptr leaves the container at the same address, so the references the pages
    // took stay valid.
    m_container = std::move(container);
    m_stage = Stage::Ready;
    replaceView(m_app);
    Q_EMIT stageChanged(m_stage);
}
