#pragma once

#include "domain/stock/stock_filter.h"

#include <QAbstractButton>
#include <QWidget>

#include <functional>

class BdRadioGroup;
class BdTextField;
class ProviderContainer;
class QLabel;
class QPushButton;
class QTimer;
class QVBoxLayout;

// Edits the shared stock filter: category, level and a custom balance range. Every choice is
// written at once; the range after a 350 ms pause in typing.
class StockFilterDrawer final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StockFilterDrawer)

public:
    static constexpr int rangeDelayMs = 350;

    // onClose: how the close icon closes the drawer; none closes the shell's end drawer.
    StockFilterDrawer(ProviderContainer &container, std::function<void()> onClose = {},
                      QWidget *parent = nullptr);

    [[nodiscard]] QPushButton *resetButton() const { return m_reset; }
    [[nodiscard]] QAbstractButton *closeButton() const { return m_close; }
    [[nodiscard]] BdRadioGroup *levels() const { return m_levels; }
    [[nodiscard]] QWidget *rangeRow() const { return m_range; }
    [[nodiscard]] BdTextField *minField() const { return m_min; }
    [[nodiscard]] BdTextField *maxField() const { return m_max; }
    // The pending range timer; tests fire it by hand.
    [[nodiscard]] QTimer *rangeTimer() const { return m_timer; }

    void reset();
    void close();

protected:
    void hideEvent(QHideEvent *event) override;

private:
    void render();
    void renderCategories();
    void applyCustom();
    void onRangeChanged();
    void setFilter(const StockFilter &filter);
    [[nodiscard]] StockFilter filter() const;

    ProviderContainer &m_container;
    std::function<void()> m_onClose;
    QPushButton *m_reset = nullptr;
    QAbstractButton *m_close = nullptr;
    BdRadioGroup *m_categories = nullptr;
    BdRadioGroup *m_levels = nullptr;
    QWidget *m_range = nullptr;
    BdTextField *m_min = nullptr;
    BdTextField *m_max = nullptr;
    QTimer *m_timer = nullptr;
};

// The tune icon that opens the filter; it takes the primary colour and a dot while the filter
// is active.
class StockFilterButton final : public QAbstractButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StockFilterButton)

public:
    explicit StockFilterButton(ProviderContainer &container, QWidget *parent = nullptr);

    [[nodiscard]] bool showsDot() const { return m_active; }
    [[nodiscard]] QSize sizeHint() const override { return {36, 36}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ProviderContainer &m_container;
    bool m_active = false;
};

// The side panel the filter shows in on tablets: 360 px at the window's right edge over a
// barrier; a click outside closes it.
class StockFilterPanel final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StockFilterPanel)

public:
    static constexpr int panelWidth = 360;

    StockFilterPanel(ProviderContainer &container, QWidget *window);

    [[nodiscard]] StockFilterDrawer *drawer() const { return m_drawer; }
    // Slides out, then deletes itself.
    void dismiss();
    [[nodiscard]] static StockFilterPanel *shownOn(const QWidget *window);

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void place(double t);

    QWidget *m_panel = nullptr;
    StockFilterDrawer *m_drawer = nullptr;
    double m_t = 0;
    bool m_closing = false;
};

// Tablets: the side panel over the window. Elsewhere: the end drawer of the enclosing shell;
// nothing outside one.
void openStockFilter(QWidget *context, ProviderContainer &container);
