/*
 * Edits the receipt's header, footer, logo, separator and cash drawer settings. A stack shows a
 * spinner, an error with a retry or the form, and load() moves between them. A loaded format goes
 * into the widgets through fill(), and the widgets alone hold the changes until save() collects
 * them with edited() and stores them. Nothing is written before the save button is pressed.
 */
#include "ui/settings/receipt_format_page.h"

#include "ui/core/navigation/router/route_page_registry.h"
#include "ui/core/navigation/app_shell.h"
#include "ui/core/theme/app_theme.h"
#include "foundation/utils/run_async.h"
#include "ui/core/widgets/bd_button.h"
#include "ui/core/widgets/bd_empty_state.h"
#include "ui/core/widgets/bd_icons.h"
#include "ui/core/widgets/bd_loading.h"
#include "ui/core/widgets/bd_radio_group.h"
#include "ui/core/widgets/bd_use_case.h"
#include "ui/core/widgets/bd_switch_tile.h"
#include "ui/core/widgets/bd_text_field.h"
#include "application/settings/settings_providers.h"
#include "application/settings/settings_actions.h"
#include "ui/common/settings_detail_layout.h"

#include <QLabel>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

constexpr BdIcon saveIcon = static_cast<BdIcon>(0xe161);
constexpr BdIcon tuneIcon = static_cast<BdIcon>(0xe429);
constexpr BdIcon drawerIcon = static_cast<BdIcon>(0xe850);

// Stacks the widgets from top to bottom in the order given. Adding them to the layout also makes
// the new host their parent, so the caller does not have to delete them.
QWidget *column(QList<QWidget *> children)
{
    auto *host = new QWidget;
    auto *layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    for (QWidget *child : children)
        layout->addWidget(child);
    return host;
}

// The label has no parent until column() adds it to its layout.
QLabel *text(const QString &shown, AppTextRole role, AppTextTone tone)
{
    auto *label = new QLabel(shown);
    label->setWordWrap(true);
    AppTheme::setTextRole(label, role);
    AppTheme::setTextTone(label, tone);
    return label;
}

} // namespace

// Each entry holds the value kept in the format, the title and the description, in that order. The
// first goes into ReceiptFormat as it stands, so changing one of these keys would leave formats
// saved with the old key without a matching choice. The order here is the order on screen.
QList<std::tuple<QString, QString, QString>> ReceiptFormatPage::separatorChoices()
{
    return {{QStringLiteral("full"), QStringLiteral("Garis penuh  ( -------- )"),
             QStringLiteral("Paling tegas, tapi paling padat — printer tertentu bisa berhenti di "
                            "baris ini.")},
            {QStringLiteral("dashed"), QStringLiteral("Garis putus  ( - - - - )"),
             QStringLiteral("Ringan & rapi. Disarankan bila garis penuh gagal mencetak.")},
            {QStringLiteral("dotted"), QStringLiteral("Titik-titik  ( . . . . )"),
             QStringLiteral("Paling ringan. Coba ini bila garis putus pun masih gagal.")},
            {QStringLiteral("blank"), QStringLiteral("Baris kosong (jeda saja)"),
             QStringLiteral("Hanya beri jarak antar-bagian (tanpa karakter).")},
            {QStringLiteral("none"), QStringLiteral("Tanpa pemisah"),
             QStringLiteral("Antar-bagian menyatu tanpa jeda.")}};
}

