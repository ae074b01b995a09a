/*
 * Redraws the sync page from the current state whenever a watched provider or its
 * SyncStatusController changes. The constructor builds the fixed widgets once and subscribes;
 * render() then reads every value afresh and sets texts, colours, visibility and handlers. The
 * breakdown and the refused entries vary in length, so their rows are rebuilt, but only when the
 * data differs from what was last shown. Button taps go to the controller, whose changed signal
 * leads back to render() and whose notices appear as snackbars.
 */
#include "ui/settings/sync_status_page.h"

#include "ui/core/navigation/router/route_page_registry.h"
#include "ui/core/navigation/app_shell.h"
#include "application/core/app_mode/app_mode_providers.h"
#include "application/core/connectivity/connectivity_providers.h"
#include "ui/core/theme/app_theme.h"
#include "foundation/utils/date_x.h"
#include "ui/core/widgets/bd_button.h"
#include "ui/core/widgets/bd_card.h"
#include "ui/core/widgets/bd_clear_layout.h"
#include "ui/core/widgets/bd_confirm.h"
#include "ui/core/widgets/bd_glyphs.h"
#include "ui/core/widgets/bd_list_tile.h"
#include "ui/core/widgets/bd_snackbar.h"
#include "ui/loyalty/loyalty_recovery_card.h"
#include "ui/pro/cloud_migration_notice.h"
#include "ui/settings/resync_tile.h"
#include "ui/settings/sync_dead_entry_card.h"
#include "ui/settings/sync_status_row.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

constexpr int pagePadding = 16;

// Gives the value an async state holds, or the fallback while it has none, so a count without a
// value is drawn as 0 and a list without one as empty.
template<typename T>
T valueOr(const AsyncValue<T> &value, T fallback)
{
    return value.hasValue() ? value.value() : std::move(fallback);
}

QLabel *sectionHeading(const QString &text)
{
    auto *heading = new QLabel(text);
    AppTheme::setTextRole(heading, AppTextRole::LabelSmall);
    AppTheme::setTextTone(heading, AppTextTone::Muted);
    heading->setStyleSheet(QStringLiteral("font-weight: 700;"));
    return heading;
}

} // namespace

const QString SyncStatusPage::title = QStringLiteral("Status Sinkronisasi");
const QString SyncStatusPage::socketsFullText = QStringLiteral(
    "Pembaruan langsung pesanan masuk tidak aktif di perangkat ini: semua perangkat akun ini "
    "sedang terhubung. Perangkat ini mencoba tersambung lagi dengan sendirinya; daftar pesanan "
    "masuk tetap diperbarui saat dibuka.");

