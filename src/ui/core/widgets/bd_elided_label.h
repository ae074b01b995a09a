#pragma once

#include "ui/core/theme/app_theme.h"

#include <QWidget>

#include <optional>

class QPainter;

// Text in a style of the current theme, wrapped on at most maxLines lines, the last one cut with
// an ellipsis when the text does not fit.
class BdElidedLabel final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BdElidedLabel)

public:
    explicit BdElidedLabel(AppTextRole role, int maxLines = 1, QWidget *parent = nullptr);

    void setText(const QString &text);
    [[nodiscard]] const QString &text() const { return m_text; }
    void setTone(AppTextTone tone);
    void setRole(AppTextRole role);
    // Overrides the style's weight (100..900).
    void setWeight(int weight);
    void setLetterSpacing(double pixels);
    void setItalic(bool italic);
    void setMaxLines(int maxLines);
    [[nodiscard]] int maxLines() const { return m_maxLines; }
    [[nodiscard]] QFont textFont() const;
    // The lines as drawn at `width`.
    [[nodiscard]] QStringList linesAt(int width) const;
    // `text` broken into at most maxLines lines of `width` in `font`, the last one cut with an
    // ellipsis when the text goes on; a word longer than a line breaks inside it.
    [[nodiscard]] static QStringList lines(const QString &text, const QFont &font, int width,
                                           int maxLines);
    // Draws `lines` from the top of `box`, one line height apart, in the painter's font and pen.
    static void paintLines(QPainter &painter, const QRect &box, const QStringList &lines);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    AppTextRole m_role;
    AppTextTone m_tone = AppTextTone::Default;
    std::optional<int> m_weight;
    double m_letterSpacing = 0;
    bool m_italic = false;
    int m_maxLines;
};
