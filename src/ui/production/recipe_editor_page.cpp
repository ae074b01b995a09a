/*
 * Edits the recipe of one item through a notifier that owns the state. User input goes to the
 * notifier's setters, its changed signal runs render(), and render() writes the state back into
 * the widgets, so the page keeps no recipe data of its own. Material rows are matched to their
 * cards by key: rebuildRows() creates and deletes cards when the keys change, and renderRows()
 * refreshes their contents afterwards. Save and delete report through callbacks that close the
 * page on success.
 */
#include "ui/production/recipe_editor_page.h"

#include "ui/core/navigation/pushed_page.h"
#include "application/core/providers/provider_container.h"
#include "foundation/utils/money.h"
#include "ui/core/widgets/bd_button.h"
#include "ui/core/widgets/bd_card.h"
#include "ui/core/widgets/bd_confirm.h"
#include "ui/core/widgets/bd_extra_icons.h"
#include "ui/core/widgets/bd_icon_button.h"
#include "ui/core/widgets/bd_icons.h"
#include "ui/core/widgets/bd_loading.h"
#include "ui/core/widgets/bd_segmented.h"
#include "ui/core/widgets/bd_select.h"
#include "ui/core/widgets/bd_switch_tile.h"
#include "ui/core/widgets/bd_text_field.h"
#include "application/production/recipe_editor_notifier.h"
#include "ui/production/production_widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

const QString defaultTitle = QStringLiteral("Atur Bahan Baku");

// Any mode other than Stock gets the on-sale text, so a new mode would need its own case here.
QString modeHintOf(ProductionMode mode)
{
    return mode == ProductionMode::Stock
               ? QStringLiteral("Bahan berkurang saat transaksi produksi; stok produk jadi "
                                "bertambah.")
               : QStringLiteral("Produk jadi tidak dilacak stoknya; bahan berkurang saat "
                                "pembayaran selesai.");
}

QString switchLineOf(bool on)
{
    return on ? QStringLiteral("Setiap produksi selesai, Harga Modal diganti dengan HPP aktual "
                               "per produk.")
              : QStringLiteral("Harga Modal produk tetap dikelola manual.");
}

} // namespace