// Builds all three views up front and then starts the load, so the form exists before fill()
// writes to it.
ReceiptFormatPage::ReceiptFormatPage(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
{
    setObjectName(QStringLiteral("receiptFormatPage"));
    // Shows one view at a time. The form is added last, once its fields exist.
    m_stack = new QStackedLayout(this);
    m_spinner = new QWidget;
    (new QVBoxLayout(m_spinner))->addWidget(new BdLoading, 0, Qt::AlignCenter);
    m_stack->addWidget(m_spinner);
    auto *failed = new BdEmptyState(BdIcons::icon(BdIcon::ErrorOutline),
                                    QStringLiteral("Format struk belum dapat dimuat."));
    // Retrying runs the full load again, which brings the spinner back first.
    failed->setAction(QStringLiteral("Coba lagi"), [this] { load(); });
    m_failed = failed;
    m_stack->addWidget(failed);

    m_header = new BdTextField;
    m_header->setObjectName(QStringLiteral("receiptHeaderField"));
    m_header->setLabel(QStringLiteral("Header struk"));
    m_header->setHint(QStringLiteral("Contoh: Terima kasih telah berbelanja"));
    m_footer = new BdTextField;
    m_footer->setObjectName(QStringLiteral("receiptFooterField"));
    m_footer->setLabel(QStringLiteral("Footer struk"));
    m_footer->setHint(QStringLiteral("Contoh: Barang yang dibeli tidak dapat ditukar"));
    // Header and footer share the same limits: two lines each and a capital at the start of
    // sentences.
    for (BdTextField *field : {m_header, m_footer}) {
        field->setMaxLines(2);
        field->setTextCapitalization(BdTextCapitalization::Sentences);
    }
    m_logo = new BdSwitchTile(QStringLiteral("Cetak logo pada struk"));
    m_logo->setObjectName(QStringLiteral("receiptLogoSwitch"));
    m_logo->setSubtitle(QStringLiteral("Matikan bila printer (terutama BLE) gagal atau berhenti "
                                       "di tengah saat mencetak logo."));
    // Writes the new value back to the tile, where edited() reads it later. The separator and the
    // drawer switch work the same way; no change is stored until the save.
    m_logo->setOnChanged([this](bool on) { m_logo->setValue(on); });
    m_separator = new BdRadioGroup;
    m_separator->setObjectName(QStringLiteral("receiptSeparatorGroup"));
    // The three parts of a separator choice line up with value, title and description of a radio
    // option.
    QList<BdRadioOption> options;
    for (const auto &[key, title, description] : separatorChoices())
        options.append({key, title, description});
    m_separator->setOptions(options);
    m_separator->setOnChanged([this](const QVariant &value) { m_separator->setValue(value); });
    m_drawer = new BdSwitchTile(QStringLiteral("Buka laci setelah pembayaran tunai"));
    m_drawer->setObjectName(QStringLiteral("receiptDrawerSwitch"));
    m_drawer->setSubtitle(QStringLiteral("Kirim perintah buka laci di akhir pencetakan nota untuk "
                                         "pembayaran tunai."));
    m_drawer->setOnChanged([this](bool on) { m_drawer->setValue(on); });
    m_save = new BdButton(QStringLiteral("Simpan Format Struk"), BdButtonVariant::Primary);
    m_save->setObjectName(QStringLiteral("receiptSave"));
    m_save->setIcon(BdIcons::icon(saveIcon));

    m_form = new SettingsDetailBody(
        {new SettingsSectionCard(BdIcons::icon(BdIcon::ReceiptLong),
                                 QStringLiteral("Identitas struk"),
                                 QStringLiteral("Tambahkan informasi usaha atau pesan singkat yang "
                                                "tercetak pada bagian atas dan bawah struk."),
                                 column({m_header, m_footer})),
         new SettingsSectionCard(
             BdIcons::icon(tuneIcon), QStringLiteral("Tampilan cetak"),
             QStringLiteral("Sesuaikan elemen visual struk dengan kemampuan printer yang "
                            "digunakan."),
             column({m_logo,
                     text(QStringLiteral("Garis pemisah antar-bagian"), AppTextRole::TitleSmall,
                          AppTextTone::Default),
                     text(QStringLiteral("Jika cetak berhenti pada garis, pilih gaya yang lebih "
                                         "ringan seperti putus-putus atau titik."),
                          AppTextRole::BodySmall, AppTextTone::Muted),
                     m_separator})),
         new SettingsSectionCard(BdIcons::icon(drawerIcon), QStringLiteral("Laci kas"),
                                 QStringLiteral("Gunakan jika laci kas terhubung langsung ke port "
                                                "printer yang aktif."),
                                 m_drawer),
         m_save});
    m_stack->addWidget(m_form);
    // Gives the save button its press handler, which is not set anywhere above. Without this call
    // the button would do nothing until a first save had ended.
    setBusy(false);
    load();
}

QWidget *ReceiptFormatPage::shellPage(const RoutePageContext &context, QWidget *parent)
{
    AppShellOptions options;
    options.title = QStringLiteral("Format Struk");
    options.body = new ReceiptFormatPage(context.container);
    return new AppShell(context.container, context.location, context.pushed, std::move(options),
                        parent);
}

// Shows the spinner, reads the stored format and ends on either the form or the error view. Fields
// are filled from scratch, so a reload replaces what was typed.
void ReceiptFormatPage::load()
{
    m_loading = true;
    m_stack->setCurrentWidget(m_spinner);
    whenFinished(SettingsActions::receiptFormat(m_container), this,
                 [this](QFuture<ReceiptFormat> read) {
                     // Cleared before the result is looked at, so a failed read ends the loading
                     // state too.
                     m_loading = false;
                     try {
                         // resultOf() throws if the read failed, which skips both lines and leads
                         // to the error view. The form is shown only after it is filled, so the
                         // user does not see blank fields that look like stored values.
                         fill(resultOf(read));
                         m_stack->setCurrentWidget(m_form);
                     } catch (const std::exception &) {
                         m_stack->setCurrentWidget(m_failed);
                     }
                 });
}

// The counterpart of edited(): the two must cover the same fields. One that is filled but not
// collected would keep its default in the format being saved, whatever the form shows.
void ReceiptFormatPage::fill(const ReceiptFormat &format)
{
    m_header->setText(format.header);
    m_footer->setText(format.footer);
    m_logo->setValue(format.printLogo);
    m_separator->setValue(format.separator);
    m_drawer->setValue(format.cashDrawer);
}

// Builds a new format from the widgets alone and keeps nothing of the one loaded. The texts are
// taken as typed, without trimming.
ReceiptFormat ReceiptFormatPage::edited() const
{
    ReceiptFormat format;
    format.header = m_header->text();
    format.footer = m_footer->text();
    format.printLogo = m_logo->value();
    // The group holds its value as a QVariant. With a choice made this gives its key, such as
    // "dashed"; with no value set it gives an empty string.
    format.separator = m_separator->value().toString();
    format.cashDrawer = m_drawer->value();
    return format;
}

// Keeps flag, loading state and handler together, so the button cannot look ready while a save is
// running. An empty handler makes a press do nothing.
void ReceiptFormatPage::setBusy(bool busy)
{
    m_busy = busy;
    m_save->setLoading(busy);
    m_save->setOnPressed(busy ? BdButton::Handler() : BdButton::Handler([this] { save(); }));
}

void ReceiptFormatPage::save()
{
    // The button already loses its handler while busy; this check also covers a call that does not
    // come from the button.
    if (m_busy)
        return;
    // Marks the page busy before the store call begins, which closes the gap until the use case
    // reports its own state. The busy callback below later sets it back and the button works
    // again.
    setBusy(true);
    // Key by key, without rollback: a failure keeps what was written before it.
    bdRunUseCase(
        this, SettingsActions::store(m_container, edited().writes()),
        BdOutcome<void>{.busy = [this](bool busy) { setBusy(busy); },
                        .success = QStringLiteral("Format struk disimpan"),
                        .describe = bdSays(QStringLiteral("Gagal menyimpan format struk"))});
}
