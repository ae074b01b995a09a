/*
 * Lets staff issue, rotate or disable the ordering QR of one table, and shows a newly issued code
 * with its link. Three listeners record the connection, the pending cloud migration and the
 * table's QR status in members, and each then calls render(), which picks the visible page and
 * buttons from those members alone. issue() and disable() send their request through
 * SelfOrderActions and hand the future to bdRunUseCase, whose busy and done callbacks change the
 * same members and render again. An issued code lives in m_issued and so lasts no longer than the
 * sheet. The widget is shown in a bottom sheet by showSelfOrderQrSheet(), whose future ends on
 * dismissal.
 */
#include "ui/self_order/self_order_qr_sheet.h"

#include "application/pro/cloud_migration_providers.h"
#include "application/core/connectivity/connectivity_providers.h"
#include "application/core/providers/table_watch.h"
#include "ui/core/theme/app_theme.h"
#include "ui/core/widgets/bd_async_view.h"
#include "ui/core/widgets/bd_bottom_sheet.h"
#include "ui/core/widgets/bd_button.h"
#include "ui/core/widgets/bd_confirm.h"
#include "ui/core/widgets/bd_icon_label.h"
#include "ui/core/widgets/bd_icons.h"
#include "ui/core/widgets/bd_snackbar.h"
#include "ui/core/widgets/bd_use_case.h"
#include "ui/pro/cloud_migration_notice.h"
#include "application/self_order/self_order_actions.h"
#include "application/self_order/self_order_qr_providers.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QPromise>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <memory>

namespace {

using StatusNotifier = std::shared_ptr<FutureNotifier<SelfOrderTableQrStatus>>;

constexpr BdIcon kBlockIcon = static_cast<BdIcon>(0xe14b);
constexpr BdIcon kCopyIcon = static_cast<BdIcon>(0xe14d);
constexpr BdIcon kVerifiedIcon = static_cast<BdIcon>(0xef76);

// Builds a wrapping label without a parent; the layout it is added to gives it one. Plain text is
// forced because table names and links pass through here, and QLabel would otherwise render a
// value that looks like markup.
QLabel *text(const QString &value, AppTextRole role, AppTextTone tone = AppTextTone::Default)
{
    auto *label = new QLabel(value);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    AppTheme::setTextRole(label, role);
    AppTheme::setTextTone(label, tone);
    return label;
}

// The frame takes over the layout and the widgets in it, so deleting the returned frame frees the
// whole card. The margins set here replace whatever the caller gave the layout.
QWidget *card(QLayout *content)
{
    auto *frame = new QFrame;
    frame->setObjectName(QStringLiteral("qrCard"));
    const AppColorScheme &colors = AppTheme::current().colors;
    frame->setStyleSheet(QStringLiteral("#qrCard { background: %1; border: 1px solid %2; "
                                        "border-radius: 4px; }")
                             .arg(toColor(colors.surface).name(), toColor(colors.outline).name()));
    frame->setLayout(content);
    content->setContentsMargins(16, 16, 16, 16);
    return frame;
}

} // namespace

// Shared by the migration page and by the error issue() shows when no request could be sent, so
// both explain the block in the same words.
const QString SelfOrderQrSheet::awaitingMigrationText =
    QStringLiteral("QR meja membutuhkan data toko di cloud. Data toko ini belum dipindahkan ke "
                   "cloud; selesaikan migrasi ke cloud terlebih dahulu.");

