/*
 * Offers three stock exports from a bar button and runs the chosen one. The button opens a bottom
 * sheet; a tapped row closes it and passes its action to run(), which starts the work through
 * bdRunUseCase() and shows the outcome. The busy callback sets m_busy, and both openMenu() and
 * run() return at once while it is true, so a second export can't start from here during the
 * first.
 */
#include "ui/stock/stock_export_action.h"

#include "ui/core/theme/app_theme.h"
#include "ui/core/widgets/bd_bottom_sheet.h"
#include "ui/core/widgets/bd_export_action.h"
#include "ui/core/widgets/bd_top_bar_action.h"
#include "ui/core/widgets/bd_use_case.h"
#include "ui/stock/widgets/stock_icons.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QPushButton *menuRow(BdIcon icon, const QString &label, QWidget *parent)
{
    auto *row = new QPushButton(BdIcons::icon(icon), label, parent);
    row->setFlat(true);
    row->setCursor(Qt::PointingHandCursor);
    row->setIconSize(QSize(AppTheme::iconSize, AppTheme::iconSize));
    row->setMinimumHeight(AppTheme::controlHeight + 8);
    // HexArgb keeps the alpha in the colour text. The plain name() would drop it, and the hover
    // fill would be opaque instead of a 5 percent tint.
    row->setStyleSheet(
        QStringLiteral("QPushButton { text-align: left; padding: 0 16px; border: "
                       "none; } QPushButton:hover { background: %1; }")
            .arg(withOpacity(AppTheme::current().colors.onSurface, 0.05).name(QColor::HexArgb)));
    return row;
}

} // namespace

// Only the sources are taken from the container; the container itself isn't kept.
StockExportActionButton::StockExportActionButton(ProviderContainer &container, QWidget *parent)
    : StockExportActionButton(StockExport::sourcesOf(container), parent)
{}

StockExportActionButton::StockExportActionButton(StockExport::Sources sources, QWidget *parent)
    : QWidget(parent)
    , m_sources(std::move(sources))
{
    build();
}

void StockExportActionButton::build()
{
    setObjectName(QStringLiteral("stockExportAction"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_button =
        new BdTopBarAction(BdIcons::icon(StockIcons::download), QStringLiteral("Ekspor"), this);
    m_button->setToolTip(QStringLiteral("Ekspor stok (PDF / Excel)"));
    m_button->setOnPressed([this] { openMenu(); });
    layout->addWidget(m_button);
}

void StockExportActionButton::openMenu()
{
    if (m_busy)
        return;
    auto *menu = new QWidget;
    menu->setObjectName(QStringLiteral("stockExportMenu"));
    auto *column = new QVBoxLayout(menu);
    column->setContentsMargins(0, 0, 0, AppSpacing::lg);
    column->setSpacing(0);
    QPointer<BdBottomSheet> sheet;
    const struct
    {
        BdIcon icon;
        const char *label;
        ::StockExportAction action;
    } rows[] = {
        {StockIcons::pdf, "Download PDF", ::StockExportAction::SavePdf},
        {StockIcons::gridOn, "Download Excel (CSV)", ::StockExportAction::SaveCsv},
        {BdIcon::Share, "Bagikan PDF", ::StockExportAction::SharePdf},
    };
    // The buttons are collected here and connected after open(), because each click handler copies
    // the sheet pointer. A copy taken any earlier would be null, and the menu would stay open.
    QList<std::pair<QPushButton *, ::StockExportAction>> buttons;
    for (const auto &row : rows) {
        auto *button = menuRow(row.icon, QString::fromUtf8(row.label), menu);
        column->addWidget(button);
        buttons.append({button, row.action});
    }
    sheet = BdBottomSheet::open(this, menu, 0.6);
    for (const auto &[button, action] : buttons) {
        connect(button, &QPushButton::clicked, this, [this, sheet, action = action] {
            // The menu closes before the work starts.
            if (sheet)
                sheet->dismiss();
            run(action);
        });
    }
}

void StockExportActionButton::run(::StockExportAction action)
{
    // Checked here as well as in openMenu(), since this method is public and can be called without
    // the menu.
    if (m_busy)
        return;
    // One callback sets both the flag and the button's busy look, so isBusy() and the display
    // agree.
    bdRunUseCase(this, StockExport::run(this, m_sources, action),
                 BdOutcome<StockExportOutcome>{.busy =
                                                   [this](bool busy) {
                                                       m_busy = busy;
                                                       m_button->setBusy(busy);
                                                   },
                                               .done =
                                                   [this](const StockExportOutcome &outcome) {
                                                       bdShowExportOutcome(this, outcome);
                                                   }});
}
