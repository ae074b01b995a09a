/*
 * Provides the parts of the product form that edit an item, choose its unit and list its unit
 * conversions. ItemEditor writes each input straight into its row and then calls onChanged;
 * showRole() carries the row back into the widgets when the role changes. UnitSelect and
 * UnitConversionsSheet both read the units provider through unitsOf() and render again whenever it
 * changes. UnitSelect reports a pick to its owner and shows whatever setUnit() last gave it, while
 * the conversions sheet rebuilds its cards from the drafts in m_rows.
 */
#include "ui/products/item_editor.h"

#include "application/core/providers/provider_container.h"
#include "ui/core/theme/app_theme.h"
#include "foundation/utils/validators.h"
#include "ui/core/widgets/bd_button.h"
#include "ui/core/widgets/bd_card.h"
#include "ui/core/widgets/bd_icon_button.h"
#include "ui/core/widgets/bd_icons.h"
#include "ui/core/widgets/bd_segmented.h"
#include "ui/core/widgets/bd_select.h"
#include "ui/core/widgets/bd_switch_tile.h"
#include "ui/core/widgets/bd_text_field.h"
#include "application/units/unit_providers.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// Created without a parent; the layout it is added to gives it one.
QLabel *caption(const QString &text, AppTextRole role = AppTextRole::LabelLarge)
{
    auto *label = new QLabel(text);
    label->setWordWrap(true);
    AppTheme::setTextRole(label, role);
    return label;
}

QLabel *note(const QString &text)
{
    QLabel *label = caption(text, AppTextRole::BodySmall);
    AppTheme::setTextTone(label, AppTextTone::Muted);
    return label;
}

BdTextField *moneyField(const QString &label)
{
    auto *field = new BdTextField;
    field->setLabel(label);
    field->setMoney(true);
    return field;
}

// An empty result can mean that no units exist or that they are not known yet; `available` tells
// the two apart. A state with an error counts as unknown even if it still has a value.
QList<MeasurementUnit> unitsOf(ProviderContainer &container, bool *available = nullptr)
{
    const auto &state = container.read(unitsProvider)->state();
    const bool known = state.hasValue() && !state.hasError();
    if (available)
        *available = known;
    return known ? state.value() : QList<MeasurementUnit>();
}

} // namespace

