#pragma once

#include <QImage>
#include <QPointF>
#include <QStringList>
#include <QWidget>

class QLabel;
class QStackedWidget;

// One photo of the viewer: fitted inside the page and centred, zoomed with the wheel or a pinch
// and panned by dragging while zoomed; "Berkas tidak ditemukan" when its file cannot be read.
class AttachmentImageView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AttachmentImageView)

public:
    static constexpr double maxZoom = 5.0;

    explicit AttachmentImageView(const QString &path, QWidget *parent = nullptr);

    [[nodiscard]] bool isLoaded() const { return m_loaded; }
    [[nodiscard]] bool isBroken() const { return m_loaded && m_image.isNull(); }
    [[nodiscard]] double zoom() const { return m_zoom; }
    // Zooms by a factor around a point of the view, between fitted and maxZoom.
    void zoomBy(double factor, QPointF around);
    void resetZoom();

Q_SIGNALS:
    // A sideways drag of a photo that is not zoomed: -1 towards the previous, 1 the next.
    void swiped(int direction);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    [[nodiscard]] QRectF fittedRect() const;
    void clampPan();

    QImage m_image;
    bool m_loaded = false;
    double m_zoom = 1.0;
    QPointF m_pan;
    QPointF m_pressAt;
    QPointF m_lastMove;
    bool m_dragging = false;
};

// The photos of an order full screen on black, paged sideways (arrow keys or a drag) from the
// one tapped. The title names the tapped photo's place, set when the viewer opens.
class AttachmentViewerPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AttachmentViewerPage)

public:
    AttachmentViewerPage(const QStringList &paths, int start, QWidget *parent = nullptr);

    [[nodiscard]] QString title() const;
    [[nodiscard]] int currentIndex() const;
    [[nodiscard]] AttachmentImageView *currentView() const;
    void showPage(int index);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QLabel *m_title = nullptr;
    QStackedWidget *m_pages = nullptr;
};
