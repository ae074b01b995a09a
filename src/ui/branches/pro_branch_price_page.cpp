/*
 * Sets prices and costs that apply to one branch instead of a product's defaults. The page shows a
 * paged product list once a branch price repository exists, and a click opens a BranchPriceSheet
 * with two fields for each item of the product. On saving, the sheet compares the field texts with
 * the stored values, writes just the rows that differ, and takes over as many of them as were
 * written. Its saved signal makes the page dismiss the sheet and confirm. The texts from
 * branchPriceText and branchCostText are both what the fields show and what they are compared
 * with, so the two uses must stay the same.
 */
#include "ui/branches/pro_branch_price_page.h"

#include "ui/core/navigation/router/route_page_registry.h"
#include "ui/core/navigation/app_shell.h"
#include "application/core/pagination/paged_list_model.h"
#include "ui/core/theme/app_theme.h"
#include "foundation/utils/money.h"
#include "application/core/providers/table_watch.h"
#include "foundation/utils/run_async.h"
#include "ui/core/widgets/bd_async_view.h"
#include "ui/core/widgets/bd_bottom_sheet.h"
#include "ui/core/widgets/bd_button.h"
#include "ui/core/widgets/bd_empty_state.h"
#include "ui/core/widgets/bd_icons.h"
#include "ui/core/widgets/bd_infinite_list.h"
#include "ui/core/widgets/bd_loading.h"
#include "ui/core/widgets/bd_snackbar.h"
#include "ui/core/widgets/bd_use_case.h"
#include "ui/core/widgets/bd_text_field.h"
#include "application/branches/branch_price_providers.h"
#include "application/products/product_providers.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

class BranchPriceRepository;

namespace {

constexpr double sheetHeightShare = 1.0;
constexpr BdIcon saveIcon = static_cast<BdIcon>(0xe161);
constexpr int productRowHeight = 64;
constexpr int rowPadding = 16;

// Plain text is set because QLabel otherwise guesses the format, and a product name with markup
// characters would be rendered instead of shown as typed.
QLabel *label(const QString &text, AppTextRole role, QWidget *parent)
{
    auto *shown = new QLabel(text, parent);
    shown->setTextFormat(Qt::PlainText);
    shown->setWordWrap(true);
    AppTheme::setTextRole(shown, role);
    return shown;
}

// Shared by the sheet and the product list, so the default price reads the same in both.
QString defaultText(qint64 price)
{
    return QStringLiteral("Default: ") + Money::format(price);
}

// The row's saved values become what its texts are compared with.
void settle(BranchPriceSheet::ItemRow &row, const QString &branch, const BranchPriceEdit &edit)
{
    // The row is back on the defaults, so no stored record may remain for the next comparison.
    if (edit.clear) {
        row.stored.reset();
    } else {
        BranchItemPrice fresh;
        fresh.branch = branch;
        fresh.item = row.item.id;
        // An existing record keeps its other fields, and a new one needs the branch and item ids
        // set first. Price and cost are both overwritten, even with nothing, because an edit
        // carries the full new state of the two.
        BranchItemPrice stored = row.stored.value_or(fresh);
        stored.price = edit.price;
        stored.cost = edit.cost;
        row.stored = stored;
    }
    // The fields are rewritten from the stored values. If the typed text stayed and differed only
    // in form, the next save would take the row for changed again.
    row.price->setText(branchPriceText(row.stored));
    row.cost->setText(branchCostText(row.stored));
}

} // namespace

// Empty text means "no price of its own", so a branch that uses the default shows an empty field,
// while a stored price of 0 still shows as a number.
QString branchPriceText(const std::optional<BranchItemPrice> &stored)
{
    return stored && stored->price ? Money::plain(*stored->price) : QString();
}

// A cost can have a fraction but the field holds whole amounts: 1250.5 is rounded to 1251 before
// it is formatted. The text alone therefore cannot give the stored cost back.
QString branchCostText(const std::optional<BranchItemPrice> &stored)
{
    return stored && stored->cost ? Money::plain(roundHalfAwayFromZero(*stored->cost)) : QString();
}

