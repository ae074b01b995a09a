/*
 * Draws the cart as a column of banners, line tiles and a footer, and sends the cashier's edits
 * back to the cart notifier. The panel keeps no copy of the cart: a change from cartProvider makes
 * it throw its widgets away and build them again from the notifier's state. Taps on a tile go to
 * the notifier by item id, while paying and holding are left to callbacks from the host. A line's
 * note is edited in a dialog that answers through a callback, with text to store or with nothing
 * to leave the note as it was.
 */
#include "ui/pos/cart_review_panel.h"

#include "ui/core/theme/app_theme.h"
#include "foundation/utils/money.h"
#include "ui/core/widgets/bd_button.h"
#include "ui/core/widgets/bd_elided_label.h"
#include "ui/core/widgets/bd_empty_state.h"
#include "ui/core/widgets/bd_icon_button.h"
#include "ui/core/widgets/bd_icons.h"
#include "ui/core/widgets/bd_text_field.h"
#include "ui/core/widgets/bd_text_label.h"
#include "application/sale/cart_notifier.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// A full-width strip above the lines: the resumed order, the bound table.
QWidget *banner(BdIcon icon, const QString &text, QWidget *trailing = nullptr)
{
    // Made without a parent: the layout the caller puts the strip in takes it over, as the strip's
    // own layout does with the trailing widget.
    auto *strip = new QWidget;
    strip->setObjectName(QStringLiteral("cartBanner"));
    strip->setAttribute(Qt::WA_StyledBackground);
    // The id selector keeps the colour on the strip itself; a bare background rule would pass on
    // to the children.
    strip->setStyleSheet(QStringLiteral("#cartBanner { background: %1; }")
                             .arg(toColor(AppTheme::current().colors.primaryContainer).name()));
    strip->setFixedHeight(44);
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(16, 0, 8, 0);
    auto *mark = new BdIconButton(BdIcons::icon(icon));
    // A button used as a picture: disabled, it takes no click of its own.
    mark->setEnabled(false);
    row->addWidget(mark);
    row->addWidget(bdTextLabel(text, AppTextRole::LabelLarge), 1);
    if (trailing)
        row->addWidget(trailing);
    return strip;
}

} // namespace

// Both ways out end in QDialog::finished, and m_answered tells them apart. Saving reports the text
// itself; cancelling or dismissing leaves it to the finished handler to report nothing.
LineNoteDialog::LineNoteDialog(QWidget *context, const QString &displayName,
                               const std::optional<QString> &note, Done done)
    : BdDialog(context, QStringLiteral("Catatan ") + displayName)
    , m_done(std::move(done))
{
    setObjectName(QStringLiteral("lineNoteDialog"));
    m_field = new BdTextField(this);
    m_field->setLabel(QStringLiteral("Modifier / instruksi dapur"));
    m_field->setHint(QStringLiteral("Contoh: tanpa es, pedas, tambah keju"));
    m_field->setMaxLines(3);
    m_field->setTextCapitalization(BdTextCapitalization::Sentences);
    m_field->setText(note.value_or(QString()));
    m_field->setAutofocus(true);
    body()->addWidget(m_field);
    m_cancel = addAction(QStringLiteral("Batal"), BdButtonVariant::Text);
    m_save = addAction(QStringLiteral("Simpan"), BdButtonVariant::Primary);
    // No answer is sent from here: reject() emits finished, and the handler below reports the
    // empty one.
    m_cancel->setOnPressed([this] { reject(); });
    m_save->setOnPressed([this] {
        // Must be set before accept(), which emits finished: otherwise the handler below would
        // report nothing first and the text would follow as a second answer.
        m_answered = true;
        // Blank input still counts as an answer: three spaces become an empty string, which is not
        // the same as the nullopt of a cancelled dialog.
        const QString text = m_field->text().trimmed();
        accept();
        if (m_done)
            m_done(text);
    });
    connect(this, &QDialog::finished, this, [this] {
        if (!m_answered && m_done)
            m_done(std::nullopt);
        // If the dialog finishes again, the handler stays silent.
        m_answered = true;
    });
}

// An empty hold callback is a valid choice: it gives the footer a single wide pay button.
CartReviewPanel::CartReviewPanel(ProviderContainer &container, Action pay, Action hold,
                                 QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_pay(std::move(pay))
    , m_hold(std::move(hold))
{
    setObjectName(QStringLiteral("cartReviewPanel"));
    // A QWidget subclass paints a style sheet background only with this attribute set.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#cartReviewPanel { background: %1; }")
                      .arg(toColor(AppTheme::current().colors.surface).name()));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    container.listen<std::shared_ptr<CartNotifier>>(cartProvider, this,
                                                    [this](const auto &) { rebuild(); });
    // The first content is built by hand; the listener is there for later changes.
    rebuild();
}

