/*
 * Keeps the state of the menu tour for one user and supplies its storage key and texts. The stored
 * flag is read once, in the constructor, and the in-memory state answers from then on. A run goes
 * from tryBegin to markSkipped, markCompleted or cancel; the first two meet in markSeen, which
 * also writes the flag. A replay request raises a token that the next start takes up, so one made
 * during a run stays pending until a later start.
 */
#include "application/onboarding/main_navigation_tour_controller.h"

#include "foundation/analytics/analytics_service.h"
#include "application/core/app/app_providers.h"
#include "application/core/session/session_providers.h"
#include "foundation/storage/preferences.h"

#include <QHash>

// An empty optional keeps the field, so {} at a call site means unchanged; clearing a flag takes
// an explicit false.
MainNavigationTourState
MainNavigationTourState::copyWith(std::optional<bool> seen, std::optional<bool> running,
                                  std::optional<int> replayToken,
                                  std::optional<int> consumedReplayToken) const
{
    MainNavigationTourState next = *this;
    next.seen = seen.value_or(next.seen);
    next.running = running.value_or(next.running);
    next.replayToken = replayToken.value_or(next.replayToken);
    next.consumedReplayToken = consumedReplayToken.value_or(next.consumedReplayToken);
    return next;
}

// Version 1 and user "u7" give "main_navigation_tour_v1_seen_u7". Raising the version changes the
// key, so the tour counts as unseen again.
QString mainNavigationTourStorageKey(const QString &userId)
{
    return QStringLiteral("main_navigation_tour_v") + QString::number(mainNavigationTourVersion)
           + QStringLiteral("_seen_") + userId;
}

QString mainNavigationTourDescription(const QString &path)
{
    // Built on the first call and shared afterwards. A path must match its key exactly, case
    // included, or it gets the general sentence below.
    static const QHash<QString, QString> descriptions{
        {QStringLiteral("/homePage"),
         QStringLiteral("Lihat ringkasan kondisi usaha dan aktivitas penting hari ini.")},
        {QStringLiteral("/pOSPage"),
         QStringLiteral("Mulai transaksi penjualan dan tambahkan produk ke keranjang.")},
        {QStringLiteral("/operationsPage"),
         QStringLiteral("Akses meja, pesanan tersimpan, pekerjaan, dan aktivitas operasional.")},
        {QStringLiteral("/transactionsPage"),
         QStringLiteral("Periksa transaksi yang sudah dilakukan dan detail pembayarannya.")},
        {QStringLiteral("/managePage"),
         QStringLiteral("Kelola produk, stok, pembelian, pelanggan, dan data usaha lainnya.")},
        {QStringLiteral("/reportPage"),
         QStringLiteral("Pantau penjualan, performa usaha, dan laporan penting lainnya.")},
        {QStringLiteral("/settingsPage"),
         QStringLiteral("Atur struk, metode pembayaran, printer, fitur, dan tampilan aplikasi.")},
        {QStringLiteral("/accountPage"),
         QStringLiteral("Lihat profil, keamanan akun, dan keluar dari akun kasir.")},
    };
    return descriptions.value(path, QStringLiteral("Buka dan kelola fitur pada bagian ini."));
}

// The base is initialised before the members, so prefs and userId are still intact when it reads
// them and are moved from afterwards. An empty userId skips the preference read.
MainNavigationTourController::MainNavigationTourController(
    std::shared_ptr<Preferences> prefs, std::shared_ptr<AnalyticsService> analytics, QString userId)
    : ValueNotifier<MainNavigationTourState>(MainNavigationTourState{
        userId.isEmpty() || prefs->getBool(mainNavigationTourStorageKey(userId)).value_or(false)})
    , m_prefs(std::move(prefs))
    , m_analytics(std::move(analytics))
    , m_userId(std::move(userId))
{}

// Starting takes up the current token whatever the replay argument is: with token 2 requested and
// 1 consumed, consumed becomes 2 and nothing is pending.
bool MainNavigationTourController::tryBegin(bool replay)
{
    if (state().running)
        return false;
    if (!replay && state().seen)
        return false;
    set(state().copyWith({}, true, {}, state().replayToken));
    m_analytics->log(QStringLiteral("navigation_tour_started"),
                     {{QStringLiteral("version"), mainNavigationTourVersion},
                      {QStringLiteral("replay"), replay}});
    return true;
}

void MainNavigationTourController::markSeen()
{
    set(state().copyWith(true, false));
    if (!m_userId.isEmpty())
        m_prefs->setBool(mainNavigationTourStorageKey(m_userId), true);
}

void MainNavigationTourController::markSkipped(int step)
{
    markSeen();
    m_analytics->log(
        QStringLiteral("navigation_tour_skipped"),
        {{QStringLiteral("version"), mainNavigationTourVersion}, {QStringLiteral("step"), step}});
}

void MainNavigationTourController::markCompleted()
{
    markSeen();
    m_analytics->log(QStringLiteral("navigation_tour_completed"),
                     {{QStringLiteral("version"), mainNavigationTourVersion}});
}

// Tokens 0 requested and 0 consumed become 1 and 0, which is a pending replay; the running and
// seen flags stay as they are.
void MainNavigationTourController::requestReplay()
{
    set(state().copyWith({}, {}, state().replayToken + 1));
    m_analytics->log(QStringLiteral("navigation_tour_replay"));
}

// The token taken up by tryBegin is not given back, so a cancelled replay is no longer pending,
// while an unseen tour can start again through tryBegin(false).
void MainNavigationTourController::cancel()
{
    if (state().running)
        set(state().copyWith({}, false));
}

const NotifierProvider<MainNavigationTourController> mainNavigationTourControllerProvider(
    QStringLiteral("mainNavigationTourControllerProvider"), [](ProviderRef &ref) {
        const std::optional<DirectusUser> user = ref.watch(signedInUserProvider);
        return std::make_shared<MainNavigationTourController>(ref.watch(sharedPrefsProvider),
                                                              ref.watch(analyticsProvider),
                                                              user ? user->id : QString());
    });
