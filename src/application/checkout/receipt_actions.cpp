/*
 * Takes a loaded order detail through building its PDF to the print or share dialog. The two
 * receipt actions first read the business texts and then build, in two steps that share one
 * ReceiptBusiness; the kitchen ticket needs no such texts and is built directly. Each path ends in
 * handOver, which opens the dialog chosen by Handover.
 */
#include "application/checkout/receipt_actions.h"

#include "application/checkout/receipt_documents.h"
#include "application/core/providers/provider_container.h"
#include "application/services/pdf/pdf_output_providers.h"
#include "foundation/utils/run_async.h"

#include <QPointer>

#include <memory>
#include <stdexcept>
#include <utility>

namespace {

enum class Handover { Print, Share };

// The built document to its dialog, on owner's thread while owner lives.
QFuture<void> handOver(ProviderContainer &container, QObject *owner, QFuture<QByteArray> built,
                       Handover handover, const QString &name)
{
    // Both are fetched before the wait, so the continuation does not need the container, which may
    // be gone by then.
    const std::shared_ptr<PdfPrinter> printer = container.read(pdfPrinterProvider);
    const std::shared_ptr<PdfSharer> sharer = container.read(pdfSharerProvider);
    return thenOn(owner, std::move(built),
                  [printer, sharer, handover, name](const QFuture<QByteArray> &done) {
                      // A failed build throws here, so no dialog opens and the error passes to the
                      // returned future.
                      const QByteArray pdf = resultOf(done);
                      if (handover == Handover::Print)
                          (void)printer->print(pdf, name);
                      else
                          (void)sharer->share(pdf, name);
                  });
}

// The customer receipt once the business texts are read afresh.
QFuture<void> handOverReceipt(ProviderContainer &container, QObject *owner, OrderDetail detail,
                              Handover handover, const QString &name)
{
    // The container can be destroyed between the steps, so they hold a guarded pointer instead of
    // a reference.
    const QPointer<ProviderContainer> provided(&container);
    // The first step fills this and the second reads it; the shared pointer keeps it alive between
    // them, so the order of the steps matters.
    auto business = std::make_shared<ReceiptBusiness>();
    return runSteps(
        owner,
        {[provided, owner, business, handover] {
             return thenOn(
                 owner, ReceiptDocuments::business(*provided, handover == Handover::Print),
                 [business](const QFuture<ReceiptBusiness> &read) { *business = resultOf(read); });
         },
         [provided, owner, business, detail = std::move(detail), handover, name] {
             // Without the container there is no printer or sharer to fetch, so the answer fails
             // instead of following a null pointer.
             if (!provided)
                 throw std::runtime_error("the application has closed");
             return handOver(*provided, owner, ReceiptDocuments::buildReceipt(*business, detail),
                             handover, name);
         }});
}

} // namespace

namespace ReceiptActions {

QFuture<void> printNota(ProviderContainer &container, QObject *owner, OrderDetail detail)
{
    // The name is copied out before the detail is moved away below. The order must be present, as
    // it is dereferenced unchecked.
    const QString name = detail.order->number;
    return handOverReceipt(container, owner, std::move(detail), Handover::Print, name);
}

QFuture<void> shareReceipt(ProviderContainer &container, QObject *owner, OrderDetail detail)
{
    const QString name = ReceiptDocuments::shareFileName(*detail.order);
    return handOverReceipt(container, owner, std::move(detail), Handover::Share, name);
}

QFuture<void> printOrder(ProviderContainer &container, QObject *owner, OrderDetail detail)
{
    const QString name = detail.order->number;
    return handOver(container, owner, ReceiptDocuments::buildOrderTicket(std::move(detail)),
                    Handover::Print, name);
}

} // namespace ReceiptActions
