/*
 * Builds the page for creating or editing one product: a square image field, a form view, and a
 * page around them with bar actions and a guard on leaving. The form keeps its state in plain
 * members and shared rows. Field callbacks change that state and end in edited(), which calls
 * renderState() to push it back into the widgets. Saving runs the other way: draft() copies the
 * state, ProductFormRules turns it into a plan, and ProductFormActions stores it. Unsaved changes
 * are found by comparing a snapshot of the current draft with one taken at the last load or save,
 * so a snapshot may be taken only once the fields are filled. Loading, saving and image encoding
 * finish asynchronously and report back through callbacks.
 */
#include "ui/products/product_form_page.h"

#include "ui/core/navigation/feature_views.h"
#include "ui/core/navigation/pushed_page.h"
#include "application/core/providers/provider_container.h"
#include "ui/core/responsive/breakpoint_x.h"
#include "ui/core/theme/app_theme.h"
#include "foundation/utils/run_async.h"
#include "foundation/utils/validators.h"
#include "ui/core/widgets/barcode_icon.h"
#include "ui/core/widgets/bd_bottom_sheet.h"
#include "ui/core/widgets/bd_button.h"
#include "ui/core/widgets/bd_confirm.h"
#include "ui/core/widgets/bd_extra_icons.h"
#include "ui/core/widgets/bd_icon_button.h"
#include "ui/core/widgets/bd_icon_label.h"
#include "ui/core/widgets/bd_icons.h"
#include "ui/core/widgets/bd_list_tile.h"
#include "ui/core/widgets/bd_async_view.h"
#include "ui/core/widgets/bd_loading.h"
#include "ui/core/widgets/bd_product_image.h"
#include "ui/core/widgets/bd_segmented.h"
#include "ui/core/widgets/bd_snackbar.h"
#include "ui/core/widgets/bd_use_case.h"
#include "ui/core/widgets/bd_text_field.h"
#include "application/categories/category_providers.h"
#include "application/products/category_choice.h"
#include "application/products/product_form_actions.h"
#include "application/products/product_providers.h"
#include "ui/products/barcode_print_sheet.h"
#include "ui/products/category_picker.h"
#include "application/settings/feature_flags.h"

#include <QApplication>
#include <QFileDialog>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int tabletMaxWidth = 1200;
constexpr int phoneMaxWidth = 720;
// Part of the content width that the square image takes on a phone; placeLayout() applies it after
// subtracting the column margins.
constexpr double phoneImageShare = 0.7;

QLabel *sectionLabel(const QString &text)
{
    auto *label = new QLabel(text);
    AppTheme::setTextRole(label, AppTextRole::LabelLarge);
    return label;
}

QLabel *mutedNote(const QString &text)
{
    auto *label = new QLabel(text);
    label->setWordWrap(true);
    AppTheme::setTextRole(label, AppTextRole::BodySmall);
    AppTheme::setTextTone(label, AppTextTone::Muted);
    return label;
}

BdIconButton *imageActionButton(BdIcon icon, const QString &tip, QWidget *parent)
{
    auto *button = new BdIconButton(BdIcons::icon(icon), parent);
    button->setToolTip(tip);
    button->setIconSide(18);
    button->setFixedSize(32, 32);
    button->setStyleSheet(QStringLiteral(
        "BdIconButton { background: rgba(0, 0, 0, 138); border-radius: 16px; color: white; }"));
    button->setTinted(true);
    return button;
}

// Decides by the size of the whole window, not of the widget, so the form and the conversions
// sheet it opens get the same answer whatever room the form itself has.
bool isTabletWindow(const QWidget *widget)
{
    return BreakpointX::isTablet(widget->window()->size());
}

} // namespace

// Stacks the picture, the empty hint, two buttons and a busy veil as plain children without a
// layout; place() positions them. The picture and the hint let mouse events through, so a click on
// either reaches mouseReleaseEvent() of the field, while the two buttons handle their own clicks.
ProductImageField::ProductImageField(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("productImageField"));
    setCursor(Qt::PointingHandCursor);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);

    m_picture = new BdProductImage(container, this);
    m_picture->setFill(true);
    m_picture->setAttribute(Qt::WA_TransparentForMouseEvents);

    m_empty = new QWidget(this);
    m_empty->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *emptyColumn = new QVBoxLayout(m_empty);
    emptyColumn->addStretch(1);
    auto *icon = new BdIconLabel;
    icon->setIcon(BdIcons::icon(BdExtraIcons::addPhoto));
    icon->setIconSize(32);
    icon->setTone(AppTextTone::Muted);
    emptyColumn->addWidget(icon, 0, Qt::AlignHCenter);
    auto *invite = new QLabel(QStringLiteral("Ketuk untuk pilih gambar"));
    AppTheme::setTextRole(invite, AppTextRole::BodySmall);
    AppTheme::setTextTone(invite, AppTextTone::Muted);
    emptyColumn->addWidget(invite, 0, Qt::AlignHCenter);
    emptyColumn->addStretch(1);

    m_change = imageActionButton(BdIcon::Edit, QStringLiteral("Ganti gambar"), this);
    m_change->setObjectName(QStringLiteral("imageChange"));
    connect(m_change, &QAbstractButton::clicked, this, &ProductImageField::pickRequested);
    m_delete = imageActionButton(BdIcon::Delete, QStringLiteral("Hapus gambar"), this);
    m_delete->setObjectName(QStringLiteral("imageDelete"));
    connect(m_delete, &QAbstractButton::clicked, this, &ProductImageField::removeRequested);

    m_veil = new QWidget(this);
    m_veil->setStyleSheet(QStringLiteral("background: rgba(0, 0, 0, 66); border-radius: 4px;"));
    auto *veilColumn = new QVBoxLayout(m_veil);
    veilColumn->addWidget(new BdLoading, 0, Qt::AlignCenter);
    m_veil->hide();
    // Starts in the empty state, which hides the picture and both buttons and gives the children
    // their first geometry.
    show(std::nullopt, QString());
}

