/*
 * Lets the user choose how many barcode labels to print for the items of one stored product and
 * sends them to the printer. openBarcodePrintSheet loads the product, stops with a hint when no
 * labelled item is left, and otherwise opens the sheet. The copy counts live in the sheet's
 * m_copies: a stepper only proposes a new count through its callback, and render() then writes the
 * stored counts back to the steppers and sets up the print button. A finished print emits
 * printed(), which dismisses the bottom sheet.
 */
#include "ui/products/barcode_print_sheet.h"

#include "application/core/providers/provider_container.h"
#include "ui/core/theme/app_theme.h"
#include "ui/core/widgets/bd_bottom_sheet.h"
#include "ui/core/widgets/bd_button.h"
#include "ui/core/widgets/bd_elided_label.h"
#include "ui/core/widgets/bd_extra_icons.h"
#include "ui/core/widgets/bd_icon_button.h"
#include "ui/core/widgets/bd_icons.h"
#include "ui/core/widgets/bd_snackbar.h"
#include "ui/core/widgets/bd_use_case.h"
#include "application/products/barcode_labels.h"
#include "application/products/product_form_actions.h"
#include "application/services/printer/printer_providers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

// A click does not change m_count by itself: it hands the proposed count to onChanged, and the
// number shown moves only once the owner calls setCount(). With an empty onChanged the buttons
// have no effect.
QtyStepper::QtyStepper(int count, std::function<void(int)> onChanged, QWidget *parent)
    : QWidget(parent)
    , m_onChanged(std::move(onChanged))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    m_minus = new BdIconButton(BdIcons::icon(BdExtraIcons::removeCircleOutline));
    m_minus->setObjectName(QStringLiteral("qtyMinus"));
    m_plus = new BdIconButton(BdIcons::icon(BdExtraIcons::addCircleOutline));
    m_plus->setObjectName(QStringLiteral("qtyPlus"));
    m_label = new QLabel;
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setFixedWidth(24);
    row->addWidget(m_minus);
    row->addWidget(m_label);
    row->addWidget(m_plus);
    connect(m_minus, &QAbstractButton::clicked, this, [this] {
        if (m_count > BarcodeLabels::minCopies && m_onChanged)
            m_onChanged(m_count - 1);
    });
    connect(m_plus, &QAbstractButton::clicked, this, [this] {
        if (m_count < BarcodeLabels::maxCopies && m_onChanged)
            m_onChanged(m_count + 1);
    });
    setCount(count);
}

// Neither clamps the value nor calls m_onChanged, so the sheet's render() can call it from inside
// that callback without starting a loop.
void QtyStepper::setCount(int count)
{
    m_count = count;
    m_label->setText(QString::number(count));
    // With limits of 1 and 99, a count of 1 fails 1 >= 2 and disables minus, while 99 fails 99 <=
    // 98 and disables plus.
    m_minus->setEnabled(count >= BarcodeLabels::minCopies + 1);
    m_plus->setEnabled(count <= BarcodeLabels::maxCopies - 1);
}

