#pragma once

#include <QByteArray>
#include <QFuture>
#include <QPromise>
#include <QString>

class PdfSharer;

// What an export action shows when an export ends: nothing, a success or an error message.
struct ExportOutcome
{
    enum class Kind { Silent, Success, Error };

    Kind kind = Kind::Silent;
    QString text{};

    bool operator==(const ExportOutcome &) const = default;

    // "Unduhan selesai: " and the name of the file at path.
    [[nodiscard]] static ExportOutcome saved(const QString &path);
    [[nodiscard]] static ExportOutcome failed(const QString &text);
};

// Settles an export's future once, with the outcome of its last step.
class ExportEnding
{
public:
    ExportEnding();

    [[nodiscard]] QFuture<ExportOutcome> future();
    void settle(const ExportOutcome &outcome);

private:
    QPromise<ExportOutcome> m_promise;
};

// The last step of a PDF export, on the share dialog's thread: a saved document reports the file
// at savedPath; a shared one goes to the dialog under fileName, where a cancel is no failure and
// shows nothing. Throws when there is no dialog or sharing fails.
[[nodiscard]] ExportOutcome deliverPdf(const QByteArray &pdf, bool share, const QString &savedPath,
                                       const QString &fileName, PdfSharer *sharer);
