#pragma once

#include <QStackedWidget>
#include <QWidget>

class BdElidedLabel;
class QFrame;
class QLabel;

// The stock route's own page stack: the stock page at the bottom and the pages it opens over
// it (stock cards, a card, an item's history), each popped by its back arrow.
class StockPageStack final : public QStackedWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StockPageStack)

public:
    explicit StockPageStack(QWidget *root, QWidget *parent = nullptr);

    // The stack around widget, or null.
    [[nodiscard]] static StockPageStack *of(QWidget *widget);
    // Shows the page over the others; the stack takes ownership.
    void push(QWidget *page);
    // Deletes the top page; the root stays.
    void pop();
    [[nodiscard]] QWidget *top() const { return currentWidget(); }
    [[nodiscard]] int depth() const { return count(); }
};

// A page pushed on the stock stack: a top bar with the back arrow, the title and an optional
// muted second line, the body under it and an optional floating action at its bottom right.
class StockSubPage : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StockSubPage)

public:
    StockSubPage(const QString &title, const QString &subtitle, QWidget *parent = nullptr);

    [[nodiscard]] QString title() const;
    [[nodiscard]] QLabel *titleLabel() const { return m_title; }
    [[nodiscard]] BdElidedLabel *subtitleLabel() const { return m_subtitle; }
    [[nodiscard]] QWidget *backButton() const { return m_back; }

protected:
    void setBody(QWidget *body);
    void addBarAction(QWidget *action);
    void setFloatingAction(QWidget *action);
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeFloating();

    QWidget *m_bar = nullptr;
    QWidget *m_back = nullptr;
    QLabel *m_title = nullptr;
    BdElidedLabel *m_subtitle = nullptr;
    QWidget *m_floating = nullptr;
};

// A 1-px horizontal line in the outline colour.
[[nodiscard]] QFrame *stockDivider(QWidget *parent);
