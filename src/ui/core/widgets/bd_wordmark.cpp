/*
 * Draws the wordmark image that suits the current theme, scaled to a fixed height. The asset is
 * chosen afresh in sizeHint() and paintEvent(), so both follow AppTheme::current() without stored
 * state.
 */
#include "ui/core/widgets/bd_wordmark.h"

#include "ui/core/theme/app_theme.h"
#include "ui/core/widgets/bd_brand_image.h"

#include <QPainter>

BdWordmark::BdWordmark(int height, QWidget *parent)
    : QWidget(parent)
    , m_height(height)
{
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QString BdWordmark::assetForTheme()
{
    return QString::fromLatin1(AppTheme::current().brightness() == Brightness::Dark ? darkAsset
                                                                                    : lightAsset);
}

QSize BdWordmark::sizeHint() const
{
    const QSize image = BdBrandImage::load(assetForTheme()).size();
    // Guards the division below. Otherwise the width keeps the image's proportions: 400 x 100 at
    // height 32 gives 128.
    if (image.isEmpty())
        return {m_height, m_height};
    return {int(double(image.width()) * m_height / image.height()), m_height};
}

void BdWordmark::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    BdBrandImage::paintFitted(painter, rect(), assetForTheme());
}
