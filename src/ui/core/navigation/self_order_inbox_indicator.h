#pragma once

#include <QWidget>

class ProviderContainer;

// The ringing bell of waiting self-orders: shown while the self-order module is on and at least
// one order waits, badged with the count; a tap opens the inbox.
class SelfOrderInboxIndicator final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SelfOrderInboxIndicator)

public:
    explicit SelfOrderInboxIndicator(ProviderContainer &container, QWidget *parent = nullptr);

    [[nodiscard]] int count() const { return m_count; }
    void activate();

    [[nodiscard]] QSize sizeHint() const override { return {44, 44}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void render();

    ProviderContainer &m_container;
    int m_count = 0;
};
