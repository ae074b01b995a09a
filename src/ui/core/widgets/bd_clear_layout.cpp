/*
 * Empties a layout by taking its first item until none is left, going into nested layouts before
 * deleting them.
 */
#include "ui/core/widgets/bd_clear_layout.h"

#include <QLayout>
#include <QWidget>

void bdClearLayout(QLayout *layout, BdClear when)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            if (when == BdClear::Now) {
                delete widget;
            } else {
                widget->hide();
                widget->deleteLater();
            }
        } else if (QLayout *inner = item->layout()) {
            bdClearLayout(inner, when);
        }
        // takeAt hands over ownership; for a nested layout this item is the layout itself.
        delete item;
    }
}
