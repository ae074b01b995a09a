/*
 * Shows one purchase with its supplier, lines and total, and offers to print or void it. Each
 * notice of purchaseDetailProvider runs render(), which hands the state to the BdAsyncView; the
 * view's callback rebuilds the body through renderDetail() when the detail differs from the one on
 * screen. That detail is kept in m_shown, which also decides whether the void button shows and
 * which number its dialog names. Printing and voiding work on the page's id and leave the body
 * alone, so a new status appears with the provider's next notice.
 */
#include "ui/purchase/purchase_detail_page.h"

#include "ui/core/navigation/pushed_page.h"
#include "application/core/providers/future_notifier.h"
#include "ui/core/theme/app_theme.h"
#include "foundation/utils/date_x.h"
#include "foundation/utils/money.h"
#include "ui/core/widgets/bd_async_view.h"
#include "ui/core/widgets/bd_cancel_dialog.h"
#include "ui/core/widgets/bd_card.h"
#include "ui/core/widgets/bd_icon_button.h"
#include "ui/core/widgets/bd_icons.h"
#include "ui/core/widgets/bd_snackbar.h"
#include "ui/core/widgets/bd_use_case.h"
#include "ui/core/widgets/bd_top_bar_action.h"
#include "application/purchase/purchase_actions.h"
#include "application/purchase/purchase_providers.h"
#include "ui/purchase/purchase_page.h"
#include "application/settings/settings_providers.h"
#include "application/services/pdf/pdf_output.h"
#include "application/services/pdf/pdf_output_providers.h"
#include "application/services/pdf/purchase_pdf_service.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

constexpr BdIcon cancelIcon = BdIcon(0xe5c9);
constexpr QRgb bannerBackground = 0xFFFBE7EC;

QLabel *textLabel(const QString &text, AppTextRole role, bool muted = false)
{
    auto *label = new QLabel(text);
    label->setObjectName(QStringLiteral("purchaseDetailText"));
    AppTheme::setTextRole(label, role);
    if (muted)
        AppTheme::setTextTone(label, AppTextTone::Muted);
    // Texts wrap by default; the callers turn this off for amounts so that a figure stays on one
    // line.
    label->setWordWrap(true);
    return label;
}

QWidget *voidBanner()
{
    auto *banner = new QFrame;
    banner->setObjectName(QStringLiteral("purchaseVoidBanner"));
    const QString colour = toColor(PurchasePage::voidColor).name();
    // The box rule is tied to the object name set above, so the two must stay equal. A rule for
    // every QFrame would also draw the border around the labels, since QLabel is a QFrame. The
    // colour rule reaches the icon and the text, which are children of the banner.
    banner->setStyleSheet(
        QStringLiteral("#purchaseVoidBanner { background: %1; border: 1px solid %2; "
                       "border-radius: 8px; } QLabel { color: %2; }")
            .arg(toColor(bannerBackground).name(), colour));
    auto *row = new QHBoxLayout(banner);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(8);
    // The icon is a character drawn in the icon font, so it takes the label colour of the style
    // sheet above.
    auto *icon = new QLabel(BdIcons::text(cancelIcon));
    QFont glyph(QString::fromLatin1(BdIcons::fontFamily));
    glyph.setPixelSize(20);
    icon->setFont(glyph);
    auto *text =
        textLabel(QStringLiteral("Pembelian ini telah dibatalkan"), AppTextRole::BodyMedium);
    row->addWidget(icon);
    row->addWidget(text, 1);
    return banner;
}

} // namespace

