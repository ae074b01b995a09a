/*
 * Builds the backup and restore screen and steers its flows. Two providers, cloud-direct mode and
 * the online state, decide in renderMode which card, notice and buttons show and whether the
 * server's backup list is watched; a new list value goes through m_async to renderList, which
 * rebuilds the rows. A restore runs as a chain of dialogs, where each step starts from the
 * callback of the one before. setBusy(true) opens that chain, and setBusy(false) must follow on
 * every way out, or the page's buttons stay dead.
 */
#include "ui/backup/backup_page.h"

#include "ui/core/navigation/router/route_page_registry.h"
#include "ui/core/navigation/app_shell.h"
#include "ui/core/navigation/pushed_page.h"
#include "application/core/app_mode/app_mode_providers.h"
#include "application/core/connectivity/connectivity_providers.h"
#include "application/core/providers/table_watch.h"
#include "ui/core/theme/app_theme.h"
#include "foundation/utils/json.h"
#include "ui/core/widgets/bd_async_view.h"
#include "ui/core/widgets/bd_button.h"
#include "ui/core/widgets/bd_card.h"
#include "ui/core/widgets/bd_confirm.h"
#include "ui/core/widgets/bd_empty_state.h"
#include "ui/core/widgets/bd_icons.h"
#include "ui/core/widgets/bd_list_tile.h"
#include "application/backup/backup_list_providers.h"
#include "application/backup/backup_runner.h"
#include "ui/backup/backup_dialogs.h"

#include <QDateTime>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Reads a field as non-empty text. An absent key, a value of another type and an empty string all
// come back as none, so callers can chain fallbacks without telling these cases apart.
std::optional<QString> textField(const Json &record, const char *key)
{
    const auto it = record.find(key);
    if (it == record.end() || !it->is_string())
        return std::nullopt;
    QString text = QString::fromStdString(it->get<std::string>());
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

// The upload time of a record in local time; none when absent or not a date.
std::optional<QDateTime> uploadedOn(const Json &record)
{
    const std::optional<QString> text = textField(record, "uploaded_on");
    if (!text)
        return std::nullopt;
    // Text with an offset or a Z is read as that moment, text without one as local time. On a
    // device at UTC+7, "2024-05-01T03:00:00Z" ends as 10:00, while "2024-05-01T03:00:00" stays
    // 03:00.
    QDateTime when = QDateTime::fromString(*text, Qt::ISODateWithMs);
    if (!when.isValid())
        return std::nullopt;
    return when.toLocalTime();
}

// The file store sends a big integer as text.
std::optional<qint64> fileSize(const Json &record)
{
    const auto it = record.find("filesize");
    if (it == record.end())
        return std::nullopt;
    if (it->is_number_integer())
        return it->get<qint64>();
    if (it->is_string()) {
        // toLongLong clears ok for text that is not a whole number or does not fit 64 bits: "2048"
        // gives 2048, while "12.5" falls through to none. The row title then shows the time
        // without a size.
        bool ok = false;
        const qint64 size = QString::fromStdString(it->get<std::string>()).toLongLong(&ok);
        if (ok)
            return size;
    }
    return std::nullopt;
}

} // namespace

const QString BackupPage::title = QStringLiteral("Backup & Restore");

