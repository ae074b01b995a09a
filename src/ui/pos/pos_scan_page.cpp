/*
 * Shows a scan page that gathers items by SKU and returns them to its opener in one go. A code
 * goes through an asynchronous lookup, becomes a line or raises the count of an existing one, and
 * the list and the add button are then redrawn from m_lines. Leaving by the add button or by a
 * back request ends in the same finish step, which reports at most once and then deletes the page.
 * The cart is not touched until the opener's callback receives the lines.
 */
#include "ui/pos/pos_scan_page.h"

#include "ui/core/theme/app_theme.h"
#include "ui/core/widgets/bd_back_request.h"
#include "foundation/utils/money.h"
#include "foundation/utils/run_async.h"
#include "ui/core/widgets/bd_button.h"
#include "ui/core/widgets/bd_icon_button.h"
#include "ui/core/widgets/bd_icons.h"
#include "ui/core/widgets/bd_scanner_view.h"
#include "ui/core/widgets/bd_snackbar.h"
#include "ui/core/widgets/bd_text_label.h"
#include "application/sale/cart_notifier.h"
#include "application/pos/pos_lookups.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

// The order matters at the end: refresh() uses m_list and m_add, so both must exist before it is
// called.
PosScanPage::PosScanPage(ProviderContainer &container, Done done, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_done(std::move(done))
{
    setObjectName(QStringLiteral("posScanPage"));
    // A plain QWidget subclass does not paint a style sheet background without this attribute; the
    // id selector below keeps the colour from spreading to the child widgets.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#posScanPage { background: %1; }")
                      .arg(toColor(AppTheme::current().colors.surface).name()));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *bar = new QWidget;
    bar->setFixedHeight(56);
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(4, 0, 8, 0);
    auto *backButton = new BdIconButton(BdIcons::icon(BdIcon::ArrowBack));
    backButton->setObjectName(QStringLiteral("scanBack"));
    backButton->setToolTip(QStringLiteral("Kembali"));
    connect(backButton, &QAbstractButton::clicked, this, [this] { back(); });
    barRow->addWidget(backButton);
    barRow->addWidget(bdTextLabel(QStringLiteral("Mode Scan"), AppTextRole::TitleLarge), 1);
    auto *torch = new BdIconButton(BdIcons::icon(BdIcon::FlashOn));
    torch->setObjectName(QStringLiteral("scanTorch"));
    torch->setToolTip(QStringLiteral("Senter"));
    barRow->addWidget(torch);
    column->addWidget(bar);

    m_scanner = new BdScannerView;
    m_scanner->setFixedHeight(260);
    column->addWidget(m_scanner);

    QLabel *hint =
        bdTextLabel(QStringLiteral("Arahkan kamera ke barcode. Item yang SKU-nya cocok akan "
                                   "masuk daftar di bawah."),
                    AppTextRole::BodySmall);
    hint->setWordWrap(true);
    hint->setContentsMargins(16, 10, 16, 10);
    hint->setAttribute(Qt::WA_StyledBackground);
    hint->setStyleSheet(QStringLiteral("background: %1;")
                            .arg(toColor(AppTheme::current().colors.primaryContainer).name()));
    column->addWidget(hint);

    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the inner widget grow to the viewport, which gives the stretch in refresh() room to
    // push the rows to the top.
    scroll->setWidgetResizable(true);
    auto *lines = new QWidget;
    m_list = new QVBoxLayout(lines);
    m_list->setContentsMargins(0, 0, 0, 0);
    m_list->setSpacing(0);
    scroll->setWidget(lines);
    // The list is the part that takes the spare height, so the footer stays at the bottom however
    // many lines there are.
    column->addWidget(scroll, 1);

    auto *footer = new QWidget;
    auto *footerRow = new QVBoxLayout(footer);
    footerRow->setContentsMargins(16, 12, 16, 16);
    m_add = new BdButton(QStringLiteral("Tambahkan ke Keranjang"), BdButtonVariant::Primary);
    m_add->setObjectName(QStringLiteral("scanAddToCart"));
    m_add->setIcon(BdIcons::icon(BdIcon::AddShoppingCart));
    footerRow->addWidget(m_add);
    column->addWidget(footer);
    refresh();
}

// The line joins when the lookup finishes, not when the code is read, so the caller must not
// expect lines() to have changed on return.
void PosScanPage::codeRead(const QString &code)
{
    whenFinished(PosLookups::findBySku(m_container, code), this,
                 [this](const QFuture<std::optional<SkuMatch>> &done) {
                     std::optional<SkuMatch> match;
                     // result() rethrows an exception stored in the future, so a failed lookup
                     // ends here like a code without a match and leaves the list as it was.
                     try {
                         match = done.result();
                     } catch (...) {
                         return;
                     }
                     if (!match)
                         return;
                     const QString variant = match->item.name.value_or(QString());
                     // A variant name that is empty or repeats the product name is dropped:
                     // product "Kopi" with item "Kopi" shows as "Kopi", with item "Besar" as "Kopi
                     // · Besar". A missing price or cost counts as 0.
                     addLine(
                         ScannedLine{.itemId = match->item.id,
                                     .productId = match->item.product,
                                     .name = match->productName,
                                     .variant = variant.isEmpty() || variant == match->productName
                                                    ? std::nullopt
                                                    : std::optional(variant),
                                     .price = match->item.price.value_or(0),
                                     .cost = match->item.cost.value_or(0),
                                     .stockEnabled = match->item.stockEnabled,
                                     .sku = match->item.sku.value_or(QString()),
                                     .qty = 1});
                 });
}