// The container is kept by reference and read again when printing, so it must outlive the sheet.
BarcodePrintSheet::BarcodePrintSheet(ProviderContainer &container, QString productName,
                                     QList<Item> items, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_productName(std::move(productName))
    , m_items(std::move(items))
{
    setObjectName(QStringLiteral("barcodePrintSheet"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 8, 16, 16);
    layout->setSpacing(12);
    auto *heading = new QLabel(QStringLiteral("Cetak Barcode"));
    AppTheme::setTextRole(heading, AppTextRole::TitleMedium);
    layout->addWidget(heading);
    // Each pass appends exactly one title and one stepper in item order; render() depends on this
    // when it pairs m_steppers.at(i) with m_items.at(i).
    for (const Item &item : std::as_const(m_items)) {
        m_copies.insert(item.id, BarcodeLabels::minCopies);
        auto *row = new QHBoxLayout;
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        // A long name ends in an ellipsis; the whole of it shows as its tooltip.
        auto *title = new BdElidedLabel(AppTextRole::BodyMedium, 1);
        const QString full = BarcodeLabels::titleOf(m_productName, item);
        title->setToolTip(full);
        title->setText(full);
        // A missing SKU and an empty one look the same: "SKU -".
        auto *sku =
            new QLabel(QStringLiteral("SKU ")
                       + (item.sku && !item.sku->isEmpty() ? *item.sku : QStringLiteral("-")));
        // QLabel would otherwise detect markup by itself and could render a SKU containing tags as
        // rich text.
        sku->setTextFormat(Qt::PlainText);
        AppTheme::setTextRole(sku, AppTextRole::BodySmall);
        AppTheme::setTextTone(sku, AppTextTone::Muted);
        texts->addWidget(title);
        texts->addWidget(sku);
        row->addLayout(texts, 1);
        // Copied because the click handler runs long after the loop variable is gone.
        const QString id = item.id;
        auto *stepper = new QtyStepper(BarcodeLabels::minCopies, [this, id](int count) {
            m_copies.insert(id, count);
            render();
        });
        row->addWidget(stepper);
        layout->addLayout(row);
        m_titles << title;
        m_steppers << stepper;
    }
    m_print = new BdButton(QString(), BdButtonVariant::Primary);
    m_print->setObjectName(QStringLiteral("barcodePrint"));
    m_print->setIcon(BdIcons::icon(BdIcon::Print));
    layout->addWidget(m_print);
    render();
}

QStringList BarcodePrintSheet::titles() const
{
    QStringList out;
    for (const BdElidedLabel *title : m_titles)
        out << title->text();
    return out;
}

// Must follow every change of m_copies or m_printing, as nothing else refreshes the steppers, the
// total on the button or its loading state.
void BarcodePrintSheet::render()
{
    const int total = BarcodeLabels::total(m_items, m_copies);
    for (qsizetype i = 0; i < m_items.size(); ++i)
        m_steppers.at(i)->setCount(BarcodeLabels::copiesOf(m_copies, m_items.at(i)));
    m_print->setText(QStringLiteral("Cetak (%1 label)").arg(total));
    // The kit's button is enabled exactly while it has a handler.
    if (total >= 1)
        m_print->setOnPressed([this] { print(); });
    else
        m_print->setOnPressed({});
    m_print->setLoading(m_printing);
}

void BarcodePrintSheet::print()
{
    // The button keeps its handler while it shows loading, and print() is public, so a second call
    // during a run has to be turned away here.
    if (m_printing)
        return;
    // Read afresh on each attempt, so a printer chosen while the sheet is open counts at the next
    // press. An absent and an empty address both end in the message.
    const std::optional<QString> address = m_container.read(printerMacProvider);
    if (!address || address->isEmpty()) {
        BdSnackbar::error(this, QStringLiteral("Pilih printer dulu di Pengaturan › Printer"));
        return;
    }
    bdRunUseCase(this,
                 ProductFormActions::printLabels(
                     m_container, BarcodeLabels::requests(m_productName, m_items, m_copies)),
                 BdOutcome<void>{.busy =
                                     [this](bool busy) {
                                         // The only place that changes m_printing; render() passes
                                         // it on to the button.
                                         m_printing = busy;
                                         render();
                                     },
                                 .done =
                                     [this] {
                                         // Shown on the window rather than on the sheet, because
                                         // printed() dismisses the sheet right afterwards.
                                         BdSnackbar::success(window(),
                                                             QStringLiteral("Barcode dicetak"));
                                         emit printed();
                                     }});
}

// The container is captured by reference for use after the load has finished, so it must still
// exist then.
void openBarcodePrintSheet(QWidget *context, ProviderContainer &container, const QString &productId)
{
    bdRunUseCase(
        context, ProductFormActions::labelSource(container, productId),
        BdOutcome<ProductFormActions::LabelSource>{
            .done =
                [context, &container](const ProductFormActions::LabelSource &source) {
                    const QList<Item> items = BarcodeLabels::labelledItems(source.items);
                    if (items.isEmpty()) {
                        BdSnackbar::info(context, QStringLiteral("Belum ada SKU pada produk ini. "
                                                                 "Isi SKU lalu simpan dulu."));
                        return;
                    }
                    auto *sheet = new BarcodePrintSheet(container, source.productName, items);
                    // The sheet draws its own drag handle.
                    BdBottomSheet *opened = BdBottomSheet::open(context, sheet, 1.0);
                    // The opened bottom sheet is the receiver, so Qt drops the connection if
                    // either side is destroyed first.
                    QObject::connect(sheet, &BarcodePrintSheet::printed, opened,
                                     &BdBottomSheet::dismiss);
                },
            .describe = bdSays(QStringLiteral("Gagal mencetak barcode"))});
}
