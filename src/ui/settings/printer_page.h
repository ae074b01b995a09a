/*
 * Declares a page whose view is derived in one place, render(), from the stored driver and printer
 * plus its own device list and flags. The public actions change that state, and the page is then
 * redrawn. The accessors expose child widgets and state for reading.
 */
#pragma once

#include "application/services/printer/printer_driver.h"
#include "application/services/printer/printer_transport.h"

#include <QList>
#include <QWidget>

class BdButton;
class BdRadioGroup;
class ProviderContainer;
class QLabel;
class QStackedLayout;
struct RoutePageContext;

// The Bluetooth receipt printer of this device: its driver, the printer to use, a test page.
// The first scan starts once the page has been drawn; scanning and testing run independently.
class PrinterPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PrinterPage)

public:
    explicit PrinterPage(ProviderContainer &container, QWidget *parent = nullptr);

    [[nodiscard]] static QWidget *shellPage(const RoutePageContext &context, QWidget *parent);

    void loadDevices();
    void selectDevice(const QString &address);
    void changeDriver(PrinterDriver driver);
    void test();

    [[nodiscard]] bool isScanning() const { return m_scanning; }
    [[nodiscard]] bool isTesting() const { return m_testing; }
    [[nodiscard]] const QList<PrinterDeviceInfo> &devices() const { return m_devices; }
    [[nodiscard]] BdRadioGroup *driverGroup() const { return m_drivers; }
    [[nodiscard]] QLabel *cardTitle() const { return m_cardTitle; }
    [[nodiscard]] QLabel *statusLabel() const { return m_status; }
    [[nodiscard]] QLabel *emptyLabel() const { return m_empty; }
    [[nodiscard]] BdButton *scanButton() const { return m_scan; }
    [[nodiscard]] BdButton *testButton() const { return m_test; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void render();

    ProviderContainer &m_container;
    // Result of the last permitted scan. A refusal or a driver change empties it; a scan that
    // throws leaves it alone.
    QList<PrinterDeviceInfo> m_devices;
    // True from the start of a scan until its callback; loadDevices() returns at once meanwhile.
    bool m_scanning = false;
    bool m_testing = false;
    // Set by the first show event and not reset, so later ones start no scan.
    bool m_firstShown = false;
    BdRadioGroup *m_drivers = nullptr;
    // These two belong to the device card and are found by object name.
    QLabel *m_cardTitle = nullptr;
    QLabel *m_cardDescription = nullptr;
    QLabel *m_status = nullptr;
    BdButton *m_scan = nullptr;
    QStackedLayout *m_listStack = nullptr;
    QWidget *m_scanningView = nullptr;
    QLabel *m_empty = nullptr;
    BdRadioGroup *m_deviceGroup = nullptr;
    BdButton *m_test = nullptr;
};
