// Renders every kit widget in the light and the dark form to PNG files for review by eye.
// Usage: brindo_kit_gallery [output folder]   (run under xvfb-run or QT_QPA_PLATFORM=offscreen)

#include "ui/core/theme/app_theme.h"
#include "ui/core/widgets/bd_button.h"
#include "ui/core/widgets/bd_cancel_dialog.h"
#include "ui/core/widgets/bd_confirm.h"
#include "ui/core/widgets/bd_picker_field.h"
#include "ui/core/widgets/bd_radio_group.h"
#include "ui/core/widgets/bd_segmented.h"
#include "ui/core/widgets/bd_select.h"
#include "ui/core/widgets/bd_sheet_handle.h"
#include "ui/core/widgets/bd_snackbar.h"
#include "ui/core/widgets/bd_switch_tile.h"
#include "ui/core/widgets/bd_text_field.h"
#include "ui/gallery/gallery_support.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Draws the plus sign used as sample icon on buttons and on the search field. QPixmap needs a
// running QApplication, so this may be called only after main() has created it, not from a static
// initialiser.
QIcon plusIcon()
{
    QPixmap pixmap(40, 40);
    // A new QPixmap holds undefined pixels, so it is cleared first; without this the area around
    // the strokes could show garbage.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(QPen(Qt::black, 4, Qt::SolidLine, Qt::RoundCap));
    // Both strokes cross at (20, 20) and run from 8 to 32. The round caps add half the pen width,
    // 2 pixels, at each end, so 6 pixels stay clear at every edge of the 40 pixel square.
    painter.drawLine(20, 8, 20, 32);
    painter.drawLine(8, 20, 32, 20);
    return QIcon(pixmap);
}

// The label gets its font through a text role instead of a fixed font. The caller must still add
// it to a layout, which then places it.
QLabel *heading(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    AppTheme::setTextRole(label, AppTextRole::TitleMedium);
    return label;
}

// Returns the frame and hands back its inner layout through content, which must not be null. The
// frame owns that layout. Callers create their widgets with the page as parent; adding them to the
// layout moves them under the frame, so they are deleted with it.
QWidget *card(QWidget *parent, QVBoxLayout **content)
{
    auto *box = new QFrame(parent);
    // galleryCss() selects the frame by this name. If the two differ, the cards lose their
    // background and border without any error.
    box->setObjectName(QStringLiteral("galleryCard"));
    *content = new QVBoxLayout(box);
    (*content)->setContentsMargins(16, 16, 16, 16);
    (*content)->setSpacing(12);
    return box;
}

// Adds one sample line per text role. The table pairs each role with the text to print, so a new
// role needs only a new row here. The sizes and weights in the texts are plain strings and do not
// follow the theme when it changes.
void typography(QVBoxLayout *column, QWidget *parent)
{
    QVBoxLayout *content = nullptr;
    // card() fills content while the argument is evaluated, so the pointer is valid from the next
    // line on. The other sections start the same way.
    column->addWidget(card(parent, &content));
    content->addWidget(heading(QStringLiteral("Tipografi"), parent));
    const struct
    {
        AppTextRole role;
        const char *name;
    } roles[] = {
        {AppTextRole::DisplayLarge, "Display large 32/700"},
        {AppTextRole::DisplaySmall, "Display small 24/700"},
        {AppTextRole::HeadlineMedium, "Headline medium 22/600"},
        {AppTextRole::TitleLarge, "Title large 18/600"},
        {AppTextRole::TitleMedium, "Title medium 16/600"},
        {AppTextRole::BodyLarge, "Body large 16/400"},
        {AppTextRole::BodyMedium, "Body medium 14/400"},
        {AppTextRole::BodySmall, "Body small 12/400 muted"},
        {AppTextRole::LabelLarge, "Label large 14/600"},
        {AppTextRole::LabelSmall, "Label small 11/500 muted"},
        {AppTextRole::ListTitle, "List title 16/600"},
        {AppTextRole::ListSubtitle, "List subtitle 12/400"},
    };
    for (const auto &r : roles) {
        auto *label = new QLabel(QString::fromLatin1(r.name), parent);
        AppTheme::setTextRole(label, r.role);
        content->addWidget(label);
    }
}

