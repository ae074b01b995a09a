#pragma once

#include "application/services/pdf/pdf_output.h"

// The system print dialog: the chosen printer gets the PDF itself through the print spooler
// ("lp"), or the chosen output file the same bytes.
class SystemPdfPrinter final : public PdfPrinter
{
public:
    bool print(const QByteArray &pdf, const QString &jobName) override;
};

// Sharing on the desktop: a save dialog that starts in the downloads folder.
class SystemPdfSharer final : public PdfSharer
{
public:
    bool share(const QByteArray &pdf, const QString &fileName) override;
};
