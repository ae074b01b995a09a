#pragma once

#include <QPointer>
#include <QWidget>

// One page at a time filling the stack. A new page covers the old one, sliding in from the right
// when animated, and the old one is deleted once covered.
class RouteStack final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RouteStack)

public:
    explicit RouteStack(QWidget *parent = nullptr);

    // Takes the page over; animated only when there is a page to cover.
    void setPage(QWidget *page, bool animated);
    [[nodiscard]] QWidget *page() const { return m_page; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QPointer<QWidget> m_page;
};