// Keeps one line per item id, in order of first arrival: items A, B, A give A with 2 and B with 1.
// A repeat raises the count alone; the name and price from the first read stay.
void PosScanPage::addLine(const ScannedLine &line)
{
    for (ScannedLine &existing : m_lines) {
        if (existing.itemId == line.itemId) {
            ++existing.qty;
            refresh();
            return;
        }
    }
    m_lines << line;
    refresh();
}

// Redraws the whole list from m_lines, so whatever changes m_lines has to call this afterwards.
void PosScanPage::refresh()
{
    // takeAt() hands the layout item to the caller but not the widget inside it, so the two are
    // freed separately; the stretch item has no widget.
    while (QLayoutItem *item = m_list->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            // Deletion waits for the event loop, so the old row is hidden now to keep it from
            // showing among the new ones.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    if (m_lines.isEmpty()) {
        QLabel *empty = bdTextLabel(QStringLiteral("Belum ada item dipindai"),
                                    AppTextRole::BodyMedium, AppTextTone::Muted);
        empty->setObjectName(QStringLiteral("scanEmpty"));
        empty->setAlignment(Qt::AlignCenter);
        m_list->addWidget(empty, 1);
        m_add->setLabel(QStringLiteral("Tambahkan ke Keranjang"));
        // With nothing collected the button gets an empty handler, so finish() is not called with
        // an empty list from here.
        m_add->setOnPressed({});
        return;
    }
    qint64 total = 0;
    for (const ScannedLine &line : m_lines) {
        // Counts units, not lines: quantities 2 and 1 make "(3 item)" on the button.
        total += line.qty;
        auto *row = new QWidget;
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(16, 10, 16, 10);
        auto *text = new QVBoxLayout;
        text->addWidget(bdTextLabel(line.variant ? line.name + QStringLiteral(" · ") + *line.variant
                                                 : line.name,
                                    AppTextRole::BodyLarge));
        text->addWidget(bdTextLabel(line.sku + QStringLiteral("  ·  ") + Money::format(line.price),
                                    AppTextRole::BodySmall, AppTextTone::Muted));
        h->addLayout(text, 1);
        h->addWidget(
            bdTextLabel(QStringLiteral("×") + QString::number(line.qty), AppTextRole::TitleSmall));
        m_list->addWidget(row);
        auto *divider = new QFrame;
        divider->setFrameShape(QFrame::HLine);
        divider->setFixedHeight(1);
        m_list->addWidget(divider);
    }
    // Added after the last row to take the spare height; without it few rows would be spread over
    // the whole area.
    m_list->addStretch();
    m_add->setLabel(QStringLiteral("Tambahkan ke Keranjang (%1 item)").arg(total));
    // Reads m_lines when pressed and passes on a copy, so the page's own list stays intact.
    m_add->setOnPressed([this] { finish(m_lines); });
}

// No value means the page was left without adding, and the collected lines are dropped with it.
void PosScanPage::back()
{
    finish(std::nullopt);
}

// A back request sent to the page does the same as the arrow button and is not passed on to
// QWidget.
bool PosScanPage::event(QEvent *event)
{
    if (event->type() == BdBackRequest::eventType()) {
        event->accept();
        back();
        return true;
    }
    return QWidget::event(event);
}

void PosScanPage::finish(std::optional<QList<ScannedLine>> result)
{
    if (m_finished)
        return;
    // Set before the callback and kept because the page lives on until its deferred delete: a
    // second press, or a back request in between, must not add the lines twice.
    m_finished = true;
    if (m_done)
        m_done(std::move(result));
    // The call usually starts in a click on one of the page's own buttons, so deleting at once
    // would destroy the sender while its signal is still running.
    deleteLater();
}

void openPosScan(QWidget *screen, ProviderContainer &container)
{
    // The screen may be gone by the time the page finishes. The lines are still added then; the
    // message alone is skipped.
    QPointer<QWidget> shown(screen);
    ProviderContainer *access = &container;
    auto *page = new PosScanPage(
        container,
        [shown, access](std::optional<QList<ScannedLine>> lines) {
            if (!lines || lines->isEmpty())
                return;
            const auto cart = access->read(cartProvider);
            qint64 added = 0;
            for (const ScannedLine &line : *lines) {
                // The quantity travels beside the item, and the SKU is left behind because it
                // serves the scan list's display alone.
                cart->addItem(CartItem{.itemId = line.itemId,
                                       .productId = line.productId,
                                       .name = line.name,
                                       .variant = line.variant,
                                       .price = line.price,
                                       .cost = line.cost,
                                       .stockEnabled = line.stockEnabled},
                              line.qty);
                added += line.qty;
            }
            if (shown)
                BdSnackbar::success(shown, QString::number(added)
                                               + QStringLiteral(" item ditambahkan ke keranjang"));
        },
        screen->window());
    // The page is a child of the window but in no layout, so it is sized by hand to cover it and
    // then raised above its siblings.
    page->setGeometry(screen->window()->rect());
    page->show();
    page->raise();
}