// Compares texts, not numbers, and returns nothing when both fields still read as the stored
// values do. Otherwise the edit describes both values, including the one the user left alone.
std::optional<BranchPriceEdit> branchPriceEditOf(const std::optional<BranchItemPrice> &stored,
                                                 const QString &priceText, const QString &costText)
{
    const QString price = priceText.trimmed();
    const QString cost = costText.trimmed();
    const bool priceKept = price == branchPriceText(stored);
    const bool costKept = cost == branchCostText(stored);
    // Must come before the test for empty fields: a row with nothing stored and nothing typed is
    // unchanged, not a record to clear.
    if (priceKept && costKept)
        return std::nullopt;
    if (price.isEmpty() && cost.isEmpty())
        return BranchPriceEdit{true, std::nullopt, std::nullopt};
    BranchPriceEdit edit;
    // An unchanged text takes the stored value rather than the parsed one. With a stored cost of
    // 1250.5 shown as 1251, changing only the price keeps 1250.5, where parsing the field would
    // write 1251. A field left empty beside a filled one stays unset in the edit, so that value
    // falls back to the default.
    if (!price.isEmpty())
        edit.price = priceKept ? stored->price : std::optional(Money::parse(price));
    if (!cost.isEmpty())
        edit.cost = costKept ? stored->cost : std::optional(double(Money::parse(cost)));
    return edit;
}

// ---------------------------------------------------------------------------------------------

struct BranchPriceSheet::Loaded : BranchActions::ItemPrice
{
};

