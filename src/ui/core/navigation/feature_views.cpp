/*
 * Builds a page of a title bar above an empty body; the page is created without a parent, so the
 * caller takes it over.
 */
#include "ui/core/navigation/feature_views.h"

#include "ui/core/navigation/pushed_page.h"

#include <QVBoxLayout>

QWidget *standInPage(const QString &title)
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("standInPage"));
    page->setAutoFillBackground(true);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new PushedPageBar(title));
    column->addStretch(1);
    return page;
}