SyncStatusPage::SyncStatusPage(ProviderContainer &container, QWidget *parent,
                               std::chrono::milliseconds waitLimit)
    : QWidget(parent)
    , m_container(container)
{
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    // Must exist before the ResyncTile further down, which takes a reference to it. The page is
    // its parent and deletes it.
    m_controller = new SyncStatusController(container, waitLimit, this);

    m_connection = new SyncStatusRow(QStringLiteral("Koneksi"));
    m_pending = new SyncStatusRow(QStringLiteral("Menunggu dikirim"));
    m_dead = new SyncStatusRow(QStringLiteral("Gagal terkirim"));
    auto *statusContent = new QWidget;
    auto *statusRows = new QVBoxLayout(statusContent);
    statusRows->setContentsMargins(0, 0, 0, 0);
    statusRows->setSpacing(0);
    statusRows->addWidget(m_connection);
    statusRows->addWidget(bdListDivider());
    statusRows->addWidget(m_pending);
    statusRows->addWidget(bdListDivider());
    statusRows->addWidget(m_dead);
    auto *statusCard = new BdCard;
    statusCard->setPadding(QMargins(16, 4, 16, 4));
    statusCard->setChild(statusContent);

    m_push = new BdButton(QStringLiteral("Coba Kirim Sekarang"), BdButtonVariant::Primary);
    m_push->setIcon(BdGlyphs::icon(BdGlyphs::upload));
    m_retry = new BdButton(QStringLiteral("Coba Ulang yang Gagal"), BdButtonVariant::Neutral);
    m_retry->setIcon(BdGlyphs::icon(BdGlyphs::refresh));

    m_offlineNote = new QLabel(QStringLiteral(
        "Tidak ada koneksi. Data Anda tetap tersimpan di perangkat dan masuk ke antrian. Kirim "
        "secara manual dari halaman ini setelah internet kembali."));
    AppTheme::setTextRole(m_offlineNote, AppTextRole::BodySmall);
    AppTheme::setTextTone(m_offlineNote, AppTextTone::Muted);
    m_offlineNote->setWordWrap(true);

    // Starts without text because the wording depends on what was set aside; render() fills it in.
    // The note after it has one fixed text, so render() only shows or hides that one.
    m_setAsideNote = new QLabel;
    AppTheme::setTextRole(m_setAsideNote, AppTextRole::BodySmall);
    AppTheme::setTextTone(m_setAsideNote, AppTextTone::Muted);
    m_setAsideNote->setWordWrap(true);

    m_socketsFullNote = new QLabel(socketsFullText);
    AppTheme::setTextRole(m_socketsFullNote, AppTextRole::BodySmall);
    AppTheme::setTextTone(m_socketsFullNote, AppTextTone::Muted);
    m_socketsFullNote->setWordWrap(true);

    m_breakdownSection = new QWidget;
    auto *breakdownColumn = new QVBoxLayout(m_breakdownSection);
    breakdownColumn->setContentsMargins(0, 8, 0, 0);
    breakdownColumn->setSpacing(8);
    breakdownColumn->addWidget(sectionHeading(QStringLiteral("RINCIAN ANTRIAN")));
    auto *breakdownContent = new QWidget;
    auto *breakdownBody = new QVBoxLayout(breakdownContent);
    breakdownBody->setContentsMargins(0, 0, 0, 0);
    breakdownBody->setSpacing(8);
    // The lines have a layout of their own so that renderBreakdown() can clear them without
    // removing the divider and the oldest-entry note, which are built once and stay below.
    m_breakdownRows = new QVBoxLayout;
    m_breakdownRows->setSpacing(8);
    breakdownBody->addLayout(m_breakdownRows);
    m_oldestDivider = bdListDivider();
    breakdownBody->addWidget(m_oldestDivider);
    m_oldestNote = new QLabel;
    AppTheme::setTextRole(m_oldestNote, AppTextRole::BodySmall);
    AppTheme::setTextTone(m_oldestNote, AppTextTone::Muted);
    m_oldestNote->setWordWrap(true);
    breakdownBody->addWidget(m_oldestNote);
    auto *breakdownCard = new BdCard;
    breakdownCard->setChild(breakdownContent);
    breakdownColumn->addWidget(breakdownCard);

    m_deadSection = new QWidget;
    auto *deadColumn = new QVBoxLayout(m_deadSection);
    deadColumn->setContentsMargins(0, 8, 0, 0);
    deadColumn->setSpacing(8);
    deadColumn->addWidget(sectionHeading(QStringLiteral("DATA YANG GAGAL")));
    // Holds only the cards, apart from the heading, so clearing it in renderDeadEntries() leaves
    // the heading in place.
    m_deadList = new QVBoxLayout;
    m_deadList->setSpacing(8);
    deadColumn->addLayout(m_deadList);

    m_resyncTile = new ResyncTile(*m_controller);

    auto *column = new QWidget;
    column->setMaximumWidth(columnMaxWidth);
    column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *items = new QVBoxLayout(column);
    items->setContentsMargins(0, 0, 0, 0);
    items->setSpacing(12);
    // This card and the migration notice get the container themselves; render() never touches
    // them.
    items->addWidget(new LoyaltyRecoveryCard(m_container));
    items->addWidget(new CloudMigrationNotice(
        m_container, QStringLiteral("Data toko ini belum dipindahkan ke cloud. Perubahan menunggu "
                                    "di antrian dan baru dikirim setelah migrasi ke cloud "
                                    "selesai.")));
    items->addWidget(statusCard);
    items->addWidget(m_setAsideNote);
    items->addWidget(m_socketsFullNote);
    items->addWidget(m_push);
    items->addWidget(m_retry);
    items->addWidget(m_offlineNote);
    items->addWidget(m_breakdownSection);
    items->addWidget(m_deadSection);
    items->addWidget(m_resyncTile);

    auto *content = new QWidget;
    auto *outer = new QVBoxLayout(content);
    outer->setContentsMargins(pagePadding, pagePadding, pagePadding, 24);
    // Centres the column on wide windows. The weight of 100 against 1 on each side gives a narrow
    // window almost entirely to the column; once it reaches columnMaxWidth, the stretches take the
    // rest. With 968 pixels available, the column stops at 720 and the sides share 248.
    auto *centred = new QHBoxLayout;
    centred->addStretch(1);
    centred->addWidget(column, 100);
    centred->addStretch(1);
    outer->addLayout(centred);
    // Takes the spare height, so short content stays at the top instead of spreading over the
    // page.
    outer->addStretch(1);
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(content);

    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(scroll, 1);

    connect(m_controller, &SyncStatusController::changed, this, &SyncStatusPage::render);
    connect(m_controller, &SyncStatusController::notice, this, &SyncStatusPage::showNotice);
    using CountNotifier = std::shared_ptr<FutureNotifier<int>>;
    // The listeners ignore the value they are given, because render() reads all providers again. A
    // provider that render() starts to read needs a listener here too, or its changes show up only
    // when something else triggers a redraw.
    container.listen<bool>(isOnlineProvider, this, [this](bool) { render(); });
    container.listen<bool>(cloudDirectProvider, this, [this](bool) { render(); });
    container.listen<CountNotifier>(pendingSyncCountProvider, this,
                                    [this](const CountNotifier &) { render(); });
    container.listen<CountNotifier>(deadSyncCountProvider, this,
                                    [this](const CountNotifier &) { render(); });
    container.listen<std::shared_ptr<FutureNotifier<QList<SyncOutboxData>>>>(
        deadSyncEntriesProvider, this, [this](const auto &) { render(); });
    container.listen<std::shared_ptr<FutureNotifier<PendingSyncBreakdown>>>(
        pendingSyncBreakdownProvider, this, [this](const auto &) { render(); });
    container.listen<std::shared_ptr<FutureNotifier<std::optional<SyncDatabaseFile::SetAside>>>>(
        syncFileSetAsideProvider, this, [this](const auto &) { render(); });
    container.listen<std::shared_ptr<ValueNotifier<bool>>>(socketsFullProvider, this,
                                                           [this](const auto &) { render(); });
    // Draws the starting state. It has to come after the layouts are assembled: render() makes
    // widgets visible, and in Qt a widget without a parent would then open as a window of its own.
    render();
}