// Replaces the whole content rather than patching it, so a pointer to a tile, label or button from
// before the call must not be used after it.
void CartReviewPanel::rebuild()
{
    // Cleared first because the old buttons are about to go and the empty cart returns early
    // without new ones; payButton() and holdButton() are then null.
    m_payButton = nullptr;
    m_holdButton = nullptr;
    while (QLayoutItem *item = m_layout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            // A rebuild can start inside a click on one of these widgets, as when plus changes the
            // cart. Deleting the button at once would destroy it in the middle of its own signal,
            // so it is hidden now and deleted from the event loop.
            widget->hide();
            widget->deleteLater();
        }
        // takeAt() hands the layout item over to the caller, and deleting the item does not delete
        // its widget.
        delete item;
    }
    // Taken by value, so the lines walked below stay put whatever happens to the notifier's state
    // meanwhile.
    const CartState cart = m_container.read(cartProvider)->state();
    if (cart.isEmpty()) {
        auto *empty = new BdEmptyState(BdIcons::icon(BdIcon::ShoppingCart),
                                       QStringLiteral("Keranjang kosong"));
        empty->setMessage(QStringLiteral("Pilih produk untuk menambah ke keranjang."));
        m_layout->addWidget(empty);
        return;
    }
    if (cart.resumedOrderNumber)
        m_layout->addWidget(banner(BdIcon::Bookmark, QStringLiteral("Melanjutkan pesanan ")
                                                         + *cart.resumedOrderNumber));
    if (cart.diningTableName) {
        auto *release = new BdIconButton(BdIcons::icon(BdIcon::Close));
        release->setObjectName(QStringLiteral("releaseTableButton"));
        release->setToolTip(QStringLiteral("Lepas meja"));
        // The banner is not removed here; it goes when the change to the cart brings the next
        // rebuild.
        connect(release, &QAbstractButton::clicked, this,
                [this] { m_container.read(cartProvider)->clearDiningTable(); });
        m_layout->addWidget(banner(BdIcon::TableRestaurant, *cart.diningTableName, release));
    }
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *lines = new QWidget;
    auto *linesLayout = new QVBoxLayout(lines);
    linesLayout->setContentsMargins(0, 0, 0, 0);
    linesLayout->setSpacing(0);
    for (qsizetype i = 0; i < cart.lines.size(); ++i) {
        // Rules go between lines only: three lines get two.
        if (i > 0)
            linesLayout->addWidget(bdRule(Qt::Horizontal));
        linesLayout->addWidget(lineTile(cart.lines.at(i)));
    }
    // Takes up the spare height, so a short cart stays at the top instead of spreading out.
    linesLayout->addStretch();
    scroll->setWidget(lines);
    // The stretch gives the list the height the banners and footer leave, which keeps the footer
    // in view while the lines scroll.
    m_layout->addWidget(scroll, 1);
    m_layout->addWidget(bdRule(Qt::Horizontal));

    auto *footer = new QWidget;
    auto *column = new QVBoxLayout(footer);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    auto *subtotal = new QHBoxLayout;
    subtotal->addWidget(bdTextLabel(QStringLiteral("Subtotal"), AppTextRole::BodyLarge));
    subtotal->addStretch();
    QLabel *amount = bdTextLabel(Money::format(cart.subtotal()), AppTextRole::TitleMedium);
    amount->setObjectName(QStringLiteral("cartSubtotal"));
    subtotal->addWidget(amount);
    column->addLayout(subtotal);
    if (!m_hold) {
        m_payButton =
            new BdButton(QStringLiteral("Lanjutkan Pembayaran"), BdButtonVariant::Primary);
        m_payButton->setOnPressed([this] { runPay(); });
        column->addWidget(m_payButton);
    } else {
        auto *row = new QHBoxLayout;
        m_holdButton = new BdButton(QStringLiteral("Simpan"), BdButtonVariant::Accent);
        m_holdButton->setIcon(BdIcons::icon(BdIcon::Bookmark));
        // The hold button keeps its own width and the pay button, added with a stretch, fills the
        // rest of the row.
        m_holdButton->setExpand(false);
        m_holdButton->setFixedHeight(48);
        m_holdButton->setOnPressed([this] { runHold(); });
        m_payButton = new BdButton(QStringLiteral("Bayar"), BdButtonVariant::Primary);
        m_payButton->setOnPressed([this] { runPay(); });
        row->addWidget(m_holdButton);
        row->addWidget(m_payButton, 1);
        column->addLayout(row);
    }
    m_layout->addWidget(footer);
}

