#pragma once

#include <QWidget>

// The brand on the surface while the application gets ready; also the page of "/".
class SplashPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SplashPage)

public:
    explicit SplashPage(QWidget *parent = nullptr);
};