// There is no apply step: the handlers change the row as the user types. showRole() has to come
// last, because it touches fields created throughout the constructor.
ItemEditor::ItemEditor(ItemRow row, Options options, QWidget *parent)
    : QWidget(parent)
    , m_row(std::move(row))
    , m_options(std::move(options))
{
    setObjectName(QStringLiteral("itemEditor"));
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    column->addWidget(caption(QStringLiteral("Jenis item")));
    m_role = new BdSegmented;
    m_role->setSegments({{int(ItemRole::Sellable), QStringLiteral("Produk Dijual")},
                         {int(ItemRole::RawMaterial), QStringLiteral("Bahan Baku")}});
    m_role->setValue(int(m_row->role));
    m_role->setOnChanged([this](const QVariant &value) { setRole(ItemRole(value.toInt())); });
    column->addWidget(m_role);

    // Without this option m_name is never created, so code outside this block must test it first,
    // as validate() does.
    if (m_options.showName) {
        m_name = new BdTextField;
        m_name->setObjectName(QStringLiteral("itemName"));
        m_name->setLabel(QStringLiteral("Nama varian"));
        m_name->setTextCapitalization(BdTextCapitalization::Sentences);
        // Filled before the change handler is attached, so loading the row does not count as an
        // edit.
        m_name->setText(m_row->name);
        if (m_options.nameRequired) {
            m_name->setValidator([](const QString &text) {
                return Validators::required(text, QStringLiteral("Nama varian"));
            });
        }
        m_name->setOnChanged([this](const QString &text) {
            m_row->name = text;
            changed();
        });
        column->addWidget(m_name);
    }

    // Both price blocks are always built, and showRole() shows the one that fits the role.
    // Switching roles therefore needs no rebuilding.
    m_sellablePrices = new QWidget;
    auto *prices = new QHBoxLayout(m_sellablePrices);
    prices->setContentsMargins(0, 0, 0, 0);
    prices->setSpacing(12);
    m_price = moneyField(QStringLiteral("Harga jual"));
    m_price->setObjectName(QStringLiteral("itemPrice"));
    m_price->setValidator([](const QString &text) { return ProductFormRules::priceError(text); });
    m_price->setOnChanged([this](const QString &text) {
        m_row->price = text;
        changed();
    });
    m_cost = moneyField(QStringLiteral("Harga modal"));
    m_cost->setObjectName(QStringLiteral("itemCost"));
    prices->addWidget(m_price, 1, Qt::AlignTop);
    prices->addWidget(m_cost, 1, Qt::AlignTop);
    column->addWidget(m_sellablePrices);

    m_rawPrices = new QWidget;
    auto *raw = new QVBoxLayout(m_rawPrices);
    raw->setContentsMargins(0, 0, 0, 0);
    raw->setSpacing(6);
    m_rawCost = moneyField(QStringLiteral("Nilai bahan baku (Harga Modal)"));
    m_rawCost->setObjectName(QStringLiteral("itemRawCost"));
    raw->addWidget(m_rawCost);
    raw->addWidget(note(QStringLiteral(
        "Nilai ini dipakai untuk persediaan dan perhitungan HPP. Bahan baku tidak memiliki harga "
        "jual dan tidak tampil di Kasir.")));
    column->addWidget(m_rawPrices);
    // Both fields edit the same row->cost. The hidden one lags behind until showRole() refreshes
    // it: 5000 typed as "Harga modal" appears in the raw material field after the switch.
    for (BdTextField *cost : {m_cost, m_rawCost}) {
        cost->setOnChanged([this](const QString &text) {
            m_row->cost = text;
            changed();
        });
    }

    m_sku = new BdTextField;
    m_sku->setObjectName(QStringLiteral("itemSku"));
    m_sku->setLabel(QStringLiteral("SKU (opsional)"));
    m_sku->setTextCapitalization(BdTextCapitalization::None);
    m_sku->setText(m_row->sku);
    m_sku->setOnChanged([this](const QString &text) {
        m_row->sku = text;
        changed();
    });
    column->addWidget(m_sku);

    auto *stockRow = new QHBoxLayout;
    stockRow->setSpacing(4);
    m_stock = new BdSwitchTile(QStringLiteral("Lacak stok"));
    // Raw material must keep stock tracking, so the switch is put back on and neither the row nor
    // onChanged is touched.
    m_stock->setOnChanged([this](bool on) {
        if (m_row->role == ItemRole::RawMaterial) {
            m_stock->setValue(true);
            return;
        }
        m_row->stockEnabled = on;
        changed();
    });
    stockRow->addWidget(m_stock, 1);
    // An editor without an onRemove callback gets no delete button at all.
    if (m_options.onRemove) {
        auto *remove = new BdIconButton(BdIcons::icon(BdIcon::Delete));
        remove->setObjectName(QStringLiteral("itemRemove"));
        remove->setTone(AppTextTone::Error);
        connect(remove, &QAbstractButton::clicked, this, [this] { m_options.onRemove(); });
        m_remove = remove;
        stockRow->addWidget(remove);
    }
    column->addLayout(stockRow);

    auto *card = new BdCard;
    card->setPadding(16);
    card->setChild(content);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(card);
    showRole();
}

// Turning to raw material discards data that turning back does not restore: a row with price 15000
// and tracking off returns as sellable with an empty price and tracking on. The row is complete
// before showRole() displays it and changed() reports it.
void ItemEditor::setRole(ItemRole role)
{
    m_row->role = role;
    if (role == ItemRole::RawMaterial) {
        m_row->price.clear();
        m_row->stockEnabled = true;
    }
    showRole();
    changed();
}