// Asks isHidden() rather than isVisible(), so the answer depends on what render() chose and is
// right even while the page itself is not on screen.
QStringList SyncStatusPage::breakdownLines() const
{
    return m_breakdownSection->isHidden() ? QStringList() : m_breakdownTexts;
}

QString SyncStatusPage::oldestNote() const
{
    return m_breakdownSection->isHidden() || m_oldestNote->isHidden() ? QString()
                                                                      : m_oldestNote->text();
}

// Can run at any time and any number of times, since it derives everything from the current state.
void SyncStatusPage::render()
{
    const bool online = m_container.read(isOnlineProvider);
    const int pending = valueOr(m_container.read(pendingSyncCountProvider)->state(), 0);
    const int dead = valueOr(m_container.read(deadSyncCountProvider)->state(), 0);

    if (online)
        m_connection->set(BdGlyphs::wifi, QStringLiteral("Tersambung"), std::nullopt);
    else
        m_connection->set(BdGlyphs::wifiOff, QStringLiteral("Luring"), red);
    // Zero is drawn without a colour. With 3 pending and 0 refused, the rows read "3 data" in
    // amber and "0 data" plain.
    m_pending->set(BdGlyphs::cloudSync, QString::number(pending) + QStringLiteral(" data"),
                   pending >= 1 ? std::optional<QRgb>(amber) : std::nullopt);
    m_dead->set(BdGlyphs::alertCircle, QString::number(dead) + QStringLiteral(" data"),
                dead >= 1 ? std::optional<QRgb>(red) : std::nullopt);

    // One busy flag drives both buttons, so starting either action shows both as loading.
    const bool busy = m_controller->isBusy();
    m_push->setLoading(busy);
    // Offline, the button gets an empty handler and stays in view, with the offline note giving
    // the reason.
    m_push->setOnPressed(online ? BdButton::Handler([this] { m_controller->pushNow(); })
                                : BdButton::Handler());
    // Depends on the refused count alone, so the button also shows offline, though without a
    // handler.
    m_retry->setVisible(dead > 0);
    m_retry->setLoading(busy);
    m_retry->setOnPressed(online ? BdButton::Handler([this] { m_controller->retryDead(); })
                                 : BdButton::Handler());
    m_offlineNote->setVisible(!online);
    // Two layers can be empty here: the provider may have no value yet, or its value may say that
    // no file was set aside. The fallback turns the first case into the second, and both hide the
    // note.
    const std::optional<SyncDatabaseFile::SetAside> setAside =
        valueOr(m_container.read(syncFileSetAsideProvider)->state(),
                std::optional<SyncDatabaseFile::SetAside>());
    m_setAsideNote->setVisible(setAside.has_value());
    if (setAside)
        m_setAsideNote->setText(syncFileSetAsideText(*setAside));
    m_socketsFullNote->setVisible(m_container.read(socketsFullProvider)->state());

    renderBreakdown(
        valueOr(m_container.read(pendingSyncBreakdownProvider)->state(), PendingSyncBreakdown()));
    renderDeadEntries(
        valueOr(m_container.read(deadSyncEntriesProvider)->state(), QList<SyncOutboxData>()));
    // Runs after renderDeadEntries(), because it pairs cards and entries by index, and on every
    // render, because the busy flag can change while the entries stay the same.
    updateDiscardButtons();
    m_resyncTile->setVisible(m_container.read(cloudDirectProvider));
    m_resyncTile->setOnline(online);
}

