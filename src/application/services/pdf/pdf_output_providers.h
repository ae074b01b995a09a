#pragma once

#include "application/core/providers/provider_container.h"
#include "application/services/pdf/pdf_output.h"

#include <memory>

// The print dialog and the share (save) dialog. The application puts its dialogs in place at
// start; without them every call fails with a message.
extern const Provider<std::shared_ptr<PdfPrinter>> pdfPrinterProvider;
extern const Provider<std::shared_ptr<PdfSharer>> pdfSharerProvider;