void ItemEditor::showRole()
{
    const bool raw = m_row->role == ItemRole::RawMaterial;
    m_role->setValue(int(m_row->role));
    m_sellablePrices->setVisible(!raw);
    m_rawPrices->setVisible(raw);
    // Setting a text runs no change handler of ours twice: each setter writes the row's own text.
    m_price->setText(m_row->price);
    m_cost->setText(m_row->cost);
    m_rawCost->setText(m_row->cost);
    m_stock->setEnabled(!raw);
    m_stock->setSubtitle(raw ? QStringLiteral("Wajib aktif untuk bahan baku") : QString());
    syncStock();
}

// Raw material shows as tracked whatever stockEnabled holds, which matters for a row that arrives
// with the flag off. Only the switch is set here, not the row.
void ItemEditor::syncStock()
{
    m_stock->setValue(m_row->role == ItemRole::RawMaterial || m_row->stockEnabled);
}

// The field's validate() stands left of && so that it runs even when an earlier field has failed;
// the other way round, the later field would be skipped and show no error.
bool ItemEditor::validate()
{
    bool ok = true;
    if (m_name && m_options.nameRequired)
        ok = m_name->validate() && ok;
    // The price field is hidden for raw material, so an error on it could not be seen or
    // corrected.
    if (m_row->role == ItemRole::Sellable)
        ok = m_price->validate() && ok;
    return ok;
}

void ItemEditor::changed()
{
    if (m_options.onChanged)
        m_options.onChanged();
}

// "Kilogram" with the symbol " kg " gives "Kilogram (kg)"; a missing or blank symbol gives the
// bare name.
QString unitLabel(const QString &name, const std::optional<QString> &symbol)
{
    const QString mark = symbol.value_or(QString()).trimmed();
    return mark.isEmpty() ? name : name + QStringLiteral(" (") + mark + QStringLiteral(")");
}

// A pick is only reported through onChosen and m_unitId stays as it is, so the owner has to call
// setUnit() to make the pick last through the next render().
UnitSelect::UnitSelect(ProviderContainer &container, std::function<void(const QString &)> onChosen,
                       QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_onChosen(std::move(onChosen))
{
    setObjectName(QStringLiteral("unitSelect"));
    m_select = new BdSelect;
    m_select->setOnChanged([this](const QVariant &value) {
        // While locked or without loaded units the select may show the fallback instead of the
        // real unit, and such a value must not reach the owner as a choice.
        if (m_locked || !m_available || !value.isValid())
            return;
        const QString id = value.toString();
        if (m_onChosen)
            m_onChosen(id);
    });
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_select);
    container.listen<std::shared_ptr<FutureNotifier<QList<MeasurementUnit>>>>(
        unitsProvider, this, [this](const auto &) { render(); });
    render();
}

// The id is kept even if no loaded unit has it; the select shows the fallback until a unit list
// containing it arrives.
void UnitSelect::setUnit(const QString &unitId)
{
    m_unitId = unitId;
    render();
}

void UnitSelect::setLocked(bool locked)
{
    m_locked = locked;
    if (locked) {
        // A fresh effect is made each time because the widget owns its graphics effect: installing
        // another one, or null, deletes the previous one.
        auto *fade = new QGraphicsOpacityEffect(this);
        fade->setOpacity(0.55);
        setGraphicsEffect(fade);
    } else {
        setGraphicsEffect(nullptr);
    }
    render();
}

