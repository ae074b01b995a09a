#pragma once

#include <QWidget>

// The kit's switch, radio mark and checkbox, drawn only: the row around a mark takes the taps,
// so the mark lets the pointer through. Disabled marks show at the kit's disabled opacity.
class BdMark final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BdMark)

public:
    enum class Kind { Switch, Radio, Checkbox };

    explicit BdMark(Kind kind, QWidget *parent = nullptr);

    [[nodiscard]] Kind kind() const { return m_kind; }
    void setChecked(bool checked);
    [[nodiscard]] bool isChecked() const { return m_checked; }

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Kind m_kind;
    bool m_checked = false;
};
