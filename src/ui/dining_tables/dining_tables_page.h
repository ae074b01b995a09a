#pragma once

#include "application/dining_tables/data/dining_table_board_entry.h"

#include <QFrame>
#include <QFuture>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class BdAsyncView;
class BdIconButton;
class ProviderContainer;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QStackedWidget;
struct RoutePageContext;

// One table of the board: free in the primary tone, occupied in the error tone with the open
// order's number, total and (on phones) age, and a menu to cancel that order.
class DiningTableCard final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DiningTableCard)

public:
    DiningTableCard(const DiningTableBoardEntry &entry, bool tablet, std::function<void()> onOpen,
                    std::function<void()> onCancel, QWidget *parent = nullptr);

    [[nodiscard]] const DiningTableBoardEntry &entry() const { return m_entry; }
    // Null on a free table.
    [[nodiscard]] BdIconButton *menuButton() const { return m_menu; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    DiningTableBoardEntry m_entry;
    std::function<void()> m_onOpen;
    BdIconButton *m_menu = nullptr;
    bool m_pressed = false;
};

// The tables of the board by area: a tab per area after "Semua", the count line and the cards.
// The chosen area survives reloads while it still has tables.
class DiningTableGrid final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DiningTableGrid)

public:
    using EntryHandler = std::function<void(const DiningTableBoardEntry &)>;

    DiningTableGrid(EntryHandler onOpen, EntryHandler onCancel, QWidget *parent = nullptr);

    void setEntries(const QList<DiningTableBoardEntry> &entries);
    // None means every area.
    void choose(const std::optional<QString> &area);
    [[nodiscard]] std::optional<QString> chosenArea() const;
    [[nodiscard]] QStringList areas() const;
    [[nodiscard]] QList<DiningTableCard *> cards() const { return m_cards; }
    [[nodiscard]] QLabel *countLabel() const { return m_count; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void render();
    [[nodiscard]] bool isTablet() const;

    EntryHandler m_onOpen;
    EntryHandler m_onCancel;
    QList<DiningTableBoardEntry> m_entries;
    std::optional<QString> m_area;
    QHBoxLayout *m_tabs = nullptr;
    QLabel *m_count = nullptr;
    QGridLayout *m_grid = nullptr;
    QList<DiningTableCard *> m_cards;
    std::optional<bool> m_renderedTablet;
};

// The floor board of the operational branch: free tables start a dine-in sale, occupied ones
// load their held order into the cart, and an occupied table's order can be cancelled.
class DiningTablesPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DiningTablesPage)

public:
    static constexpr const char *route = "/diningTablesPage";

    explicit DiningTablesPage(ProviderContainer &container, QWidget *parent = nullptr);

    [[nodiscard]] static QWidget *shellPage(const RoutePageContext &context, QWidget *parent);

    [[nodiscard]] DiningTableGrid *grid() const { return m_grid; }
    void refresh();
    void open(const DiningTableBoardEntry &entry);
    void cancel(const DiningTableBoardEntry &entry);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void render(const QList<DiningTableBoardEntry> &entries);
    void openOccupied(const DiningTableBoardEntry &entry);
    void openFree(const DiningTableBoardEntry &entry);

    ProviderContainer &m_container;
    BdAsyncView *m_async = nullptr;
    QStackedWidget *m_faces = nullptr;
    DiningTableGrid *m_grid = nullptr;
};

// The cashier's table picker: the board as a list in a bottom sheet. The cart's own table stays
// selectable although occupied; other occupied tables are locked. Gives the chosen table, or
// none when the sheet is dismissed.
[[nodiscard]] QFuture<std::optional<DiningTable>>
showDiningTablePicker(QWidget *context, ProviderContainer &container,
                      const std::optional<QString> &currentTableId);
