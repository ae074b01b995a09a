/*
 * Takes in a new purchase and books it at most once per page. Every item is a PurchaseLineEditor
 * that keeps the current state of its own line; the page holds no second copy and gathers them
 * with lines() whenever it labels the save button, filters picks or saves. Picked items become
 * editors in two steps, since addPicks() waits for PurchaseActions::linesFor before it appends
 * them. The paying account has a drop-down and a sheet field, both fed from m_account, and the
 * window size decides which one shows. save() validates, fills a NewPurchase and closes the page
 * when the booking succeeds.
 */
#include "ui/purchase/purchase_form_page.h"

#include "ui/core/navigation/pushed_page.h"
#include "application/core/providers/future_notifier.h"
#include "ui/core/responsive/breakpoint_x.h"
#include "ui/core/theme/app_theme.h"
#include "foundation/utils/id_gen.h"
#include "foundation/utils/run_async.h"
#include "ui/core/widgets/bd_button.h"
#include "ui/core/widgets/bd_card.h"
#include "ui/core/widgets/bd_icon_button.h"
#include "ui/core/widgets/bd_icons.h"
#include "ui/core/widgets/bd_picker_field.h"
#include "ui/core/widgets/bd_segmented.h"
#include "ui/core/widgets/bd_select.h"
#include "ui/core/widgets/bd_snackbar.h"
#include "ui/core/widgets/bd_use_case.h"
#include "ui/core/widgets/bd_switch_tile.h"
#include "ui/core/widgets/bd_text_field.h"
#include "application/finance/finance_providers.h"
#include "ui/finance/finance_forms.h"
#include "application/common/data/write_support.h"
#include "application/purchase/purchase_actions.h"
#include "application/purchase/purchase_providers.h"
#include "ui/purchase/product_multi_picker_sheet.h"
#include "ui/purchase/purchase_account_picker.h"
#include "application/suppliers/supplier_providers.h"
#include "ui/suppliers/supplier_picker.h"
#include "application/units/unit_providers.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

QLabel *fieldLabel(const QString &text)
{
    auto *label = new QLabel(text);
    AppTheme::setTextRole(label, AppTextRole::LabelLarge);
    return label;
}

void dropFocus(QWidget *page)
{
    // Looks in the whole window, so a focused widget outside the page loses its focus too; with
    // none focused nothing happens.
    if (QWidget *focused = page->window()->focusWidget())
        focused->clearFocus();
}

using Accounts = std::shared_ptr<FutureNotifier<QList<Account>>>;

// The loaded accounts, none while loading or after a failure.
std::optional<QList<Account>> loadedAccounts(ProviderContainer &container)
{
    const auto &state = container.read(accountsProvider)->state();
    // None is not the same as an empty list: none makes renderAccounts() show the progress bar, an
    // empty list shows a drop-down without entries. A reload counts as none even if an older value
    // is still held.
    if (!state.hasValue() || state.hasError() || state.isLoading())
        return std::nullopt;
    return state.value();
}

} // namespace

