/*
 * Maps the driver kind to its stored key and back, so that every key written here reads back as
 * the same driver.
 */
#include "application/services/printer/printer_driver.h"

QString PrinterDriverX::key(PrinterDriver driver)
{
    switch (driver) {
    case PrinterDriver::BleStandard:
        return QStringLiteral("ble_standard");
    case PrinterDriver::BleIssc:
        return QStringLiteral("ble_issc");
    case PrinterDriver::Classic:
        break;
    }
    return QStringLiteral("classic");
}

PrinterDriver PrinterDriverX::fromKey(const std::optional<QString> &key)
{
    if (!key)
        return PrinterDriver::Classic;
    // The short older spelling is accepted on reading but is not written by key.
    if (*key == QLatin1String("ble_standard") || *key == QLatin1String("ble"))
        return PrinterDriver::BleStandard;
    if (*key == QLatin1String("ble_issc") || *key == QLatin1String("ble_plus"))
        return PrinterDriver::BleIssc;
    return PrinterDriver::Classic;
}
