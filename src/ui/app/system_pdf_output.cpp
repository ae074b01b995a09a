/*
 * Hands finished PDF bytes to the desktop, either to a printer or to a file the user picks. Both
 * ways ask with a modal dialog first and return false when the user cancels, while a failure after
 * that is thrown as an AppException with a message. File output from either one goes through the
 * same write helper.
 */
#include "ui/app/system_pdf_output.h"

#include "foundation/utils/app_exception.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

void writeFile(const QString &path, const QByteArray &bytes)
{
    // QSaveFile writes to a temporary file and replaces the target on commit, so a failed write
    // leaves an existing file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw AppException(QStringLiteral("File %1 tidak dapat ditulis: %2")
                               .arg(QFileInfo(path).fileName(), file.errorString()));
}

} // namespace

bool SystemPdfPrinter::print(const QByteArray &pdf, const QString &jobName)
{
    QPrinter printer;
    printer.setDocName(jobName);
    QPrintDialog dialog(&printer, QApplication::activeWindow());
    dialog.setWindowTitle(QStringLiteral("Cetak"));
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // An output file name means the user chose to print to a file, so the spooler is not needed.
    if (!printer.outputFileName().isEmpty()) {
        writeFile(printer.outputFileName(), pdf);
        return true;
    }
    const QString spooler = QStandardPaths::findExecutable(QStringLiteral("lp"));
    if (spooler.isEmpty())
        throw AppException(QStringLiteral("Layanan cetak sistem (lp) tidak tersedia."));
    // Arguments go to the program as they are: no shell reads the printer or job name.
    QProcess process;
    // The closing "-" makes lp read the document from standard input, so no temporary file is
    // needed.
    process.start(spooler, {QStringLiteral("-d"), printer.printerName(), QStringLiteral("-t"),
                            jobName, QStringLiteral("-n"), QString::number(printer.copyCount()),
                            QStringLiteral("-")});
    if (!process.waitForStarted(5000))
        throw AppException(QStringLiteral("Layanan cetak sistem tidak dapat dijalankan."));
    process.write(pdf);
    // Closing the channel marks the end of the document; without it lp would keep waiting for
    // input until the wait below ran out.
    process.closeWriteChannel();
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        // What lp wrote to its error output becomes the message, with a general one when it wrote
        // nothing.
        const QString reason = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
        throw AppException(reason.isEmpty() ? QStringLiteral("Pencetak menolak dokumen.") : reason);
    }
    return true;
}

bool SystemPdfSharer::share(const QByteArray &pdf, const QString &fileName)
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QDir().mkpath(folder);
    const QString path = QFileDialog::getSaveFileName(
        QApplication::activeWindow(), QStringLiteral("Bagikan"), QDir(folder).filePath(fileName),
        QStringLiteral("PDF (*.pdf)"));
    if (path.isEmpty())
        return false;
    writeFile(path, pdf);
    return true;
}
