/*
 * Gives the print and share providers a default that fails: both build an object whose calls throw
 * an AppException with a message for the user. Until a provider is given another implementation, a
 * caller gets that exception rather than false, which would read as the user cancelling the
 * dialog.
 */
#include "application/services/pdf/pdf_output_providers.h"

#include "foundation/utils/app_exception.h"

namespace {

class UnavailablePdfOutput final : public PdfPrinter, public PdfSharer
{
public:
    bool print(const QByteArray &, const QString &) override
    {
        throw AppException(QStringLiteral("Layanan cetak tidak tersedia."));
    }
    bool share(const QByteArray &, const QString &) override
    {
        throw AppException(QStringLiteral("Layanan berbagi tidak tersedia."));
    }
};

} // namespace

const Provider<std::shared_ptr<PdfPrinter>>
    pdfPrinterProvider(QStringLiteral("pdfPrinterProvider"),
                       [](ProviderRef &) -> std::shared_ptr<PdfPrinter> {
                           return std::make_shared<UnavailablePdfOutput>();
                       });

const Provider<std::shared_ptr<PdfSharer>>
    pdfSharerProvider(QStringLiteral("pdfSharerProvider"),
                      [](ProviderRef &) -> std::shared_ptr<PdfSharer> {
                          return std::make_shared<UnavailablePdfOutput>();
                      });