// The notifier is a child of the page and is destroyed with it. Callbacks that may finish later
// therefore guard the page before touching either.
RecipeEditorPage::RecipeEditorPage(ProviderContainer &container, const QString &itemId,
                                   const QString &itemName, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_itemName(itemName)
    , m_editor(new RecipeEditorNotifier(ProductionWork::of(container), itemId, this))
{
    setObjectName(QStringLiteral("recipeEditorPage"));
    // A plain child widget paints no background in Qt, so what lies beneath the pushed page would
    // show through.
    setAutoFillBackground(true);
    m_bar = new PushedPageBar(defaultTitle);
    auto *remove = new BdIconButton(BdIcons::icon(BdExtraIcons::deleteOutline));
    remove->setObjectName(QStringLiteral("recipeDelete"));
    remove->setTone(AppTextTone::Error);
    remove->setToolTip(QStringLiteral("Hapus resep"));
    connect(remove, &QAbstractButton::clicked, this, [this] { confirmDelete(); });
    m_delete = remove;
    m_bar->addAction(remove);

    m_loading = new QWidget;
    auto *loadingColumn = new QVBoxLayout(m_loading);
    loadingColumn->addWidget(new BdLoading, 0, Qt::AlignCenter);
    m_failure = new QWidget;
    auto *failureColumn = new QVBoxLayout(m_failure);
    failureColumn->setContentsMargins(16, 16, 16, 16);
    failureColumn->addWidget(ProductionWidgets::retryBlock(
        QStringLiteral("Data resep belum dapat dimuat."), [this] { m_editor->load(); }));
    failureColumn->addStretch(1);

    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    column->addWidget(
        ProductionWidgets::label(QStringLiteral("Mode produksi"), AppTextRole::TitleSmall));
    m_mode = new BdSegmented;
    m_mode->setObjectName(QStringLiteral("recipeMode"));
    // The segments carry the enum as int. The change callback converts it back and render() sets
    // the value in the same form, so all three must agree.
    m_mode->setSegments({{int(ProductionMode::Stock), QStringLiteral("Produksi Stok")},
                         {int(ProductionMode::OnSale), QStringLiteral("Saat Terjual")}});
    m_mode->setOnChanged(
        [this](const QVariant &value) { m_editor->setMode(ProductionMode(value.toInt())); });
    column->addWidget(m_mode);
    m_modeHint = ProductionWidgets::label(QString(), AppTextRole::BodySmall, AppTextTone::Muted);
    column->addWidget(m_modeHint);
    m_switch = new BdSwitchTile(QStringLiteral("Perbarui Harga Modal Otomatis dari HPP"));
    m_switch->setObjectName(QStringLiteral("recipeAutoCost"));
    m_switch->setOnChanged([this](bool on) { m_editor->setAutoUpdateCost(on); });
    column->addWidget(m_switch);

    auto *heading = new QHBoxLayout;
    heading->addWidget(ProductionWidgets::label(QStringLiteral("Bahan baku per 1 produk"),
                                                AppTextRole::TitleSmall),
                       1);
    m_add = new BdButton(QStringLiteral("Tambah"), BdButtonVariant::Text);
    m_add->setObjectName(QStringLiteral("recipeAddRow"));
    m_add->setIcon(BdIcons::icon(BdIcon::Add));
    m_add->setExpand(false);
    m_add->setOnPressed([this] { m_editor->addRow(); });
    heading->addWidget(m_add);
    column->addLayout(heading);
    m_rowsBox = new QVBoxLayout;
    m_rowsBox->setSpacing(8);
    column->addLayout(m_rowsBox);
    m_estimate = ProductionWidgets::label(QString(), AppTextRole::TitleSmall);
    m_estimate->setObjectName(QStringLiteral("recipeEstimate"));
    column->addWidget(m_estimate);
    m_save = new BdButton(QStringLiteral("Simpan Resep"));
    m_save->setObjectName(QStringLiteral("recipeSave"));
    m_save->setOnPressed([this] { save(); });
    column->addWidget(m_save);
    column->addStretch(1);
    QWidget *scroll = ProductionWidgets::scrollBody(body);
    m_content = scroll;

    m_stack = new QStackedWidget;
    m_stack->addWidget(m_loading);
    m_stack->addWidget(m_failure);
    m_stack->addWidget(m_content);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_bar);
    layout->addWidget(m_stack, 1);

    // Connected before load(), so that even a change signalled during that call is drawn. The
    // render() in between gives the page a defined view before loading starts.
    connect(m_editor, &RecipeEditorNotifier::changed, this, &RecipeEditorPage::render);
    render();
    m_editor->load();
}

QString RecipeEditorPage::title() const
{
    return m_bar->title();
}

QWidget *RecipeEditorPage::shownView() const
{
    return m_stack->currentWidget();
}

// The hash has no order, so the rows are listed by m_rowKeys, which follows the notifier's row
// order.
QList<RecipeEditorPage::RowView> RecipeEditorPage::rows() const
{
    QList<RowView> out;
    for (const int key : m_rowKeys)
        out << m_rows.value(key);
    return out;
}

