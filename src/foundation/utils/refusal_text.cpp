#include "foundation/utils/refusal_text.h"

#include "foundation/utils/app_exception.h"

namespace {

// Whether `error` is a refusal, with its text: an HTTP failure or a fault says nothing a user can
// act on.
bool refusalOf(const std::exception_ptr &error, QString &text)
{
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const HttpException &) {
        return false;
    } catch (const AppException &refusal) {
        if (!refusal.isRefusal())
            return false;
        text = refusal.userText();
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace

QString refusalTextOr(const std::exception_ptr &error, const QString &fallback)
{
    QString text;
    return refusalOf(error, text) ? text : fallback;
}

QString failureTextOf(const std::exception_ptr &error)
{
    if (!error)
        return {};
    try {
        std::rethrow_exception(error);
    } catch (const AppException &refusal) {
        return refusal.userText();
    } catch (const std::exception &other) {
        return QString::fromUtf8(other.what());
    } catch (...) {
        return {};
    }
}