// Shows each listed variant twice, in two rows with the same order, so that the two forms of a
// variant stand in matching positions. Further rows cover icons, the loading state, a label too
// long for its button and a button on a line of its own.
void buttons(QVBoxLayout *column, QWidget *parent)
{
    QVBoxLayout *content = nullptr;
    column->addWidget(card(parent, &content));
    content->addWidget(heading(QStringLiteral("Tombol"), parent));
    // An empty handler is enough here, since nothing is clicked. What matters to the samples is
    // whether a button has a handler at all.
    const auto noop = [] {};
    const struct
    {
        BdButtonVariant variant;
        const char *label;
    } variants[] = {
        {BdButtonVariant::Primary, "Simpan"}, {BdButtonVariant::Secondary, "Sekunder"},
        {BdButtonVariant::Text, "Teks"},      {BdButtonVariant::Danger, "Hapus"},
        {BdButtonVariant::Neutral, "Netral"}, {BdButtonVariant::Accent, "Aksen"},
    };
    auto *enabledRow = new QHBoxLayout;
    auto *disabledRow = new QHBoxLayout;
    for (const auto &v : variants) {
        auto *on = new BdButton(QString::fromLatin1(v.label), v.variant, parent);
        on->setOnPressed(noop);
        enabledRow->addWidget(on);
        // The only difference from the button above is that no handler is set. Giving this one a
        // handler too would make both rows the same.
        disabledRow->addWidget(new BdButton(QString::fromLatin1(v.label), v.variant, parent));
    }
    content->addLayout(enabledRow);
    content->addLayout(disabledRow);

    auto *misc = new QHBoxLayout;
    auto *withIcon = new BdButton(QStringLiteral("Tambah produk"), parent);
    withIcon->setIcon(plusIcon());
    withIcon->setOnPressed(noop);
    // The icon samples turn expansion off, while the loading and the narrow button in the same row
    // leave it at its default.
    withIcon->setExpand(false);
    auto *secondaryIcon = new BdButton(QStringLiteral("Impor"), BdButtonVariant::Secondary, parent);
    secondaryIcon->setIcon(plusIcon());
    secondaryIcon->setOnPressed(noop);
    secondaryIcon->setExpand(false);
    auto *loading = new BdButton(QStringLiteral("Simpan"), parent);
    loading->setOnPressed(noop);
    loading->setLoading(true);
    auto *narrow =
        new BdButton(QStringLiteral("Label yang sangat panjang sekali untuk tombol"), parent);
    narrow->setOnPressed(noop);
    // The fixed width stops the layout from widening the button to fit its label, so the picture
    // shows how a long label is handled within 160 pixels.
    narrow->setFixedWidth(160);
    misc->addWidget(withIcon);
    misc->addWidget(secondaryIcon);
    misc->addWidget(loading);
    misc->addWidget(narrow);
    content->addLayout(misc);
    auto *full = new BdButton(QStringLiteral("Bayar Rp 125.000"), parent);
    full->setOnPressed(noop);
    // Added straight to the card's column rather than to a row, so it shares its line with no
    // other button.
    content->addWidget(full);
}