// Switches between the picture with its two buttons and the empty hint. Without an image the
// picture keeps its last name and content but is hidden, so nothing old is seen.
void ProductImageField::show(const std::optional<QString> &image, const QString &name)
{
    m_hasImage = image.has_value();
    m_picture->setVisible(m_hasImage);
    m_change->setVisible(m_hasImage);
    m_delete->setVisible(m_hasImage);
    m_empty->setVisible(!m_hasImage);
    if (m_hasImage) {
        m_picture->setName(name);
        m_picture->setImage(*image);
    }
    place();
}

// Covers the field while an image is being read. Disabling the buttons is not enough: a plain
// widget such as the veil passes mouse events on to its parent, so mouseReleaseEvent() tests
// m_busy as well.
void ProductImageField::setBusy(bool busy)
{
    m_busy = busy;
    m_veil->setVisible(busy);
    m_change->setEnabled(!busy);
    m_delete->setEnabled(!busy);
    m_veil->raise();
}

QSize ProductImageField::sizeHint() const
{
    return {240, 240};
}

// Asks for an image when the left button is released inside the field. A press that is dragged
// outside before the release is therefore cancelled.
void ProductImageField::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())
        && !m_busy)
        emit pickRequested();
    QWidget::mouseReleaseEvent(event);
}

void ProductImageField::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(toColor(AppTheme::current().colors.outline), 1));
    painter.setBrush(Qt::NoBrush);
    // The half pixel inset centres the 1 pixel pen on the outermost pixels; drawn on the bare
    // rect, half of the line would fall outside the widget and be cut off.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
}

void ProductImageField::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Box layouts ignore height-for-width; the square keeps itself square.
    if (height() != width())
        setFixedHeight(width());
    place();
}

// Lays out the children by hand and must run after each size change. At 240 by 240 the picture
// gets 238 by 238, leaving the 1 pixel outline visible; the 32 pixel edit button lands at (8, 200)
// and the delete button at (200, 8).
void ProductImageField::place()
{
    const QRect inner = rect().adjusted(1, 1, -1, -1);
    m_picture->setGeometry(inner);
    // A field that has no room yet gives an inner width of zero or less, so the side passed on is
    // held at 1 or more.
    m_picture->setSize(std::max(inner.width(), 1));
    m_empty->setGeometry(inner);
    m_veil->setGeometry(rect());
    m_change->move(8, height() - 8 - m_change->height());
    m_delete->move(width() - 8 - m_delete->width(), 8);
    // Stacking order matters: the buttons must lie above the picture to be clickable, and the veil
    // above the buttons to cover them while busy.
    m_change->raise();
    m_delete->raise();
    m_veil->raise();
}

