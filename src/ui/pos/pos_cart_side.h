#pragma once

#include <QWidget>

#include <functional>
#include <optional>

class BdButton;
class BdElidedLabel;
class CartReviewPanel;
class ProviderContainer;
class QLabel;

// Customer and order type (with the dining table) of the order being built.
class PosOrderContextBar final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PosOrderContextBar)

public:
    static constexpr int barHeight = 52;

    explicit PosOrderContextBar(ProviderContainer &container, QWidget *parent = nullptr);

    [[nodiscard]] QString customerText() const;
    [[nodiscard]] QString orderTypeText() const;
    // What a choice in the order-type menu does: "Dine In" with the tables module on goes
    // through the table picker; every other choice sets the type at once.
    void chooseOrderType(int type);

private:
    void refresh();

    ProviderContainer &m_container;
    BdElidedLabel *m_customer = nullptr;
    BdElidedLabel *m_orderType = nullptr;
    QWidget *m_customerIcon = nullptr;
    QWidget *m_orderTypeIcon = nullptr;
};

// The table picker and its binding of the cart; also run by the cashier page's menu.
void pickDiningTable(QWidget *screen, ProviderContainer &container);

// "Pesanan" and the item count over the split face's cart column.
class PosCartHeader final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PosCartHeader)

public:
    explicit PosCartHeader(ProviderContainer &container, QWidget *parent = nullptr);

private:
    QLabel *m_count = nullptr;
    qint64 m_shown = -1;
};

// The cart column of the split face: the review panel with hold and pay, or the empty block with
// both disabled. Rebuilds only when the cart becomes empty or stops being empty.
class PosCartPanel final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PosCartPanel)

public:
    explicit PosCartPanel(ProviderContainer &container, QWidget *parent = nullptr);

private:
    void rebuild();

    ProviderContainer &m_container;
    CartReviewPanel *m_review = nullptr;
    std::optional<bool> m_empty;
};

// The phone face's bottom bar: the count and subtotal opening the cart sheet, and "Bayar".
class PosBottomBar final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PosBottomBar)

public:
    explicit PosBottomBar(ProviderContainer &container, QWidget *parent = nullptr);

    [[nodiscard]] BdButton *payButton() const { return m_pay; }
    void openSheet();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();

    ProviderContainer &m_container;
    QLabel *m_count = nullptr;
    QLabel *m_subtotal = nullptr;
    BdButton *m_pay = nullptr;
};

// The cart sheet's body: the review panel with the pay action only, in a box whose height
// follows the lines and banners.
class PosCartSheet final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PosCartSheet)

public:
    PosCartSheet(ProviderContainer &container, int screenHeight, std::function<void()> pay,
                 QWidget *parent = nullptr);

    [[nodiscard]] CartReviewPanel *review() const { return m_review; }
    // The sheet asks its body for its height: the box's, not the lines' natural one.
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int) const override { return m_boxHeight; }
    [[nodiscard]] QSize sizeHint() const override
    {
        return {QWidget::sizeHint().width(), m_boxHeight};
    }

private:
    void fit();

    ProviderContainer &m_container;
    int m_screenHeight;
    int m_boxHeight = 240;
    CartReviewPanel *m_review = nullptr;
};

// Validates the cart and opens the payment page when it may go on, running `before` first (the
// cart sheet closes); the pay flow of the panel and the bottom bar.
void runPosPayFlow(QWidget *screen, ProviderContainer &container,
                   std::function<void()> before = {});