// The single path from state to screen, run on each change. While loading or after a failure it
// stops early and leaves the editor's widgets as they were, so the bar, which shows in all three
// views, is updated first.
void RecipeEditorPage::render()
{
    const RecipeEditorState &state = m_editor->state();
    const bool ready = !state.isLoading && !state.loadFailed;
    m_bar->setTitle(ready && !m_itemName.isEmpty() ? m_itemName : defaultTitle);
    // Needs a finished load as well as a recipe id, so the action is hidden over the loading and
    // failure views.
    m_delete->setVisible(ready && state.recipeId.has_value());
    // Locked while a save or delete runs, so a second one cannot be started from here.
    m_delete->setEnabled(!state.isSaving && !state.isDeleting);
    if (state.isLoading) {
        m_stack->setCurrentWidget(m_loading);
        return;
    }
    if (state.loadFailed) {
        m_stack->setCurrentWidget(m_failure);
        return;
    }
    m_stack->setCurrentWidget(m_content);
    m_mode->setValue(int(state.mode));
    m_modeHint->setText(modeHintOf(state.mode));
    m_switch->setValue(state.autoUpdateCost);
    m_switch->setSubtitle(switchLineOf(state.autoUpdateCost));
    QList<int> keys;
    for (const RecipeRowState &row : state.rows)
        keys << row.key;
    // Only added, removed or reordered rows change the keys. Typing a quantity leaves them equal,
    // so the cards survive and the field keeps its focus and cursor.
    if (keys != m_rowKeys) {
        // Must be set before the rebuild, which reads it to decide which cards to keep and in
        // which order to lay them out.
        m_rowKeys = keys;
        rebuildRows();
    }
    renderRows();
    m_estimate->setText(QStringLiteral("Estimasi HPP per produk: ")
                        + Money::format(m_editor->estimate()));
    m_save->setLoading(state.isSaving);
}

// Brings the cards in line with m_rowKeys while reusing those that still have a row. With cards
// for 1, 2, 3 and new keys 1, 3, 4, card 2 is deleted, 1 and 3 are kept, and 4 is built.
void RecipeEditorPage::rebuildRows()
{
    QHash<int, RowView> kept;
    for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it) {
        if (m_rowKeys.contains(it.key()))
            kept.insert(it.key(), it.value());
        else
            delete it.value().card;
    }
    // Replaces the old map at once, as it still holds pointers into the deleted cards.
    m_rows = kept;
    for (const RecipeRowState &row : m_editor->state().rows) {
        if (m_rows.contains(row.key))
            continue;
        // The callbacks below capture the key and not the row's position, which shifts when an
        // earlier row is removed, nor the reference, which points into the notifier's state.
        const int key = row.key;
        RowView view;
        auto *box = new QWidget;
        auto *column = new QVBoxLayout(box);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(8);
        auto *top = new QHBoxLayout;
        view.heading = ProductionWidgets::label(QString(), AppTextRole::LabelLarge);
        top->addWidget(view.heading, 1);
        view.remove = new BdIconButton(BdIcons::icon(BdExtraIcons::deleteOutline));
        view.remove->setObjectName(QStringLiteral("recipeRemoveRow"));
        view.remove->setTone(AppTextTone::Error);
        view.remove->setToolTip(QStringLiteral("Hapus bahan"));
        connect(view.remove, &QAbstractButton::clicked, this,
                [this, key] { m_editor->removeRow(key); });
        top->addWidget(view.remove);
        column->addLayout(top);
        view.material = new BdSelect;
        view.material->setObjectName(QStringLiteral("recipeMaterial"));
        view.material->setHint(QStringLiteral("Pilih bahan baku"));
        view.material->setOnChanged(
            [this, key](const QVariant &value) { m_editor->setMaterial(key, value.toString()); });
        column->addWidget(view.material);
        view.qty = new BdTextField;
        view.qty->setObjectName(QStringLiteral("recipeQty"));
        view.qty->setKeyboardType(Qt::ImhDigitsOnly);
        // Set before the change callback, so filling in the saved text is not taken for typing.
        // This is the one place the text is written: renderRows() leaves it alone, so a kept card
        // shows what the user typed.
        view.qty->setText(row.qtyText);
        view.qty->setOnChanged(
            [this, key](const QString &text) { m_editor->setQtyText(key, text); });
        column->addWidget(view.qty);
        auto *card = new BdCard;
        card->setPadding(12);
        card->setChild(box);
        view.card = card;
        m_rows.insert(key, view);
    }
    // Lay the cards out in the rows' order.
    while (QLayoutItem *item = m_rowsBox->takeAt(0))
        delete item;
    // Emptying the layout deleted its items but not the cards, so the kept ones can be added
    // again, now in key order along with the new ones.
    for (const int key : std::as_const(m_rowKeys))
        m_rowsBox->addWidget(m_rows.value(key).card);
}

