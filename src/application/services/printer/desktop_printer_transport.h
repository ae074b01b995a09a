#pragma once

#include "application/services/printer/printer_transport.h"

#include <mutex>

// The desktop's printer transport. A Bluetooth address (or none) is answered in the negative:
// this build has no Bluetooth stack. A network printer ("tcp://host:port", port 9100 when none)
// gets the bytes over TCP, and a USB or serial printer through its device file
// (/dev/usb/lpN, /dev/ttyUSBN, /dev/ttyACMN); no other path is ever opened.
class DesktopPrinterTransport final : public PrinterTransport
{
public:
    bool ensurePermission(const std::optional<QString> &address) override;
    bool connect(const QString &address) override;
    QList<PrinterDeviceInfo> scanDevices() override;
    bool send(const QByteArray &bytes) override;
    [[nodiscard]] std::optional<QString> lastError() const override;

    // True for the addresses this transport can reach.
    [[nodiscard]] static bool isReachable(const QString &address);

private:
    bool write(const QString &address, const QByteArray &bytes);
    void fail(const QString &error);

    mutable std::mutex m_mutex;
    std::optional<QString> m_address;
    std::optional<QString> m_lastError;
};
