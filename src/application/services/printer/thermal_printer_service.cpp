/*
 * Builds small print jobs and passes them to the transport it was given. Building is separate from
 * sending: the static functions return plain bytes and need no printer. The print calls do not
 * connect by themselves, so connect must succeed first for the transport to know its printer.
 */
#include "application/services/printer/thermal_printer_service.h"

#include "foundation/utils/money.h"
#include "application/services/printer/esc_pos_builder.h"

using Align = EscPosBuilder::Align;

ThermalPrinterService::ThermalPrinterService(PrinterDriver driver,
                                             std::shared_ptr<PrinterTransport> transport,
                                             std::optional<QString> address)
    : m_driver(driver)
    , m_transport(std::move(transport))
    , m_address(std::move(address))
{}

bool ThermalPrinterService::ensurePermission()
{
    return m_transport->ensurePermission(m_address);
}

bool ThermalPrinterService::connect()
{
    // Checked from left to right, so the transport is not asked without an address or with an
    // empty one.
    return m_address && !m_address->isEmpty() && m_transport->connect(*m_address);
}

QList<PrinterDeviceInfo> ThermalPrinterService::scanDevices()
{
    return m_transport->scanDevices();
}

QByteArray ThermalPrinterService::testPageBytes()
{
    EscPosBuilder job;
    job.text(QStringLiteral("Brindo"), Align::Center);
    job.text(QStringLiteral("Tes printer berhasil"), Align::Center);
    job.feed(2);
    job.cut();
    return job.bytes();
}

bool ThermalPrinterService::testPrint()
{
    return m_transport->send(testPageBytes());
}

std::optional<QByteArray>
ThermalPrinterService::barcodeLabelBytes(const QList<BarcodeLabelRequest> &requests)
{
    EscPosBuilder job;
    for (const BarcodeLabelRequest &request : requests) {
        const QString code = request.sku.trimmed();
        // Such a request is passed over silently and the rest still print. The code was trimmed
        // first, so one made only of spaces counts as empty.
        if (code.isEmpty() || request.qty <= 0)
            continue;
        const QString title = request.variant && !request.variant->isEmpty()
                                  ? request.name + QStringLiteral(" - ") + *request.variant
                                  : request.name;
        // Repeats the whole label, so a quantity of 3 gives three complete labels in the same job.
        for (int copy = 0; copy < request.qty; ++copy) {
            job.text(title, Align::Center, true);
            job.text(Money::format(request.price), Align::Center, false);
            job.barcode(code);
            // The barcode command prints no text under the bars, so the code is added as a line of
            // its own.
            job.text(code, Align::Center);
            job.feed(2);
        }
    }
    // Must come before the final feed and cut, which would make the job non-empty. One cut ends
    // the whole batch.
    if (job.isEmpty())
        return std::nullopt;
    job.feed(1);
    job.cut();
    return job.bytes();
}

bool ThermalPrinterService::printBarcodeLabels(const QList<BarcodeLabelRequest> &requests)
{
    // The full job is built before sending, so a text that cannot be encoded throws before
    // anything reaches the printer.
    const std::optional<QByteArray> bytes = barcodeLabelBytes(requests);
    return bytes && m_transport->send(*bytes);
}

std::optional<QString> ThermalPrinterService::lastError() const
{
    return m_transport->lastError();
}