// Edits one line in place: each field writes its change into m_line and emits edited, so the page
// can refresh its total.
PurchaseLineEditor::PurchaseLineEditor(const PurchaseFormLine &line, QWidget *parent)
    : QWidget(parent)
    , m_line(line)
{
    setObjectName(QStringLiteral("purchaseLineEditor"));
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto *title = new QLabel(line.label);
    AppTheme::setTextRole(title, AppTextRole::TitleSmall);
    title->setWordWrap(true);
    auto *remove = new BdIconButton(BdIcons::icon(BdIcon::Delete));
    remove->setObjectName(QStringLiteral("purchaseLineRemove"));
    remove->setToolTip(QStringLiteral("Hapus"));
    connect(remove, &QAbstractButton::clicked, this, &PurchaseLineEditor::removeRequested);
    m_remove = remove;
    auto *head = new QHBoxLayout;
    head->addWidget(title, 1);
    head->addWidget(remove);
    column->addLayout(head);

    m_unit = new BdSelect;
    m_unit->setObjectName(QStringLiteral("purchaseLineUnit"));
    m_unit->setLabel(QStringLiteral("Satuan pembelian"));
    QList<BdSelectItem> items;
    // The unit id travels as the item's value and comes back through the change callback to
    // chooseUnit().
    for (const UnitOption &option : line.options)
        items.append({PurchaseForm::unitOptionText(option), option.unitId});
    m_unit->setItems(items);
    // This field and the two below get their first value before their callback is set, so filling
    // the editor does not emit edited. A line without a unit selects the empty id.
    m_unit->setValue(line.unit ? line.unit->unitId : QString());
    m_unit->setOnChanged([this](const QVariant &value) { chooseUnit(value.toString()); });
    column->addWidget(m_unit);

    m_note = new QLabel;
    m_note->setObjectName(QStringLiteral("purchaseLineNote"));
    AppTheme::setTextRole(m_note, AppTextRole::BodySmall);
    AppTheme::setTextTone(m_note, AppTextTone::Muted);
    column->addWidget(m_note);

    m_price = new BdTextField;
    m_price->setObjectName(QStringLiteral("purchaseLinePrice"));
    m_price->setLabel(QStringLiteral("Harga beli"));
    m_price->setMoney(true);
    m_price->setKeyboardType(Qt::ImhDigitsOnly);
    m_price->setText(line.priceText);
    m_price->setOnChanged([this](const QString &text) {
        // The text is stored as typed; turning it into a number is left to PurchaseForm, here and
        // for the qty.
        m_line.priceText = text;
        emit edited();
    });
    m_qty = new BdTextField;
    m_qty->setObjectName(QStringLiteral("purchaseLineQty"));
    m_qty->setLabel(QStringLiteral("Qty"));
    m_qty->setKeyboardType(Qt::ImhDigitsOnly);
    // Digits only: "1,5" cannot be typed and then read as 15.
    m_qty->setInputFormatters({BdInputFormatters::digitsOnly()});
    m_qty->setText(line.qtyText);
    m_qty->setOnChanged([this](const QString &text) {
        m_line.qtyText = text;
        emit edited();
    });
    auto *amounts = new QHBoxLayout;
    amounts->setSpacing(12);
    amounts->addWidget(m_price, 1);
    amounts->addWidget(m_qty, 1);
    column->addLayout(amounts);

    auto *card = new BdCard;
    card->setPadding(12);
    card->setChild(content);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(card);
    showNote();
}

void PurchaseLineEditor::chooseUnit(const QString &unitId)
{
    // The price stays: it is always the price of one purchase unit.
    m_line = PurchaseForm::withUnit(m_line, unitId);
    // The drop-down is set from the resulting line and not from the id passed in, so it shows the
    // unit the line really has.
    m_unit->setValue(m_line.unit ? m_line.unit->unitId : QString());
    showNote();
    emit edited();
}

void PurchaseLineEditor::showNote()
{
    const QString note = PurchaseForm::unitNote(m_line.unit);
    m_note->setText(note);
    // Hidden when empty, so that the column leaves no blank row for it.
    m_note->setVisible(!note.isEmpty());
}

