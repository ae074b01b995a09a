#pragma once

#include "application/sync/sync_status_providers.h"
#include "data/sync/sync_tables.h"
#include "application/sync/sync_status_controller.h"

#include <QList>
#include <QRgb>
#include <QStringList>
#include <QWidget>

#include <chrono>
#include <optional>

class BdButton;
class BdCard;
class ProviderContainer;
class QLabel;
class QVBoxLayout;
class ResyncTile;
class SyncDeadEntryCard;
class SyncStatusRow;
struct RoutePageContext;

// What the cloud sync of this device is doing, and the buttons that move it by hand: the
// connection, the pending and refused counts, push now and retry, the queue by collection, the
// refused entries with their discard, and the full re-sync while the data lives in the cloud.
// In lite every count reads 0 and the actions do nothing. The page is the body of its shell page
// (syncStatusShellPage), which gives it the title.
class SyncStatusPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SyncStatusPage)

public:
    static constexpr QRgb red = 0xFFD1436D;
    static constexpr QRgb amber = 0xFFCC8E30;
    static constexpr int columnMaxWidth = 720;

    explicit SyncStatusPage(
        ProviderContainer &container, QWidget *parent = nullptr,
        std::chrono::milliseconds waitLimit = SyncStatusController::defaultWaitLimit);

    [[nodiscard]] SyncStatusRow *connectionRow() const { return m_connection; }
    [[nodiscard]] SyncStatusRow *pendingRow() const { return m_pending; }
    [[nodiscard]] SyncStatusRow *deadRow() const { return m_dead; }
    [[nodiscard]] BdButton *pushButton() const { return m_push; }
    [[nodiscard]] BdButton *retryButton() const { return m_retry; }
    [[nodiscard]] QLabel *offlineNote() const { return m_offlineNote; }
    // Says that a damaged sync file was set aside and a new one made; hidden when none was.
    [[nodiscard]] QLabel *setAsideNote() const { return m_setAsideNote; }
    // Says that this device hears of no new order by itself because every connection the
    // account may hold is in use; hidden otherwise.
    [[nodiscard]] QLabel *socketsFullNote() const { return m_socketsFullNote; }
    [[nodiscard]] QWidget *breakdownSection() const { return m_breakdownSection; }
    // "collection · op" and the count of each breakdown line, in the order shown.
    [[nodiscard]] QStringList breakdownLines() const;
    // The oldest-entry note; empty when it is not shown.
    [[nodiscard]] QString oldestNote() const;
    [[nodiscard]] QWidget *deadSection() const { return m_deadSection; }
    [[nodiscard]] const QList<SyncDeadEntryCard *> &deadCards() const { return m_deadCards; }
    [[nodiscard]] ResyncTile *resyncTile() const { return m_resyncTile; }

    static const QString title;
    static const QString socketsFullText;

private:
    void render();
    void renderBreakdown(const PendingSyncBreakdown &breakdown);
    void renderDeadEntries(const QList<SyncOutboxData> &entries);
    void updateDiscardButtons();
    void confirmDiscard(const QString &entryId, const QString &collection);
    void showNotice(const SyncNotice &notice);

    ProviderContainer &m_container;
    SyncStatusController *m_controller = nullptr;
    SyncStatusRow *m_connection = nullptr;
    SyncStatusRow *m_pending = nullptr;
    SyncStatusRow *m_dead = nullptr;
    BdButton *m_push = nullptr;
    BdButton *m_retry = nullptr;
    QLabel *m_offlineNote = nullptr;
    QLabel *m_setAsideNote = nullptr;
    QLabel *m_socketsFullNote = nullptr;
    QWidget *m_breakdownSection = nullptr;
    QVBoxLayout *m_breakdownRows = nullptr;
    QStringList m_breakdownTexts;
    QLabel *m_oldestNote = nullptr;
    QWidget *m_oldestDivider = nullptr;
    QWidget *m_deadSection = nullptr;
    QVBoxLayout *m_deadList = nullptr;
    QList<SyncDeadEntryCard *> m_deadCards;
    std::optional<PendingSyncBreakdown> m_shownBreakdown;
    std::optional<QList<SyncOutboxData>> m_shownDead;
    ResyncTile *m_resyncTile = nullptr;
};

// The page inside the navigation shell's scaffold, as its route shows it.
[[nodiscard]] QWidget *syncStatusShellPage(const RoutePageContext &context, QWidget *parent);
