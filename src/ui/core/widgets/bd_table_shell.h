#pragma once

#include "ui/core/widgets/bd_column.h"

#include <QMargins>
#include <QWidget>

class BdTableFrame;
class BdTableHeader;

// The kit table's frame and header with a body of the page's choosing under them, usually a
// BdInfiniteList whose rows are drawn by a BdTableRowDelegate; the body takes the height left.
class BdTableShell final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BdTableShell)

public:
    // The shell takes ownership of the body.
    BdTableShell(const QList<BdColumn> &columns, QWidget *body, QWidget *parent = nullptr);

    void setMargin(const QMargins &margin);
    void setHeaderPadding(const QMargins &padding);

    [[nodiscard]] BdTableHeader *header() const;
    [[nodiscard]] QWidget *body() const;

private:
    BdTableFrame *m_frame = nullptr;
};