// Places text fields in two columns, then a row of picker fields and a row of selects below them.
// Two of these widgets are used again by renderPage(): the field named focusedField and a BdSelect
// found by its type.
void fields(QVBoxLayout *column, QWidget *parent)
{
    QVBoxLayout *content = nullptr;
    column->addWidget(card(parent, &content));
    content->addWidget(heading(QStringLiteral("Isian"), parent));
    auto *grid = new QHBoxLayout;
    auto *left = new QVBoxLayout;
    auto *right = new QVBoxLayout;
    grid->addLayout(left);
    grid->addLayout(right);
    content->addLayout(grid);

    auto *name = new BdTextField(parent);
    name->setLabel(QStringLiteral("Nama produk"));
    name->setHint(QStringLiteral("Contoh: Kopi susu"));
    left->addWidget(name);

    auto *money = new BdTextField(parent);
    money->setLabel(QStringLiteral("Harga jual"));
    money->setMoney(true);
    // The text is given with its thousands separators already in place, after money mode has been
    // switched on.
    money->setText(QStringLiteral("1.234.567"));
    left->addWidget(money);

    auto *password = new BdTextField(parent);
    password->setLabel(QStringLiteral("Kata sandi"));
    password->setPassword(true);
    password->setObscureText(true);
    password->setText(QStringLiteral("rahasia"));
    // The suffix is a plain label without a click handler, so it shows only the place and look of
    // such a control and cannot reveal the text.
    auto *eye = new QLabel(QStringLiteral("Lihat"), parent);
    AppTheme::setTextRole(eye, AppTextRole::LabelMedium);
    AppTheme::setTextTone(eye, AppTextTone::Primary);
    password->setSuffix(eye);
    left->addWidget(password);

    auto *error = new BdTextField(parent);
    error->setLabel(QStringLiteral("Harga modal"));
    error->setMoney(true);
    error->setValidator(
        [](const QString &) { return std::optional(QStringLiteral("Harga wajib diisi")); });
    // Nobody types or submits in the gallery, so the check has to be started by hand for the error
    // to appear.
    error->validate();
    left->addWidget(error);

    auto *search = new BdTextField(parent);
    search->setHint(QStringLiteral("Cari produk"));
    search->setPrefixIcon(plusIcon());
    right->addWidget(search);

    auto *focused = new BdTextField(parent);
    focused->setLabel(QStringLiteral("Fokus"));
    focused->setText(QStringLiteral("Sedang diketik"));
    // renderPage() looks the field up by this name to give it the keyboard focus. After a rename
    // on one side only, the lookup returns null and the page is drawn without a focused field.
    focused->setObjectName(QStringLiteral("focusedField"));
    right->addWidget(focused);

    auto *notes = new BdTextField(parent);
    notes->setLabel(QStringLiteral("Catatan"));
    // Three lines make this the multi-line sample among the text fields.
    notes->setMaxLines(3);
    notes->setHint(QStringLiteral("Catatan pesanan"));
    right->addWidget(notes);

    auto *disabled = new BdTextField(parent);
    disabled->setLabel(QStringLiteral("Nonaktif"));
    disabled->setText(QStringLiteral("Tidak dapat diubah"));
    disabled->setEnabled(false);
    right->addWidget(disabled);
    // Takes up the spare height of the right column, so its fields stay together at the top when
    // the left column is taller.
    right->addStretch(1);

    auto *pickers = new QHBoxLayout;
    auto *picker = new BdPickerField(parent);
    picker->setText(QStringLiteral("Pilih supplier"));
    // Marks the text as a prompt rather than a chosen value. The field next to it leaves the flag
    // unset, so the picture shows both.
    picker->setPlaceholder(true);
    picker->setOnTap([] {});
    auto *chosen = new BdPickerField(parent);
    chosen->setText(QStringLiteral("PT Sumber Makmur"));
    chosen->setOnTap([] {});
    pickers->addWidget(picker);
    pickers->addWidget(chosen);
    content->addLayout(pickers);

    auto *selects = new QHBoxLayout;
    // The three selects share this list. The second string of an item is the value that setValue()
    // is given, so "bank" stands for "Transfer bank".
    const QList<BdSelectItem> items = {{QStringLiteral("Tunai"), QStringLiteral("cash")},
                                       {QStringLiteral("Transfer bank"), QStringLiteral("bank")},
                                       {QStringLiteral("QRIS"), QStringLiteral("qris")}};
    // renderPage() opens the popup of a BdSelect that it finds by type alone. Adding or reordering
    // selects on the page can therefore change which one appears in the kit_select picture.
    auto *select = new BdSelect(parent);
    select->setLabel(QStringLiteral("Metode"));
    select->setItems(items);
    select->setValue(QStringLiteral("bank"));
    select->setOnChanged([](const QVariant &) {});
    // No value is set here, so this select shows its hint, while the ones beside it each have a
    // value.
    auto *hinted = new BdSelect(parent);
    hinted->setLabel(QStringLiteral("Akun"));
    hinted->setHint(QStringLiteral("Pilih akun"));
    hinted->setItems(items);
    hinted->setOnChanged([](const QVariant &) {});
    // Has a value but no change handler, unlike its two neighbours.
    auto *locked = new BdSelect(parent);
    locked->setLabel(QStringLiteral("Terkunci"));
    locked->setItems(items);
    locked->setValue(QStringLiteral("cash"));
    selects->addWidget(select);
    selects->addWidget(hinted);
    selects->addWidget(locked);
    content->addLayout(selects);
}

