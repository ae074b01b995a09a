#pragma once

#include <QWidget>

class BdElidedLabel;
class ConnectionDotBadge;
class ProviderContainer;

// The signed-in user at the end of the top bar: icon with the connection dot, and on tablets the
// name beside it (on phones the name is the tooltip). A tap opens the account page.
class AppBarAccountAction final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppBarAccountAction)

public:
    static constexpr int maxNameWidth = 160;

    explicit AppBarAccountAction(ProviderContainer &container, QWidget *parent = nullptr);

    [[nodiscard]] const QString &name() const { return m_name; }
    [[nodiscard]] bool showsName() const;
    void activate();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void render();

    ProviderContainer &m_container;
    ConnectionDotBadge *m_icon = nullptr;
    BdElidedLabel *m_label = nullptr;
    QString m_name;
};
