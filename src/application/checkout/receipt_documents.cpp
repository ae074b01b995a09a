/*
 * Gathers what a receipt needs from the settings and runs the PDF building on a worker. The
 * business texts are read in a chain of callbacks that share one promise: first the name, then for
 * print the logo switch, then the logo. Each link either passes on to the next or settles the
 * promise, with its failure or with the finished business. The document functions only map an
 * order detail to ReceiptService; their build versions wrap them in runAsync.
 */
#include "application/checkout/receipt_documents.h"

#include "application/core/providers/provider_container.h"
#include "foundation/utils/run_async.h"
#include "application/checkout/receipt_service.h"
#include "application/settings/settings_providers.h"
#include "application/settings/data/settings_repository.h"
#include "domain/settings/restaurant_settings.h"

#include <QPointer>
#include <QPromise>

#include <exception>
#include <memory>
#include <utility>

namespace {

using Settings = std::shared_ptr<SettingsRepository>;

// Settles the promise with the failure of a finished future and tells whether there was one.
template<typename T, typename U>
bool failed(const QFuture<U> &done, QPromise<T> &promise, U *value = nullptr)
{
    // The stored error is rethrown by resultOf. After a true answer the promise is already
    // finished, so the caller must return without touching it again.
    try {
        U result = resultOf(done);
        if (value)
            *value = std::move(result);
        return false;
    } catch (...) {
        promise.setException(std::current_exception());
        promise.finish();
        return true;
    }
}

} // namespace

QFuture<ReceiptBusiness> ReceiptDocuments::business(ProviderContainer &container, bool forPrint)
{
    auto promise = std::make_shared<QPromise<ReceiptBusiness>>();
    QFuture<ReceiptBusiness> result = promise->future();
    promise->start();
    // Guards the later callbacks, which must not use the container once it has been destroyed.
    const QPointer<ProviderContainer> context = &container;
    const Settings settings = container.read(settingsRepositoryProvider);

    // The success end of the chain: it finishes the promise, so a path may call it once and must
    // then stop.
    const auto finish = [promise](ReceiptBusiness business) {
        promise->addResult(std::move(business));
        promise->finish();
    };
    whenFinished(businessNameOrDefault(container), &container, [=](const QFuture<QString> &name) {
        ReceiptBusiness business;
        if (failed(name, *promise, &business.name))
            return;
        const auto withLogo = [=] {
            // With the container gone the logo cannot be read, so the business is answered with
            // its name alone.
            if (!context)
                return finish(business);
            whenFinished(businessLogo(*context), context.data(),
                         [=](const QFuture<std::optional<QString>> &logo) {
                             // Captured values are const inside the callback, so the logo is
                             // filled into a copy.
                             ReceiptBusiness complete = business;
                             if (!failed(logo, *promise, &complete.logo))
                                 finish(complete);
                         });
        };
        if (!forPrint)
            return withLogo();
        // The settings read runs on a worker, and the captured repository pointer keeps the store
        // alive meanwhile.
        auto printLogo =
            runAsync([settings] { return settings->get(QStringLiteral("receipt_print_logo")); });
        whenFinished(printLogo, context.data(), [=](const QFuture<std::optional<QString>> &done) {
            std::optional<QString> value;
            if (failed(done, *promise, &value))
                return;
            // An unset value does not equal "0", so a tenant without this setting gets the logo;
            // "1" gives it as well.
            if (value == QLatin1String("0"))
                return finish(business);
            withLogo();
        });
    });
    return result;
}

QByteArray ReceiptDocuments::receipt(const ReceiptBusiness &business, const OrderDetail &detail)
{
    // A detail without an order still builds, from a default row, instead of failing.
    return ReceiptService::build({business.name, detail.receiptFooter, detail.receiptHeader,
                                  detail.lines, business.logo, detail.order.value_or(OrderRow())});
}

QByteArray ReceiptDocuments::orderTicket(const OrderDetail &detail)
{
    return ReceiptService::buildOrderTicket(detail.customerName, detail.lines,
                                            detail.order.value_or(OrderRow()));
}

QFuture<ReceiptSeparator> ReceiptDocuments::readSeparator(ProviderContainer &container)
{
    const Settings settings = container.read(settingsRepositoryProvider);
    // Both keys are read on the worker and receiptSeparatorStyleOf decides between them; a failed
    // read fails the future.
    return runAsync([settings] {
        return ReceiptSeparatorX::fromKey(
            receiptSeparatorStyleOf(settings->get(QStringLiteral("receipt_separator_style")),
                                    settings->get(QStringLiteral("receipt_separator"))));
    });
}

QString ReceiptDocuments::shareFileName(const OrderRow &order)
{
    return QStringLiteral("Struk-") + order.number + QStringLiteral(".pdf");
}

QFuture<QByteArray> ReceiptDocuments::buildReceipt(ReceiptBusiness business, OrderDetail detail)
{
    // The worker owns its business and detail, so the caller may drop or change its own at once.
    return runAsync([business = std::move(business), detail = std::move(detail)] {
        return receipt(business, detail);
    });
}

QFuture<QByteArray> ReceiptDocuments::buildOrderTicket(OrderDetail detail)
{
    return runAsync([detail = std::move(detail)] { return orderTicket(detail); });
}
