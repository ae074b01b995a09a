/*
 * Wraps a given widget as the body of a BdTableFrame and forwards margin and header padding to
 * that frame.
 */
#include "ui/core/widgets/bd_table_shell.h"

#include "ui/core/widgets/bd_table_frame.h"
#include "ui/core/widgets/bd_table_header.h"

#include <QVBoxLayout>

BdTableShell::BdTableShell(const QList<BdColumn> &columns, QWidget *body, QWidget *parent)
    : QWidget(parent)
    , m_frame(new BdTableFrame(columns, this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_frame);
    m_frame->setBody(body, 1);
}

void BdTableShell::setMargin(const QMargins &margin)
{
    m_frame->setMargin(margin);
}

// Reaches the header alone: rows drawn by a delegate keep their own padding, and the columns line
// up only while the side paddings match.
void BdTableShell::setHeaderPadding(const QMargins &padding)
{
    m_frame->header()->setPadding(padding);
}

BdTableHeader *BdTableShell::header() const
{
    return m_frame->header();
}

QWidget *BdTableShell::body() const
{
    return m_frame->body();
}
