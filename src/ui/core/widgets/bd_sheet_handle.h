#pragma once

#include <QWidget>

// The drag handle on top of a bottom sheet: a 32 x 4 bar with round ends, centred.
class BdSheetHandle final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BdSheetHandle)

public:
    explicit BdSheetHandle(QWidget *parent = nullptr);

    // A column as tall as its content: the handle, then the body, which gives up height first
    // when the sheet is shorter than both. The column takes ownership of the body.
    [[nodiscard]] static QWidget *wrap(QWidget *body, QWidget *parent = nullptr);

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};