// Builds both faces at once, the spinner as face 0 and the form as face 1, so the save button
// exists before refresh() touches it. load() comes last because its callback fills the widgets
// made here.
BranchPriceSheet::BranchPriceSheet(ProviderContainer &container, ProductListItem product,
                                   QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_product(std::move(product))
{
    setObjectName(QStringLiteral("branchPriceSheet"));
    auto *column = new QVBoxLayout(this);
    // No on-screen keyboard on this platform: the margin is the keyboard's 0 plus 16.
    column->setContentsMargins(24, 0, 24, 16);
    column->setSpacing(0);
    m_faces = new QStackedWidget(this);
    auto *loading = new BdLoading(m_faces);
    loading->setFixedHeight(120);
    m_faces->addWidget(loading);

    auto *body = new QWidget(m_faces);
    auto *bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    bodyColumn->setSpacing(8);
    bodyColumn->addWidget(label(m_product.name, AppTextRole::TitleLarge, body));
    QLabel *hint = label(QStringLiteral("Kosongkan untuk memakai harga default."),
                         AppTextRole::BodySmall, body);
    AppTheme::setTextTone(hint, AppTextTone::Muted);
    bodyColumn->addWidget(hint);
    auto *rows = new QWidget(body);
    m_rowsLayout = new QVBoxLayout(rows);
    m_rowsLayout->setContentsMargins(0, 8, 0, 8);
    m_rowsLayout->setSpacing(16);
    bodyColumn->addWidget(rows);
    m_save = new BdButton(QStringLiteral("Simpan"), BdButtonVariant::Primary, body);
    m_save->setObjectName(QStringLiteral("saveBranchPrices"));
    m_save->setIcon(BdIcons::icon(saveIcon));
    m_save->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    bodyColumn->addWidget(m_save);
    m_faces->addWidget(body);
    column->addWidget(m_faces);
    refresh();
    load();
}

void BranchPriceSheet::load()
{
    // The sheet is passed as the context of the callback, which uses its members.
    whenFinished(BranchActions::itemPrices(m_container, m_product.id), this,
                 [this](const QFuture<QList<BranchActions::ItemPrice>> &done) {
                     try {
                         QList<Loaded> loaded;
                         // resultOf() can throw, so the complete list is gathered first and
                         // showRows() is reached only with a full result, never with half of one.
                         for (const BranchActions::ItemPrice &one : resultOf(done))
                             loaded.append({one});
                         showRows(loaded);
                     } catch (...) {
                         // Not reported: the spinner stays.
                     }
                 });
}

// Adds to m_rows and the layout without emptying them, so it may run only once per sheet. load(),
// its caller, is called just by the constructor.
void BranchPriceSheet::showRows(const QList<Loaded> &loaded)
{
    for (const Loaded &one : loaded) {
        ItemRow row{one.item, one.stored};
        auto *box = new QWidget;
        box->setObjectName(QStringLiteral("branchPriceRow"));
        auto *boxColumn = new QVBoxLayout(box);
        boxColumn->setContentsMargins(0, 0, 0, 0);
        boxColumn->setSpacing(4);
        const QString name = one.item.name.value_or(QString());
        // An item without a name of its own goes by the product's name.
        boxColumn->addWidget(
            label(name.isEmpty() ? m_product.name : name, AppTextRole::TitleSmall, box));
        QLabel *price = label(defaultText(one.item.price.value_or(0)), AppTextRole::BodySmall, box);
        AppTheme::setTextTone(price, AppTextTone::Muted);
        boxColumn->addWidget(price);
        auto *fields = new QHBoxLayout;
        fields->setSpacing(12);
        // Both fields get stretch 1 and so share the width equally. They belong to the row's box,
        // and ItemRow keeps plain pointers to them.
        const auto field = [box, fields](const QString &caption, const QString &text) {
            auto *input = new BdTextField(box);
            input->setLabel(caption);
            input->setMoney(true);
            input->setText(text);
            fields->addWidget(input, 1);
            return input;
        };
        // The starting text has to come from the same function that branchPriceEditOf compares
        // with. Any other form would make an untouched field look edited.
        row.price = field(QStringLiteral("Harga cabang"), branchPriceText(one.stored));
        row.cost = field(QStringLiteral("Modal cabang"), branchCostText(one.stored));
        boxColumn->addLayout(fields);
        m_rowsLayout->addWidget(box);
        m_rows.append(row);
    }
    // Set before refresh(), which enables the button only when the rows are loaded.
    m_loaded = true;
    m_faces->setCurrentIndex(1);
    refresh();
}

// The one place that turns m_loaded and m_saving into the state of the button. Neither flag
// redraws anything by itself, so a change to one of them has to be followed by a call to this.
void BranchPriceSheet::refresh()
{
    m_save->setLoading(m_saving);
    // Without a handler the button is disabled.
    if (m_loaded && !m_saving)
        m_save->setOnPressed([this] { save(); });
    else
        m_save->setOnPressed({});
}

void BranchPriceSheet::save()
{
    // Without a repository there is no branch to write for, the same test the page uses to choose
    // its face.
    if (m_saving || !m_loaded || !m_container.read(branchPriceRepositoryProvider))
        return;
    // Only rows whose texts changed are written; the others keep what is stored.
    QList<QPair<int, BranchPriceEdit>> edits;
    // An edit keeps the index of its row, because the list of edits can be shorter than the list
    // of rows. With three rows and changes in the first and last, it holds the indexes 0 and 2.
    for (int i = 0; i < m_rows.size(); ++i) {
        const ItemRow &row = m_rows.at(i);
        if (const auto edit = branchPriceEditOf(row.stored, row.price->text(), row.cost->text()))
            edits.append({i, *edit});
    }
    // Two parallel lists in the order of edits. That order gives the written count its meaning: a
    // count of n stands for the first n edits. With no changed row both are empty and the call is
    // still made.
    QStringList items;
    QList<BranchPriceEdit> writes;
    for (const auto &[index, edit] : edits) {
        items << m_rows.at(index).item.id;
        writes << edit;
    }
    // How many edits were written, and the failure that stopped the rest.
    auto written = std::make_shared<std::atomic<int>>(0);
    const BranchActions::PriceWrites started =
        BranchActions::writePrices(m_container, items, writes, written);
    // No branch to write to. Returning before m_saving is set leaves the button usable.
    if (!started.branch)
        return;
    // The branch is the one the writes were started for, copied so that the rows are settled under
    // it even if the active branch changes meanwhile.
    const auto settleWritten = [this, edits, written, branch = *started.branch] {
        // Only the written edits are taken over. If the second of three fails, the count is 1: the
        // first row is settled, the other two still differ from their stored values, and the next
        // press sends just those.
        for (int i = 0; i < written->load(); ++i)
            settle(m_rows[edits.at(i).first], branch, edits.at(i).second);
        refresh();
    };
    // Set and shown before the use case starts, so a second press finds the button disabled, and
    // save() would return at once in any case.
    m_saving = true;
    refresh();
    // The busy callback stores the flag without redrawing. The refresh() at the end of
    // settleWritten, run on success and on failure, gives the button back, so busy(false) has to
    // arrive before it.
    bdRunUseCase(this, started.done,
                 BdOutcome<void>{.busy = [this](bool busy) { m_saving = busy; },
                                 .done =
                                     [this, settleWritten] {
                                         // The rows are settled before the signal goes out,
                                         // because the page answers saved() by dismissing this
                                         // sheet. A failure emits no signal, so the sheet stays
                                         // open with the unsaved texts.
                                         settleWritten();
                                         Q_EMIT saved();
                                     },
                                 .failed = settleWritten,
                                 .describe = bdSays(QStringLiteral("Gagal menyimpan harga "
                                                                   "cabang"))});
}

// ---------------------------------------------------------------------------------------------

// A product row: its name, the default price below, a chevron at the end.
class ProBranchPricePage::Delegate final : public QStyledItemDelegate
{
public:
    Delegate(const PagedListModel<ProductListItem> &rows, QObject *parent)
        : QStyledItemDelegate(parent)
        , m_rows(rows)
    {}

    // Lays the row out from the right edge inwards, so the chevron keeps its place and the texts
    // are cut with an ellipsis to fit what remains.
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        const AppTheme &theme = AppTheme::current();
        const ProductListItem &product = m_rows.row(index.row());
        const QString defaultLine = index.data(ProBranchPricePage::DefaultLineRole).toString();
        // The view uses the same painter for other rows, so the font and pen set here must not
        // stay behind.
        painter->save();
        if (option.state.testFlag(QStyle::State_MouseOver))
            painter->fillRect(option.rect, withOpacity(theme.colors.onSurface, 0.04));
        // For a row 400 wide starting at 0, QRect::right() is 399, so right is 383 and the chevron
        // covers 363 to 383. The text starts at 16 with a width of 339 and ends at 355, which
        // leaves 8 pixels before the chevron.
        const int right = option.rect.right() - rowPadding;
        QRectF chevron(0, 0, 20, 20);
        chevron.moveCenter(QPointF(right - 10, option.rect.center().y()));
        BdIcons::paint(*painter, chevron, BdIcon::ChevronRight,
                       toColor(theme.colors.onSurfaceVariant));
        const int left = option.rect.left() + rowPadding;
        const int width = right - 28 - left;
        const QFont nameFont = theme.text.bodyLarge.font();
        const QFont smallFont = theme.text.bodySmall.font();
        const QFontMetrics nameMetrics(nameFont);
        const QFontMetrics smallMetrics(smallFont);
        // Centres the two lines with their gap of 2 as one block. With line heights of 24 and 16
        // in a 64 pixel row the block is 42 high, y is 31 - 21 = 10, and the second line starts at
        // 36.
        int y = option.rect.center().y() - (nameMetrics.height() + 2 + smallMetrics.height()) / 2;
        painter->setFont(nameFont);
        painter->setPen(toColor(theme.colors.onSurface));
        painter->drawText(QRect(left, y, width, nameMetrics.height()),
                          Qt::AlignLeft | Qt::AlignVCenter,
                          nameMetrics.elidedText(product.name, Qt::ElideRight, width));
        y += nameMetrics.height() + 2;
        painter->setFont(smallFont);
        painter->setPen(toColor(theme.colors.onSurfaceVariant));
        painter->drawText(QRect(left, y, width, smallMetrics.height()),
                          Qt::AlignLeft | Qt::AlignVCenter,
                          smallMetrics.elidedText(defaultLine, Qt::ElideRight, width));
        painter->restore();
    }

    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem &option,
                                 const QModelIndex &) const override
    {
        // The height is fixed and does not follow the fonts, so a larger text style needs a larger
        // productRowHeight.
        return {option.rect.width(), productRowHeight};
    }