// Builds all widgets first and then chooses the start. With a product id the form stays closed
// until load() succeeds; without one it opens at once with a blank item row. Many widgets get no
// text or visibility here, because the closing renderState() sets those from the members.
ProductFormView::ProductFormView(ProviderContainer &container, std::optional<QString> productId,
                                 std::function<void()> afterSave, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_productId(std::move(productId))
    , m_afterSave(std::move(afterSave))
    , m_typeValue(QString::fromLatin1(productTypeSingle))
    , m_unitId(QString::fromLatin1(fallbackUnitId))
{
    setObjectName(QStringLiteral("productFormView"));
    m_category = new CategoryChoiceController(container.read(categoryRepositoryProvider), this);
    // A category change has no field of its own here: draft() reads the choice from the
    // controller, so a refresh is all that is needed.
    connect(m_category, &CategoryChoiceController::changed, this, &ProductFormView::edited);

    m_imageField = new ProductImageField(container);
    connect(m_imageField, &ProductImageField::pickRequested, this, &ProductFormView::pickImage);
    connect(m_imageField, &ProductImageField::removeRequested, this, &ProductFormView::removeImage);
    m_imageColumn = new QWidget;
    auto *imageColumn = new QVBoxLayout(m_imageColumn);
    imageColumn->setContentsMargins(0, 0, 0, 0);
    imageColumn->addWidget(m_imageField);
    imageColumn->addStretch(1);

    auto *details = new QWidget;
    auto *column = new QVBoxLayout(details);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    m_name = new BdTextField;
    m_name->setObjectName(QStringLiteral("productName"));
    m_name->setLabel(QStringLiteral("Nama produk"));
    m_name->setTextCapitalization(BdTextCapitalization::Sentences);
    m_name->setValidator(
        [](const QString &text) { return Validators::required(text, QStringLiteral("Nama")); });
    m_name->setOnChanged([this](const QString &) {
        m_imageField->picture()->setName(m_name->text());
        edited();
    });
    column->addWidget(m_name);

    column->addWidget(sectionLabel(QStringLiteral("Kategori")));
    column->addWidget(new CategoryPicker(container, *m_category));

    column->addWidget(sectionLabel(QStringLiteral("Satuan utama")));
    auto *unitRow = new QHBoxLayout;
    unitRow->setSpacing(8);
    m_unitSelect =
        new UnitSelect(container, [this](const QString &unitId) { chooseBaseUnit(unitId); });
    unitRow->addWidget(m_unitSelect, 1);
    // Created without a label; renderState() writes it from the number of conversion rows.
    m_conversionsButton = new BdButton(QString(), BdButtonVariant::Secondary);
    m_conversionsButton->setObjectName(QStringLiteral("conversionsButton"));
    m_conversionsButton->setExpand(false);
    m_conversionsButton->setIcon(BdIcons::icon(BdExtraIcons::swapHoriz));
    m_conversionsButton->setOnPressed([this] { openUnitConversions(); });
    unitRow->addWidget(m_conversionsButton);
    column->addLayout(unitRow);
    m_unitNote = mutedNote(
        QStringLiteral("Satuan utama dikunci karena produk sudah memiliki riwayat stok."));
    column->addWidget(m_unitNote);
    column->addWidget(mutedNote(QStringLiteral("Stok disimpan dalam satuan utama. Konversi hanya "
                                               "dipakai pada pembelian dan penyesuaian stok.")));

    column->addWidget(sectionLabel(QStringLiteral("Jenis")));
    m_type = new BdSegmented;
    m_type->setObjectName(QStringLiteral("productType"));
    m_type->setSegments({{QString::fromLatin1(productTypeSingle), QStringLiteral("Tunggal")},
                         {QString::fromLatin1(productTypeVariants), QStringLiteral("Variasi")}});
    m_type->setOnChanged([this](const QVariant &value) { setType(value.toString()); });
    column->addWidget(m_type);
    m_typeNote = mutedNote(QStringLiteral("Jenis produk tidak dapat diubah setelah dibuat."));
    column->addWidget(m_typeNote);

    m_variantHeader = new QWidget;
    auto *variantRow = new QHBoxLayout(m_variantHeader);
    variantRow->setContentsMargins(0, 0, 0, 0);
    variantRow->addWidget(sectionLabel(QStringLiteral("Varian")), 1);
    auto *add = new BdButton(QStringLiteral("Tambah"), BdButtonVariant::Text);
    add->setObjectName(QStringLiteral("addVariant"));
    add->setIcon(BdIcons::icon(BdIcon::Add));
    add->setExpand(false);
    add->setOnPressed([this] { addItemRow(); });
    variantRow->addWidget(add);
    column->addWidget(m_variantHeader);
    m_itemsLayout = new QVBoxLayout;
    m_itemsLayout->setSpacing(12);
    column->addLayout(m_itemsLayout);

    m_productionBlock = new QWidget;
    auto *production = new QVBoxLayout(m_productionBlock);
    production->setContentsMargins(0, 0, 0, 0);
    production->setSpacing(6);
    m_production =
        new BdButton(QStringLiteral("Produksi & Bahan Baku"), BdButtonVariant::Secondary);
    m_production->setObjectName(QStringLiteral("productionButton"));
    m_production->setIcon(BdIcons::icon(BdIcon::PrecisionManufacturing));
    m_production->setOnPressed([this] { manageProduction(); });
    production->addWidget(m_production);
    production->addWidget(mutedNote(
        QStringLiteral("Atur resep BOM per item/varian dan pilih kapan bahan baku dikurangi.")));
    column->addWidget(m_productionBlock);
    column->addStretch(1);

    m_columns = new QWidget;
    auto *columns = new QBoxLayout(QBoxLayout::LeftToRight, m_columns);
    columns->setContentsMargins(16, 16, 16, 16);
    columns->setSpacing(16);
    columns->addWidget(m_imageColumn, 1);
    columns->addWidget(details, 2);

    auto *centred = new QWidget;
    auto *centring = new QHBoxLayout(centred);
    centring->setContentsMargins(0, 0, 0, 0);
    centring->addStretch(0);
    // m_columns carries the stretch and so takes the width up to the maximum set in placeLayout().
    // Beyond that maximum the space on both sides takes the rest, which centres the form in a wide
    // window.
    centring->addWidget(m_columns, 1);
    centring->addStretch(0);
    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("productFormScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidget(centred);

    m_saveBar = new QWidget;
    auto *saveRow = new QHBoxLayout(m_saveBar);
    saveRow->setContentsMargins(16, 12, 16, 12);
    saveRow->addStretch(1);
    m_saveButton = new BdButton(QStringLiteral("Simpan"), BdButtonVariant::Primary);
    m_saveButton->setObjectName(QStringLiteral("productSave"));
    m_saveButton->setOnPressed([this] { save(true); });
    saveRow->addWidget(m_saveButton);

    auto *content = new QWidget;
    auto *contentColumn = new QVBoxLayout(content);
    contentColumn->setContentsMargins(0, 0, 0, 0);
    contentColumn->setSpacing(0);
    // The save bar is a sibling of the scroll area, not part of its content, so it stays in place
    // while the fields scroll.
    contentColumn->addWidget(m_scroll, 1);
    contentColumn->addWidget(bdListDivider());
    contentColumn->addWidget(m_saveBar);

    m_async = new BdAsyncView(content);
    m_async->setObjectName(QStringLiteral("productFormState"));
    // Retry can call load() without testing the id, since a failure is shown only after a load,
    // and the constructor starts a load only when there is a product id.
    m_async->setOnRetry([this] { load(); });
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_async);

    // The focused field scrolls into view, as no on-screen keyboard covers it here.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        // The signal covers the whole application, so focus moving to other pages or to nothing (a
        // null widget) has to be filtered out before scrolling.
        if (now && m_scroll->widget()->isAncestorOf(now))
            m_scroll->ensureWidgetVisible(now, 16, 48);
    });

    // The new value is ignored because renderState() reads the flag again itself. The returned
    // listener is kept so that the destructor can remove it.
    m_productionListener =
        container.listen<bool>(featureEnabledProvider(QString(FeatureKeys::Production)), this,
                               [this](const bool &) { renderState(); });

    if (m_productId) {
        load();
    } else {
        // rebuildItems() shows at most as many cards as there are rows, so a new product needs
        // this blank row to have a card at all.
        m_items << std::make_shared<ItemDraft>();
        rebuildItems();
        m_loaded = true;
        m_async->setValue(AsyncValue<bool>::data(true), [](bool) {});
        // Records the blank form as the reference, so leaving an untouched new product asks
        // nothing.
        takeSnapshot();
    }
    renderState();
    // The view may not be inside its final window yet, so this is a first guess; resizeEvent()
    // repeats the layout with real sizes.
    placeLayout();
}

