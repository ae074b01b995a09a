#pragma once

#include <QList>
#include <QWidget>

#include <functional>

class QGridLayout;

// Cards in rows of equal columns, as many per row as its width allows: (W - (n - 1) x gap) / n
// wide each, n given by the rule for the grid's own width.
class BdWrapGrid final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BdWrapGrid)

public:
    using Columns = std::function<int(int width)>;

    BdWrapGrid(Columns columns, int gap, QWidget *parent = nullptr);

    void addWidget(QWidget *child);
    [[nodiscard]] int columns() const { return m_shown; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void place(int columns);

    Columns m_columns;
    QGridLayout *m_grid = nullptr;
    QList<QWidget *> m_children;
    int m_shown = 1;
};
