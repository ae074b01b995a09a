#pragma once

#include <QStackedWidget>

// What a page shows before its first result: the given skeleton on phones, the kit's loader on
// tablets, switching with the window's size.
class BdResponsiveLoading final : public QStackedWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BdResponsiveLoading)

public:
    // Takes the skeleton over.
    explicit BdResponsiveLoading(QWidget *phoneSkeleton, QWidget *parent = nullptr);

protected:
    void resizeEvent(QResizeEvent *event) override;
};
