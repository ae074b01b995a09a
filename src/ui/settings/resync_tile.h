#pragma once

#include <QWidget>

class BdButton;
class QLabel;
class SyncStatusController;

// The card that replaces this device's business data with a fresh copy from the cloud, after a
// confirmation. Its button spins while the re-sync runs.
class ResyncTile final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ResyncTile)

public:
    explicit ResyncTile(SyncStatusController &controller, QWidget *parent = nullptr);

    [[nodiscard]] BdButton *button() const { return m_button; }
    // Offline the button takes no taps and a line says why.
    void setOnline(bool online);

private:
    void ask();
    void render();

    SyncStatusController &m_controller;
    BdButton *m_button = nullptr;
    QLabel *m_offlineReason = nullptr;
    bool m_online = true;
};