// Relies on rebuildRows() having run for the current keys; render() sees to that order.
void RecipeEditorPage::renderRows()
{
    const RecipeEditorState &state = m_editor->state();
    // Keyed by item id: two materials with the same label both stay choosable.
    QList<BdSelectItem> options;
    for (const MaterialCandidate &candidate : state.candidates)
        options << BdSelectItem{RecipeEditorNotifier::optionLabel(candidate), candidate.itemId};
    for (int i = 0; i < state.rows.size(); ++i) {
        const RecipeRowState &row = state.rows.at(i);
        // A missing key yields a view of null pointers, which the check on the card skips.
        const RowView view = m_rows.value(row.key);
        if (!view.card)
            continue;
        // Numbered by position, so after the first of three rows is removed the others become
        // "Bahan 1" and "Bahan 2".
        view.heading->setText(QStringLiteral("Bahan %1").arg(i + 1));
        // The last remaining row cannot be removed from the screen.
        view.remove->setVisible(state.rows.size() > 1);
        // Each row gets its own copy, since a saved material added below belongs to that row's
        // choices alone.
        QList<BdSelectItem> items = options;
        // A saved material that is no longer a candidate still shows what it is.
        if (row.materialItemId && !m_editor->candidateOf(row) && row.savedLabel)
            items << BdSelectItem{*row.savedLabel, *row.materialItemId};
        // The items are replaced only when they differ. The sizes are compared first because this
        // form of std::equal reads as many elements from the second list as the first one has.
        if (items.size() != view.material->items().size()
            || !std::equal(items.cbegin(), items.cend(), view.material->items().cbegin(),
                           [](const BdSelectItem &a, const BdSelectItem &b) {
                               return a.text == b.text && a.value == b.value;
                           }))
            view.material->setItems(items);
        // Set after the items, so the value is looked up in the current list. A row without a
        // material passes an invalid QVariant, meaning no choice.
        view.material->setValue(row.materialItemId ? QVariant(*row.materialItemId) : QVariant());
        view.qty->setLabel(m_editor->qtyLabelOf(row));
    }
}

void RecipeEditorPage::save()
{
    // The save may finish after the page is gone, so its callback checks the guarded pointer. A
    // failed save only shows its message and leaves the page open with the input intact.
    const QPointer<RecipeEditorPage> self(this);
    m_editor->save([self](bool saved, const QString &message) {
        if (self)
            ProductionWidgets::closeOnSuccess(self, saved, message);
    });
}

void RecipeEditorPage::confirmDelete()
{
    // The method is public, so it can be called while the delete action is hidden. Without a saved
    // recipe there is nothing to ask about.
    if (!m_editor->state().recipeId)
        return;
    const QPointer<RecipeEditorPage> self(this);
    BdConfirmOptions options;
    options.confirmLabel = QStringLiteral("Hapus resep");
    bdConfirm(this,
              QStringLiteral("Produk kembali menjadi produk biasa. Riwayat produksi lama tetap "
                             "disimpan."),
              QStringLiteral("Hapus resep?"), options, [self](bool confirmed) {
                  // Covers both a refusal and a page destroyed while the question was open, and
                  // must come before the use of m_editor.
                  if (!confirmed || !self)
                      return;
                  // Removal ends in a callback of its own, so the guarded pointer is passed on and
                  // checked a second time there.
                  self->m_editor->remove([self](bool removed, const QString &message) {
                      if (self)
                          ProductionWidgets::closeOnSuccess(self, removed, message);
                  });
              });
}
