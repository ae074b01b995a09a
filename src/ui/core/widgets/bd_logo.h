#pragma once

#include <QWidget>

// The brand mark ("assets/images/logo.png"), scaled to fit whole in a square of `size`.
class BdLogo final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BdLogo)

public:
    static constexpr const char *asset = ":/assets/images/logo.png";

    explicit BdLogo(int size, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