// Adds the widgets that pick among fixed options, and a sheet handle at the end. Handlers are
// empty, because each state is set from code.
void choices(QVBoxLayout *column, QWidget *parent)
{
    QVBoxLayout *content = nullptr;
    column->addWidget(card(parent, &content));
    content->addWidget(heading(QStringLiteral("Pilihan"), parent));
    const auto noopBool = [](bool) {};
    auto *on = new BdSwitchTile(QStringLiteral("Lacak stok"), parent);
    on->setValue(true);
    on->setOnChanged(noopBool);
    auto *off = new BdSwitchTile(QStringLiteral("Aktifkan fitur Meja"), parent);
    off->setSubtitle(QStringLiteral("Tampilkan Daftar Meja dan pemilih meja di Kasir."));
    off->setOnChanged(noopBool);
    // Its value is true but it gets no change handler, so it contrasts with the first tile, which
    // has the same title and value.
    auto *locked = new BdSwitchTile(QStringLiteral("Lacak stok"), parent);
    locked->setSubtitle(QStringLiteral("Wajib aktif untuk bahan baku"));
    locked->setValue(true);
    content->addWidget(on);
    content->addWidget(off);
    content->addWidget(locked);

    auto *radios = new BdRadioGroup(parent);
    // The first option carries a third text and the other two leave it empty, so both forms of a
    // row are visible in one group.
    radios->setOptions({{QStringLiteral("system"), QStringLiteral("Ikuti sistem"),
                         QStringLiteral("Terang atau gelap mengikuti perangkat")},
                        {QStringLiteral("light"), QStringLiteral("Terang"), {}},
                        {QStringLiteral("dark"), QStringLiteral("Gelap"), {}}});
    radios->setValue(QStringLiteral("light"));
    radios->setOnChanged([](const QVariant &) {});
    content->addWidget(radios);

    auto *segmented = new BdSegmented(parent);
    segmented->setSegments({{QStringLiteral("none"), QStringLiteral("Tidak")},
                            {QStringLiteral("average"), QStringLiteral("Rata2")},
                            {QStringLiteral("last"), QStringLiteral("Terakhir")}});
    segmented->setValue(QStringLiteral("average"));
    segmented->setOnChanged([](const QVariant &) {});
    content->addWidget(segmented);

    // Holds the segmented controls at their own width, in contrast to the one above, which sits
    // directly in the card's column.
    auto *scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFixedHeight(48);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Created without a parent because setWidget() below hands it to the scroll area, which then
    // owns and deletes it.
    auto *strip = new QWidget;
    auto *stripRow = new QHBoxLayout(strip);
    stripRow->setContentsMargins(0, 0, 0, 0);
    auto *unbounded = new BdSegmented(strip);
    unbounded->setSegments({{QStringLiteral("week"), QStringLiteral("7 hari")},
                            {QStringLiteral("month"), QStringLiteral("30 hari")}});
    unbounded->setValue(QStringLiteral("week"));
    unbounded->setOnChanged([](const QVariant &) {});
    // The hint is read once, after the segments and the value are set. Segments added after this
    // line would not widen the control.
    unbounded->setFixedWidth(unbounded->sizeHint().width());
    auto *disabledSeg = new BdSegmented(strip);
    // These values are integers where the other groups use strings, so the value set below must be
    // the integer 1 and not the text "1".
    disabledSeg->setSegments({{1, QStringLiteral("Tunggal")}, {2, QStringLiteral("Variasi")}});
    disabledSeg->setValue(1);
    disabledSeg->setEnabled(false);
    disabledSeg->setFixedWidth(disabledSeg->sizeHint().width());
    stripRow->addWidget(unbounded);
    stripRow->addWidget(disabledSeg);
    // The strip is stretched to the viewport by setWidgetResizable(). This stretch absorbs the
    // extra width, so both controls stay at the left.
    stripRow->addStretch(1);
    scroll->setWidget(strip);
    scroll->setWidgetResizable(true);
    content->addWidget(scroll);

    auto *sheetBody = new QLabel(QStringLiteral("Isi lembar bawah di bawah pegangan."), parent);
    AppTheme::setTextRole(sheetBody, AppTextRole::BodyMedium);
    sheetBody->setAlignment(Qt::AlignCenter);
    // The card receives the widget that wrap() returns, not the label itself.
    content->addWidget(BdSheetHandle::wrap(sheetBody, parent));
}

