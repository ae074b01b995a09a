#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class QLabel;

// A page opened as a new screen over the window of the page that opens it: it covers the window
// and follows its size until it is closed with a result.
namespace PushedPage {

// Runs once when the page closes: true only when the page closed itself with true.
using Closed = std::function<void(bool result)>;

// Asked before the page closes by pop; false keeps it open (the page asks the user itself).
using Guard = std::function<bool()>;

// Takes the page over and shows it on top of `from`'s window.
void push(QWidget *from, QWidget *page, Closed closed = {}, Guard mayClose = {});
// Closes the pushed page that holds `widget` unless its guard says no; nothing when it holds
// none or is closing already.
void pop(QWidget *widget, bool result = false);
// Whether the window may close: every pushed page on it lets go, top first.
[[nodiscard]] bool mayCloseWindow(QWidget *window);
// The pushed page showing on top of the window that holds `widget`, or null.
[[nodiscard]] QWidget *top(const QWidget *widget);

} // namespace PushedPage

// The top bar of a pushed page: a back arrow that closes it, the title, the actions at the end.
class PushedPageBar final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PushedPageBar)

public:
    explicit PushedPageBar(const QString &title, QWidget *parent = nullptr);

    void setTitle(const QString &title);
    [[nodiscard]] QString title() const;
    // The bar takes ownership.
    void addAction(QWidget *action);
    [[nodiscard]] QWidget *backButton() const { return m_back; }

private:
    QWidget *m_back = nullptr;
    QLabel *m_title = nullptr;
    QList<QWidget *> m_actions;
};
