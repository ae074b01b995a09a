#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class BdAsyncView;
class BdCard;
class BdEmptyState;
class ProductRecipesNotifier;
class ProviderContainer;
class QLabel;
class QStackedWidget;
class QVBoxLayout;

// The sellable items of one product with the state of their recipes; a tap opens the recipe
// editor of the item, and the page reads the recipes again when the editor closes. The product
// form pushes it.
class ProductProductionPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProductProductionPage)

public:
    ProductProductionPage(ProviderContainer &container, const QString &productId,
                          QWidget *parent = nullptr);

    [[nodiscard]] BdEmptyState *emptyState() const { return m_empty; }
    [[nodiscard]] QLabel *hintLabel() const { return m_hint; }
    [[nodiscard]] const QList<BdCard *> &cards() const { return m_cards; }
    // Per card: the item name and the recipe line.
    [[nodiscard]] const QList<QLabel *> &nameLabels() const { return m_names; }
    [[nodiscard]] const QList<QLabel *> &summaryLabels() const { return m_summaries; }
    // Whether the empty state shows in place of the list.
    [[nodiscard]] bool showsEmpty() const;

    // Pushes the editor of the item.
    void openEditor(const QString &itemId, const QString &itemName);

private:
    void render();

    ProviderContainer &m_container;
    ProductRecipesNotifier *m_recipes = nullptr;
    BdAsyncView *m_async = nullptr;
    QStackedWidget *m_stack = nullptr;
    BdEmptyState *m_empty = nullptr;
    QLabel *m_hint = nullptr;
    QVBoxLayout *m_list = nullptr;
    QList<BdCard *> m_cards;
    QList<QLabel *> m_names;
    QList<QLabel *> m_summaries;
};