void SyncStatusPage::renderBreakdown(const PendingSyncBreakdown &breakdown)
{
    // m_shownBreakdown starts without a value, which differs even from an empty breakdown. The
    // first call therefore always goes on and hides the section if there are no rows; later calls
    // with equal data keep the existing labels.
    if (m_shownBreakdown == breakdown)
        return;
    m_shownBreakdown = breakdown;
    m_breakdownSection->setVisible(!breakdown.rows.isEmpty());
    bdClearLayout(m_breakdownRows);
    m_breakdownTexts.clear();
    for (const SyncBreakdownLine &line : breakdown.rows) {
        auto *name = new QLabel(line.collection + QStringLiteral(" · ") + line.op);
        AppTheme::setTextRole(name, AppTextRole::BodyMedium);
        auto *count = new QLabel(QString::number(line.count));
        AppTheme::setTextRole(count, AppTextRole::BodyMedium);
        count->setStyleSheet(QStringLiteral("font-weight: 600;"));
        auto *row = new QHBoxLayout;
        row->addWidget(name, 1);
        row->addWidget(count);
        m_breakdownRows->addLayout(row);
        // Keeps the line as plain text for breakdownLines(): a count of 3 is stored as "collection
        // · op 3". The list is cleared together with the rows, so both have the same order.
        m_breakdownTexts.append(name->text() + QLatin1Char(' ') + count->text());
    }
    // The divider belongs to the note, so they appear and disappear together. Without an oldest
    // time the note keeps its former text but is hidden, which is why oldestNote() checks
    // visibility first.
    const bool hasOldest = breakdown.oldestAt.has_value();
    m_oldestDivider->setVisible(hasOldest);
    m_oldestNote->setVisible(hasOldest);
    if (hasOldest) {
        m_oldestNote->setText(QStringLiteral("Antrian tertua sejak ")
                              + DateX::dateTime(*breakdown.oldestAt)
                              + QStringLiteral(". Bila angkanya tak kunjung turun, kemungkinan "
                                               "ada data yang menunggu data induknya ikut "
                                               "terkirim."));
    }
}

