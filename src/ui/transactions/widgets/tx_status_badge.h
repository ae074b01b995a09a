#pragma once

#include <QRgb>
#include <QString>
#include <QWidget>

#include <optional>

class QPainter;
class QRectF;

// How an order status is shown wherever orders are listed.
struct TxBadgeStyle
{
    QString text;
    QRgb foreground = 0; // text and border
    QRgb fill = 0;

    bool operator==(const TxBadgeStyle &) const = default;
};

// A small bordered label of an order's status: "Selesai", "Pending", "Dibatalkan" in their
// colours, any other status as it is in muted colours; an order without status counts as
// completed.
class TxStatusBadge final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TxStatusBadge)

public:
    explicit TxStatusBadge(const std::optional<QString> &status, QWidget *parent = nullptr);

    [[nodiscard]] static TxBadgeStyle styleOf(const std::optional<QString> &status);
    // The badge's size for its text, and the badge drawn in rect (list delegates use these).
    [[nodiscard]] static QSize sizeFor(const QString &text);
    static void paint(QPainter &painter, const QRectF &rect, const TxBadgeStyle &style);

    [[nodiscard]] const TxBadgeStyle &style() const { return m_style; }
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TxBadgeStyle m_style;
};