// The tile shows the line as it was when built. Its buttons don't touch the labels; a new quantity
// or note appears through the next rebuild.
QWidget *CartReviewPanel::lineTile(const CartLine &line)
{
    auto *tile = new QWidget;
    tile->setObjectName(QStringLiteral("cartLine_") + line.itemId);
    auto *row = new QHBoxLayout(tile);
    row->setContentsMargins(16, 10, 8, 10);
    auto *text = new QVBoxLayout;
    text->setSpacing(2);
    // However long the texts, they take the width the buttons leave: a name on two lines, the
    // variant on one, the note on three, each ending in an ellipsis.
    const auto clipped = [](const QString &value, AppTextRole role, int lines) {
        auto *label = new BdElidedLabel(role, lines);
        label->setText(value);
        return label;
    };
    BdElidedLabel *name = clipped(line.name, AppTextRole::BodyLarge, 2);
    name->setObjectName(QStringLiteral("lineName"));
    text->addWidget(name);
    // A variant that is present but empty is treated as absent, or it would leave a blank row. The
    // note below follows the same rule.
    if (line.variant && !line.variant->isEmpty()) {
        BdElidedLabel *variant = clipped(*line.variant, AppTextRole::BodySmall, 1);
        variant->setTone(AppTextTone::Muted);
        text->addWidget(variant);
    }
    if (line.note && !line.note->isEmpty()) {
        BdElidedLabel *note = clipped(*line.note, AppTextRole::BodySmall, 3);
        note->setObjectName(QStringLiteral("lineNote"));
        note->setTone(AppTextTone::Muted);
        note->setItalic(true);
        text->addWidget(note);
    }
    QLabel *amount =
        bdTextLabel(Money::format(line.amount()), AppTextRole::TitleSmall, AppTextTone::Primary);
    amount->setObjectName(QStringLiteral("lineAmount"));
    text->addWidget(amount);
    row->addLayout(text, 1);

    // Copied because line refers into the local cart of rebuild(), which is gone by the time a
    // button is clicked.
    const QString itemId = line.itemId;
    const bool hasNote = line.note && !line.note->isEmpty();
    auto *noteButton = new BdIconButton(BdIcons::icon(hasNote ? BdIcon::Note : BdIcon::Edit));
    noteButton->setObjectName(QStringLiteral("noteButton"));
    noteButton->setProperty("filled", hasNote);
    noteButton->setToolTip(QStringLiteral("Modifier / catatan item"));
    if (hasNote)
        noteButton->setTone(AppTextTone::Primary);
    // Captures the whole line by value, since the dialog needs its display name and present note
    // as well as the id.
    connect(noteButton, &QAbstractButton::clicked, this, [this, line] { editNote(line); });
    auto *minus = new BdIconButton(BdIcons::icon(BdIcon::Remove));
    minus->setObjectName(QStringLiteral("minusButton"));
    connect(minus, &QAbstractButton::clicked, this,
            [this, itemId] { m_container.read(cartProvider)->decrement(itemId); });
    QLabel *qty = bdTextLabel(QString::number(line.qty), AppTextRole::TitleSmall);
    qty->setObjectName(QStringLiteral("lineQty"));
    qty->setMinimumWidth(24);
    qty->setAlignment(Qt::AlignCenter);
    auto *plus = new BdIconButton(BdIcons::icon(BdIcon::Add));
    plus->setObjectName(QStringLiteral("plusButton"));
    connect(plus, &QAbstractButton::clicked, this,
            [this, itemId] { m_container.read(cartProvider)->increment(itemId); });
    row->addWidget(noteButton);
    row->addWidget(minus);
    row->addWidget(qty);
    row->addWidget(plus);
    return tile;
}

// The test lets a host leave the callback out; calling an empty std::function throws.
void CartReviewPanel::runPay()
{
    if (m_pay)
        m_pay();
}

void CartReviewPanel::runHold()
{
    if (m_hold)
        m_hold();
}

void CartReviewPanel::editNote(const CartLine &line)
{
    const QString itemId = line.itemId;
    // The dialog answers later, and the panel may be gone by then, for example when its host swaps
    // it for the empty state.
    QPointer<CartReviewPanel> self(this);
    auto *dialog = new LineNoteDialog(
        this, line.displayName(), line.note, [self, itemId](std::optional<QString> text) {
            // No text means the dialog was cancelled and the note stays. An empty text is passed
            // on to the notifier like any other.
            if (self && text)
                self->m_container.read(cartProvider)->setLineNote(itemId, *text);
        });
    // Returns at once without waiting for the dialog, so the result arrives only through the
    // callback above.
    dialog->open();
}