private:
    // Not owned. The model has to exist for as long as rows are painted from it.
    const PagedListModel<ProductListItem> &m_rows;
};

ProBranchPricePage::ProBranchPricePage(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
{
    setObjectName(QStringLiteral("proBranchPricePage"));
    m_faces = new QStackedWidget(this);
    m_noBranch = new QLabel(
        QStringLiteral("Pilih cabang aktif terlebih dahulu untuk mengatur harga khusus cabang."));
    m_noBranch->setObjectName(QStringLiteral("branchPricesNoBranch"));
    m_noBranch->setAlignment(Qt::AlignCenter);
    m_noBranch->setWordWrap(true);
    m_noBranch->setContentsMargins(24, 24, 24, 24);
    AppTheme::setTextRole(m_noBranch, AppTextRole::BodyMedium);
    // The hint is face 0 and the product list face 1. renderBranch() and showsProducts() rely on
    // these indexes.
    m_faces->addWidget(m_noBranch);

    auto *body = new QWidget;
    auto *bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    bodyColumn->setSpacing(0);
    QLabel *banner = label(QStringLiteral("Atur harga/modal khusus cabang aktif. Produk tanpa "
                                          "pengaturan memakai harga default."),
                           AppTextRole::BodySmall, body);
    banner->setObjectName(QStringLiteral("branchPricesBanner"));
    banner->setContentsMargins(16, 12, 16, 12);
    // HexArgb keeps the alpha of the colour, which the default name() would leave out.
    banner->setStyleSheet(
        QStringLiteral("QLabel { background: %1; }")
            .arg(toColor(AppTheme::current().colors.primaryContainer).name(QColor::HexArgb)));
    bodyColumn->addWidget(banner);

    // Created before the delegate, which takes a reference to it. The default line is offered as a
    // role of its own, so the delegate gets it ready formatted.
    m_model = new PagedListModel<ProductListItem>(
        [](const ProductListItem &row, int role) -> QVariant {
            if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
                return row.name;
            // The list carries what the branch charges; its default is the item's own price.
            if (role == DefaultLineRole)
                return defaultText(row.defaultPrice());
            return {};
        },
        this);
    m_delegate = new Delegate(*m_model, this);
    m_list = new BdInfiniteList;
    m_list->setObjectName(QStringLiteral("branchPriceProducts"));
    m_list->setRows(m_model, m_delegate);
    m_list->setSeparators(true);
    m_list->setMouseTracking(true);
    connect(m_list, &BdInfiniteList::rowClicked, this, [this](int row) {
        // A row number outside the current rows is ignored instead of being used to index the
        // model.
        if (row >= 0 && row < m_model->rowCount())
            openProduct(m_model->row(row));
    });
    m_empty =
        new BdEmptyState(BdIcons::icon(BdIcon::Inventory), QStringLiteral("Tidak ada produk"));
    m_empty->setObjectName(QStringLiteral("branchPricesEmpty"));
    m_empty->setMessage(QStringLiteral("Tambahkan produk di menu Produk dahulu."));
    m_listOrEmpty = new QStackedWidget;
    m_listOrEmpty->addWidget(m_list);
    m_listOrEmpty->addWidget(m_empty);
    // Wraps only the list and its empty state, so the banner stays visible while products load or
    // when loading fails.
    m_async = new BdAsyncView(m_listOrEmpty);
    m_async->setOnRetry([this] {
        // The filter is read at the moment of the press, so the retry goes to the list being
        // followed now and not to an earlier one.
        if (m_filter)
            retryOf(m_container, productsListProvider(*m_filter))();
    });
    bodyColumn->addWidget(m_async, 1);
    m_faces->addWidget(body);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_faces);

    m_container.listen<std::shared_ptr<BranchPriceRepository>>(
        branchPriceRepositoryProvider, this, [this](const auto &) { renderBranch(); });
    m_container.listen<ProductFilter>(productFilterProvider, this, [this](const ProductFilter &) {
        // Before the first follow() a filter change needs no action, because renderBranch() reads
        // the current filter when it starts the list.
        if (m_filter)
            follow(m_container.read(productFilterProvider).copyWith());
    });
    renderBranch();
}

