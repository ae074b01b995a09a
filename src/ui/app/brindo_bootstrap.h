#pragma once

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class AnalyticsService;
class BrindoApp;
class IntegrityCheckStop;
class Preferences;
class ProviderContainer;
class QStackedLayout;

// Opens the device preferences; blocking, throws when they cannot be read.
using PreferencesLoader = std::function<std::shared_ptr<Preferences>()>;
// Whether a database of an earlier installation exists; may throw when it cannot tell.
using EarlierInstallLookup = std::function<bool()>;
// Prepares the main database file before anything opens it: the path of a damaged file, none
// when it can be used; throws when it cannot be prepared.
using DatabaseCheck = std::function<std::optional<QString>()>;
// The whole-file check owed after an unclean exit, run on a worker once the application shows:
// the path of a damaged file, none when it passed or none was owed; throws when it gives no
// verdict, for example once `stop` has been told to stop.
using OwedDatabaseCheck = std::function<std::optional<QString>(IntegrityCheckStop &stop)>;

// Opens the store and, on the first run (no "install_classified"), writes "is_returning_user"
// and then "install_classified" = true. A failed look-up counts as a new installation; a
// failure to open or write the store is thrown.
[[nodiscard]] std::shared_ptr<Preferences>
loadAndClassify(const PreferencesLoader &load, const EarlierInstallLookup &findEarlierInstall);
// The preferences file in the application's config folder.
[[nodiscard]] std::shared_ptr<Preferences> loadDevicePreferences();
// Looks for "brindo.db" in the platform's default databases folder; this desktop has none.
[[nodiscard]] bool earlierInstallationFound();

// The root window until the application can start: the splash while the preferences load and the
// main database file is looked at on a worker, an error screen with "Coba Lagi" when either fails
// (a damaged database file gets a screen of its own, and nothing opens it), then the provider
// container (with the loaded preferences and the analytics service) and BrindoApp, for the rest
// of the run. A whole-file check owed after an unclean exit runs once the application shows;
// damage it finds takes the application down to the damaged file's screen. As the main window
// it comes back where the user left it once the preferences are there.
class BrindoBootstrap final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BrindoBootstrap)

public:
    enum class Stage { Loading, Failed, Damaged, Ready };
    // Tests add overrides of their own before the application is built.
    using ContainerSetup = std::function<void(ProviderContainer &)>;

    explicit BrindoBootstrap(QWidget *parent = nullptr);
    // Without a database check the file is left to its first statement.
    BrindoBootstrap(PreferencesLoader load, EarlierInstallLookup findEarlierInstall,
                    std::shared_ptr<AnalyticsService> analytics, ContainerSetup setup = {},
                    DatabaseCheck checkDatabase = {}, OwedDatabaseCheck checkOwed = {},
                    QWidget *parent = nullptr);
    ~BrindoBootstrap() override;

    [[nodiscard]] Stage stage() const { return m_stage; }
    [[nodiscard]] ProviderContainer *container() const { return m_container.get(); }
    [[nodiscard]] BrindoApp *app() const { return m_app; }

Q_SIGNALS:
    void stageChanged(BrindoBootstrap::Stage stage);

protected:
    // As the main window, it keeps its size and position for the next run.
    void closeEvent(QCloseEvent *event) override;

private:
    // True when the close waits for the exit backup prompt instead.
    bool askBeforeClosing();
    void startLoading();
    void retry();
    void showLoading();
    // With a detail (and the file it is about) when the cause is one the user can mend.
    void showFailed(const QString &detail = {}, const QString &path = {});
    void showDamaged(const QString &path);
    void showReady(std::shared_ptr<Preferences> prefs);
    void runOwedCheck();
    // Damage found while the application runs: it goes, with what the container built (the
    // database closes), and the damaged file's screen takes its place.
    void leaveForDamaged(const QString &path);
    void replaceView(QWidget *view);

    PreferencesLoader m_load;
    EarlierInstallLookup m_findEarlierInstall;
    DatabaseCheck m_checkDatabase;
    OwedDatabaseCheck m_checkOwed;
    // Told to stop when the application quits, so that a running check does not hold it up.
    std::shared_ptr<IntegrityCheckStop> m_checkStop;
    // After damage was found while running, a retry checks the whole file before the screen.
    bool m_checkWholeFirst = false;
    std::shared_ptr<AnalyticsService> m_analytics;
    ContainerSetup m_setup;
    QStackedLayout *m_views = nullptr;
    QWidget *m_view = nullptr;
    Stage m_stage = Stage::Loading;
    quint64 m_generation = 0;
    std::unique_ptr<ProviderContainer> m_container;
    // Containers of an application taken down while running, disposed with the window.
    std::vector<std::unique_ptr<ProviderContainer>> m_retired;
    BrindoApp *m_app = nullptr;
    bool m_exitPromptOpen = false;
};
