#pragma once

#include "domain/sale/cart_line.h"
#include "domain/products/product_models.h"

#include <QHash>
#include <QLineEdit>
#include <QWidget>

#include <optional>

class BdIconButton;
class QAbstractButton;
class BdTextField;
class PosAddFlow;
class ProviderContainer;
class QLabel;
class QScrollArea;
class QTimer;
class QVBoxLayout;
class RetailPaymentPanel;
struct Item;

// The quantity of one cart line, committed when the field loses the focus; Enter only takes the
// focus away. A bad entry puts the line's qty back.
class RetailQtyField final : public QLineEdit
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RetailQtyField)

public:
    RetailQtyField(ProviderContainer &container, const QString &itemId, qint64 qty,
                   bool stockTracked, QWidget *parent = nullptr);

    // A rebuilt row: the text follows the line unless the cashier is typing in it.
    void showQty(qint64 qty, bool stockTracked);

protected:
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void commit();
    [[nodiscard]] qint64 currentQty() const;

    ProviderContainer &m_container;
    QString m_itemId;
    bool m_stockTracked = false;
};

// The cart's lines as a table with editable quantities. Rows are kept per item, so a row keeps
// its quantity field while other lines come and go.
class RetailCartTable final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RetailCartTable)

public:
    explicit RetailCartTable(ProviderContainer &container, QWidget *parent = nullptr);

    [[nodiscard]] RetailQtyField *qtyField(const QString &itemId) const;
    // The row's minus, plus and delete buttons.
    [[nodiscard]] QAbstractButton *stepButton(const QString &itemId, int step) const;
    [[nodiscard]] QLabel *emptyLabel() const { return m_empty; }

private:
    struct Row;

    void refresh();
    Row *makeRow(const CartLine &line);
    void fillRow(Row &row, int position, const CartLine &line);

    ProviderContainer &m_container;
    QLabel *m_empty = nullptr;
    QScrollArea *m_scroll = nullptr;
    QVBoxLayout *m_rowsLayout = nullptr;
    QHash<QString, Row *> m_rows;
    QList<CartLine> m_shownLines;
    bool m_filled = false;
};

// The keyboard-and-scanner face of the till: one search field for names and scanned codes, the
// cart table under it and the payment panel beside it. A scanner types the code and ends it
// with Enter.
class RetailPosView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RetailPosView)

public:
    static constexpr int panelWidth = 360;
    static constexpr int searchDelayMs = 250;
    static constexpr int resultLimit = 12;

    explicit RetailPosView(ProviderContainer &container, QWidget *parent = nullptr);

    [[nodiscard]] BdTextField *searchField() const { return m_search; }
    [[nodiscard]] QWidget *resultPanel() const { return m_resultPanel; }
    [[nodiscard]] const QList<ProductListItem> &results() const { return m_results; }
    [[nodiscard]] RetailCartTable *table() const { return m_table; }
    [[nodiscard]] RetailPaymentPanel *panel() const { return m_panel; }

    // Picking a listed product, as a tap on its result row does.
    void selectProduct(const ProductListItem &product);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void onSearchChanged(const QString &text);
    void runSearch(const QString &text);
    void onSearchSubmitted(const QString &text);
    // Searches the text and picks its first match; says that nothing matches otherwise.
    void takeFirstMatch(const QString &text);
    void addItem(const Item &item, const QString &productName,
                 const std::optional<QString> &variant);
    void resetSearch();
    void refocusSearch();
    void refreshResults();
    void placeResults();
    void setTillBusy(bool busy);

    ProviderContainer &m_container;
    PosAddFlow *m_flow = nullptr;
    BdTextField *m_search = nullptr;
    BdIconButton *m_clear = nullptr;
    QTimer *m_timer = nullptr;
    QWidget *m_tableHost = nullptr;
    QWidget *m_resultPanel = nullptr;
    QVBoxLayout *m_resultLayout = nullptr;
    RetailCartTable *m_table = nullptr;
    RetailPaymentPanel *m_panel = nullptr;
    QList<ProductListItem> m_results;
    // The trimmed text m_results were found for.
    QString m_resultsFor;
    QString m_pendingText;
    bool m_searching = false;
};