// Builds the controls first and brings them to their starting state at the end, because
// setSupplier(), renderAccounts() and placeAccountControl() use those controls without checks.
PurchaseFormPage::PurchaseFormPage(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_requestId(IdGen::v4())
{
    setObjectName(QStringLiteral("purchaseFormPage"));
    setAutoFillBackground(true);
    m_bar = new PushedPageBar(QStringLiteral("Pembelian Baru"));

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(8);

    column->addWidget(fieldLabel(QStringLiteral("Supplier")));
    m_supplierField = new BdPickerField;
    m_supplierField->setObjectName(QStringLiteral("purchaseSupplier"));
    m_supplierField->setOnTap([this] { pickSupplier(); });
    column->addWidget(m_supplierField);
    m_phone = new QLabel;
    m_phone->setObjectName(QStringLiteral("purchaseSupplierPhone"));
    AppTheme::setTextRole(m_phone, AppTextRole::BodySmall);
    AppTheme::setTextTone(m_phone, AppTextTone::Muted);
    column->addWidget(m_phone);
    column->addSpacing(8);

    column->addWidget(fieldLabel(QStringLiteral("Bayar dari akun")));
    m_accountSelect = new BdSelect;
    m_accountSelect->setObjectName(QStringLiteral("purchaseAccountDropdown"));
    m_accountSelect->setHint(QStringLiteral("Pilih akun"));
    m_accountSelect->setOnChanged([this](const QVariant &value) { setAccount(value.toString()); });
    m_accountProgress = new QProgressBar;
    m_accountProgress->setObjectName(QStringLiteral("purchaseAccountProgress"));
    // An equal minimum and maximum of 0 makes Qt show a busy bar without a percentage, as the
    // loading time is unknown.
    m_accountProgress->setRange(0, 0);
    m_accountProgress->setTextVisible(false);
    m_accountProgress->setFixedHeight(4);
    // Inner stack: the drop-down once the accounts are loaded, the progress bar until then.
    m_dropdownOrProgress = new QStackedWidget;
    m_dropdownOrProgress->addWidget(m_accountSelect);
    m_dropdownOrProgress->addWidget(m_accountProgress);
    m_accountField = new BdPickerField;
    m_accountField->setObjectName(QStringLiteral("purchaseAccountField"));
    m_accountField->setOnTap([this] { pickAccount(); });
    // Outer stack: placeAccountControl() picks its page by index, so the inner stack must stay at
    // 0 and the sheet field at 1.
    m_accountControl = new QStackedWidget;
    m_accountControl->addWidget(m_dropdownOrProgress);
    m_accountControl->addWidget(m_accountField);
    m_accountControl->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    column->addWidget(m_accountControl);
    column->addSpacing(8);

    m_stock = new BdSwitchTile(QStringLiteral("Tambah ke stok"));
    m_stock->setObjectName(QStringLiteral("purchaseStockSwitch"));
    m_stock->setValue(m_stockAdjustment);
    // The page's copy is what save() sends; writing the value back keeps the switch equal to it.
    m_stock->setOnChanged([this](bool value) {
        m_stockAdjustment = value;
        m_stock->setValue(value);
    });
    column->addWidget(m_stock);

    column->addWidget(fieldLabel(QStringLiteral("Penyesuaian HPP")));
    m_cost = new BdSegmented;
    m_cost->setObjectName(QStringLiteral("purchaseCostMethod"));
    m_cost->setSegments({{int(CostMethod::None), QStringLiteral("Tidak")},
                         {int(CostMethod::Average), QStringLiteral("Rata2")},
                         {int(CostMethod::Last), QStringLiteral("Terakhir")}});
    m_cost->setValue(int(m_costMethod));
    m_cost->setOnChanged([this](const QVariant &value) {
        // The cast back is valid because the segments carry just the three CostMethod values given
        // above.
        m_costMethod = CostMethod(value.toInt());
        m_cost->setValue(value);
    });
    column->addWidget(m_cost);
    column->addSpacing(8);

    auto *itemHead = new QHBoxLayout;
    auto *itemLabel = new QLabel(QStringLiteral("Item"));
    AppTheme::setTextRole(itemLabel, AppTextRole::TitleSmall);
    auto *add = new BdButton(QStringLiteral("Tambah"), BdButtonVariant::Text);
    add->setObjectName(QStringLiteral("purchaseAddItems"));
    add->setIcon(BdIcons::icon(BdIcon::Add));
    add->setExpand(false);
    add->setOnPressed([this] { addItems(); });
    itemHead->addWidget(itemLabel, 1);
    itemHead->addWidget(add);
    column->addLayout(itemHead);
    m_lineColumn = new QVBoxLayout;
    m_lineColumn->setSpacing(12);
    column->addLayout(m_lineColumn);
    column->addStretch(1);

    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(content);

    // Starts with the label for no lines; renderTotal() replaces it once lines come or change.
    m_save = new BdButton(PurchaseForm::saveLabel({}));
    m_save->setObjectName(QStringLiteral("purchaseSave"));
    m_save->setOnPressed([this] { save(); });
    auto *bottom = new QHBoxLayout;
    bottom->setContentsMargins(16, 8, 16, 16);
    bottom->addWidget(m_save);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_bar);
    auto *line = new QFrame;
    line->setProperty("bdDivider", true);
    layout->addWidget(line);
    layout->addWidget(scroll, 1);
    layout->addLayout(bottom);

    // Without a supplier this puts up the prompt and hides the phone row.
    setSupplier(std::nullopt);
    container.listen<Accounts>(
        accountsProvider, this, [this](const Accounts &) { renderAccounts(); }, true);
    // Gives the stack a page and a height before the first resize event arrives.
    placeAccountControl();
}

QList<PurchaseFormLine> PurchaseFormPage::lines() const
{
    QList<PurchaseFormLine> lines;
    // m_editors has the order of the rows on screen, as appendEditor() adds to the end of both;
    // the purchase's lines therefore follow that order.
    for (const PurchaseLineEditor *editor : m_editors)
        lines << editor->line();
    return lines;
}

void PurchaseFormPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeAccountControl();
}

