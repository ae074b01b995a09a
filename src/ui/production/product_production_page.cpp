/*
 * Lists the items of one product as tappable cards, each with a line on its recipe. The notifier
 * owned by the page loads the recipes and signals each change; render() passes its state to the
 * async view, whose builder makes the cards anew and picks the empty state or the list. A tap
 * opens the recipe editor, and its closing triggers another load, which comes back through the
 * same path.
 */
#include "ui/production/product_production_page.h"

#include "ui/core/navigation/pushed_page.h"
#include "ui/core/widgets/bd_async_view.h"
#include "ui/core/widgets/bd_card.h"
#include "ui/core/widgets/bd_empty_state.h"
#include "ui/core/widgets/bd_icon_label.h"
#include "ui/core/widgets/bd_icons.h"
#include "application/production/product_recipes_notifier.h"
#include "ui/production/production_widgets.h"
#include "ui/production/recipe_editor_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>

ProductProductionPage::ProductProductionPage(ProviderContainer &container, const QString &productId,
                                             QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_recipes(new ProductRecipesNotifier(ProductionWork::of(container), productId, this))
{
    setObjectName(QStringLiteral("productProductionPage"));
    setAutoFillBackground(true);
    auto *bar = new PushedPageBar(QStringLiteral("Produksi & Bahan Baku"));

    m_stack = new QStackedWidget;
    m_empty =
        new BdEmptyState(BdIcons::icon(BdIcon::Inventory), QStringLiteral("Item tidak ditemukan"));
    m_empty->setMessage(QStringLiteral("Simpan item produk sebelum mengatur bahan baku."));
    // The order of the two addWidget() calls matters: render() selects by index, 0 for the empty
    // state and 1 for the list.
    m_stack->addWidget(m_empty);
    auto *listHost = new QWidget;
    auto *column = new QVBoxLayout(listHost);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(8);
    m_hint = ProductionWidgets::label(QStringLiteral("Resep dihitung untuk menghasilkan 1 produk. "
                                                     "Gunakan satuan terkecil dan qty bulat."),
                                      AppTextRole::BodySmall, AppTextTone::Muted);
    // The hint sits outside m_list, so it stays in place when the cards are rebuilt.
    column->addWidget(m_hint);
    m_list = new QVBoxLayout;
    m_list->setSpacing(8);
    column->addLayout(m_list);
    column->addStretch(1);
    QWidget *scroll = ProductionWidgets::scrollBody(listHost);
    m_stack->addWidget(scroll);

    m_async = new BdAsyncView(m_stack);
    // The exception is ignored on purpose of a fixed text: the user sees the same sentence
    // whatever went wrong.
    m_async->setErrorText([](const std::exception_ptr &) {
        return QStringLiteral("Data resep belum dapat dimuat.");
    });
    m_async->setOnRetry([this] { m_recipes->load(); });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(m_async, 1);

    // Connected before load(), so a change signalled during that call is not missed; the render()
    // after it draws the state reached by then.
    connect(m_recipes, &ProductRecipesNotifier::changed, this, &ProductProductionPage::render);
    m_recipes->load();
    render();
}

// The current widget alone is not enough: a stacked widget starts on the first page added, here
// the empty state, so that is current before any data has arrived.
bool ProductProductionPage::showsEmpty() const
{
    return m_async->mode() == BdAsyncView::Mode::Data && m_stack->currentWidget() == m_empty;
}

void ProductProductionPage::render()
{
    m_async->setValue(m_recipes->state(), [this](const QList<RecipeSummary> &recipes) {
        // Deleting a card also takes it out of m_list and destroys the labels inside it, so the
        // two label lists have to be cleared along with the cards.
        for (BdCard *card : std::as_const(m_cards))
            delete card;
        m_cards.clear();
        m_names.clear();
        m_summaries.clear();
        for (const RecipeSummary &summary : recipes) {
            // The substitute is for display only; the editor is given the item's own name below,
            // even when that is empty.
            const QString name =
                summary.itemName.isEmpty() ? QStringLiteral("Item produk") : summary.itemName;
            auto *row = new QWidget;
            auto *line = new QHBoxLayout(row);
            line->setContentsMargins(0, 0, 0, 0);
            line->setSpacing(12);
            auto *icon = new BdIconLabel;
            icon->setIcon(
                BdIcons::icon(summary.mode ? BdIcon::PrecisionManufacturing : BdIcon::Inventory));
            icon->setTone(summary.mode ? AppTextTone::Primary : AppTextTone::Muted);
            line->addWidget(icon);
            auto *texts = new QVBoxLayout;
            texts->setSpacing(2);
            auto *nameLabel = ProductionWidgets::label(name, AppTextRole::TitleSmall);
            auto *summaryLabel =
                ProductionWidgets::label(ProductRecipesNotifier::summaryLine(summary),
                                         AppTextRole::BodySmall, AppTextTone::Muted);
            texts->addWidget(nameLabel);
            texts->addWidget(summaryLabel);
            line->addLayout(texts, 1);
            auto *chevron = new BdIconLabel;
            chevron->setIcon(BdIcons::icon(BdIcon::ChevronRight));
            line->addWidget(chevron);
            auto *card = new BdCard;
            card->setObjectName(QStringLiteral("recipeSummaryCard"));
            card->setPadding(12);
            card->setChild(row);
            // Copies for the tap handler, which runs long after the summary reference of this loop
            // has ended.
            const QString itemId = summary.itemId;
            const QString itemName = summary.itemName;
            card->setOnTap([this, itemId, itemName] { openEditor(itemId, itemName); });
            m_list->addWidget(card);
            // The three lists grow together, so the same index gives a card, its name label and
            // its recipe line.
            m_cards << card;
            m_names << nameLabel;
            m_summaries << summaryLabel;
        }
        m_stack->setCurrentIndex(recipes.isEmpty() ? 0 : 1);
    });
}

// The editor's result is ignored and the recipes are loaded again however it was closed. The
// guarded pointer covers a page deleted before that; m_recipes is its child and goes with it.
void ProductProductionPage::openEditor(const QString &itemId, const QString &itemName)
{
    const QPointer<ProductProductionPage> self(this);
    PushedPage::push(this, new RecipeEditorPage(m_container, itemId, itemName), [self](bool) {
        if (self)
            self->m_recipes->load();
    });
}
