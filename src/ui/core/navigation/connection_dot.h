#pragma once

#include <QWidget>

class ProviderContainer;

// Online only when the network is up and the session is not one working on cached credentials.
[[nodiscard]] bool connectionDotOnline(bool networkUp, bool offlineSession);

// A 9 by 9 dot: green when online, red otherwise, ringed in the top bar's colour.
class ConnectionDot final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ConnectionDot)

public:
    static constexpr int side = 9;

    explicit ConnectionDot(ProviderContainer &container, QWidget *parent = nullptr);

    [[nodiscard]] bool isOnline() const { return m_online; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void render();

    ProviderContainer &m_container;
    bool m_online = true;
};

// The child with a ConnectionDot over its top-right corner, 1 beyond its edges.
class ConnectionDotBadge final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ConnectionDotBadge)

public:
    ConnectionDotBadge(ProviderContainer &container, QWidget *child, QWidget *parent = nullptr);

    [[nodiscard]] ConnectionDot *dot() const { return m_dot; }

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *m_child;
    ConnectionDot *m_dot;
};
