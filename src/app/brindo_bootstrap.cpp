#include "app/brindo_bootstrap.h"

#include "app/brindo_app.h"
#include "app/main_window_geometry.h"
#include "app/system_pdf_output.h"
#include "app/splash_page.h"
#include "core/analytics/analytics_service.h"
#include "core/providers/app_providers.h"
#include "core/providers/provider_container.h"
#include "core/storage/ini_preferences.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_constants.h"
#include "core/utils/run_async.h"
#include "core/widgets/bd_button.h"
#include "services/pdf/pdf_output_providers.h"

#include <QCloseEvent>
#include <QFuture>
#include <QLabel>
#include <QStackedLayout>
#include <QStyle>
#include <QVBoxLayout>

#include <stdexcept>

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

bool earlierInstallationFound()
{
    // Earlier versions kept their SQLite files in a platform databases folder; a desktop build
    // has no such folder.
    throw std::runtime_error("no default databases folder on this platform");
}

BrindoBootstrap::BrindoBootstrap(QWidget *parent)
    : BrindoBootstrap(
        &loadDevicePreferences, &earlierInstallationFound,
        std::make_shared<DeferredFirebaseAnalyticsService>(initializePlatformAnalytics()), {},
        parent)
{}

BrindoBootstrap::BrindoBootstrap(PreferencesLoader load, EarlierInstallLookup findEarlierInstall,
                                 std::shared_ptr<AnalyticsService> analytics, ContainerSetup setup,
                                 QWidget *parent)
    : QWidget(parent)
    , m_load(std::move(load))
    , m_findEarlierInstall(std::move(findEarlierInstall))
    , m_analytics(std::move(analytics))
    , m_setup(std::move(setup))
{
    // The splash and the error screen wear the kit's look before the user's theme is known.
    if (!AppTheme::isApplied())
        AppTheme::light().apply();
    m_views = new QStackedLayout(this);
    m_views->setContentsMargins(0, 0, 0, 0);
    startLoading();
}

BrindoBootstrap::~BrindoBootstrap()
{
    // The pages watch the container: they go first, then what the container built.
    delete m_view;
    m_view = nullptr;
    m_app = nullptr;
    if (m_container)
        m_container->dispose();
}

void BrindoBootstrap::closeEvent(QCloseEvent *event)
{
    if (m_container && isWindow()) {
        try {
            MainWindowGeometry::save(this, *m_container->read(sharedPrefsProvider));
        } catch (const std::exception &) {
            // A store that cannot be written must not keep the window open.
        }
    }
    QWidget::closeEvent(event);
}

void BrindoBootstrap::replaceView(QWidget *view)
{
    QWidget *old = m_view;
    m_view = view;
    m_views->addWidget(view);
    m_views->setCurrentWidget(view);
    if (old) {
        m_views->removeWidget(old);
        old->deleteLater();
    }
}

void BrindoBootstrap::startLoading()
{
    const quint64 generation = ++m_generation;
    showLoading();
    thenOn(this, runAsync([load = m_load, find = m_findEarlierInstall] {
               return loadAndClassify(load, find);
           }),
           [this, generation](QFuture<std::shared_ptr<Preferences>> done) {
               if (generation != m_generation)
                   return;
               try {
                   showReady(done.result());
               } catch (const std::exception &) {
                   // The store could not be read or written, or the application not built.
                   showFailed();
               }
           });
}

void BrindoBootstrap::retry()
{
    if (m_stage == Stage::Failed)
        startLoading();
}

void BrindoBootstrap::showLoading()
{
    m_stage = Stage::Loading;
    replaceView(new SplashPage);
    Q_EMIT stageChanged(m_stage);
}

void BrindoBootstrap::showFailed()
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
    column->addWidget(again, 0, Qt::AlignHCenter);
    m_stage = Stage::Failed;
    replaceView(screen);
    Q_EMIT stageChanged(m_stage);
}

void BrindoBootstrap::showReady(std::shared_ptr<Preferences> prefs)
{
    if (isWindow())
        MainWindowGeometry::restore(this, *prefs);
    // Kept only once the application stands: a failure leaves nothing half built behind.
    auto container = std::make_unique<ProviderContainer>();
    container->overrideWithValue(sharedPrefsProvider, std::move(prefs));
    container->overrideWithValue(analyticsProvider, m_analytics);
    container->overrideWithValue<std::shared_ptr<PdfPrinter>>(pdfPrinterProvider,
                                                              std::make_shared<SystemPdfPrinter>());
    container->overrideWithValue<std::shared_ptr<PdfSharer>>(pdfSharerProvider,
                                                             std::make_shared<SystemPdfSharer>());
    if (m_setup)
        m_setup(*container);
    m_app = new BrindoApp(*container);
    m_container = std::move(container);
    m_stage = Stage::Ready;
    replaceView(m_app);
    Q_EMIT stageChanged(m_stage);
}
