/*
 * Shows one order as a receipt card, with a banner for void or held orders and optional cards for
 * job status and photos. The view listens to the order's detail provider and hands each state to a
 * BdAsyncView, which calls render with the loaded detail. render builds the whole body anew for a
 * changed detail and skips an equal one, comparing with the copy in m_shown. The two feature flags
 * aren't part of that detail, so their listeners clear m_shown to force a rebuild.
 */
#include "ui/transactions/widgets/transaction_detail_view.h"

#include "ui/core/theme/app_theme.h"
#include "ui/core/widgets/bd_async_view.h"
#include "ui/core/widgets/bd_card.h"
#include "ui/core/widgets/bd_icons.h"
#include "ui/attachments/widgets/attachment_strip.h"
#include "application/checkout/order_detail_provider.h"
#include "ui/checkout/receipt_view.h"
#include "ui/jobs/widgets/job_marker_card.h"
#include "application/settings/feature_flags.h"
#include "application/common/locale_controller.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

constexpr int maxBodyWidth = 480;
// Glyphs of the icon font that only the banner uses.
constexpr BdIcon cancelGlyph = BdIcon(0xe5c9);
constexpr BdIcon pauseGlyph = BdIcon(0xe1a2);
// These keys are used twice, to listen in the constructor and to read in render. Both places must
// use the same key, or a switched module would not show up until the detail changes.
const QString jobModule = QStringLiteral("feature_job_status_enabled");
const QString attachmentModule = QStringLiteral("feature_order_attachment_enabled");

// An 18 px glyph in one colour.
class BannerIcon final : public QWidget
{
public:
    BannerIcon(BdIcon icon, QRgb colour, QWidget *parent)
        : QWidget(parent)
        , m_icon(icon)
        , m_colour(colour)
    {
        setFixedSize(18, 18);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        BdIcons::paint(painter, QRectF(rect()), m_icon, QColor::fromRgba(m_colour));
    }

private:
    BdIcon m_icon;
    QRgb m_colour;
};

} // namespace

TxStatusBanner::TxStatusBanner(Kind kind, QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("txStatusBanner"));
    const QColor colour = QColor::fromRgba(colourOf(kind));
    // The selector names the frame, so the border and fill don't spread to the icon and the label
    // inside it. name() leaves out the alpha, which loses nothing as these colours are opaque:
    // 0xFFD1436D becomes #d1436d.
    setStyleSheet(QStringLiteral("#txStatusBanner { border: 1px solid %1; border-radius: 4px;"
                                 " background: %2; }")
                      .arg(colour.name(), QColor::fromRgba(fillOf(kind)).name()));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(8);
    row->addWidget(
        new BannerIcon(kind == Kind::Void ? cancelGlyph : pauseGlyph, colourOf(kind), this), 0,
        Qt::AlignVCenter);
    auto *label = new QLabel(textOf(kind), this);
    label->setObjectName(QStringLiteral("txStatusBannerText"));
    label->setWordWrap(true);
    AppTheme::setTextRole(label, AppTextRole::BodySmall);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(colour.name()));
    row->addWidget(label, 1);
}

// Like the two colour functions below, this treats every kind other than Void as held.
QString TxStatusBanner::textOf(Kind kind)
{
    return kind == Kind::Void ? QStringLiteral("Transaksi ini telah dibatalkan.")
                              : QStringLiteral("Transaksi pending — belum diselesaikan.");
}

QRgb TxStatusBanner::colourOf(Kind kind)
{
    return kind == Kind::Void ? 0xFFD1436D : 0xFFCC8E30;
}

QRgb TxStatusBanner::fillOf(Kind kind)
{
    return kind == Kind::Void ? 0xFFFBE7EC : 0xFFFBF1DF;
}

