#pragma once

#include "application/core/providers/provider_container.h"

#include <QString>

#include <memory>
#include <optional>

class AnalyticsService;
class Preferences;

// The phone menu tour as application state. A replay is pending while the last started tour
// took up an older replay token than the newest request.
struct MainNavigationTourState
{
    // The signed-in user finished or skipped this version of the tour.
    bool seen = false;
    // A tour is on screen.
    bool running = false;
    int replayToken = 0;
    int consumedReplayToken = 0;

    [[nodiscard]] bool hasPendingReplay() const { return consumedReplayToken < replayToken; }
    [[nodiscard]] MainNavigationTourState
    copyWith(std::optional<bool> seen, std::optional<bool> running = {},
             std::optional<int> replayToken = {},
             std::optional<int> consumedReplayToken = {}) const;

    bool operator==(const MainNavigationTourState &) const = default;
};

inline constexpr int mainNavigationTourVersion = 1;

// The device preference that says a user has seen this version of the tour.
[[nodiscard]] QString mainNavigationTourStorageKey(const QString &userId);
// What the tour says about a phone bar destination.
[[nodiscard]] QString mainNavigationTourDescription(const QString &path);

// Whether the tour was seen is kept per user on the device; without a signed-in user the tour
// counts as seen, so it never starts by itself.
class MainNavigationTourController final : public ValueNotifier<MainNavigationTourState>
{
public:
    MainNavigationTourController(std::shared_ptr<Preferences> prefs,
                                 std::shared_ptr<AnalyticsService> analytics, QString userId);

    // Starts a tour unless one runs or, outside a replay, the tour was seen.
    [[nodiscard]] bool tryBegin(bool replay);
    // End the tour for good; step counts from 1. A failed write leaves it seen in memory and
    // throws without logging.
    void markSkipped(int step);
    void markCompleted();
    // Asks for the tour again (the settings' "Lihat Panduan Menu").
    void requestReplay();
    // Stops a running tour without marking it seen.
    void cancel();

    [[nodiscard]] const QString &userId() const { return m_userId; }

private:
    void markSeen();

    std::shared_ptr<Preferences> m_prefs;
    std::shared_ptr<AnalyticsService> m_analytics;
    QString m_userId;
};

// Built afresh for each signed-in user: the flag is that user's, the tokens start at 0.
extern const NotifierProvider<MainNavigationTourController> mainNavigationTourControllerProvider;
