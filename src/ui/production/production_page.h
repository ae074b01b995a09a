#pragma once

#include "application/production/data/production_models.h"

#include <QColor>
#include <QList>
#include <QWidget>

#include <functional>

class BdAsyncView;
class BdEmptyState;
class ProviderContainer;
class QAbstractButton;
class QLabel;
class QStackedWidget;
class QVBoxLayout;
struct RoutePageContext;

// One batch or on-sale run of the history: the mode's badge, name, number and time, the
// quantity and cost, then a "Void" chip or, for a stock batch, the void button.
class ProductionHistoryCard final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProductionHistoryCard)

public:
    static constexpr QRgb stockColor = 0xFF16B070;
    static constexpr QRgb onSaleColor = 0xFF2F80ED;

    ProductionHistoryCard(const ProductionListItem &item, std::function<void()> onVoid,
                          QWidget *parent = nullptr);

    [[nodiscard]] QColor badgeColor() const { return m_badgeColor; }
    [[nodiscard]] QString titleText() const;
    [[nodiscard]] QString metaText() const;
    [[nodiscard]] QString summaryText() const;
    [[nodiscard]] bool showsVoidChip() const { return m_voidChip != nullptr; }
    // Null on voided rows and on-sale runs.
    [[nodiscard]] QAbstractButton *voidButton() const { return m_voidButton; }

private:
    QColor m_badgeColor;
    QLabel *m_title = nullptr;
    QLabel *m_meta = nullptr;
    QLabel *m_summary = nullptr;
    QWidget *m_voidChip = nullptr;
    QAbstractButton *m_voidButton = nullptr;
};

// The production history of "/productionPage", newest first, with the void of stock batches;
// it opens the batch form and reads both production lists again whenever the form closes.
class ProductionPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProductionPage)

public:
    static constexpr const char *route = "/productionPage";

    explicit ProductionPage(ProviderContainer &container, QWidget *parent = nullptr);

    // The page in the shell's scaffold with its actions and floating button.
    [[nodiscard]] static QWidget *shellPage(const RoutePageContext &context, QWidget *parent);

    [[nodiscard]] BdAsyncView *asyncView() const { return m_async; }
    [[nodiscard]] BdEmptyState *emptyState() const { return m_empty; }
    [[nodiscard]] const QList<ProductionHistoryCard *> &cards() const { return m_cards; }

    // Pushes the batch form.
    void openForm();
    // Reads the history again.
    void reloadHistory();
    // Reads the history and the candidates again.
    // Asks, then voids the batch.
    void confirmVoid(const ProductionListItem &item);

private:
    void render();
    void voidBatch(const QString &id);

    ProviderContainer &m_container;
    BdAsyncView *m_async = nullptr;
    QStackedWidget *m_stack = nullptr;
    BdEmptyState *m_empty = nullptr;
    QVBoxLayout *m_list = nullptr;
    QList<ProductionHistoryCard *> m_cards;
    QList<ProductionListItem> m_rows;
};