PurchaseDetailPage::PurchaseDetailPage(ProviderContainer &container, const QString &id,
                                       QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_id(id)
{
    setObjectName(QStringLiteral("purchaseDetailPage"));
    setAutoFillBackground(true);
    m_bar = new PushedPageBar(QStringLiteral("Detail Pembelian"));
    m_print = new BdTopBarAction(BdIcons::icon(BdIcon::Print), QStringLiteral("Cetak"));
    m_print->setObjectName(QStringLiteral("purchasePrint"));
    m_print->setToolTip(QStringLiteral("Cetak / Bagikan"));
    m_print->setOnPressed([this] { printNote(); });
    m_bar->addAction(m_print);
    auto *voidButton = new BdIconButton(BdIcons::icon(cancelIcon));
    voidButton->setObjectName(QStringLiteral("purchaseVoid"));
    voidButton->setToolTip(QStringLiteral("Batalkan"));
    voidButton->setTone(AppTextTone::Error);
    // Hidden until render() has seen a purchase that can be voided.
    voidButton->hide();
    connect(voidButton, &QAbstractButton::clicked, this, [this] {
        if (m_shown.purchase)
            voidPurchase(m_shown.purchase->number);
    });
    m_void = voidButton;
    m_bar->addAction(voidButton);

    // Only what lies under m_body is rebuilt by renderDetail() and read by shownTexts(); the bar
    // with its actions stays outside.
    m_body = new QWidget;
    m_column = new QVBoxLayout(m_body);
    m_column->setContentsMargins(16, 16, 16, 16);
    m_column->setSpacing(12);
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(m_body);
    m_async = new BdAsyncView(scroll);
    m_async->setErrorText(failureTextOf);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_bar);
    auto *line = new QFrame;
    line->setProperty("bdDivider", true);
    column->addWidget(line);
    column->addWidget(m_async, 1);

    // The constructor does not call render() itself, so the first content comes through this
    // listener. It is added last because render() needs m_async, m_void and m_column.
    container.listen<std::shared_ptr<FutureNotifier<PurchaseDetail>>>(
        purchaseDetailProvider(id), this, [this](const auto &) { render(); }, true);
}

QString PurchaseDetailPage::lineSubtitle(const PurchaseLineDetail &line)
{
    QString text = QString::number(line.qty);
    if (line.unitName && !line.unitName->isEmpty())
        text += QStringLiteral(" ") + *line.unitName;
    text += QStringLiteral(" x ") + Money::format(line.price);
    // The stock part appears only when the base quantity is known and differs: qty 2 with base 24
    // adds "stok +24", while qty 2 with base 2 adds nothing.
    if (line.baseQty && *line.baseQty != line.qty)
        text += QStringLiteral(" · stok +") + QString::number(*line.baseQty);
    return text;
}

QStringList PurchaseDetailPage::shownTexts() const
{
    QStringList texts;
    for (const QLabel *label : m_body->findChildren<QLabel *>()) {
        // Visibility is asked relative to the body, so the texts are also found while the page
        // itself is not on screen.
        if (label->isVisibleTo(m_body) && !label->text().isEmpty())
            texts << label->text();
    }
    return texts;
}

void PurchaseDetailPage::render()
{
    const auto &state = m_container.read(purchaseDetailProvider(m_id))->state();
    m_async->setValue(state, [this](const PurchaseDetail &detail) {
        // An unchanged detail keeps its widgets. m_rendered lets the first one through even if it
        // equals the default m_shown, as a detail without a purchase can; its message would
        // otherwise never be built.
        if (!m_rendered || detail != m_shown)
            renderDetail(detail);
    });
    // Runs after setValue() so that the mode belongs to the new state. The mode is checked because
    // m_shown keeps the last detail when a later state brings no data, and the button must not
    // stay up on the strength of that older purchase.
    m_void->setVisible(m_async->mode() == BdAsyncView::Mode::Data && m_shown.purchase
                       && m_shown.purchase->status == QStringLiteral("Completed"));
}