ProBranchPricePage::~ProBranchPricePage()
{
    // Zero means that no product list was ever followed, as happens when no branch was active
    // while the page was open.
    if (m_listListener)
        m_container.removeListener(m_listListener);
}

QWidget *ProBranchPricePage::shellPage(const RoutePageContext &context, QWidget *parent)
{
    AppShellOptions options;
    options.title = QStringLiteral("Harga per Cabang");
    options.body = new ProBranchPricePage(context.container);
    return new AppShell(context.container, context.location, context.pushed, std::move(options),
                        parent);
}

// Tells only that a branch is there. It is also true while the list is loading, has failed or is
// empty, since those states are shown inside face 1.
bool ProBranchPricePage::showsProducts() const
{
    return m_faces->currentIndex() == 1;
}

// A missing repository stands for "no active branch". When the branch goes away only the face
// changes: m_filter and the list listener stay, so a returning branch shows the list again without
// starting over.
void ProBranchPricePage::renderBranch()
{
    const bool branch = m_container.read(branchPriceRepositoryProvider) != nullptr;
    m_faces->setCurrentIndex(branch ? 1 : 0);
    // The product list is read once a branch is there to price it for.
    if (branch && !m_filter)
        follow(m_container.read(productFilterProvider).copyWith());
}

// Moves the page to the list of another filter. m_notifier is set only in the listener's callback,
// and render() does nothing until that has happened once.
void ProBranchPricePage::follow(const ProductFilter &filter)
{
    if (m_filter == filter && m_listListener)
        return;
    m_filter = filter;
    // The listener of the previous filter has to go first, or its list could still replace the one
    // now shown.
    if (m_listListener)
        m_container.removeListener(m_listListener);
    m_listListener = m_container.listen<std::shared_ptr<ProductsPaged>>(
        productsListProvider(filter), this,
        [this](const std::shared_ptr<ProductsPaged> &notifier) {
            // The provider may report the same notifier again, which then needs only a redraw. For
            // a new one the old changed connection is cut, otherwise the previous list would keep
            // triggering render(). On the first call m_following is still empty and disconnect()
            // has no effect.
            if (notifier != m_notifier) {
                disconnect(m_following);
                m_notifier = notifier;
                m_model->follow(m_notifier);
                m_following =
                    connect(m_notifier.get(), &ChangeNotifier::changed, this, [this] { render(); });
            }
            render();
        },
        true);
}

