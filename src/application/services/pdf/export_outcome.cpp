/*
 * Turns the end of a PDF export into an outcome to show and carries it to the waiting caller
 * through a future.
 */
#include "application/services/pdf/export_outcome.h"

#include "application/services/pdf/pdf_output.h"

#include <QFileInfo>

#include <stdexcept>

ExportOutcome ExportOutcome::saved(const QString &path)
{
    return {Kind::Success, QStringLiteral("Unduhan selesai: ") + QFileInfo(path).fileName()};
}

ExportOutcome ExportOutcome::failed(const QString &text)
{
    return {Kind::Error, text};
}

// Started at construction, so a future taken before settle() is already running.
ExportEnding::ExportEnding()
{
    m_promise.start();
}

QFuture<ExportOutcome> ExportEnding::future()
{
    return m_promise.future();
}

void ExportEnding::settle(const ExportOutcome &outcome)
{
    m_promise.addResult(outcome);
    m_promise.finish();
}

ExportOutcome deliverPdf(const QByteArray &pdf, bool share, const QString &savedPath,
                         const QString &fileName, PdfSharer *sharer)
{
    if (!share)
        return ExportOutcome::saved(savedPath);
    if (!sharer)
        throw std::logic_error("no share dialog");
    (void)sharer->share(pdf, fileName);
    // The default outcome is Silent, whatever share() returned; only an exception reports a
    // failure.
    return {};
}
