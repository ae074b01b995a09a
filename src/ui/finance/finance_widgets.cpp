/*
 * Builds the pieces the finance pages share: signed amount texts, balance chips, an account
 * picker, pages over the whole window and one-shot bottom sheets. The account picker redraws
 * whenever the accounts provider notifies, matching the live list against the id it was last
 * given. A pushed page is a child of the window it covers and follows that window's size through
 * an event filter. A sheet's result passes through one shared callback that empties itself on
 * first use, so a finish followed by a dismissal reports once.
 */
#include "ui/finance/finance_widgets.h"

#include "application/core/providers/provider_container.h"
#include "ui/core/theme/app_theme.h"
#include "ui/core/widgets/bd_back_request.h"
#include "foundation/utils/account_display_name.h"
#include "foundation/utils/money.h"
#include "ui/core/widgets/bd_bottom_sheet.h"
#include "ui/core/widgets/bd_icon_button.h"
#include "ui/core/widgets/bd_icon_label.h"
#include "ui/core/widgets/bd_icons.h"
#include "ui/core/widgets/bd_select.h"
#include "application/finance/finance_providers.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QVBoxLayout>

#include <cstdlib>
#include <memory>

QString stmtAmountText(qint64 amount)
{
    // The sign is written here and the magnitude formatted apart: -1000 gives "-" followed by the
    // text for 1000. Zero counts as incoming and gets "+".
    return (amount >= 0 ? QStringLiteral("+") : QStringLiteral("-"))
           + Money::format(qint64(std::llabs(amount)));
}

QRgb stmtAmountColor(qint64 amount)
{
    return amount >= 0 ? FinanceColors::moneyIn : FinanceColors::moneyOut;
}

QFrame *financeDivider()
{
    auto *line = new QFrame;
    line->setProperty("bdDivider", true);
    return line;
}

QLabel *financeLabel(const QString &text, AppTextRole role, AppTextTone tone)
{
    auto *label = new QLabel(text);
    // QLabel guesses the format by default, so a name such as "<b>Kas</b>" would otherwise show as
    // bold text without its tags.
    label->setTextFormat(Qt::PlainText);
    AppTheme::setTextRole(label, role);
    AppTheme::setTextTone(label, tone);
    return label;
}

void FinanceTapRow::paintEvent(QPaintEvent *)
{
    if (const auto shade = tapShade()) {
        QPainter painter(this);
        painter.fillRect(rect(), *shade);
    }
}

BdIconLabel *financeIcon(const QIcon &icon)
{
    auto *label = new BdIconLabel;
    label->setIcon(icon);
    return label;
}

// The sign is judged once, here: the colours and the text stay fixed for the chip's life, so a
// changed balance needs a new chip.
BalanceChip::BalanceChip(qint64 balance, QWidget *parent)
    : QWidget(parent)
    , m_background(balance >= 0 ? FinanceColors::chipPositiveBackground
                                : FinanceColors::chipNegativeBackground)
    , m_foreground(balance >= 0 ? FinanceColors::chipPositiveText : FinanceColors::chipNegativeText)
{
    m_label = new QLabel(Money::format(balance), this);
    AppTheme::setTextRole(m_label, AppTextRole::LabelMedium);
    m_label->setStyleSheet(
        QStringLiteral("color: %1; font-weight: 600;").arg(toColor(m_foreground).name()));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 4, 10, 4);
    layout->addWidget(m_label);
    // Keeps the chip at its size hint; a layout would otherwise stretch the rounded background
    // away from the text.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QString BalanceChip::text() const
{
    return m_label->text();
}

void BalanceChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(toColor(m_background));
    painter.drawRoundedRect(QRectF(rect()), 12, 12);
}

AccountField::AccountField(ProviderContainer &container, const QString &label, Handler onChanged,
                           QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_onChanged(std::move(onChanged))
{
    m_progress = new QProgressBar;
    // A range of 0 to 0 puts the bar in its busy state, moving without a percentage.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(4);
    m_select = new BdSelect;
    m_select->setLabel(label);
    m_select->setOnChanged([this](const QVariant &value) {
        if (m_onChanged)
            m_onChanged(value.toString());
    });
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_progress);
    layout->addWidget(m_select);
    container.listen<std::shared_ptr<FutureNotifier<QList<Account>>>>(
        accountsProvider, this, [this](const auto &) { render(); });
    // Fills the field from the state the provider already has, instead of waiting for its next
    // notification.
    render();
}

void AccountField::setAccountId(const std::optional<QString> &id)
{
    // The id is kept even when no listed account has it, so a later list that contains it selects
    // it without another call.
    m_id = id;
    render();
}

