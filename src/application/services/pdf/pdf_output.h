#pragma once

#include <QByteArray>
#include <QString>

// Hands a finished PDF to the system print dialog. The bytes go to the printer as they are,
// whatever the user picks in the dialog.
class PdfPrinter
{
public:
    virtual ~PdfPrinter() = default;
    // False when the user cancels the dialog; throws when printing fails.
    virtual bool print(const QByteArray &pdf, const QString &jobName) = 0;
};

// Hands a finished PDF to the user as a file under the given name.
class PdfSharer
{
public:
    virtual ~PdfSharer() = default;
    // False when the user cancels; throws when the file cannot be written.
    virtual bool share(const QByteArray &pdf, const QString &fileName) = 0;
};
