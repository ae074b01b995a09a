/*
 * Nests the layouts of a form page: the page's column holds an optional title bar and a scroll
 * area, which holds one card with the column for the fields.
 */
#include "ui/account/account_form_frame.h"

#include "ui/core/navigation/pushed_page.h"
#include "ui/core/widgets/bd_card.h"

#include <QScrollArea>
#include <QVBoxLayout>

QVBoxLayout *accountFormFrame(QWidget *page, const QString &pushedTitle, bool inShell)
{
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (!inShell)
        column->addWidget(new PushedPageBar(pushedTitle, page));
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *scrolled = new QWidget;
    auto *scrolledColumn = new QVBoxLayout(scrolled);
    scrolledColumn->setContentsMargins(16, 16, 16, 16);
    auto *card = new BdCard;
    auto *body = new QWidget;
    auto *fields = new QVBoxLayout(body);
    fields->setContentsMargins(0, 0, 0, 0);
    fields->setSpacing(12);
    card->setChild(body);
    scrolledColumn->addWidget(card);
    // The stretch takes the spare height, so the card stays at the top.
    scrolledColumn->addStretch(1);
    // The content has its layout before setWidget is called, as QScrollArea needs it to.
    scroll->setWidget(scrolled);
    column->addWidget(scroll, 1);
    return fields;
}
