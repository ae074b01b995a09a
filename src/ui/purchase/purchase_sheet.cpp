/*
 * Builds the title row and the search row of picker sheets; both come back as layouts without a
 * parent, so the caller has to install them in a widget or another layout.
 */
#include "ui/purchase/purchase_sheet.h"

#include "ui/core/theme/app_theme.h"
#include "ui/core/widgets/bd_icons.h"
#include "ui/core/widgets/bd_text_field.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>

namespace PurchaseSheet {

QLayout *header(const QString &title, QAbstractButton *close)
{
    auto *label = new QLabel(title);
    AppTheme::setTextRole(label, AppTextRole::TitleMedium);
    close->setToolTip(QStringLiteral("Tutup"));
    auto *row = new QHBoxLayout;
    row->setContentsMargins(16, 0, 8, 0);
    // The title takes all the stretch, which keeps the close button at the end of the row.
    row->addWidget(label, 1);
    row->addWidget(close);
    return row;
}

QLayout *searchRow(BdTextField *field, const QString &hint)
{
    field->setHint(hint);
    field->setPrefixIcon(BdIcons::icon(BdIcon::Search));
    auto *row = new QHBoxLayout;
    row->setContentsMargins(16, 8, 16, 8);
    row->addWidget(field);
    return row;
}

} // namespace PurchaseSheet