// The selector names the card on purpose. QLabel derives from QFrame, so a rule for plain QFrame
// would also draw a border around every label. QColor::name() yields the #rrggbb form, so an alpha
// value in a theme colour is dropped.
QString galleryCss(const AppTheme &theme)
{
    return QStringLiteral("QFrame#galleryCard { background: %1; border: 1px solid %2;"
                          " border-radius: 4px; }\n")
        .arg(toColor(theme.colors.surface).name(), toColor(theme.colors.outline).name());
}

// Draws the full page first, then a select popup, three snackbars and three dialogs, each saved to
// its own file. The suffix keeps the files of the two themes apart. The result is false as soon as
// one save fails, but the remaining pictures are still written, because &= does not skip its right
// side.
bool renderPage(const AppTheme &theme, const QString &folder, const QString &suffix)
{
    QWidget window;
    window.setAttribute(Qt::WA_StyledBackground);
    window.setAutoFillBackground(true);
    // Applied before any kit widget is created, so that their constructors already run under the
    // chosen theme.
    theme.apply();
    // Appends to the window's present sheet instead of replacing it, so rules that are already
    // there stay in force.
    window.setStyleSheet(window.styleSheet() + galleryCss(theme));
    auto *columns = new QHBoxLayout(&window);
    columns->setContentsMargins(24, 24, 24, 24);
    columns->setSpacing(24);
    auto *left = new QVBoxLayout;
    auto *right = new QVBoxLayout;
    // Equal stretch factors split the width evenly where minimum sizes allow. At 1400 pixels, two
    // margins and the gap of 24 each leave 1328, so each column gets 664.
    columns->addLayout(left, 1);
    columns->addLayout(right, 1);
    typography(left, &window);
    choices(left, &window);
    left->addStretch(1);
    buttons(right, &window);
    fields(right, &window);
    right->addStretch(1);
    window.resize(1400, 1200);
    window.show();
    // Only a widget in the active window has the keyboard focus, so the window is shown and
    // activated before the field asks for it.
    QApplication::setActiveWindow(&window);
    if (auto *focused = window.findChild<BdTextField *>(QStringLiteral("focusedField")))
        focused->editor()->setFocus();
    // Raised before the page is saved, so the snackbar also appears in the page picture.
    BdSnackbar::success(&window, QStringLiteral("Produk tersimpan"));
    // Handles the pending show, layout and paint events, since no event loop runs here. The same
    // call comes before each later save.
    QApplication::processEvents();
    // The two-argument arg() replaces both markers in one pass, so a %2 inside the folder name is
    // left alone.
    bool ok = Gallery::save(window, QStringLiteral("%1/kit_page_%2.png").arg(folder, suffix));
    if (auto *select = window.findChild<BdSelect *>()) {
        select->openPopup();
        QApplication::processEvents();
        if (QWidget *menu = select->popup()) {
            ok &= Gallery::save(*menu, QStringLiteral("%1/kit_select_%2.png").arg(folder, suffix));
            // Closed before the next samples, so that the popup does not stay open over them.
            menu->close();
        }
    }

    const struct
    {
        BdSnackbarKind kind;
        const char *name;
        const char *text;
    } bars[] = {
        {BdSnackbarKind::Success, "success", "Pesanan SO-240817001 dimuat ke keranjang"},
        {BdSnackbarKind::Error, "error",
         "Gagal memilih meja. Periksa koneksi Anda lalu coba lagi; pesan panjang dibungkus"
         " ke baris berikutnya bila tidak muat."},
        {BdSnackbarKind::Info, "info", "Cabang aktif berubah. Keranjang dikosongkan."},
    };
    // Each snackbar gets a fresh host that is destroyed at the end of its round, so no bar is left
    // over in the next picture. The host is 520 pixels wide, which makes the long error text need
    // more than one line.
    for (const auto &bar : bars) {
        QWidget host;
        host.resize(520, 120);
        host.show();
        const QString text = QString::fromUtf8(bar.text);
        switch (bar.kind) {
        case BdSnackbarKind::Success:
            BdSnackbar::success(&host, text);
            break;
        case BdSnackbarKind::Error:
            BdSnackbar::error(&host, text);
            break;
        case BdSnackbarKind::Info:
            BdSnackbar::info(&host, text);
            break;
        }
        QApplication::processEvents();
        ok &= Gallery::save(host, QStringLiteral("%1/kit_snackbar_%2_%3.png")
                                      .arg(folder, QString::fromLatin1(bar.name), suffix));
    }

    // The code relies on the call returning while the dialog is still open: the dialog is then
    // found as the active modal widget. The user's answer would go to the callback, which is empty
    // here.
    bdConfirm(&window, QStringLiteral("Produk \"Kopi susu\" akan dihapus permanen."),
              QStringLiteral("Hapus produk?"), [](bool) {});
    QApplication::processEvents();
    if (QWidget *dialog = QApplication::activeModalWidget()) {
        ok &= Gallery::save(*dialog, QStringLiteral("%1/kit_confirm_%2.png").arg(folder, suffix));
        // Must happen before the next dialog opens, so that activeModalWidget() finds the new one
        // and not this one.
        dialog->close();
    }
    // The variant with its own confirm label and the danger flag off. The call above passes no
    // options and so shows the defaults.
    bdConfirm(&window, QStringLiteral("Simpan perubahan pengaturan?"), QStringLiteral("Simpan"),
              {.confirmLabel = QStringLiteral("Simpan"), .danger = false}, [](bool) {});
    QApplication::processEvents();
    if (QWidget *dialog = QApplication::activeModalWidget()) {
        ok &= Gallery::save(*dialog,
                            QStringLiteral("%1/kit_confirm_plain_%2.png").arg(folder, suffix));
        dialog->close();
    }
    // The callback takes an optional choice, unlike the plain bool of the confirm dialogs. The two
    // middle texts describe what can be reversed along with the cancellation.
    bdCancelDialog(&window,
                   QStringLiteral("Transaksi SO-240817001 akan dibatalkan. Pilih apa yang ikut"
                                  " dibalik:"),
                   QStringLiteral("Jurnal balik kas (uang dikembalikan ke akun)."),
                   QStringLiteral("Stok yang terjual dikembalikan."),
                   QStringLiteral("Batalkan transaksi?"), [](std::optional<CancelChoice>) {});
    QApplication::processEvents();
    if (QWidget *dialog = QApplication::activeModalWidget()) {
        ok &= Gallery::save(*dialog, QStringLiteral("%1/kit_cancel_%2.png").arg(folder, suffix));
        dialog->close();
    }
    return ok;
}

} // namespace

// Light is rendered before dark, each with its own window. The exit code is 0 only when every save
// succeeded in both, so a script can detect a missing picture.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString folder = Gallery::outputFolder(argc, argv);
    bool ok = renderPage(AppTheme::light(), folder, QStringLiteral("light"));
    ok &= renderPage(AppTheme::dark(), folder, QStringLiteral("dark"));
    return ok ? 0 : 1;
}
