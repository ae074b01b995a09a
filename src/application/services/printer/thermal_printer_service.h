#pragma once

#include "application/services/printer/printer_driver.h"
#include "application/services/printer/printer_transport.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

// One barcode label request: `qty` copies of the label of `sku`.
struct BarcodeLabelRequest
{
    QString name;
    qint64 price = 0;
    int qty = 0;
    QString sku;
    std::optional<QString> variant;
};

// Prints the test page and barcode labels as ESC/POS jobs through the transport. Receipts and
// kitchen tickets go through the print dialog instead. Every call blocks.
class ThermalPrinterService final
{
public:
    ThermalPrinterService(PrinterDriver driver, std::shared_ptr<PrinterTransport> transport,
                          std::optional<QString> address);

    [[nodiscard]] PrinterDriver driver() const { return m_driver; }
    bool ensurePermission();
    // Connects the transport to the saved printer; false without one.
    bool connect();
    [[nodiscard]] QList<PrinterDeviceInfo> scanDevices();
    // True when the test page was sent.
    bool testPrint();
    // True when the labels were sent; false without sending when every request is skipped.
    // Throws AppException when a text cannot be encoded.
    bool printBarcodeLabels(const QList<BarcodeLabelRequest> &requests);
    [[nodiscard]] std::optional<QString> lastError() const;

    [[nodiscard]] static QByteArray testPageBytes();
    // None when every request is skipped.
    [[nodiscard]] static std::optional<QByteArray>
    barcodeLabelBytes(const QList<BarcodeLabelRequest> &requests);

private:
    PrinterDriver m_driver;
    std::shared_ptr<PrinterTransport> m_transport;
    std::optional<QString> m_address;
};
