#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// One printer a scan found: the address to save and a name to show.
struct PrinterDeviceInfo
{
    QString address;
    QString name;

    bool operator==(const PrinterDeviceInfo &) const = default;
};

// How a job reaches the printer. Every call blocks; run it off the GUI thread.
class PrinterTransport
{
public:
    virtual ~PrinterTransport() = default;
    // Whatever the platform must grant before a scan or a connection.
    virtual bool ensurePermission(const std::optional<QString> &address) = 0;
    virtual bool connect(const QString &address) = 0;
    virtual QList<PrinterDeviceInfo> scanDevices() = 0;
    virtual bool send(const QByteArray &bytes) = 0;
    [[nodiscard]] virtual std::optional<QString> lastError() const = 0;
};
