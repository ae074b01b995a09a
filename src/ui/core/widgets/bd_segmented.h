#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <functional>

class QVariantAnimation;

struct BdSegment
{
    QVariant value;
    QString label;
};

// A 40-px track of segments; the one whose value equals value() is filled. A tap reports the
// segment's value, also when it is already chosen. Given room, the segments share the width
// equally; as wide as their labels when the row around them is not bounded.
class BdSegmented final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BdSegmented)

public:
    using Handler = std::function<void(const QVariant &)>;

    explicit BdSegmented(QWidget *parent = nullptr);

    void setSegments(QList<BdSegment> segments);
    void setValue(const QVariant &value);
    [[nodiscard]] QVariant value() const { return m_value; }
    void setOnChanged(Handler onChanged);

    [[nodiscard]] int chosenIndex() const;
    [[nodiscard]] QRect segmentRect(int index) const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    [[nodiscard]] QList<double> naturalWidths() const;
    [[nodiscard]] QList<QRectF> segmentRects() const;
    [[nodiscard]] int segmentAt(QPoint point) const;

    QList<BdSegment> m_segments;
    QVariant m_value;
    Handler m_onChanged;
    QVariantAnimation *m_fade = nullptr;
    int m_previous = -1;
    int m_pressed = -1;
};
