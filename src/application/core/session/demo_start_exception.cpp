/*
 * Turns any failure of a demo start into an AppException with a text for the user and a technical
 * one. The cause is rethrown to find its type, and demoFailureMessage later picks the user text
 * out of a stored error.
 */
#include "application/core/session/demo_start_exception.h"

#include "foundation/utils/app_exception.h"
#include "foundation/utils/error_code.h"

namespace {

QString causeText(const std::exception_ptr &cause)
{
    try {
        std::rethrow_exception(cause);
    } catch (const AppException &error) {
        return error.userText();
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
        return QStringLiteral("unknown");
    }
}

// Connection advice only where the connection failed: a refused demo account or a failed seed is
// not the user's connection.
QString userTextFor(DemoPackage package, const std::exception_ptr &cause)
{
    const QString advice = isConnectionFailure(cause)
                               ? QStringLiteral("Periksa koneksi lalu coba lagi.")
                               : QStringLiteral("Coba lagi nanti.");
    // The three-argument arg() fills all places in one pass, so a percent sign within an inserted
    // text is not taken for a placeholder.
    return QStringLiteral("Gagal memulai Demo %1. %2 (kode: %3)")
        .arg(demoPackageLabel(package), advice, errorCode(cause));
}

} // namespace

// Both texts are built from cause while the base is initialised, which comes before the move into
// m_cause.
DemoStartException::DemoStartException(DemoPackage package, std::exception_ptr cause)
    : AppException(userTextFor(package, cause),
                   QStringLiteral("DemoStartException(%1): %2")
                       .arg(demoPackageLabel(package), causeText(cause))
                       .toStdString())
    , m_package(package)
    , m_cause(std::move(cause))
{}

std::optional<QString> demoFailureMessage(const std::exception_ptr &error)
{
    // Rethrowing a null exception pointer is undefined behaviour, so no error is answered here.
    if (!error)
        return std::nullopt;
    try {
        std::rethrow_exception(error);
    } catch (const DemoStartException &demo) {
        return demo.userText();
    } catch (...) {
        return std::nullopt;
    }
}