void SyncStatusPage::renderDeadEntries(const QList<SyncOutboxData> &entries)
{
    // As with the breakdown, the first call always passes, even for an empty list. Equal entries
    // keep their cards, so a change of connection or busy state does not rebuild them.
    if (m_shownDead == entries)
        return;
    m_shownDead = entries;
    m_deadSection->setVisible(!entries.isEmpty());
    bdClearLayout(m_deadList);
    // Dropped along with the cleared layout, so that no pointer to a former card remains and index
    // i again means the same entry in m_deadCards and m_shownDead.
    m_deadCards.clear();
    for (const SyncOutboxData &entry : entries) {
        auto *card = new SyncDeadEntryCard(entry);
        m_deadList->addWidget(card);
        m_deadCards.append(card);
    }
}

void SyncStatusPage::updateDiscardButtons()
{
    const bool busy = m_controller->isBusy();
    // Before the first renderDeadEntries() there are no cards, so the loop does not run and the
    // empty m_shownDead is not dereferenced.
    for (qsizetype i = 0; i < m_deadCards.size(); ++i) {
        if (busy) {
            // While an action runs, the cards lose their handler; the render after it ends gives
            // it back.
            m_deadCards[i]->setOnDiscard({});
            continue;
        }
        const SyncOutboxData &entry = (*m_shownDead)[i];
        // Copies the id and collection instead of holding the reference, because entry points into
        // m_shownDead, which a later render may replace before the button is tapped.
        m_deadCards[i]->setOnDiscard([this, id = entry.id, collection = entry.collection] {
            confirmDiscard(id, collection);
        });
    }
}

// Asks before dropping an entry and passes only its id to the controller. The collection serves
// just the wording of the question.
void SyncStatusPage::confirmDiscard(const QString &entryId, const QString &collection)
{
    BdConfirmOptions options;
    options.confirmLabel = QStringLiteral("Buang");
    options.cancelLabel = QStringLiteral("Batal");
    // The answer can arrive after the page is gone. QPointer turns null when the page is
    // destroyed, so the callback then does nothing, as it does when the user cancels.
    const QPointer<SyncStatusPage> page = this;
    bdConfirm(this,
              QStringLiteral("Operasi ") + collection
                  + QStringLiteral(" ini sudah ditolak server dan tidak akan dikirim lagi. Data "
                                   "lokal tidak dihapus; Anda dapat memperbaikinya lalu "
                                   "menyimpan ulang."),
              QStringLiteral("Buang data dari antrean?"), options, [page, entryId](bool confirmed) {
                  if (confirmed && page)
                      page->m_controller->discard(entryId);
              });
}

// Has no default branch, so a compiler that checks enum switches can point out a new kind that is
// not handled here.
void SyncStatusPage::showNotice(const SyncNotice &notice)
{
    switch (notice.kind) {
    case SyncNoticeKind::Success:
        BdSnackbar::success(this, notice.text);
        return;
    case SyncNoticeKind::Error:
        BdSnackbar::error(this, notice.text);
        return;
    case SyncNoticeKind::Info:
        BdSnackbar::info(this, notice.text);
        return;
    }
}

// Creates the page without a parent and hands it to the shell as its body; only the shell gets the
// given parent. The page's wait limit keeps its default here.
QWidget *syncStatusShellPage(const RoutePageContext &context, QWidget *parent)
{
    AppShellOptions options;
    options.title = SyncStatusPage::title;
    options.body = new SyncStatusPage(context.container);
    return new AppShell(context.container, context.location, context.pushed, std::move(options),
                        parent);
}