// Builds every page and button before the listeners are registered, because their callbacks go
// through render(), which uses the stack and all three buttons without null checks.
SelfOrderQrSheet::SelfOrderQrSheet(ProviderContainer &container, const DiningTable &table,
                                   QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_table(table)
{
    setObjectName(QStringLiteral("selfOrderQrSheet"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 8, 16, 16);
    column->setSpacing(12);
    auto *title = text(QStringLiteral("QR Self Order · ") + table.name, AppTextRole::TitleMedium);
    title->setObjectName(QStringLiteral("qrTitle"));
    column->addWidget(title);
    column->addWidget(text(QStringLiteral("Pelanggan memindai QR ini untuk memesan ke meja yang "
                                          "tepat. Token mentah hanya ditampilkan sekali saat "
                                          "dibuat."),
                           AppTextRole::BodySmall, AppTextTone::Muted));

    m_area = new QStackedWidget;
    auto *offline = new QHBoxLayout;
    auto *cloudOff = new BdIconLabel;
    cloudOff->setIcon(BdIcons::icon(BdIcon::CloudOff));
    cloudOff->setTone(AppTextTone::Muted);
    offline->addWidget(cloudOff, 0, Qt::AlignTop);
    offline->addWidget(text(QStringLiteral("Penerbitan, rotasi, dan penonaktifan QR membutuhkan "
                                           "koneksi internet."),
                            AppTextRole::BodyMedium),
                       1);
    m_offline = card(offline);
    m_offline->setObjectName(QStringLiteral("qrOfflineNotice"));
    m_area->addWidget(m_offline);

    // The notice shows or hides itself; the host is the stack's page.
    m_migration = new QWidget;
    auto *migrationColumn = new QVBoxLayout(m_migration);
    migrationColumn->setContentsMargins(0, 0, 0, 0);
    auto *notice = new CloudMigrationNotice(container, awaitingMigrationText);
    // The enclosing sheet is looked up at the moment of leaving, since this widget is constructed
    // before it is placed in one. Outside a bottom sheet the lookup gives null and nothing
    // happens.
    notice->setOnLeave([this] {
        if (BdBottomSheet *sheet = BdBottomSheet::shownOn(this))
            sheet->dismiss();
    });
    migrationColumn->addWidget(notice);
    m_area->addWidget(m_migration);

    // The status card goes into this host's column rather than into the async view directly, so
    // the listener below can swap the card while the view stays in place.
    auto *statusHost = new QWidget;
    m_statusColumn = new QVBoxLayout(statusHost);
    m_statusColumn->setContentsMargins(0, 0, 0, 0);
    m_status = new BdAsyncView(statusHost);
    m_status->setErrorText(failureTextOf);
    // Retries the same provider, keyed by the same table id, that the status listener below
    // follows, so the new result arrives through that listener.
    m_status->setOnRetry(
        [this] { retryOf(m_container, selfOrderTableQrStatusProvider(m_table.id))(); });
    m_area->addWidget(m_status);

    // Stays empty until issue() succeeds; render() does not select this page before m_issued is
    // set.
    m_issuedHost = new QWidget;
    m_issuedColumn = new QVBoxLayout(m_issuedHost);
    m_issuedColumn->setContentsMargins(0, 0, 0, 0);
    m_area->addWidget(m_issuedHost);
    column->addWidget(m_area);

    // Created without a label because issuing and rotating share this button; render() gives it
    // the label and icon that fit the loaded status.
    m_primary = new BdButton(QString(), BdButtonVariant::Primary);
    m_primary->setObjectName(QStringLiteral("qrPrimary"));
    m_disable = new BdButton(QStringLiteral("Nonaktifkan QR"), BdButtonVariant::Secondary);
    m_disable->setObjectName(QStringLiteral("qrDisable"));
    m_disable->setIcon(BdIcons::icon(kBlockIcon));
    m_done = new BdButton(QStringLiteral("Selesai"), BdButtonVariant::Primary);
    m_done->setObjectName(QStringLiteral("qrDone"));
    m_done->setOnPressed([this] {
        if (BdBottomSheet *sheet = BdBottomSheet::shownOn(this))
            sheet->dismiss();
    });
    column->addWidget(m_primary);
    column->addWidget(m_disable);
    column->addWidget(m_done);

    container.listen<bool>(
        isOnlineProvider, this,
        [this](const bool &online) {
            m_online = online;
            render();
        },
        true);
    container.listen<bool>(
        awaitingCloudMigrationProvider, this,
        [this](const bool &awaiting) {
            m_awaitingMigration = awaiting;
            render();
        },
        true);
    container.listen<StatusNotifier>(
        selfOrderTableQrStatusProvider(m_table.id), this,
        [this](const StatusNotifier &notifier) {
            const AsyncValue<SelfOrderTableQrStatus> &state = notifier->state();
            // Cleared on each notification, so the action buttons never rest on an earlier status.
            // A state that carries both a value and an error counts as not loaded, which hides the
            // buttons.
            m_loaded.reset();
            if (state.hasValue() && !state.hasError())
                m_loaded = state.value();
            m_status->setValue(state, [this](const SelfOrderTableQrStatus &status) {
                // takeAt() detaches the layout item but leaves its widget alive, so the old card
                // is deleted first and then the item that points to it.
                while (QLayoutItem *item = m_statusColumn->takeAt(0)) {
                    delete item->widget();
                    delete item;
                }
                m_statusColumn->addWidget(statusCard(status));
            });
            render();
        },
        true);
}

// Builds a new card for each status instead of updating the old one; the listener puts it into the
// emptied column.
QWidget *SelfOrderQrSheet::statusCard(const SelfOrderTableQrStatus &status) const
{
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    auto *mark = new BdIconLabel;
    mark->setIcon(BdIcons::icon(status.enabled ? kVerifiedIcon : BdIcon::QrCode));
    mark->setTone(AppTextTone::Primary);
    row->addWidget(mark, 0, Qt::AlignTop);
    auto *lines = new QVBoxLayout;
    lines->setSpacing(4);
    auto *head =
        text(status.enabled ? QStringLiteral("QR aktif") : QStringLiteral("Belum ada QR aktif"),
             AppTextRole::TitleSmall);
    QFont bold = head->font();
    bold.setBold(true);
    head->setFont(bold);
    lines->addWidget(head);
    // Shows just the hint behind fixed dots: a hint of "7f3a" reads "••••7f3a", and a missing hint
    // reads "••••—".
    if (status.enabled)
        lines->addWidget(text(QStringLiteral("Identitas token: ••••")
                                  + status.tokenHint.value_or(QStringLiteral("—")),
                              AppTextRole::BodyMedium));
    else
        lines->addWidget(text(QStringLiteral("Terbitkan QR sebelum pelanggan dapat memesan dari "
                                             "meja ini."),
                              AppTextRole::BodyMedium));
    // Independent of the enabled flag, so a table whose QR is off can still show when its last one
    // was made. Month names follow the Indonesian locale whatever the system language is, and
    // hours run from 00 to 23.
    if (status.rotatedAt)
        lines->addWidget(
            text(QStringLiteral("Terakhir dibuat: ")
                     + QLocale(QStringLiteral("id_ID"))
                           .toString(*status.rotatedAt, QStringLiteral("dd MMM yyyy, HH:mm")),
                 AppTextRole::BodySmall, AppTextTone::Muted));
    if (status.enabled)
        lines->addWidget(text(QStringLiteral("Untuk keamanan, QR yang sudah aktif tidak "
                                             "ditampilkan ulang. Gunakan rotasi untuk menerbitkan "
                                             "QR pengganti."),
                              AppTextRole::BodySmall, AppTextTone::Muted));
    row->addLayout(lines, 1);
    QWidget *out = card(row);
    out->setObjectName(QStringLiteral("qrStatusCard"));
    return out;
}

// Builds the card for a code that was just issued. The status holds no more than a token hint, so
// this card cannot be rebuilt from it later.
QWidget *SelfOrderQrSheet::issuedCard(const IssuedSelfOrderQr &issued)
{
    auto *column = new QVBoxLayout;
    column->setSpacing(10);
    auto *image = new QLabel;
    image->setObjectName(QStringLiteral("qrImage"));
    // If the link could not be encoded, the image is null and the label stays blank; the link and
    // the copy button below still work.
    image->setPixmap(QPixmap::fromImage(selfOrderQrImage(issued.url)));
    column->addWidget(image, 0, Qt::AlignHCenter);
    auto *note = text(QStringLiteral("Simpan atau cetak QR ini sekarang. Demi keamanan, token "
                                     "tidak dapat ditampilkan lagi setelah sheet ditutup."),
                      AppTextRole::BodySmall, AppTextTone::Muted);
    note->setAlignment(Qt::AlignHCenter);
    column->addWidget(note);
    auto *url = text(issued.url, AppTextRole::BodySmall);
    url->setObjectName(QStringLiteral("qrUrl"));
    url->setAlignment(Qt::AlignHCenter);
    url->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    column->addWidget(url);
    auto *copy = new BdButton(QStringLiteral("Salin tautan QR"), BdButtonVariant::Secondary);
    copy->setObjectName(QStringLiteral("qrCopy"));
    copy->setIcon(BdIcons::icon(kCopyIcon));
    copy->setExpand(false);
    // The handler reads the link from m_issued through copyUrl() rather than keeping its own copy.
    copy->setOnPressed([this] { copyUrl(); });
    column->addWidget(copy, 0, Qt::AlignHCenter);
    QWidget *out = card(column);
    out->setObjectName(QStringLiteral("qrIssuedCard"));
    return out;
}

// Derives the whole view from the members, so it can be called after any change and in any order.
// Being offline wins over everything, even an issued code: its card is hidden but kept, and
// returns with the connection. A pending migration comes next, but does not cover a code that was
// already issued.
void SelfOrderQrSheet::render()
{
    const bool issued = m_issued.has_value();
    if (!m_online)
        m_area->setCurrentWidget(m_offline);
    else if (m_awaitingMigration && !issued)
        m_area->setCurrentWidget(m_migration);
    else
        m_area->setCurrentWidget(issued ? m_issuedHost : static_cast<QWidget *>(m_status));
    // Issuing and rotating need a connection, a finished migration, a loaded status and no code on
    // display. The next line tests this flag first, so m_loaded is read only when it holds a
    // value.
    const bool actions = m_online && !m_awaitingMigration && !issued && m_loaded.has_value();
    const bool enabled = actions && m_loaded->enabled;
    m_primary->setVisible(actions);
    m_disable->setVisible(enabled);
    // Depends on the issued code alone, so the sheet can still be closed with this button after
    // the connection drops.
    m_done->setVisible(issued);
    if (actions) {
        m_primary->setLabel(enabled ? QStringLiteral("Rotasi QR baru")
                                    : QStringLiteral("Terbitkan QR"));
        m_primary->setIcon(BdIcons::icon(enabled ? BdIcon::Refresh : BdIcon::QrCode));
    }
    // The primary button shows the progress of disabling too, since both requests share m_busy.
    m_primary->setLoading(m_busy);
    if (m_busy) {
        // Both buttons may stay visible during a request, so their handlers are emptied and a
        // second press sends nothing. The render() that follows the end of the request puts them
        // back.
        m_primary->setOnPressed({});
        m_disable->setOnPressed({});
    } else {
        // Captures the enabled flag by value: pressing over an active QR rotates it, otherwise a
        // first one is issued. Each render() renews the handler, so the captured flag matches the
        // label.
        m_primary->setOnPressed([this, enabled] { issue(enabled); });
        m_disable->setOnPressed([this] { disable(); });
    }
}

void SelfOrderQrSheet::setBusy(bool busy)
{
    m_busy = busy;
    render();
}

// Requests a new code for the table; rotate also selects the wording of the success message.
// Returns at once while another request runs.
void SelfOrderQrSheet::issue(bool rotate)
{
    if (m_busy)
        return;
    const std::optional<QFuture<IssuedSelfOrderQr>> issuing =
        SelfOrderActions::issueQr(m_container, m_table.id, rotate);
    // No future means no request was started, so the busy state is left untouched and the user
    // learns whether the pending migration or the missing cloud is the reason.
    if (!issuing) {
        BdSnackbar::error(this, m_awaitingMigration ? awaitingMigrationText
                                                    : QStringLiteral("Cloud tidak tersedia."));
        return;
    }
    bdRunUseCase(this, *issuing,
                 BdOutcome<IssuedSelfOrderQr>{
                     .busy = [this](bool busy) { setBusy(busy); },
                     .done =
                         [this, rotate](const IssuedSelfOrderQr &issued) {
                             // Must be stored before render(), which chooses the issued page and
                             // the Done button by it, and before copyUrl() can find a link.
                             m_issued = issued;
                             while (QLayoutItem *item = m_issuedColumn->takeAt(0)) {
                                 delete item->widget();
                                 delete item;
                             }
                             m_issuedColumn->addWidget(issuedCard(issued));
                             render();
                             BdSnackbar::success(
                                 this, rotate ? QStringLiteral("QR lama telah dinonaktifkan")
                                              : QStringLiteral("QR meja berhasil diterbitkan"));
                         },
                     .describe = failureTextOf});
}

// Asks for confirmation first, because printed codes stop working. The request is sent from the
// answer's callback, not from this call.
void SelfOrderQrSheet::disable()
{
    if (m_busy)
        return;
    BdConfirmOptions options;
    options.confirmLabel = QStringLiteral("Nonaktifkan");
    options.danger = true;
    // The sheet may be destroyed while the question is open; the guarded pointer then turns null
    // and the answer is dropped without touching the sheet.
    QPointer<SelfOrderQrSheet> self(this);
    bdConfirm(this,
              QStringLiteral("QR yang sudah tercetak tidak akan bisa dipakai pelanggan untuk "
                             "memesan."),
              QStringLiteral("Nonaktifkan QR?"), options, [self](bool confirmed) {
                  if (!confirmed || !self)
                      return;
                  const std::optional<QFuture<void>> disabling =
                      SelfOrderActions::disableQr(self->m_container, self->m_table.id);
                  // The cloud reader may have ended while the sheet was open.
                  if (!disabling) {
                      BdSnackbar::error(self, QStringLiteral("Cloud tidak tersedia."));
                      return;
                  }
                  SelfOrderQrSheet *sheet = self.data();
                  bdRunUseCase(sheet, *disabling,
                               BdOutcome<void>{.busy = [sheet](bool busy) { sheet->setBusy(busy); },
                                               .success = QStringLiteral("QR meja dinonaktifkan"),
                                               .done =
                                                   [sheet] {
                                                       // Leaves the issued page, so render() falls back to
                                                       // the status view. The text and buttons there change
                                                       // when the status listener reports the new state.
                                                       sheet->m_issued.reset();
                                                       sheet->render();
                                                   },
                                               .describe = failureTextOf});
              });
}

void SelfOrderQrSheet::copyUrl()
{
    if (!m_issued)
        return;
    QGuiApplication::clipboard()->setText(m_issued->url);
    BdSnackbar::success(this, QStringLiteral("Tautan QR disalin"));
}

// Draws the code as black squares on white, inside a white border that scanners need to find it.
// Returns a null image when the text yields no modules. The side must exceed twice the margin, or
// the squares would have no positive size.
QImage selfOrderQrImage(const QString &text, int side, int margin)
{
    const QrModules modules = selfOrderQrModules(text);
    if (modules.width == 0)
        return {};
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(Qt::white);
    // With side 290, margin 20 and 25 modules a cell is (290 - 40) / 25 = 10 pixels, so the module
    // at x 3, y 0 starts at 50, 20. The division is done in double: side 300 gives 10.4, and the
    // pattern still fills the area between the margins.
    const double cell = double(side - 2 * margin) / modules.width;
    QPainter painter(&image);
    // Without this, the default pen would outline each square and spill into neighbouring light
    // modules.
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    for (int y = 0; y < modules.width; ++y) {
        for (int x = 0; x < modules.width; ++x) {
            // Modules are stored row by row: in a code 25 wide, x 3 and y 2 is entry 2 * 25 + 3 =
            // 53.
            if (modules.dark[size_t(y) * size_t(modules.width) + size_t(x)])
                painter.drawRect(QRectF(margin + x * cell, margin + y * cell, cell, cell));
        }
    }
    return image;
}

// Opens the sheet for a table and returns a future that finishes when it is dismissed; it carries
// no result, so the caller learns nothing of what was done inside.
QFuture<void> showSelfOrderQrSheet(QWidget *context, ProviderContainer &container,
                                   const DiningTable &table)
{
    // QPromise cannot be copied, so the slot shares ownership of it and keeps it alive after this
    // function returns. If the sheet is destroyed without a dismissed signal, the connection drops
    // the last reference and the future ends as cancelled.
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> future = promise->future();
    promise->start();
    auto *sheet = new SelfOrderQrSheet(container, table);
    BdBottomSheet *shown = BdBottomSheet::open(context, sheet, 0.9);
    QObject::connect(shown, &BdBottomSheet::dismissed, shown, [promise] { promise->finish(); });
    return future;
}
