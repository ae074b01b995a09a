/*
 * Offers a set of exports from a bar and shows their progress and result. Three widgets share one
 * layout, and layoutForWindow() picks the one to show from the window size and m_busy. A tap opens
 * the sheet, a choice there dismisses it and calls the subclass's choose(), and follow() ties the
 * busy state to the running export and reports its outcome.
 */
#include "ui/core/widgets/bd_export_action.h"

#include "ui/core/responsive/breakpoint_x.h"
#include "ui/core/responsive/follow_window.h"
#include "ui/core/widgets/bd_bottom_sheet.h"
#include "ui/core/widgets/bd_button.h"
#include "ui/core/widgets/bd_icon_button.h"
#include "ui/core/widgets/bd_loading.h"
#include "ui/core/widgets/bd_snackbar.h"
#include "ui/core/widgets/bd_top_bar_action.h"
#include "ui/core/widgets/bd_use_case.h"
#include "application/services/pdf/export_outcome.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <utility>

BdExportAction::BdExportAction(Options options, QWidget *parent)
    : QWidget(parent)
    , m_sheetName(std::move(options.sheetName))
    , m_choices(std::move(options.choices))
{
    // Only sheetName and choices were moved out of options above, so its other members are still
    // intact here.
    setObjectName(options.objectName);
    m_tablet = new BdTopBarAction(BdIcons::icon(options.icon), options.label);
    m_tablet->setToolTip(options.tooltip);
    m_tablet->setOnPressed([this] { openSheet(); });
    m_phone = new BdIconButton(BdIcons::icon(options.icon));
    m_phone->setToolTip(options.tooltip);
    connect(m_phone, &QAbstractButton::clicked, this, [this] { openSheet(); });
    m_spinner = new BdLoading;
    m_spinner->setFixedSize(20, 20);
    m_spinner->hide();
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tablet);
    layout->addWidget(m_phone);
    layout->addWidget(m_spinner);
    layoutForWindow();
}

void BdExportAction::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // While the widget has no parent, window() returns the widget itself, so the constructor's
    // layout may rest on the wrong size. Showing it repeats the choice against the real window.
    followWindow(this, m_window);
    layoutForWindow();
}

bool BdExportAction::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::Resize)
        layoutForWindow();
    return QWidget::eventFilter(watched, event);
}

// Exactly one of the three shows: the labelled action on a tablet, busy or not; otherwise the icon
// when idle and the spinner when busy.
void BdExportAction::layoutForWindow()
{
    const bool tablet = BreakpointX::isTablet(window()->size());
    m_tablet->setVisible(tablet);
    m_phone->setVisible(!tablet && !m_busy);
    m_spinner->setVisible(!tablet && m_busy);
}

void bdShowExportOutcome(QWidget *context, const ExportOutcome &outcome)
{
    if (outcome.kind == ExportOutcome::Kind::Success)
        BdSnackbar::success(context, outcome.text);
    else if (outcome.kind == ExportOutcome::Kind::Error)
        BdSnackbar::error(context, outcome.text);
}

void BdExportAction::follow(QFuture<ExportOutcome> running)
{
    // Marks the action busy at once, without waiting for the first report from the use case.
    setBusy(true);
    bdRunUseCase(
        this, std::move(running),
        BdOutcome<ExportOutcome>{
            .busy = [this](bool busy) { setBusy(busy); },
            .done = [this](const ExportOutcome &outcome) { bdShowExportOutcome(this, outcome); }});
}

void BdExportAction::setBusy(bool busy)
{
    m_busy = busy;
    m_tablet->setBusy(busy);
    // An empty handler takes the tap away while busy; the sheet opener is put back afterwards.
    m_tablet->setOnPressed(busy ? BdTopBarAction::Handler() : [this] { openSheet(); });
    m_phone->setEnabled(!busy);
    layoutForWindow();
}

void BdExportAction::openSheet()
{
    if (m_busy)
        return;
    auto *body = new QWidget;
    body->setObjectName(m_sheetName);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(16, 8, 16, 16);
    QList<BdButton *> buttons;
    for (const Choice &choice : std::as_const(m_choices)) {
        auto *button = new BdButton(choice.label, BdButtonVariant::Text);
        button->setIcon(BdIcons::icon(choice.icon));
        button->setObjectName(choice.objectName);
        column->addWidget(button);
        buttons.append(button);
    }
    // The buttons get their handlers only after this, because each handler needs the sheet it has
    // to dismiss. The QPointer turns null if the sheet is destroyed first.
    QPointer<BdBottomSheet> sheet = BdBottomSheet::open(this, body, 0.5);
    for (int index = 0; index < buttons.size(); ++index) {
        // The index is captured by value and matches the position in m_choices, since the buttons
        // were appended in that order.
        buttons[index]->setOnPressed([this, sheet, index] {
            if (sheet)
                sheet->dismiss();
            choose(index);
        });
    }
}
