#pragma once

#include <QPointer>
#include <QWidget>

class QScrollArea;

// A modal sheet rising from the bottom of the context's window: a dimmed scrim over the page,
// then a panel (one drag handle above the body: a handle the body brings is hidden) as tall as
// its content but at most a share of the window's height, the body scrolling beyond that; at most
// 640 wide, centred. A tap on the scrim or Escape dismisses it; either way it deletes itself.
class BdBottomSheet final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BdBottomSheet)

public:
    static constexpr int maxWidth = 640;

    // Takes the body over and shows the sheet at once; the panel is at most maxWidth wide.
    static BdBottomSheet *open(QWidget *context, QWidget *body, double maxHeightShare,
                               int maxWidth = BdBottomSheet::maxWidth);
    // The sheet showing on the context's window, or null.
    [[nodiscard]] static BdBottomSheet *shownOn(const QWidget *context);

    // Takes the header over: it stands between the handle and the body and stays there while
    // the body scrolls. The sheet is as tall as both, up to its share of the window.
    void setHeader(QWidget *header);

    [[nodiscard]] QWidget *body() const { return m_body; }
    [[nodiscard]] QWidget *header() const { return m_header; }
    [[nodiscard]] QScrollArea *bodyScroll() const { return m_scroll; }
    [[nodiscard]] QWidget *panel() const { return m_panel; }
    // Closes the sheet; emits dismissed() once.
    void dismiss();

Q_SIGNALS:
    void dismissed();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    BdBottomSheet(QWidget *host, QWidget *body, double maxHeightShare, int maxWidth);
    void place();

    QWidget *m_panel = nullptr;
    QScrollArea *m_scroll = nullptr;
    QPointer<QWidget> m_body;
    QPointer<QWidget> m_header;
    QPointer<QWidget> m_previousFocus;
    double m_maxHeightShare;
    int m_maxWidth;
    bool m_dismissed = false;
};