// The container outlives this view's use of it, so the registration has to be taken back before
// the members the callback reads are gone.
ProductFormView::~ProductFormView()
{
    m_container.removeListener(m_productionListener);
}

// Reads the stored product and hands it to applyLoaded(). It needs m_productId to be set. While
// m_loading is true a second call does nothing, so repeated retries cannot start parallel reads,
// and as m_loaded is still false the save button stays disabled.
void ProductFormView::load()
{
    if (m_loading)
        return;
    m_loading = true;
    m_async->setValue(AsyncValue<bool>::loading(), [](bool) {});
    renderState();
    const QPointer<ProductFormView> self(this);
    whenFinished(ProductFormActions::load(m_container, *m_productId), this,
                 [self](const QFuture<StoredProductForm> &done) {
                     if (!self)
                         return;
                     StoredProductForm stored;
                     try {
                         // A failed read comes out here as an exception. It is caught and passed
                         // on to the async view, which shows the failure in place of a value.
                         stored = resultOf(done);
                     } catch (...) {
                         // Saving an empty form under this id would delete every stored item:
                         // the form stays closed to edits until a read succeeds.
                         self->m_loading = false;
                         self->m_async->setValue(
                             AsyncValue<bool>::failure(std::current_exception()), [](bool) {});
                         self->renderState();
                         emit self->stateChanged();
                         return;
                     }
                     self->applyLoaded(stored);
                 });
}

// Copies a finished read into the form. The order counts: fields and rows are filled first, then
// the snapshot is taken as the reference, then renderState() enables saving because m_loaded is
// already true. A snapshot taken earlier would make the loaded data look like user edits.
void ProductFormView::applyLoaded(const StoredProductForm &stored)
{
    const ProductDraft draft = ProductFormRules::draftOf(stored);
    // Without a stored product the name, category, image and unit keep their starting values,
    // while type and rows still come from the draft.
    if (stored.product) {
        m_name->setText(draft.name);
        m_loadedName = draft.name;
        // A missing category is carried as empty strings; draft() turns an empty local id back
        // into no category.
        m_category->setChoice({stored.product->category.value_or(QString()),
                               stored.categoryPickerId,
                               stored.category ? stored.category->name : QString()});
        m_image = draft.image;
        m_unitId = draft.unitId;
        m_unitLocked = stored.hasStockHistory;
    }
    // Fresh shared rows replace the old ones, so the editors still holding old rows must be
    // rebuilt, which rebuildItems() does below.
    m_conversions.clear();
    for (const ConversionDraft &row : draft.conversions)
        m_conversions << std::make_shared<ConversionDraft>(row);
    m_items.clear();
    for (const ItemDraft &row : draft.items)
        m_items << std::make_shared<ItemDraft>(row);
    m_typeValue = draft.type;
    rebuildItems();
    m_loading = false;
    m_loaded = true;
    m_async->setValue(AsyncValue<bool>::data(true), [](bool) {});
    takeSnapshot();
    renderState();
    emit stateChanged();
}

// Collects the current state by value. Rows are copied, so changing the result, as save() does
// when it gives out ids, leaves the form's own rows alone. All item rows are included, even those
// without a card while the type is single.
ProductDraft ProductFormView::draft() const
{
    ProductDraft out;
    out.name = m_name->text();
    const QString category = m_category->choice().localId;
    out.categoryId = category.isEmpty() ? std::nullopt : std::optional<QString>(category);
    out.type = m_typeValue;
    out.image = m_image;
    out.unitId = m_unitId;
    for (const UnitConversionRow &row : m_conversions)
        out.conversions << *row;
    for (const ItemRow &row : m_items)
        out.items << *row;
    return out;
}

// The id a save should update, or none when it should create. An id gained by saving in this view
// goes before the one it was opened with, so a new product that has been saved once is updated
// from then on.
std::optional<QString> ProductFormView::targetId() const
{
    return m_savedId ? m_savedId : m_productId;
}

