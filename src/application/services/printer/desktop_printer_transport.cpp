/*
 * Sends raw print jobs either to a device file or to a TCP socket, chosen by the form of the
 * address. Connecting only checks and remembers an address; each send opens the device or socket
 * anew and closes it afterwards. The remembered address and the last error are shared between
 * threads under one mutex, which is not held during device or network work.
 */
#include "application/services/printer/desktop_printer_transport.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QUrl>

namespace {

// Applies to each wait separately, so a large job over a slow link may take longer in total.
constexpr int timeoutMs = 4000;

// Compiled once and then shared. The number has one to three digits: /dev/usb/lp0 matches,
// /dev/usb/lp1000 does not.
const QRegularExpression &devicePattern()
{
    static const QRegularExpression pattern(
        QStringLiteral("^/dev/(usb/lp[0-9]{1,3}|ttyUSB[0-9]{1,3}|ttyACM[0-9]{1,3})$"));
    return pattern;
}

std::optional<QUrl> networkAddress(const QString &address)
{
    const QUrl url(address, QUrl::StrictMode);
    // A path is refused, even a lone trailing slash. The argument of port() is the value used when
    // the address names none, and an explicit port 0 is rejected.
    if (!url.isValid() || url.scheme() != QLatin1String("tcp") || url.host().isEmpty()
        || !url.path().isEmpty() || url.port(9100) < 1 || url.port(9100) > 65535)
        return std::nullopt;
    return url;
}

bool isDevice(const QString &address)
{
    return devicePattern().match(address).hasMatch();
}

} // namespace

bool DesktopPrinterTransport::isReachable(const QString &address)
{
    return isDevice(address) || networkAddress(address).has_value();
}

// Takes m_mutex itself, so a caller must not hold it: std::mutex is not recursive and would
// deadlock.
void DesktopPrinterTransport::fail(const QString &error)
{
    const std::lock_guard lock(m_mutex);
    m_lastError = error;
}

bool DesktopPrinterTransport::ensurePermission(const std::optional<QString> &address)
{
    // Only Bluetooth needs a grant, and there is none to ask for here.
    return address && isReachable(*address);
}

// Does not contact a network printer; one that is switched off shows up only in send. When this
// returns false, the earlier address stays in use.
bool DesktopPrinterTransport::connect(const QString &address)
{
    if (!isReachable(address))
        return false;
    if (isDevice(address) && !QFile::exists(address)) {
        fail(QStringLiteral("Printer %1 tidak ditemukan.").arg(address));
        return false;
    }
    const std::lock_guard lock(m_mutex);
    m_address = address;
    m_lastError.reset();
    return true;
}

QList<PrinterDeviceInfo> DesktopPrinterTransport::scanDevices()
{
    QList<PrinterDeviceInfo> found;
    const auto add = [&found](const QString &folder, const QStringList &patterns) {
        const QDir dir(folder);
        // QDir::System is needed because device nodes are not regular files and would otherwise be
        // left out.
        for (const QString &name :
             dir.entryList(patterns, QDir::System | QDir::Files, QDir::Name)) {
            const QString path = dir.filePath(name);
            // The wildcards are looser than the address pattern, so this drops names that connect
            // would refuse.
            if (isDevice(path))
                found.append({path, name});
        }
    };
    add(QStringLiteral("/dev/usb"), {QStringLiteral("lp*")});
    add(QStringLiteral("/dev"), {QStringLiteral("ttyUSB*"), QStringLiteral("ttyACM*")});
    return found;
}

bool DesktopPrinterTransport::send(const QByteArray &bytes)
{
    std::optional<QString> address;
    {
        // Copies the address and releases the lock before writing, since write can call fail,
        // which locks again.
        const std::lock_guard lock(m_mutex);
        address = m_address;
    }
    return address && write(*address, bytes);
}

bool DesktopPrinterTransport::write(const QString &address, const QByteArray &bytes)
{
    if (isDevice(address)) {
        QFile device(address);
        // Unbuffered, so the result of write reflects the device itself; a partial write counts as
        // failure.
        if (!device.open(QIODevice::WriteOnly | QIODevice::Unbuffered)
            || device.write(bytes) != bytes.size()) {
            fail(device.errorString());
            return false;
        }
        return true;
    }
    const std::optional<QUrl> url = networkAddress(address);
    if (!url)
        return false;
    QTcpSocket socket;
    socket.connectToHost(url->host(), static_cast<quint16>(url->port(9100)));
    if (!socket.waitForConnected(timeoutMs)) {
        fail(socket.errorString());
        return false;
    }
    qint64 written = 0;
    // The socket may accept fewer bytes than offered, so the loop continues from the first byte
    // not yet taken.
    while (written < bytes.size()) {
        const qint64 chunk = socket.write(bytes.constData() + written, bytes.size() - written);
        if (chunk < 0 || !socket.waitForBytesWritten(timeoutMs)) {
            fail(socket.errorString());
            return false;
        }
        written += chunk;
    }
    socket.disconnectFromHost();
    // Closing may finish at once, and then there is nothing to wait for. The outcome of the wait
    // does not change the result, as the bytes were already written.
    if (socket.state() != QAbstractSocket::UnconnectedState)
        socket.waitForDisconnected(timeoutMs);
    return true;
}

std::optional<QString> DesktopPrinterTransport::lastError() const
{
    const std::lock_guard lock(m_mutex);
    return m_lastError;
}
