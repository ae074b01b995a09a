#include "foundation/utils/refusal_text.h"

#include "foundation/utils/app_exception.h"

QString refusalTextOr(const std::exception_ptr &error, const QString &fallback)
{
    if (!error)
        return fallback;
    try {
        std::rethrow_exception(error);
    } catch (const HttpException &) {
        return fallback;
    } catch (const AppException &refusal) {
        return refusal.userText();
    } catch (...) {
        return fallback;
    }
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