// The type can be chosen only until the product exists. That includes a create that reported a
// failure but did store the product, since save() sets m_savedId then too.
bool ProductFormView::isTypeFixed() const
{
    return m_productId || m_savedId;
}

// Compares contents instead of keeping a flag that edits would set. Before the first snapshot
// there is no reference and the answer is false, so a page that is still loading or failed to load
// closes without a question.
bool ProductFormView::hasUnsavedChanges() const
{
    return m_reference && *m_reference != ProductFormRules::snapshot(draft());
}

void ProductFormView::takeSnapshot()
{
    m_reference = ProductFormRules::snapshot(draft());
}

// The common end of the edit callbacks. It refreshes the widgets but leaves the item cards in
// place, so typing in a card does not destroy the field being typed in. It does not emit
// stateChanged.
void ProductFormView::edited()
{
    renderState();
}

void ProductFormView::setType(const QString &type)
{
    // renderState() writes m_typeValue back into the control; returning on an equal value keeps
    // that from going round in a circle.
    if (isTypeFixed() || type == m_typeValue)
        return;
    m_typeValue = type;
    // Existing rows are kept when the type changes. With three variants, switching to single shows
    // the first card only, and switching back shows all three again with their texts.
    if (m_items.isEmpty())
        m_items << std::make_shared<ItemDraft>();
    rebuildItems();
    edited();
}

void ProductFormView::chooseBaseUnit(const QString &unitId)
{
    if (m_unitLocked || unitId.isEmpty())
        return;
    m_unitId = unitId;
    // A unit cannot be converted into itself, so a row for the new base unit is dropped. With
    // "Pcs" as base and a conversion row for a box unit, choosing that box unit as base removes
    // the row; rows for other units stay.
    m_conversions.removeIf([&](const UnitConversionRow &row) { return row->unitId == unitId; });
    edited();
}

void ProductFormView::addItemRow()
{
    m_items << std::make_shared<ItemDraft>();
    rebuildItems();
    edited();
}

// Keeps at least one row: with two rows one can go, with one row the call does nothing. The lower
// bound also catches -1, which indexOf() gives for a row no longer in the list.
void ProductFormView::removeItemRow(int index)
{
    if (index < 0 || index >= m_items.size() || m_items.size() < 2)
        return;
    m_items.removeAt(index);
    rebuildItems();
    edited();
}

// Replaces all item cards to match the type and the number of rows. It is needed whenever rows are
// added, removed or replaced, because the remove button and the required name depend on the count.
// Texts survive, as they live in the shared rows and not in the cards.
void ProductFormView::rebuildItems()
{
    for (ItemEditor *editor : std::as_const(m_editors)) {
        m_itemsLayout->removeWidget(editor);
        editor->hide();
        // The call can come from the remove button of one of these cards, so deleting at once
        // would destroy an object whose handler is still running. Hiding first takes the card off
        // the screen until the event loop deletes it.
        editor->deleteLater();
    }
    m_editors.clear();
    const bool variants = m_typeValue == QLatin1String(productTypeVariants);
    const bool several = m_items.size() >= 2;
    // Three rows give three cards as variants but one card as single; an empty list gives none in
    // either case.
    const qsizetype shown = variants ? m_items.size() : std::min<qsizetype>(1, m_items.size());
    for (qsizetype index = 0; index < shown; ++index) {
        const ItemRow row = m_items.at(index);
        ItemEditor::Options options;
        options.showName = variants;
        options.nameRequired = variants && several;
        options.onChanged = [this] { edited(); };
        if (variants && several) {
            // Captures the row and looks up its index at the click, so the right row is removed
            // whatever its position is by then.
            options.onRemove = [this, row] { removeItemRow(int(m_items.indexOf(row))); };
        }
        auto *editor = new ItemEditor(row, std::move(options));
        m_itemsLayout->addWidget(editor);
        m_editors << editor;
    }
    m_variantHeader->setVisible(variants);
}

// Brings the widgets in line with the members. It can be repeated at any time, and code that
// changes m_typeValue, m_unitId, m_image, the rows or the busy flags has to reach it for the
// change to show. It does not touch the item cards; rebuildItems() does that.
void ProductFormView::renderState()
{
    m_typeNote->setVisible(isTypeFixed());
    m_type->setValue(m_typeValue);
    m_type->setEnabled(!isTypeFixed());
    if (isTypeFixed()) {
        // An effect already set is reused, since this runs on each edit and a new one each time
        // would be wasted work. Setting a null effect below removes and deletes the current one.
        auto *fade = qobject_cast<QGraphicsOpacityEffect *>(m_type->graphicsEffect());
        if (!fade) {
            fade = new QGraphicsOpacityEffect(m_type);
            fade->setOpacity(0.5);
            m_type->setGraphicsEffect(fade);
        }
    } else {
        m_type->setGraphicsEffect(nullptr);
    }
    m_unitSelect->setUnit(m_unitId);
    if (m_unitSelect->isLocked() != m_unitLocked)
        m_unitSelect->setLocked(m_unitLocked);
    m_unitNote->setVisible(m_unitLocked);
    // Doubles as a counter: no rows give the plain label, two rows give "2 konversi".
    m_conversionsButton->setLabel(m_conversions.isEmpty()
                                      ? QStringLiteral("Konversi satuan")
                                      : QStringLiteral("%1 konversi").arg(m_conversions.size()));
    m_imageField->show(m_image, m_name->text());
    m_imageField->setBusy(m_readingImage);
    // Production is offered when the feature is on and at least one row is sellable. The loop goes
    // through all rows in m_items, including rows that have no card while the type is single.
    bool anySellable = false;
    for (const ItemRow &row : std::as_const(m_items))
        anySellable = anySellable || row->role == ItemRole::Sellable;
    const bool productionOn =
        m_container.read(featureEnabledProvider(QString(FeatureKeys::Production)));
    m_productionBlock->setVisible(productionOn && anySellable);
    m_saveButton->setLoading(m_saving);
    // Saving needs a form that is filled and no save under way; save() tests the same two flags,
    // as it can also be reached from manageProduction().
    m_saveButton->setEnabled(m_loaded && !m_saving);
}