void PurchaseFormPage::placeAccountControl()
{
    // The window's size decides, not the page's: a tablet-sized window gets the drop-down, a
    // smaller one the field that opens the sheet.
    m_accountControl->setCurrentIndex(BreakpointX::isTablet(window()->size()) ? 0 : 1);
    // A stacked widget asks for the height of its tallest page, so the outer one is fixed to the
    // page that shows. On a tablet that page is the inner stack, whose hint covers drop-down and
    // progress bar alike, so the form does not jump when the accounts arrive.
    m_accountControl->setFixedHeight(m_accountControl->currentWidget()->sizeHint().height());
}

void PurchaseFormPage::setSupplier(const std::optional<Supplier> &supplier)
{
    m_supplier = supplier;
    m_supplierField->setText(supplier ? supplier->name : QStringLiteral("Pilih supplier"));
    m_supplierField->setPlaceholder(!supplier);
    // A missing supplier, a missing phone and a blank phone all end as an empty text, which hides
    // the row.
    const QString phone = supplier ? supplier->phone.value_or(QString()).trimmed() : QString();
    m_phone->setText(phone);
    m_phone->setVisible(!phone.isEmpty());
}

void PurchaseFormPage::setAccount(const std::optional<QString> &accountId)
{
    // The drop-down and the sheet both end here, and renderAccounts() updates the two controls
    // together, so the choice survives a resize that swaps them.
    m_account = accountId;
    renderAccounts();
}

void PurchaseFormPage::renderAccounts()
{
    const std::optional<QList<Account>> accounts = loadedAccounts(m_container);
    // The two branches have different pointer types, so one is cast to their common base.
    m_dropdownOrProgress->setCurrentWidget(accounts ? static_cast<QWidget *>(m_accountSelect)
                                                    : m_accountProgress);
    // Filled only if the chosen account is in the loaded list. While it is not, the controls fall
    // back to the prompt but m_account is kept, so the choice shows again as soon as the account
    // is loaded.
    std::optional<QString> chosenText;
    QList<BdSelectItem> items;
    for (const Account &account : accounts.value_or(QList<Account>{})) {
        items.append({purchaseAccountText(account), account.id});
        if (m_account && account.id == *m_account)
            chosenText = purchaseAccountText(account);
    }
    // The items go in before the value, which has to refer to one of them.
    m_accountSelect->setItems(items);
    // The drop-down shows the hint unless the choice is among the loaded accounts.
    m_accountSelect->setValue(chosenText ? QVariant(*m_account) : QVariant());
    m_accountField->setText(chosenText.value_or(QStringLiteral("Pilih akun")));
    m_accountField->setPlaceholder(!m_account);
}

void PurchaseFormPage::renderTotal()
{
    // The label is left alone during a save; setSaving(false) calls this again to catch up with
    // lines changed meanwhile.
    if (!m_saving)
        m_save->setLabel(PurchaseForm::saveLabel(lines()));
}

void PurchaseFormPage::pickSupplier()
{
    dropFocus(this);
    // The picker answers later and the page may be closed by then, so the callback holds a guarded
    // pointer. The account and product pickers do the same.
    const QPointer<PurchaseFormPage> self(this);
    showSupplierPicker(this, m_container, [self](std::optional<Supplier> supplier) {
        if (!self)
            return;
        dropFocus(self);
        // Closing the picker without a choice keeps the supplier chosen before.
        if (supplier)
            self->setSupplier(supplier);
    });
}

void PurchaseFormPage::pickAccount()
{
    const QPointer<PurchaseFormPage> self(this);
    showAccountPickerSheet(this, m_container, [self](std::optional<QString> accountId) {
        if (self && accountId)
            self->setAccount(accountId);
    });
}

void PurchaseFormPage::addItems()
{
    dropFocus(this);
    const QPointer<PurchaseFormPage> self(this);
    showProductMultiPicker(this, m_container, [self](std::optional<QList<PickedItem>> picks) {
        if (!self)
            return;
        dropFocus(self);
        // Closing the picker and confirming an empty selection both leave the lines as they are.
        if (picks && !picks->isEmpty())
            self->addPicks(*picks);
    });
}