BackupPage::BackupPage(ProviderContainer &container, bool inShell, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
{
    setObjectName(QStringLiteral("backupPage"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (!inShell)
        column->addWidget(new PushedPageBar(title, this));

    // Pro: the data lives in the cloud, a local restore would overwrite it.
    auto *proCard = new BdCard;
    auto *proBody = new QWidget;
    auto *proColumn = new QVBoxLayout(proBody);
    proColumn->setSpacing(8);
    auto *proIcon = new BdEmptyState(BdIcons::icon(BdIcon::CloudSync),
                                     QStringLiteral("Tidak diperlukan untuk Pro"));
    proIcon->setMessage(QStringLiteral(
        "Akun Pro Anda menyimpan & menyinkronkan seluruh data di cloud secara otomatis. Backup "
        "& restore lokal tidak diperlukan lagi, dan dinonaktifkan untuk mencegah data cloud Anda "
        "tertimpa data lokal lama."));
    proColumn->addWidget(proIcon);
    proCard->setChild(proBody);
    m_proCard = proCard;

    auto *card = new BdCard;
    auto *cardBody = new QWidget;
    auto *cardColumn = new QVBoxLayout(cardBody);
    cardColumn->setContentsMargins(0, 0, 0, 0);
    cardColumn->setSpacing(12);
    auto *explain = new QLabel(QStringLiteral(
        "Backup mengemas seluruh data lokal (produk, transaksi, stok, keuangan) jadi berkas ZIP. "
        "Bila ada internet berkas diunggah ke server (maks. 3 tersimpan, yang terlama otomatis "
        "dihapus); bila tidak, berkas diunduh ke perangkat dan bisa dipulihkan lewat \"Pulihkan "
        "dari Berkas di Perangkat\". Restore mengganti data lokal dengan isi backup."));
    explain->setWordWrap(true);
    AppTheme::setTextRole(explain, AppTextRole::BodyMedium);
    cardColumn->addWidget(explain);
    cardColumn->addWidget(bdListDivider());
    m_offline = new BdEmptyState(BdIcons::icon(BdIcon::CloudOff),
                                 QStringLiteral("Perangkat sedang offline"));
    m_offline->setMessage(QStringLiteral(
        "Backup baru akan disimpan di perangkat. Daftar backup online tersedia kembali setelah "
        "perangkat tersambung ke internet."));
    cardColumn->addWidget(m_offline);

    auto *listHost = new QWidget;
    auto *listColumn = new QVBoxLayout(listHost);
    listColumn->setContentsMargins(0, 0, 0, 0);
    listColumn->setSpacing(0);
    m_emptyList =
        new BdEmptyState(BdIcons::icon(BdIcon::CloudOff), QStringLiteral("Belum ada backup"));
    m_emptyList->setMessage(QStringLiteral("Buat backup pertama Anda di bawah."));
    listColumn->addWidget(m_emptyList);
    // The rows get a widget and layout of their own, so renderList can empty m_rows without taking
    // out the empty-list notice above them.
    auto *rowsHost = new QWidget;
    m_rows = new QVBoxLayout(rowsHost);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
    listColumn->addWidget(rowsHost);
    m_async = new BdAsyncView(listHost);
    // The exception is ignored: whatever broke the load, the user gets the same advice to check
    // the connection and try again.
    m_async->setErrorText([](const std::exception_ptr &) {
        return QStringLiteral(
            "Daftar backup online belum dapat dimuat. Periksa koneksi lalu coba lagi.");
    });
    m_async->setOnRetry(retryOf(m_container, backupListProvider));
    cardColumn->addWidget(m_async);
    card->setChild(cardBody);
    m_mainCard = card;

    auto *scroll = new QScrollArea;
    // The content has to follow the viewport's width, since there is no horizontal scroll bar to
    // reach what would stick out.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *scrolled = new QWidget;
    auto *scrolledColumn = new QVBoxLayout(scrolled);
    scrolledColumn->setContentsMargins(16, 16, 16, 16);
    scrolledColumn->addWidget(proCard);
    scrolledColumn->addWidget(card);
    // Takes the spare height, so a short card stays at the top instead of being stretched.
    scrolledColumn->addStretch(1);
    scroll->setWidget(scrolled);
    column->addWidget(scroll, 1);

    // The bar goes into the outer column below the scroll area, so both buttons stay in view
    // however long the cloud list gets.
    m_actionBar = new QWidget;
    auto *actions = new QVBoxLayout(m_actionBar);
    actions->setContentsMargins(16, 8, 16, 16);
    actions->setSpacing(8);
    m_backup = new BdButton(QStringLiteral("Buat Backup"), BdButtonVariant::Primary);
    m_backup->setObjectName(QStringLiteral("backupCreateButton"));
    m_backup->setIcon(BdIcons::icon(BdIcon::Backup));
    m_fileRestore = new BdButton(QStringLiteral("Pulihkan dari Berkas di Perangkat"),
                                 BdButtonVariant::Secondary);
    m_fileRestore->setObjectName(QStringLiteral("backupFileRestoreButton"));
    m_fileRestore->setIcon(BdIcons::icon(BdIcon::Folder));
    actions->addWidget(m_backup);
    actions->addWidget(m_fileRestore);
    column->addWidget(m_actionBar);

    // Both listeners ignore the value they receive, because renderMode reads the two providers
    // afresh and weighs them together.
    m_container.listen<bool>(cloudDirectProvider, this, [this](const bool &) { renderMode(); });
    m_container.listen<bool>(isOnlineProvider, this, [this](const bool &) { renderMode(); });
    // Sets the first state without waiting for a change. It has to come after the widgets are
    // built, as renderMode and the list listener it may start use the cards, the notices, the rows
    // and the action bar.
    renderMode();
    // m_busy is already false here; the call is what gives the two main buttons their handlers.
    setBusy(false);
}

// Passes inShell as true, so the page leaves out its own bar and the title travels in the shell's
// options instead.
QWidget *BackupPage::shellPage(const RoutePageContext &context, QWidget *parent)
{
    AppShellOptions options;
    options.title = title;
    options.body = new BackupPage(context.container, true);
    return new AppShell(context.container, context.location, context.pushed, std::move(options),
                        parent);
}

void BackupPage::push(ProviderContainer &container, QWidget *from)
{
    PushedPage::push(from, new BackupPage(container, false));
}

// Takes the first usable label: the upload time, with the size when known, then "title",
// "filename_download" and "id". An upload on 1 May 2024 at 10:30 without a readable size gives
// "01/05/2024 10:30".
QString BackupPage::recordTitle(const Json &record)
{
    // Stored names carry the tenant id; the time and size tell one backup from another.
    if (const std::optional<QDateTime> when = uploadedOn(record)) {
        const std::optional<qint64> size = fileSize(record);
        return size ? backupTimeText(*when) + QStringLiteral(" · ") + backupSizeText(*size)
                    : backupTimeText(*when);
    }
    if (std::optional<QString> text = textField(record, "title"))
        return *text;
    if (std::optional<QString> text = textField(record, "filename_download"))
        return *text;
    // A numeric id is written out as JSON text, so 42 becomes "42". A string id is taken directly,
    // since dump would put quotes around it. A null or absent id gives an empty title.
    const auto id = record.find("id");
    if (id == record.end() || id->is_null())
        return {};
    return id->is_string() ? QString::fromStdString(id->get<std::string>())
                           : QString::fromStdString(id->dump());
}

// Derives the view from the two providers, so a repeated call with unchanged values leaves it as
// it was. Cloud-direct mode shows the pro card alone. Otherwise the main card and the buttons
// show, with the cloud list when online and the offline notice when not.
void BackupPage::renderMode()
{
    const bool cloudDirect = m_container.read(cloudDirectProvider);
    m_proCard->setVisible(cloudDirect);
    m_mainCard->setVisible(!cloudDirect);
    m_actionBar->setVisible(!cloudDirect);
    const bool online = m_container.read(isOnlineProvider);
    m_offline->setVisible(!cloudDirect && !online);
    m_async->setVisible(!cloudDirect && online);
    // The list is watched only where it is shown; offline or in pro nothing asks the server.
    static const char listening[] = "backupListListener";
    // The listener's id is kept in a dynamic property, whose presence marks that a listener is
    // running. isValid is tested rather than the number, so an id of 0 would count too.
    const bool watching = property(listening).isValid();
    // Without the test of watching, a repeated call would add a second listener and overwrite the
    // stored id, and the first could no longer be removed.
    if (!cloudDirect && online && !watching) {
        const int id = m_container.listen<std::shared_ptr<FutureNotifier<QList<Json>>>>(
            backupListProvider, this,
            [this](const std::shared_ptr<FutureNotifier<QList<Json>>> &notifier) {
                m_async->setValue(notifier->state(),
                                  [this](const QList<Json> &records) { renderList(records); });
            },
            true);
        setProperty(listening, id);
    } else if ((cloudDirect || !online) && watching) {
        m_container.removeListener(property(listening).toInt());
        // An invalid QVariant removes the dynamic property, so a later return to online starts a
        // new listener. With the old id left in place the list would stay unwatched.
        setProperty(listening, QVariant());
    }
}

void BackupPage::renderList(const QList<Json> &records)
{
    // takeAt hands over the layout item but does not delete its widget, so both are deleted here.
    // The loop ends when the empty layout returns null.
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // These lists must be cleared with the old rows: setBusy walks m_rowButtons and would
    // otherwise reach buttons of rows that are gone.
    m_rowTitles.clear();
    m_rowButtons.clear();
    m_emptyList->setVisible(records.isEmpty());
    for (const Json &record : records) {
        // m_rowTitles is still empty at the first record, so dividers go between rows: three
        // records make three rows and two dividers.
        if (!m_rowTitles.isEmpty())
            m_rows->addWidget(bdListDivider());
        const QString shown = recordTitle(record);
        const QString id = textField(record, "id").value_or(shown);
        auto *row = new BdListTile(BdIcons::icon(BdIcon::AttachFile), shown);
        auto *restore = new BdButton(QStringLiteral("Pulihkan"), BdButtonVariant::Text);
        restore->setExpand(false);
        restore->setOnPressed([this, id, shown] { restoreFromCloud(id, shown); });
        // The list can be rebuilt while a restore is under way, so new buttons take over the
        // current busy state.
        restore->setEnabled(!m_busy);
        row->setTrailing(restore);
        m_rows->addWidget(row);
        m_rowTitles << shown;
        m_rowButtons << restore;
    }
}

// Locks or frees the ways to start a run: the two main buttons lose or regain their handlers, the
// row buttons are disabled or enabled.
void BackupPage::setBusy(bool busy)
{
    m_busy = busy;
    m_backup->setOnPressed(busy ? BdButton::Handler() : [this] { startBackup(); });
    m_fileRestore->setOnPressed(busy ? BdButton::Handler() : [this] { restoreFromFile(); });
    for (BdButton *button : std::as_const(m_rowButtons))
        button->setEnabled(!busy);
}

void BackupPage::startBackup()
{
    if (m_busy)
        return;
    // The outcome is dropped, because the dialog itself shows where the backup went or why it
    // failed.
    showBackupProgressDialog(m_container, this, [](std::optional<BackupOutcome>) {});
}

// Asks first, then runs the restore in its progress dialog. The page is busy from before the
// question until the answer is no or the progress dialog has closed, so a second restore cannot
// start in between.
void BackupPage::restoreFromCloud(const QString &fileId, const QString &shownTitle)
{
    if (m_busy)
        return;
    setBusy(true);
    // The callbacks may run when the page is gone. The QPointer is null by then, and they leave
    // the page alone.
    QPointer<BackupPage> page(this);
    BdConfirmOptions options;
    options.confirmLabel = QStringLiteral("Pulihkan");
    bdConfirm(this,
              QStringLiteral("Data lokal saat ini akan DIGANTI dengan isi backup \"") + shownTitle
                  + QStringLiteral("\". Lanjutkan?"),
              QStringLiteral("Pulihkan backup?"), options, [page, fileId](bool confirmed) {
                  if (!page)
                      return;
                  if (!confirmed) {
                      page->setBusy(false);
                      return;
                  }
                  std::shared_ptr<BackupRunner> runner =
                      page->m_container.read(backupRunnerProvider);
                  // The action holds its own share of the runner, so the runner does not depend on
                  // the page staying open. The closing callback gets no result, so the page is
                  // freed after a success and a failure alike.
                  showRestoreProgressDialog(
                      page, [runner, fileId] { return runner->restoreFromCloud(fileId); },
                      [page] {
                          if (page)
                              page->setBusy(false);
                      });
              });
}

// Chains three dialogs: pick a file, confirm, restore. The busy state spans them all and ends
// early when no file is picked or the question is answered with no.
void BackupPage::restoreFromFile()
{
    if (m_busy)
        return;
    std::shared_ptr<BackupRunner> runner = m_container.read(backupRunnerProvider);
    setBusy(true);
    QPointer<BackupPage> page(this);
    showLocalBackupPicker(m_container, this, [page, runner](std::optional<LocalBackupFile> file) {
        if (!page)
            return;
        if (!file) {
            page->setBusy(false);
            return;
        }
        BdConfirmOptions options;
        options.confirmLabel = QStringLiteral("Pulihkan");
        // The path is copied into the callback, as file is a parameter of the picker's callback
        // and ends with it.
        bdConfirm(page,
                  QStringLiteral("Data lokal saat ini akan DIGANTI dengan isi \"") + file->name
                      + QStringLiteral("\". Lanjutkan?"),
                  QStringLiteral("Pulihkan dari berkas?"), options,
                  [page, runner, path = file->path](bool confirmed) {
                      if (!page)
                          return;
                      if (!confirmed) {
                          page->setBusy(false);
                          return;
                      }
                      showRestoreProgressDialog(
                          page, [runner, path] { return runner->restoreFromFile(path); },
                          [page] {
                              if (page)
                                  page->setBusy(false);
                          });
                  });
    });
}
