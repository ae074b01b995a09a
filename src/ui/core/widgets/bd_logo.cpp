/*
 * Shows the brand image in a fixed square, leaving the scaling and drawing to
 * BdBrandImage::paintFitted.
 */
#include "ui/core/widgets/bd_logo.h"

#include "ui/core/widgets/bd_brand_image.h"

#include <QPainter>

BdLogo::BdLogo(int size, QWidget *parent)
    : QWidget(parent)
{
    setFixedSize(size, size);
}

void BdLogo::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    BdBrandImage::paintFitted(painter, rect(), QString::fromLatin1(asset));
}
