#pragma once

#include <QWidget>

#include <functional>

// A read-only field that shows a chosen text (or the caller's prompt, muted) and runs onTap.
class BdPickerField final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BdPickerField)

public:
    using Handler = std::function<void()>;

    explicit BdPickerField(QWidget *parent = nullptr);

    void setText(const QString &text);
    [[nodiscard]] QString text() const { return m_text; }
    // The text is the prompt, not a choice: drawn in the muted colour.
    void setPlaceholder(bool placeholder);
    [[nodiscard]] bool isPlaceholder() const { return m_placeholder; }
    void setOnTap(Handler onTap);
    // Filled with the input fill colour, as a select is; left clear by default.
    void setFilled(bool filled);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void tap();

    QString m_text;
    Handler m_onTap;
    bool m_placeholder = false;
    bool m_filled = false;
    bool m_pressed = false;
};