// Also refreshes m_available, which the change handler relies on.
void UnitSelect::render()
{
    const QString pcs = QString::fromLatin1(fallbackUnitId);
    const QList<MeasurementUnit> units = unitsOf(m_container, &m_available);
    QList<BdSelectItem> items;
    bool hasPcs = false;
    bool hasChosen = false;
    for (const MeasurementUnit &unit : units) {
        items << BdSelectItem{unitLabel(unit.name, unit.symbol), unit.id};
        hasPcs = hasPcs || unit.id == pcs;
        hasChosen = hasChosen || unit.id == m_unitId;
    }
    // The fallback unit must be among the options in every case, since it is the value shown when
    // nothing better fits: alone while the units are unknown, appended when the loaded list lacks
    // it.
    if (!m_available)
        items = {BdSelectItem{QStringLiteral("Pcs"), pcs}};
    else if (!hasPcs)
        items << BdSelectItem{QStringLiteral("Pcs"), pcs};
    m_select->setItems(items);
    // Falls back in what is shown only; m_unitId is not overwritten, so the real unit reappears
    // once it is listed.
    m_select->setValue(m_available && hasChosen ? m_unitId : pcs);
    m_select->setEnabled(m_available && !m_locked);
}

// Edits on the cards go straight into the shared drafts, so "Selesai" merely emits doneClicked and
// has nothing left to store.
UnitConversionsSheet::UnitConversionsSheet(ProviderContainer &container, QString baseUnitId,
                                           QList<UnitConversionRow> &rows, bool tablet,
                                           QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_baseUnitId(std::move(baseUnitId))
    , m_rows(rows)
    , m_tablet(tablet)
{
    setObjectName(QStringLiteral("unitConversionsSheet"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 8, 16, 16);
    layout->setSpacing(12);

    auto *bar = new QHBoxLayout;
    auto *title = caption(QStringLiteral("Konversi Satuan"), AppTextRole::TitleMedium);
    bar->addWidget(title, 1);
    auto *done = new BdButton(QStringLiteral("Selesai"), BdButtonVariant::Text);
    done->setExpand(false);
    done->setObjectName(QStringLiteral("conversionsDone"));
    done->setOnPressed([this] { emit doneClicked(); });
    m_done = done;
    bar->addWidget(done);
    layout->addLayout(bar);

    m_intro = caption(QString(), AppTextRole::BodyMedium);
    layout->addWidget(m_intro);
    m_cards = new QVBoxLayout;
    m_cards->setSpacing(12);
    layout->addLayout(m_cards);

    auto *add =
        new BdButton(tablet ? QStringLiteral("Tambah Konversi") : QStringLiteral("Tambah konversi"),
                     tablet ? BdButtonVariant::Secondary : BdButtonVariant::Primary);
    add->setObjectName(QStringLiteral("conversionsAdd"));
    add->setIcon(BdIcons::icon(BdIcon::Add));
    add->setExpand(!tablet);
    m_add = add;
    // The empty alignment lets the button fill the width on phones; on tablets it keeps its own
    // width at the left.
    layout->addWidget(add, 0, tablet ? Qt::AlignLeft : Qt::Alignment());
    layout->addStretch(1);

    container.listen<std::shared_ptr<FutureNotifier<QList<MeasurementUnit>>>>(
        unitsProvider, this, [this](const auto &) { render(); });
    render();
}

QStringList UnitConversionsSheet::cardTitles() const
{
    QStringList out;
    for (const QLabel *title : m_titles)
        out << title->text();
    return out;
}

// The add button leads here only while more than one unit is known, because the base unit alone
// leaves nothing to convert. The new draft has no unit chosen yet.
void UnitConversionsSheet::addRow()
{
    m_rows << std::make_shared<ConversionDraft>();
    render();
}

void UnitConversionsSheet::removeRow(int index)
{
    // Covers the -1 that indexOf gives for a row that is already gone.
    if (index < 0 || index >= m_rows.size())
        return;
    m_rows.removeAt(index);
    render();
}

// Throws away all cards and builds them anew. Input survives this because the handlers have
// already stored the unit and factor in the drafts.
void UnitConversionsSheet::render()
{
    const QList<MeasurementUnit> units = unitsOf(m_container);
    // Stays empty while the base unit is not among the known units. The introduction then says
    // "Pcs", and the cards leave out their "1 satuan pilihan" note rather than name a wrong unit.
    std::optional<QString> baseName;
    for (const MeasurementUnit &unit : units) {
        if (unit.id == m_baseUnitId)
            baseName = unit.name;
    }
    m_intro->setText(QStringLiteral("Satuan utama: ") + baseName.value_or(QStringLiteral("Pcs"))
                     + QStringLiteral(". Masukkan jumlah satuan utama untuk setiap 1 satuan "
                                      "alternatif."));

    // A delete button inside one of these cards can be what led here, with its click still being
    // delivered, so the card is destroyed later and not at once. takeAt(0) returns null when the
    // layout is empty, which ends the loop.
    while (QLayoutItem *item = m_cards->takeAt(0)) {
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    // These lists point into the cards just discarded, and cardTitles() would otherwise read
    // labels due for deletion.
    m_factors.clear();
    m_selects.clear();
    m_deletes.clear();
    m_titles.clear();
    QList<BdSelectItem> options;
    // The base unit is left out, as converting it into itself would say nothing.
    for (const MeasurementUnit &unit : units) {
        if (unit.id != m_baseUnitId)
            options << BdSelectItem{unitLabel(unit.name, unit.symbol), unit.id};
    }
    for (int index = 0; index < m_rows.size(); ++index) {
        // The handlers capture this shared pointer, which keeps the draft alive for a discarded
        // card even after the row has left m_rows.
        const UnitConversionRow row = m_rows.at(index);
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(8);
        auto *header = new QHBoxLayout;
        QLabel *title = caption(QStringLiteral("Konversi %1").arg(index + 1));
        header->addWidget(title, 1);
        auto *remove = new BdIconButton(BdIcons::icon(BdIcon::Delete));
        remove->setToolTip(QStringLiteral("Hapus konversi"));
        remove->setTone(AppTextTone::Error);
        // The position is looked up at the click instead of being captured, as removals shift it:
        // after the first of three rows goes, the third has index 1. Comparison is by pointer, so
        // two drafts with equal content are not confused.
        connect(remove, &QAbstractButton::clicked, this,
                [this, row] { removeRow(int(m_rows.indexOf(row))); });
        header->addWidget(remove);
        column->addLayout(header);

        auto *select = new BdSelect;
        select->setHint(QStringLiteral("Pilih satuan"));
        select->setItems(options);
        if (row->unitId)
            select->setValue(*row->unitId);
        // Attached after the stored unit is set, so filling the card writes nothing back. An
        // invalid value leaves the draft's unit unchanged.
        select->setOnChanged([row](const QVariant &value) {
            if (value.isValid())
                row->unitId = value.toString();
        });
        column->addWidget(select);

        auto *factor = new BdTextField;
        factor->setLabel(QStringLiteral("Faktor konversi"));
        factor->setHint(QStringLiteral("Contoh: 12"));
        factor->setKeyboardType(Qt::ImhDigitsOnly);
        factor->setTextCapitalization(BdTextCapitalization::None);
        factor->setText(row->factor);
        // Kept as the typed text; nothing is parsed or checked here, so an unfinished factor also
        // survives a rebuild.
        factor->setOnChanged([row](const QString &text) { row->factor = text; });
        column->addWidget(factor);
        if (baseName)
            column->addWidget(note(QStringLiteral("1 satuan pilihan = ... ") + *baseName));

        auto *card = new BdCard;
        card->setPadding(16);
        card->setChild(content);
        m_cards->addWidget(card);
        // The four lists grow together, so index 0 in each belongs to the first row, titled
        // "Konversi 1".
        m_titles << title;
        m_selects << select;
        m_factors << factor;
        m_deletes << remove;
    }
    // The kit's button is enabled exactly while it has a handler.
    if (units.size() > 1)
        m_add->setOnPressed([this] { addRow(); });
    else
        m_add->setOnPressed({});
}