void PurchaseFormPage::addPicks(const QList<PurchasePick> &picks)
{
    // Filtered against the lines on the form at this moment. If nothing remains, it stops here and
    // linesAdded is not emitted.
    const QList<PurchasePick> added = PurchaseForm::picksToAdd(lines(), picks);
    if (added.isEmpty())
        return;
    const QPointer<PurchaseFormPage> self(this);
    whenFinished(PurchaseActions::linesFor(m_container, added), this,
                 [self](const QFuture<QList<PurchaseFormLine>> &done) {
                     if (!self)
                         return;
                     QList<PurchaseFormLine> built;
                     try {
                         // resultOf() throws if building the lines failed; the form then stays as
                         // it was and linesAdded is not emitted.
                         built = resultOf(done);
                     } catch (const std::exception &) {
                         return;
                     }
                     // Picks made meanwhile may have added some of these already.
                     const QList<PurchaseFormLine> present = self->lines();
                     // Example: item A is picked twice before the first answer arrives. Both
                     // requests passed the filter above; the first answer appends A, the second
                     // finds its itemId among the present lines and skips it.
                     for (const PurchaseFormLine &line : built) {
                         bool there = false;
                         for (const PurchaseFormLine &other : present)
                             there = there || other.itemId == line.itemId;
                         if (!there)
                             self->appendEditor(line);
                     }
                     // Once after the loop is enough, since appending an editor does not emit
                     // edited.
                     self->renderTotal();
                     emit self->linesAdded();
                 });
}

void PurchaseFormPage::appendEditor(const PurchaseFormLine &line)
{
    auto *editor = new PurchaseLineEditor(line);
    // Both connections have the page as context, so they end with the page as well as with the
    // editor.
    connect(editor, &PurchaseLineEditor::edited, this, [this] { renderTotal(); });
    connect(editor, &PurchaseLineEditor::removeRequested, this,
            [this, editor] { removeEditor(editor); });
    // The layout makes the editor a child of the form's content, which then owns it; m_editors
    // only refers to it.
    m_lineColumn->addWidget(editor);
    m_editors << editor;
}

void PurchaseFormPage::removeEditor(PurchaseLineEditor *editor)
{
    // Taken off the list first, so that lines() no longer counts it when renderTotal() runs below.
    m_editors.removeOne(editor);
    m_lineColumn->removeWidget(editor);
    editor->hide();
    // This runs inside the editor's own removeRequested signal, so deleting it directly would
    // destroy the sender while its click is still being handled. It is hidden because it lives on
    // until the event loop deletes it.
    editor->deleteLater();
    renderTotal();
}

void PurchaseFormPage::setSaving(bool saving)
{
    // Set before renderTotal(), which reads it: true keeps the present label, false brings it up
    // to date.
    m_saving = saving;
    m_save->setLoading(saving);
    m_save->setEnabled(!saving);
    renderTotal();
}

void PurchaseFormPage::save()
{
    // Once booked, the same form never books again, whatever its answer said.
    if (m_saving || m_saved)
        return;
    // Read once, so that the lines validated are exactly the lines sent.
    const QList<PurchaseFormLine> formLines = lines();
    // The code below dereferences m_supplier and m_account unchecked, so it relies on validate()
    // answering a failure when either is missing.
    if (const std::optional<QString> failure =
            PurchaseForm::validate(m_supplier.has_value(), m_account.has_value(), formLines)) {
        BdSnackbar::error(this, *failure);
        return;
    }
    NewPurchase purchase;
    purchase.supplierName = m_supplier->name;
    const QString phone = m_supplier->phone.value_or(QString()).trimmed();
    // A blank phone leaves the field unset instead of storing an empty text.
    if (!phone.isEmpty())
        purchase.supplierPhone = phone;
    purchase.payFromAccount = *m_account;
    purchase.costMethod = m_costMethod;
    purchase.stockAdjustment = m_stockAdjustment;
    purchase.lines = PurchaseForm::inputs(formLines);
    // Made once when the page was built, so a retry after a failure carries the same id as the
    // first attempt.
    purchase.requestId = m_requestId;
    bdRunUseCase(this, PurchaseActions::create(m_container, *m_supplier, purchase),
                 BdOutcome<CreatedPurchase>{
                     .busy = [this](bool busy) { setSaving(busy); },
                     .done =
                         [this](const CreatedPurchase &result) {
                             // Set before the page is popped, so that another press of the button
                             // while it closes returns at the top of save(). After a failure it
                             // stays false and the user can try again.
                             m_saved = true;
                             // The window is fetched before the pop, because the page may not be
                             // used afterwards. The message goes to the window, which can outlive
                             // the page, and is skipped if that is gone too.
                             const QPointer<QWidget> host(window());
                             PushedPage::pop(this, true);
                             if (host) {
                                 showFinanceWriteDone(host, QStringLiteral("Pembelian disimpan"),
                                                      WriteResult{result.allQueued});
                             }
                         },
                     .describe = bdSays(QStringLiteral("Gagal menyimpan pembelian"))});
}