void ProBranchPricePage::render()
{
    if (!m_notifier)
        return;
    // Chooses between list and empty state only. The rows reach the view through m_model, which
    // follows the same notifier.
    m_async->setValue(m_notifier->state(), [this](const PagedState<ProductListItem> &page) {
        // The two widgets have different classes, so the cast gives the conditional a common
        // pointer type.
        m_listOrEmpty->setCurrentWidget(page.items.isEmpty() ? static_cast<QWidget *>(m_empty)
                                                             : m_list);
    });
}

void ProBranchPricePage::openProduct(const ProductListItem &product)
{
    // One sheet at a time: a second click while m_sheet is set, such as from a double click, opens
    // nothing.
    if (m_sheet)
        return;
    // The sheet takes the product by value and keeps its own copy, so a reload of the list does
    // not change what it edits.
    auto *sheet = new BranchPriceSheet(m_container, product);
    m_sheet = BdBottomSheet::open(this, sheet, sheetHeightShare);
    // Connected with the page as receiver, and the message is shown on the page because the sheet
    // is being dismissed.
    connect(sheet, &BranchPriceSheet::saved, this, [this] {
        if (m_sheet)
            m_sheet->dismiss();
        BdSnackbar::success(this, QStringLiteral("Harga cabang disimpan"));
    });
}
