#include "ui/checkout/receipt_actions.h"

#include "foundation/utils/app_exception.h"
#include "foundation/utils/run_async.h"
#include "ui/core/widgets/bd_snackbar.h"
#include "application/checkout/order_detail_provider.h"
#include "application/checkout/receipt_documents.h"
#include "application/services/pdf/pdf_output_providers.h"

#include <QPointer>
#include <QPromise>
#include <QWidget>

#include <exception>

namespace {

enum class Output { Print, Share };

QString failureText(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const AppException &e) {
        return e.userText();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
}

// The loaded detail, or none after telling the screen the order is not there.
std::optional<OrderDetail> loadedDetail(QWidget *context, ProviderContainer &container,
                                        const QString &orderId)
{
    const auto notifier = container.read(orderDetailProvider(orderId));
    const AsyncValue<OrderDetail> &state = notifier->state();
    if (!state.hasValue() || state.hasError() || !state.value().order) {
        if (context)
            BdSnackbar::error(context, QStringLiteral("Order tidak ditemukan"));
        return std::nullopt;
    }
    return state.value();
}

QFuture<void> deliver(QWidget *context, ProviderContainer &container, QFuture<QByteArray> built,
                      Output output, const QString &name, const QString &failurePrefix)
{
    QPointer<QWidget> screen(context);
    std::shared_ptr<PdfPrinter> printer = container.read(pdfPrinterProvider);
    std::shared_ptr<PdfSharer> sharer = container.read(pdfSharerProvider);
    return thenOn(
        context, std::move(built),
        [screen, printer, sharer, output, name, failurePrefix](const QFuture<QByteArray> &done) {
            if (!screen)
                return;
            try {
                const QByteArray pdf = resultOf(done);
                // A cancelled dialog is no failure.
                if (output == Output::Print)
                    (void)printer->print(pdf, name);
                else
                    (void)sharer->share(pdf, name);
            } catch (...) {
                if (screen)
                    BdSnackbar::error(screen,
                                      failurePrefix + failureText(std::current_exception()));
            }
        });
}

// The customer receipt once the business texts are read; nothing when the screen went meanwhile.
void deliverReceipt(QWidget *context, ProviderContainer &container, const OrderDetail &detail,
                    Output output, const QString &name, const QString &failurePrefix)
{
    QPointer<QWidget> screen(context);
    QPointer<ProviderContainer> provided(&container);
    whenFinished(ReceiptDocuments::business(container, output == Output::Print), context,
                 [=](const QFuture<ReceiptBusiness> &done) {
                     if (!screen || !provided)
                         return;
                     ReceiptBusiness business;
                     try {
                         business = resultOf(done);
                     } catch (...) {
                         BdSnackbar::error(screen,
                                           failurePrefix + failureText(std::current_exception()));
                         return;
                     }
                     deliver(screen, *provided, ReceiptDocuments::buildReceipt(business, detail),
                             output, name, failurePrefix);
                 });
}

} // namespace

void printNota(QWidget *context, ProviderContainer &container, const QString &orderId)
{
    const std::optional<OrderDetail> detail = loadedDetail(context, container, orderId);
    if (!detail)
        return;
    deliverReceipt(context, container, *detail, Output::Print, detail->order->number,
                   QStringLiteral("Gagal mencetak nota: "));
}

void shareReceipt(QWidget *context, ProviderContainer &container, const QString &orderId)
{
    const std::optional<OrderDetail> detail = loadedDetail(context, container, orderId);
    if (!detail)
        return;
    deliverReceipt(context, container, *detail, Output::Share,
                   ReceiptDocuments::shareFileName(*detail->order),
                   QStringLiteral("Gagal membagikan struk: "));
}

QFuture<void> printOrder(QWidget *context, ProviderContainer &container, const QString &orderId)
{
    const std::optional<OrderDetail> detail = loadedDetail(context, container, orderId);
    if (!detail) {
        QPromise<void> none;
        none.start();
        none.finish();
        return none.future();
    }
    return deliver(context, container, ReceiptDocuments::buildOrderTicket(*detail), Output::Print,
                   detail->order->number, QStringLiteral("Gagal mencetak order: "));
}
