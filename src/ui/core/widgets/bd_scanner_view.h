#pragma once

#include <QWidget>

class QLabel;

// The camera scanner area of the scan page. This desktop build has no camera scanner: the view
// shows a notice naming the platform and reports no codes; codes come from a USB scanner typing
// into the page or a typed SKU.
class BdScannerView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BdScannerView)

public:
    explicit BdScannerView(QWidget *parent = nullptr);

    // The running platform's name as users know it ("Windows", "Linux", "macOS").
    [[nodiscard]] static QString platformName();
    [[nodiscard]] static QString notice(const QString &platform);

    [[nodiscard]] QLabel *noticeLabel() const { return m_notice; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_notice = nullptr;
};
