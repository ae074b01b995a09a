#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

// Pages filling the stack, the top one showing. A page set in place of the others covers them,
// sliding in from the right when animated, and they are deleted once covered; a pushed page
// keeps the ones under it, hidden, until it is popped.
class RouteStack final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RouteStack)

public:
    explicit RouteStack(QWidget *parent = nullptr);

    // Takes the page over in place of every page; animated only when there is a page to cover.
    void setPage(QWidget *page, bool animated);
    // Takes the page over on top of the current one.
    void pushPage(QWidget *page, bool animated);
    // Deletes the top page and shows the one under it; nothing when there is none.
    void popPage();
    [[nodiscard]] QWidget *page() const { return m_pages.isEmpty() ? nullptr : m_pages.last(); }
    [[nodiscard]] int depth() const { return int(m_pages.size()); }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void show(QWidget *page);

    QList<QPointer<QWidget>> m_pages;
};