TransactionDetailView::TransactionDetailView(ProviderContainer &container, const QString &orderId,
                                             QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_orderId(orderId)
{
    setObjectName(QStringLiteral("transactionDetailView"));
    auto *content = new QWidget;
    m_contentLayout = new QVBoxLayout(content);
    m_contentLayout->setContentsMargins(0, 0, 0, 0);
    m_async = new BdAsyncView(content, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_async);
    // Each state of the detail provider passes through here, so a reload after a cancel reaches
    // render in the same way as the first load.
    container.listen<std::shared_ptr<FutureNotifier<OrderDetail>>>(
        orderDetailProvider(orderId), this,
        [this](const std::shared_ptr<FutureNotifier<OrderDetail>> &notifier) {
            m_async->setValue(notifier->state(),
                              [this](const OrderDetail &detail) { render(detail); });
        },
        true);
    // A module switched on or off shows or hides its section at once.
    for (const QString &module : {jobModule, attachmentModule}) {
        container.listen<bool>(featureEnabledProvider(module), this, [this](bool) {
            // Before the first detail there is nothing to redo, as render reads the flags itself.
            if (!m_shown)
                return;
            // The copy is needed because reset destroys the stored detail while render takes a
            // reference. Without the reset, render would find an equal detail and return without
            // rebuilding.
            const OrderDetail shown = *m_shown;
            m_shown.reset();
            render(shown);
        });
    }
}

void TransactionDetailView::render(const OrderDetail &detail)
{
    // A reload that brings the same detail keeps the built view (and its scroll position).
    if (m_built && m_shown && *m_shown == detail)
        return;
    m_shown = detail;
    // Deleting a widget also takes it out of its layout, so m_contentLayout holds one built view
    // at a time.
    delete m_built;
    if (!detail.order) {
        auto *missing = new QLabel(QStringLiteral("Transaksi tidak ditemukan"));
        missing->setObjectName(QStringLiteral("transactionNotFound"));
        missing->setAlignment(Qt::AlignCenter);
        AppTheme::setTextRole(missing, AppTextRole::BodyMedium);
        // The message counts as the built view too, so the next render removes it like a receipt,
        // and a repeated empty result keeps it.
        m_built = missing;
        m_contentLayout->addWidget(m_built);
        return;
    }
    const OrderRow &order = *detail.order;
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("transactionDetailScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *inner = new QWidget;
    auto *outer = new QHBoxLayout(inner);
    outer->setContentsMargins(16, 16, 16, 16);
    auto *body = new QWidget(inner);
    body->setMaximumWidth(maxBodyWidth);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The body has the only stretch factor and takes all the width up to its maximum; what is left
    // is split between the two sides. In a viewport of 800 px, 768 remain inside the margins: 480
    // for the body and 144 on each side. At 400 px the body simply fills the 368.
    outer->addStretch(0);
    outer->addWidget(body, 1);
    outer->addStretch(0);

    const std::optional<QString> &status = order.status;
    // An order without a status equals neither text and gets no banner, as does any other status.
    if (status == QStringLiteral("Void") || status == QStringLiteral("Saved")) {
        column->addWidget(new TxStatusBanner(status == QStringLiteral("Void")
                                                 ? TxStatusBanner::Kind::Void
                                                 : TxStatusBanner::Kind::Held,
                                             body));
        column->addSpacing(12);
    }
    // Read while building, so the receipt has the language in force at this render; every locale
    // other than "en" passes false.
    const auto locale = m_container.read(localeControllerProvider)->state();
    ReceiptViewData data{order,
                         detail.lines,
                         detail.customerName,
                         detail.paymentMethodLabel,
                         detail.receiptHeader,
                         detail.receiptFooter,
                         locale == QStringLiteral("en")};
    auto *card = new BdCard(body);
    card->setObjectName(QStringLiteral("receiptCard"));
    card->setPadding(16);
    card->setChild(new ReceiptView(data));
    column->addWidget(card);
    // Read at each build; the listeners in the constructor start a new build when a flag changes.
    if (m_container.read(featureEnabledProvider(jobModule))) {
        column->addSpacing(16);
        column->addWidget(new JobMarkerCard(m_container, m_orderId, body));
    }
    if (m_container.read(featureEnabledProvider(attachmentModule))) {
        column->addSpacing(16);
        auto *photos = new BdCard(body);
        photos->setObjectName(QStringLiteral("attachmentCard"));
        photos->setPadding(16);
        photos->setChild(new AttachmentStrip(m_container, m_orderId));
        column->addWidget(photos);
    }
    // Keeps the cards at the top when they are shorter than the viewport.
    column->addStretch(1);
    // The scroll area takes ownership of inner, so deleting m_built later frees the whole body.
    scroll->setWidget(inner);
    m_built = scroll;
    m_contentLayout->addWidget(m_built);
}
