#pragma once

#include <QObject>
#include <QPointer>

#include <memory>

class AppUpdateController;
class AppUpdateDialog;
class ProviderContainer;
class QTimer;
struct AppUpdateState;
struct RootNavigatorKey;

// Checks for an update once, a moment after the session is first restored, and shows the update
// dialog over the root navigator whenever an offer becomes available (one dialog at a time).
class AppUpdateCoordinator final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppUpdateCoordinator)

public:
    static constexpr int defaultCheckDelayMs = 2000;

    AppUpdateCoordinator(ProviderContainer &container, QObject *parent = nullptr,
                         int checkDelayMs = defaultCheckDelayMs);
    ~AppUpdateCoordinator() override;

    [[nodiscard]] AppUpdateDialog *dialog() const;

private:
    void onRestored(bool restored);
    void onState(const AppUpdateState &state);
    void prompt(const AppUpdateState &state);

    ProviderContainer &m_container;
    std::shared_ptr<AppUpdateController> m_controller;
    std::shared_ptr<RootNavigatorKey> m_rootKey;
    QTimer *m_checkTimer = nullptr;
    bool m_checkScheduled = false;
    QPointer<AppUpdateDialog> m_dialog;
};
