/*
 * Builds a modal dialog with two tickable rows and reports the ticks through a callback. The rows
 * are plain widgets whose events pass through the dialog's event filter. A tap flips a flag in the
 * stored choice and refresh copies both flags to the marks, so the choice is the one source of
 * state. The buttons accept or reject, and the finished signal's result code decides whether the
 * caller gets the choice or nothing.
 */
#include "ui/core/widgets/bd_cancel_dialog.h"

#include "ui/core/theme/app_theme.h"
#include "ui/core/widgets/bd_mark.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

BdCancelDialog::BdCancelDialog(QWidget *context, const QString &message, const QString &refundHint,
                               const QString &stockHint, const QString &title)
    : BdDialog(context, title)
{
    auto *text = new QLabel(message, this);
    AppTheme::setTextRole(text, AppTextRole::BodyMedium);
    text->setWordWrap(true);
    body()->addWidget(text);
    m_refundRow = addBox(QStringLiteral("Refund pembayaran"), refundHint, &m_refundMark);
    m_stockRow = addBox(QStringLiteral("Kembalikan stok"), stockHint, &m_stockMark);
    m_cancel = addAction(QStringLiteral("Batal"), BdButtonVariant::Text);
    m_confirm = addAction(QStringLiteral("Batalkan"), BdButtonVariant::Danger);
    m_cancel->setOnPressed([this] { reject(); });
    m_confirm->setOnPressed([this] { accept(); });
    // Needs both addBox calls before it, since refresh dereferences both marks; it gives them
    // their first ticks from the choice's defaults.
    refresh();
}

QWidget *BdCancelDialog::addBox(const QString &label, const QString &hint, BdMark **mark)
{
    auto *row = new QWidget(this);
    row->setCursor(Qt::PointingHandCursor);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 4, 0, 4);
    line->setSpacing(12);
    *mark = new BdMark(BdMark::Kind::Checkbox, row);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *title = new QLabel(label, row);
    AppTheme::setTextRole(title, AppTextRole::BodyLarge);
    auto *description = new QLabel(hint, row);
    AppTheme::setTextRole(description, AppTextRole::BodySmall);
    description->setWordWrap(true);
    texts->addWidget(title);
    texts->addWidget(description);
    line->addWidget(*mark, 0, Qt::AlignTop);
    line->addLayout(texts, 1);
    // The row has no tap handling of its own; eventFilter recognises it by comparing with the
    // pointer returned here.
    row->installEventFilter(this);
    body()->addWidget(row);
    return row;
}

bool BdCancelDialog::eventFilter(QObject *watched, QEvent *event)
{
    auto *row = qobject_cast<QWidget *>(watched);
    if (row != m_refundRow && row != m_stockRow)
        return BdDialog::eventFilter(watched, event);
    if (m_rowTaps.tapped(row, event)) {
        // The reference picks the tapped row's flag: a first tap on the stock row turns
        // restoreStock to false and leaves refundPayment true.
        bool &flag = row == m_refundRow ? m_choice.refundPayment : m_choice.restoreStock;
        flag = !flag;
        refresh();
    }
    // A tap is not swallowed here; the base filter still decides whether the event goes on to the
    // row.
    return BdDialog::eventFilter(watched, event);
}

void BdCancelDialog::refresh()
{
    m_refundMark->setChecked(m_choice.refundPayment);
    m_stockMark->setChecked(m_choice.restoreStock);
}

void bdCancelDialog(QWidget *context, const QString &message, const QString &refundHint,
                    const QString &stockHint, const QString &title, BdCancelHandler done)
{
    Q_ASSERT(context);
    auto *dialog = new BdCancelDialog(context, message, refundHint, stockHint, title);
    QObject::connect(dialog, &QDialog::finished, dialog,
                     [dialog, done = std::move(done)](int result) {
                         if (!done)
                             return;
                         if (result == QDialog::Accepted)
                             done(dialog->choice());
                         else
                             done(std::nullopt);
                     });
    dialog->open();
}
