/*
 * Shows the id of one order under a title bar with a back button. Pressing back tells the
 * listeners first and then schedules the page's own deletion, so whoever opened it must not keep
 * using the pointer after closed.
 */
#include "features/transactions/presentation/transaction_detail_page.h"

#include "core/theme/app_theme.h"
#include "core/widgets/bd_icon_button.h"
#include "core/widgets/bd_icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

TransactionDetailPage::TransactionDetailPage(const QString &orderId, QWidget *parent)
    : QWidget(parent)
    , m_orderId(orderId)
{
    setObjectName(QStringLiteral("transactionDetailPage"));
    // A plain child widget paints no background by default, so what lies beneath the page would
    // show through.
    setAutoFillBackground(true);
    auto *back = new BdIconButton(BdIcons::icon(BdIcon::ArrowBack));
    back->setToolTip(QStringLiteral("Kembali"));
    connect(back, &QAbstractButton::clicked, this, [this] {
        emit closed();
        // Deletion waits for the event loop because the back button, a child of this page, is
        // still delivering its click. A direct delete would destroy it in the middle of that.
        deleteLater();
    });
    auto *title = new QLabel(QStringLiteral("Detail Transaksi"));
    AppTheme::setTextRole(title, AppTextRole::TitleLarge);
    auto *bar = new QHBoxLayout;
    bar->addWidget(back);
    bar->addWidget(title, 1);
    auto *id = new QLabel(orderId);
    AppTheme::setTextRole(id, AppTextRole::BodyMedium);
    AppTheme::setTextTone(id, AppTextTone::Muted);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 16, 16);
    layout->addLayout(bar);
    layout->addWidget(id);
    // Takes up the spare height, so the bar and the id stay at the top.
    layout->addStretch(1);
}
