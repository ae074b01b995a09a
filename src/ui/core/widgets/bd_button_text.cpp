/*
 * Doubles each ampersand for Qt's text and halves the pairs to read it back.
 */
#include "ui/core/widgets/bd_button_text.h"

QString bdButtonText(const QString &shown)
{
    return QString(shown).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

QString bdShownText(const QString &buttonText)
{
    return QString(buttonText).replace(QStringLiteral("&&"), QStringLiteral("&"));
}