void PurchaseDetailPage::renderDetail(const PurchaseDetail &detail)
{
    m_rendered = true;
    m_shown = detail;
    // The loop below deletes the banner, so the pointer is cleared first; it is set again only for
    // a void purchase.
    m_banner = nullptr;
    while (QLayoutItem *item = m_column->takeAt(0)) {
        // Old widgets go at once, so shownTexts() cannot find them beside the new ones. A stretch
        // has no widget, and deleting null does nothing. Only widgets sitting directly in the
        // column are reached, so a nested layout must be wrapped in a widget before it is added.
        delete item->widget();
        delete item;
    }
    // A detail without a purchase is a normal answer and not an error of the provider. It has to
    // return here, as the code below dereferences the purchase.
    if (!detail.purchase) {
        auto *missing =
            textLabel(QStringLiteral("Pembelian tidak ditemukan"), AppTextRole::BodyMedium);
        missing->setAlignment(Qt::AlignCenter);
        m_column->addStretch(1);
        m_column->addWidget(missing);
        m_column->addStretch(1);
        return;
    }
    const PurchaseRow &purchase = *detail.purchase;
    const bool isVoid = purchase.status == QStringLiteral("Void");
    if (isVoid) {
        m_banner = voidBanner();
        m_column->addWidget(m_banner);
    }
    auto *head = new QWidget;
    auto *headColumn = new QVBoxLayout(head);
    headColumn->setContentsMargins(0, 0, 0, 0);
    headColumn->setSpacing(4);
    headColumn->addWidget(textLabel(purchase.supplierName, AppTextRole::TitleMedium));
    // Every status other than "Void" reads "Selesai" here, whereas the void button asks for
    // "Completed" exactly.
    headColumn->addWidget(
        textLabel(purchase.number + QStringLiteral(" · ")
                      + (isVoid ? QStringLiteral("Dibatalkan") : QStringLiteral("Selesai")),
                  AppTextRole::BodySmall, true));
    const QString phone = purchase.supplierPhone.value_or(QString()).trimmed();
    // A missing phone and one of only spaces both leave the row out.
    if (!phone.isEmpty())
        headColumn->addWidget(textLabel(phone, AppTextRole::BodySmall, true));
    headColumn->addWidget(
        textLabel(DateX::dateTime(purchase.createdAt), AppTextRole::BodySmall, true));
    auto *card = new BdCard;
    card->setPadding(16);
    card->setChild(head);
    m_column->addWidget(card);

    m_column->addWidget(textLabel(QStringLiteral("Item"), AppTextRole::TitleSmall));
    for (const PurchaseLineDetail &line : detail.lines) {
        auto *row = new QWidget;
        row->setObjectName(QStringLiteral("purchaseDetailLine"));
        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 4, 0, 4);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(textLabel(line.name, AppTextRole::BodyMedium));
        texts->addWidget(textLabel(lineSubtitle(line), AppTextRole::BodySmall, true));
        rowLayout->addLayout(texts, 1);
        // The subtotal is the line's own value; it is not worked out here from qty and price.
        auto *subtotal = textLabel(Money::format(line.subtotal), AppTextRole::BodyMedium);
        subtotal->setWordWrap(false);
        rowLayout->addWidget(subtotal, 0, Qt::AlignVCenter);
        m_column->addWidget(row);
    }
    auto *line = new QFrame;
    line->setProperty("bdDivider", true);
    m_column->addWidget(line);
    auto *totalRow = new QHBoxLayout;
    totalRow->addWidget(textLabel(QStringLiteral("Total"), AppTextRole::TitleMedium), 1);
    // A purchase without a total shows the amount for 0.
    auto *total = textLabel(Money::format(purchase.total.value_or(0)), AppTextRole::TitleMedium);
    total->setWordWrap(false);
    totalRow->addWidget(total);
    // The host widget lets the clearing loop remove this row. Added as a bare layout, its labels
    // would become children of the body and stay behind after a rebuild.
    auto *totalHost = new QWidget;
    totalHost->setLayout(totalRow);
    totalRow->setContentsMargins(0, 0, 0, 0);
    m_column->addWidget(totalHost);
    m_column->addStretch(1);
}

void PurchaseDetailPage::printNote()
{
    // Needs only the id, so it does not depend on the detail being loaded. No callbacks are given,
    // which leaves the reporting to bdRunUseCase.
    bdRunUseCase(this, PurchaseActions::printNote(m_container, m_id), BdOutcome<void>{});
}

void PurchaseDetailPage::voidPurchase(const QString &number)
{
    // The dialog answers later, when the page may already be closed; the guarded pointer is then
    // null and the answer is dropped.
    const QPointer<PurchaseDetailPage> self(this);
    bdCancelDialog(
        this,
        QStringLiteral("Pembelian ") + number
            + QStringLiteral(" akan dibatalkan. Pilih apa yang ikut dibalik:"),
        QStringLiteral("Jurnal balik kas (uang kembali ke akun pembayaran)."),
        QStringLiteral("Stok hasil pembelian dikeluarkan kembali."),
        QStringLiteral("Batalkan pembelian?"), [self](std::optional<CancelChoice> choice) {
            // No choice means the dialog was closed without confirming, so nothing is written.
            if (!choice || !self)
                return;
            PurchaseDetailPage *page = self.data();
            // The write goes by the page's id; the number only serves the dialog's text. The cash
            // text of the dialog belongs to refundPayment and the stock text to restoreStock.
            bdRunUseCase(
                page,
                PurchaseActions::voidPurchase(page->m_container, page->m_id, choice->refundPayment,
                                              choice->restoreStock),
                BdOutcome<bool>{
                    .done =
                        [page](bool voided) {
                            // False is an answer and not a failure: the purchase had been voided
                            // before, so the user gets a notice instead of an error.
                            if (voided)
                                BdSnackbar::success(page, QStringLiteral("Pembelian dibatalkan"));
                            else
                                BdSnackbar::info(page, QStringLiteral("Pembelian sudah "
                                                                      "dibatalkan"));
                        },
                    .describe =
                        [](const std::exception_ptr &error) {
                            return QStringLiteral("Gagal membatalkan: ") + failureTextOf(error);
                        }});
        });
}