void ProductFormView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeLayout();
}

// Places image and details side by side on a tablet and one above the other on a phone. The
// stretch indexes follow the order of insertion: 0 is the image column, 1 the details. On a phone
// both stretches are 0, so each part takes the height it needs.
void ProductFormView::placeLayout()
{
    const bool tablet = isTabletWindow(this);
    auto *columns = static_cast<QBoxLayout *>(m_columns->layout());
    columns->setDirection(tablet ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    columns->setStretch(0, tablet ? 1 : 0);
    columns->setStretch(1, tablet ? 2 : 0);
    m_columns->setMaximumWidth(tablet ? tabletMaxWidth : phoneMaxWidth);
    // The scroll area can be wider than the form is allowed to be, so the smaller of the two is
    // the width the form really gets.
    const int width =
        std::min(m_scroll->viewport()->width(), tablet ? tabletMaxWidth : phoneMaxWidth);
    if (tablet) {
        // Lifts the limit a phone layout may have set, otherwise the image would stay small after
        // the window grows to tablet size.
        m_imageColumn->setMaximumWidth(QWIDGETSIZE_MAX);
        m_imageField->setMaximumWidth(QWIDGETSIZE_MAX);
    } else {
        // The 32 is the left and right margin of 16 each. A viewport of 400 gives (400 - 32) * 0.7
        // = 257 after truncation; one of 100 gives 47, which the next line raises to 80.
        const int side = int((width - 32) * phoneImageShare);
        m_imageField->setMaximumWidth(std::max(side, 80));
        static_cast<QVBoxLayout *>(m_imageColumn->layout())
            ->setAlignment(m_imageField, Qt::AlignHCenter);
    }
    m_saveButton->setExpand(!tablet);
}

bool ProductFormView::validateFields()
{
    bool ok = m_name->validate();
    for (ItemEditor *editor : std::as_const(m_editors))
        ok = editor->validate() && ok;
    return ok;
}

// Checks the fields, then the draft as a whole, and then stores it. The optional callback gets the
// product id on success and nothing in the other cases, including a call while another save is
// running or before the form is loaded, so a caller that waits for it is answered on the early
// returns too.
void ProductFormView::save(bool closeAfterSave, std::function<void(std::optional<QString>)> done)
{
    auto finish = [done](std::optional<QString> id) {
        if (done)
            done(std::move(id));
    };
    if (m_saving || !m_loaded)
        return finish(std::nullopt);
    if (!validateFields())
        return finish(std::nullopt);
    ProductDraft current = draft();
    // Field validation covers the visible cards; the plan looks at the whole draft, including
    // conversion rows, which the sheet does not check itself. Its error is shown as a message and
    // nothing is sent.
    const ProductSavePlan plan = ProductFormRules::plan(current, m_loadedName);
    if (plan.error) {
        BdSnackbar::error(this, *plan.error);
        return finish(std::nullopt);
    }
    const std::optional<QString> target = targetId();
    ProductSaveInput input = plan.input;
    if (!target) {
        // Ids stay on the rows, so that a retry after a failed create sends the same ones.
        ProductFormRules::giveNewIds(current);
        // Rows are matched by position, which works because draft() copied them in list order.
        for (qsizetype i = 0; i < m_items.size(); ++i)
            m_items[i]->id = current.items.at(i).id;
        for (qsizetype i = 0; i < m_conversions.size(); ++i)
            m_conversions[i]->id = current.conversions.at(i).id;
        // The first plan was made before the rows had ids, so the input is built again from the
        // draft that now has them.
        input = ProductFormRules::plan(current, m_loadedName).input;
    }
    // Set before the use case starts, so a second press is turned away at once and the button
    // shows its loading state.
    m_saving = true;
    renderState();
    bdRunUseCase(this,
                 ProductFormActions::save(m_container, target, current.categoryId, current.image,
                                          current.unitId, input),
                 BdOutcome<QString>{.busy = [this](bool busy) { m_saving = busy; },
                                    .done =
                                        [this, closeAfterSave, finish](const QString &id) {
                                            // From here on targetId() returns this id and the type
                                            // is fixed. The snapshot makes the saved state the new
                                            // reference, so the page can be left without a
                                            // question.
                                            m_savedId = id;
                                            takeSnapshot();
                                            renderState();
                                            emit stateChanged();
                                            if (closeAfterSave) {
                                                BdSnackbar::success(
                                                    window(), QStringLiteral("Produk disimpan"));
                                                if (m_afterSave)
                                                    m_afterSave();
                                            }
                                            finish(id);
                                        },
                                    .failed =
                                        [this, finish](const std::exception_ptr &failure) {
                                            // The product is stored all the same: later saves
                                            // update it.
                                            if (const std::optional<QString> stored =
                                                    ProductFormActions::storedProductOf(failure)) {
                                                // Remembers the id so that a retry becomes an update
                                                // and not a second create. No snapshot is taken, so
                                                // the form still counts as changed if it differed
                                                // from its reference.
                                                m_savedId = *stored;
                                                renderState();
                                                emit stateChanged();
                                            } else {
                                                renderState();
                                            }
                                            finish(std::nullopt);
                                        },
                                    .failure = QStringLiteral("Gagal menyimpan produk")});
}

// The sheet works on m_conversions by reference, so its edits are in the form at once and closing
// the sheet does not undo them. The refresh on dismissal updates the conversion count on the
// button.
void ProductFormView::openUnitConversions()
{
    const bool tablet = isTabletWindow(this);
    auto *sheet = new UnitConversionsSheet(m_container, m_unitId, m_conversions, tablet);
    if (!tablet)
        sheet->setAutoFillBackground(true);
    BdBottomSheet *opened = BdBottomSheet::open(this, sheet, 1.0);
    connect(sheet, &UnitConversionsSheet::doneClicked, opened, &BdBottomSheet::dismiss);
    const QPointer<ProductFormView> self(this);
    connect(opened, &BdBottomSheet::dismissed, this, [self] {
        if (self)
            self->edited();
    });
}

// The production page needs the id of a stored product. If there is one, the page opens directly
// and pending edits stay unsaved in the form; if not, the form is saved first without closing.
// When that save fails, its message is shown and no page opens.
void ProductFormView::manageProduction()
{
    const QPointer<ProductFormView> self(this);
    auto open = [self](const QString &id) {
        if (!self)
            return;
        const auto views = self->m_container.read(featureViewsProvider);
        if (!views->productProductionPage)
            return;
        PushedPage::push(self, views->productProductionPage(self->m_container, id),
                         [self, id](bool) {
                             // The production page can change the stock flags of the items, so
                             // they are read again when it closes.
                             if (self)
                                 self->refreshStockFlags(id);
                         });
    };
    if (const std::optional<QString> id = targetId()) {
        open(*id);
        return;
    }
    save(false, [open](std::optional<QString> id) {
        if (id)
            open(*id);
    });
}

// Takes over just the stock flag of each stored item and leaves the other unsaved edits in the
// rows alone. If the read fails, the form keeps the flags it has and shows no message.
void ProductFormView::refreshStockFlags(const QString &productId)
{
    const QPointer<ProductFormView> self(this);
    whenFinished(ProductFormActions::itemsOf(m_container, productId), this,
                 [self](const QFuture<QList<Item>> &done) {
                     if (!self)
                         return;
                     QList<Item> items;
                     try {
                         items = resultOf(done);
                     } catch (const std::exception &) {
                         return;
                     }
                     for (const Item &item : std::as_const(items)) {
                         for (const ItemRow &row : std::as_const(self->m_items)) {
                             // Ids link stored items to rows; save() writes them into the rows of
                             // a new product, so this also works right after a first save. Rows
                             // without a match keep their flag.
                             if (row->id == item.id)
                                 row->stockEnabled = item.stockEnabled;
                         }
                     }
                     // The cards do not watch their rows, so each one has to be told that its row
                     // changed.
                     for (ItemEditor *editor : std::as_const(self->m_editors))
                         editor->syncStock();
                     self->edited();
                 });
}

void ProductFormView::pickImage()
{
    if (m_readingImage)
        return;
    auto *dialog = new QFileDialog(this, QStringLiteral("Pilih gambar"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilter(QStringLiteral("Gambar (*.png *.jpg *.jpeg *.webp *.bmp *.gif)"));
    connect(dialog, &QFileDialog::fileSelected, this, &ProductFormView::usePickedImage);
    // open() returns at once and the choice arrives through fileSelected, which cancelling does
    // not send. The dialog deletes itself when it closes.
    dialog->open();
}

// Encodes the chosen file and keeps the result as the form's image. The old image stays until the
// new one is ready, and remains if encoding fails.
void ProductFormView::usePickedImage(const QString &path)
{
    if (path.isEmpty() || m_readingImage)
        return;
    bdRunUseCase(this, ProductFormActions::encodeImage(path),
                 BdOutcome<QString>{.busy =
                                        [this](bool busy) {
                                            m_readingImage = busy;
                                            // Only the start is drawn here; at the end, success
                                            // and failure both go through edited(), which draws
                                            // the new state.
                                            if (busy)
                                                renderState();
                                        },
                                    .done =
                                        [this](const QString &image) {
                                            m_image = image;
                                            edited();
                                        },
                                    .failed = [this] { edited(); },
                                    .describe = bdSays(QStringLiteral("Gagal memproses gambar"))});
}

// Clears the image in the form alone. The stored product changes with the next save, as draft()
// reads m_image.
void ProductFormView::removeImage()
{
    if (m_readingImage)
        return;
    m_image.reset();
    edited();
}

// Puts the bar above the form. Barcode and delete need a stored product, so they exist only when
// the page is opened with an id; for a new product both members keep their initial value.
ProductFormPage::ProductFormPage(ProviderContainer &container, std::optional<QString> productId,
                                 QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_productId(std::move(productId))
{
    setObjectName(QStringLiteral("productFormPage"));
    setAutoFillBackground(true);
    m_bar = new PushedPageBar(m_productId ? QStringLiteral("Edit Produk")
                                          : QStringLiteral("Tambah Produk"));
    // The bar's back arrow pops; the guard below decides.
    if (m_productId) {
        auto *barcode = new BdIconButton(QIcon());
        barcode->setObjectName(QStringLiteral("productBarcode"));
        barcode->setToolTip(QStringLiteral("Cetak barcode"));
        barcode->setFixedSize(40, 40);
        auto *glyph = new BarcodeIcon(barcode);
        // The glyph is a child lying on top of the button, so it must let clicks through to it.
        glyph->setAttribute(Qt::WA_TransparentForMouseEvents);
        glyph->move(8, 8);
        connect(barcode, &QAbstractButton::clicked, this, &ProductFormPage::printBarcode);
        m_barcode = barcode;
        m_bar->addAction(barcode);
        auto *remove = new BdIconButton(BdIcons::icon(BdIcon::Delete));
        remove->setObjectName(QStringLiteral("productDelete"));
        remove->setToolTip(QStringLiteral("Hapus"));
        remove->setTone(AppTextTone::Error);
        connect(remove, &QAbstractButton::clicked, this, &ProductFormPage::deleteProduct);
        m_delete = remove;
        m_bar->addAction(remove);
    }
    const QPointer<ProductFormPage> self(this);
    // Runs after a successful save that should close the page. It uses close(), not
    // requestClose(), so no question follows.
    m_view = new ProductFormView(container, m_productId, [self] {
        if (self)
            self->close();
    });
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_bar);
    layout->addWidget(m_view, 1);
}

// Creates the page and pushes it together with its guard, which asks mayClose() before the page is
// left. The guard holds a weak pointer and allows the pop once the page is gone.
ProductFormPage *ProductFormPage::open(QWidget *from, ProviderContainer &container,
                                       std::optional<QString> productId,
                                       std::function<void()> closed)
{
    auto *page = new ProductFormPage(container, std::move(productId));
    const QPointer<ProductFormPage> guarded(page);
    PushedPage::push(
        from, page,
        [closed = std::move(closed)](bool) {
            if (closed)
                closed();
        },
        [guarded] { return !guarded || guarded->mayClose(); });
    return page;
}

// Answers the guard at once, although the question to the user is answered later. With unsaved
// changes it opens the prompt and returns false; if the user confirms, close() sets m_popAllowed
// and pops again, and this time the first test lets it through. Further attempts while the prompt
// is open return false without opening a second one.
bool ProductFormPage::mayClose()
{
    if (m_popAllowed)
        return true;
    if (m_promptOpen)
        return false;
    if (!m_view->hasUnsavedChanges()) {
        m_popAllowed = true;
        return true;
    }
    m_promptOpen = true;
    if (QWidget *focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
        focused->clearFocus();
    BdConfirmOptions options;
    options.confirmLabel = QStringLiteral("Buang perubahan");
    options.cancelLabel = QStringLiteral("Tetap di halaman");
    const QPointer<ProductFormPage> self(this);
    bdConfirm(this, QStringLiteral("Perubahan pada produk belum disimpan."),
              QStringLiteral("Buang perubahan?"), options, [self](bool confirmed) {
                  if (!self)
                      return;
                  self->m_promptOpen = false;
                  if (confirmed)
                      self->close();
              });
    return false;
}

// Leaves the page by way of the guard, so unsaved changes lead to the prompt.
void ProductFormPage::requestClose()
{
    PushedPage::pop(this, false);
}

// Leaves without asking. The flag must be set before the pop, because the guard reads it through
// mayClose().
void ProductFormPage::close()
{
    m_popAllowed = true;
    PushedPage::pop(this, false);
}

bool ProductFormPage::event(QEvent *event)
{
    // Esc is this page's back, not the shell's.
    if (event->type() == QEvent::ShortcutOverride
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        // Accepting the override makes Qt deliver Escape as an ordinary key press instead of
        // triggering a shortcut; the branch below then turns that press into a back request.
        event->accept();
        return true;
    }
    if (event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        requestClose();
        return true;
    }
    return QWidget::event(event);
}

void ProductFormPage::printBarcode()
{
    if (m_productId)
        openBarcodePrintSheet(this, m_container, *m_productId);
}

// Asks first and removes the product after a confirmation. The id is copied, so the callback does
// not depend on the page to know what to delete. If removal fails, a message appears and the page
// stays open.
void ProductFormPage::deleteProduct()
{
    if (!m_productId)
        return;
    const QPointer<ProductFormPage> self(this);
    const QString id = *m_productId;
    bdConfirm(this, QStringLiteral("Produk ini beserta variannya akan dihapus."),
              QStringLiteral("Hapus produk?"), [self, id](bool confirmed) {
                  if (!confirmed || !self)
                      return;
                  ProductFormPage *page = self.data();
                  bdRunUseCase(
                      page, ProductFormActions::remove(page->m_container, id),
                      BdOutcome<void>{.done =
                                          [page] {
                                              BdSnackbar::success(page->window(),
                                                                  QStringLiteral("Produk dihapus"));
                                              // Skips the prompt for unsaved changes, which would
                                              // make no sense for a product that no longer exists.
                                              page->close();
                                          },
                                      .failure = QStringLiteral("Gagal menghapus produk")});
              });
}
