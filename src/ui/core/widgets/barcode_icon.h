#pragma once

#include <QColor>
#include <QIcon>
#include <QList>
#include <QRectF>
#include <QWidget>

// A barcode glyph of eight bars, drawn in the icon colour (black unless set) at the icon size
// (24 unless set).
class BarcodeIcon final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BarcodeIcon)

public:
    static constexpr int defaultSize = 24;

    explicit BarcodeIcon(QWidget *parent = nullptr);

    void setIconSize(int side);
    void setColor(const QColor &color);
    [[nodiscard]] QColor color() const { return m_color; }

    // The bars in `box`, left to right.
    [[nodiscard]] static QList<QRectF> bars(const QRectF &box);
    static void paint(QPainter &painter, const QRectF &box, const QColor &color);
    // As an icon for buttons that tint their icons.
    [[nodiscard]] static QIcon icon();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color = Qt::black;
};
