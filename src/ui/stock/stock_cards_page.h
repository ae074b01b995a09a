#pragma once

#include "data/local/tables/stock_tables.h"
#include "domain/stock/stock_models.h"
#include "ui/stock/stock_page_stack.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class BdAsyncView;
class BdButton;
class BdEmptyState;
class BdInfiniteList;
class BdTable;
class BdTextField;
class CardMovementsPaged;
class MovementTileDelegate;
class ProviderContainer;
class QPushButton;
class QStackedWidget;
class QStandardItemModel;
template<typename T>
class PagedListModel;

namespace StockCardText {
// The title a card shows: its title when present and not empty, else its number.
[[nodiscard]] QString titleOf(const StockCard &card);
// The phone row's second line: "number • date" with a title, the date alone without.
[[nodiscard]] QString subtitleOf(const StockCard &card);
} // namespace StockCardText

// "Kartu Stok Baru": one title field and "Buat", which hands the text on exactly as typed.
class CreateCardSheet final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CreateCardSheet)

public:
    explicit CreateCardSheet(QWidget *parent = nullptr);

Q_SIGNALS:
    void created(const QString &title);

private:
    BdTextField *m_title = nullptr;
    BdButton *m_create = nullptr;
};

// Every stock-tracked item with its balance; a tap picks it.
class ItemPickerSheet final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ItemPickerSheet)

public:
    explicit ItemPickerSheet(ProviderContainer &container, QWidget *parent = nullptr);
    [[nodiscard]] BdAsyncView *async() const { return m_async; }
    [[nodiscard]] QList<ItemBalance> items() const { return m_items; }
    void pick(int row);

Q_SIGNALS:
    void picked(const ItemBalance &item);

private:
    void render();

    ProviderContainer &m_container;
    QList<ItemBalance> m_items;
    BdAsyncView *m_async = nullptr;
    QWidget *m_list = nullptr;
};

// The stock cards, newest first, and the creation of a new one.
class StockCardsPage final : public StockSubPage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StockCardsPage)

public:
    explicit StockCardsPage(ProviderContainer &container, QWidget *parent = nullptr);

    // Opens the create sheet; a non-blank title creates the card and opens it.
    void create();
    // Creates a card under the title as typed and opens it; a blank title does nothing.
    void createWith(const QString &title);
    void open(const StockCard &card);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void render();

    ProviderContainer &m_container;
    QList<StockCard> m_cards;
    bool m_tablet = false;
    BdAsyncView *m_async = nullptr;
    QStackedWidget *m_stack = nullptr;
    BdTable *m_table = nullptr;
    BdInfiniteList *m_list = nullptr;
    QStandardItemModel *m_listRows = nullptr;
    BdEmptyState *m_empty = nullptr;
    QWidget *m_divider = nullptr;
    QPushButton *m_add = nullptr;
    QWidget *m_fab = nullptr;
};

// The movements of one card and the adjustments added to it.
class StockCardDetailPage final : public StockSubPage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StockCardDetailPage)

public:
    StockCardDetailPage(ProviderContainer &container, QString cardId, const QString &title,
                        QWidget *parent = nullptr);

    [[nodiscard]] const QString &cardId() const { return m_cardId; }
    [[nodiscard]] PagedListModel<StockMovementRow> *rows() const { return m_rows; }

    // Picks an item, then opens the adjustment sheet for it under this card.
    void add();
    // The adjustment sheet for a picked item.
    void adjust(const ItemBalance &item);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void render();

    ProviderContainer &m_container;
    QString m_cardId;
    bool m_tablet = false;
    std::shared_ptr<CardMovementsPaged> m_notifier;
    PagedListModel<StockMovementRow> *m_rows = nullptr;
    MovementTileDelegate *m_delegate = nullptr;
    BdAsyncView *m_async = nullptr;
    QStackedWidget *m_stack = nullptr;
    BdInfiniteList *m_list = nullptr;
    QWidget *m_footer = nullptr;
    BdEmptyState *m_empty = nullptr;
    QWidget *m_fab = nullptr;
};