bool AccountField::isLoading() const
{
    // isHidden() reads the field's own hide flag, so the answer also holds before the window is
    // shown, when isVisible() would be false.
    return !m_progress->isHidden();
}

void AccountField::render()
{
    const auto &state = m_container.read(accountsProvider)->state();
    // A failed read counts as not ready even if an older list is still there, so the bar replaces
    // the select.
    const bool ready = state.hasValue() && !state.hasError();
    m_progress->setVisible(!ready);
    m_select->setVisible(ready);
    if (!ready)
        return;
    QList<BdSelectItem> items;
    bool listed = false;
    for (const Account &account : state.value()) {
        items.append({titleCaseDisplayName(account.name, account.id), account.id});
        listed = listed || (m_id && account.id == *m_id);
    }
    m_select->setItems(std::move(items));
    // With id "a2", a list of a1 and a2 selects a2, while a list of a1 alone clears the selection
    // and leaves m_id untouched.
    m_select->setValue(listed ? QVariant(*m_id) : QVariant());
}

FinancePushedPage *FinancePushedPage::push(QWidget *context, const QString &title, QWidget *body,
                                           QWidget *trailing)
{
    auto *page = new FinancePushedPage(context->window(), title, body, trailing);
    // The page is in no layout, so its first size is set here and later ones in eventFilter().
    // raise() puts it above the window's other children.
    page->setGeometry(context->window()->rect());
    page->show();
    page->raise();
    return page;
}

FinancePushedPage::FinancePushedPage(QWidget *window, const QString &title, QWidget *body,
                                     QWidget *trailing)
    : QWidget(window)
{
    setObjectName(QStringLiteral("financePushedPage"));
    // A QWidget subclass paints a style sheet background only with this attribute; the id selector
    // below keeps the colour off the child widgets.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#financePushedPage { background: %1; }")
                      .arg(toColor(AppTheme::current().colors.pageBackground).name()));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *bar = new QWidget;
    bar->setObjectName(QStringLiteral("financePushedBar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet(QStringLiteral("#financePushedBar { background: %1; }")
                           .arg(toColor(AppTheme::current().colors.surface).name()));
    bar->setFixedHeight(56);
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(4, 0, 8, 0);
    auto *back = new BdIconButton(BdIcons::icon(BdIcon::ArrowBack));
    back->setObjectName(QStringLiteral("pushedBack"));
    back->setToolTip(QStringLiteral("Kembali"));
    connect(back, &QAbstractButton::clicked, this, &FinancePushedPage::close);
    barRow->addWidget(back);
    m_title = new QLabel(title);
    m_title->setTextFormat(Qt::PlainText);
    AppTheme::setTextRole(m_title, AppTextRole::TitleLarge);
    barRow->addWidget(m_title, 1);
    if (trailing)
        barRow->addWidget(trailing);
    column->addWidget(bar);
    column->addWidget(body, 1);
    window->installEventFilter(this);
}

// Hides QWidget::close(), which is not virtual, so callers need a FinancePushedPage pointer to
// reach this one. The flag is set before the signal, so a slot that closes the page again returns
// at once. deleteLater() lets the back button finish the click that led here.
void FinancePushedPage::close()
{
    if (m_closed)
        return;
    m_closed = true;
    hide();
    Q_EMIT closed();
    deleteLater();
}

bool FinancePushedPage::event(QEvent *event)
{
    if (event->type() == BdBackRequest::eventType()) {
        event->accept();
        close();
        return true;
    }
    return QWidget::event(event);
}

bool FinancePushedPage::eventFilter(QObject *watched, QEvent *event)
{
    // The resize is only observed: the base class result is returned, so the window still handles
    // the event itself.
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void openFinanceSheetBody(QWidget *context, QWidget *sheet,
                          const std::function<void(std::function<void(bool)>)> &connectFinished,
                          std::function<void(bool)> done)
{
    // Shared, because the finish and the dismiss handlers must see the same spent or unspent
    // callback.
    auto once = std::make_shared<std::function<void(bool)>>(std::move(done));
    auto finish = [once](bool result) {
        if (*once) {
            // The callback is taken out and cleared before it runs, so a nested finish finds
            // nothing to call. An empty done is skipped by the same test.
            auto run = std::move(*once);
            *once = nullptr;
            run(result);
        }
    };
    QPointer<BdBottomSheet> holder = BdBottomSheet::open(context, sheet, 1.0);
    // The result is reported before the sheet is dismissed; in the other order the dismissed
    // signal would report false first. The pointer is checked because the callback may already
    // have destroyed the sheet.
    connectFinished([finish, holder](bool result) {
        finish(result);
        if (holder)
            holder->dismiss();
    });
    QObject::connect(holder.data(), &BdBottomSheet::dismissed, holder.data(),
                     [finish] { finish(false); });
}
