#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class BdButton;
class BdScannerView;
class ProviderContainer;
class QLabel;
class QVBoxLayout;

// One item collected by the camera scanner, with how many times its code was read.
struct ScannedLine
{
    QString itemId;
    QString productId;
    QString name;
    std::optional<QString> variant;
    qint64 price = 0;
    double cost = 0;
    bool stockEnabled = false;
    QString sku;
    qint64 qty = 1;

    bool operator==(const ScannedLine &) const = default;
};

// Collects items by their barcodes and hands the list to the cart in one step. This desktop has
// no camera scanner: the camera area shows its notice and reads nothing, so codes only arrive
// through codeRead (a test's code source).
class PosScanPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PosScanPage)

public:
    // Called once: the lines on "Tambahkan ke Keranjang", none when left by the back action.
    using Done = std::function<void(std::optional<QList<ScannedLine>>)>;

    PosScanPage(ProviderContainer &container, Done done, QWidget *parent = nullptr);

    // A code read by the scanner: an item whose SKU matches joins the list (a repeated code adds
    // one to its line); a code that matches nothing is ignored.
    void codeRead(const QString &code);
    void back();

    [[nodiscard]] const QList<ScannedLine> &lines() const { return m_lines; }
    [[nodiscard]] BdButton *addButton() const { return m_add; }
    [[nodiscard]] BdScannerView *scanner() const { return m_scanner; }

protected:
    bool event(QEvent *event) override;

private:
    void addLine(const ScannedLine &line);
    void refresh();
    void finish(std::optional<QList<ScannedLine>> result);

    ProviderContainer &m_container;
    Done m_done;
    QList<ScannedLine> m_lines;
    BdScannerView *m_scanner = nullptr;
    QVBoxLayout *m_list = nullptr;
    BdButton *m_add = nullptr;
    bool m_finished = false;
};

// Pushes the scan page over the screen's window and adds what it returns to the cart.
void openPosScan(QWidget *screen, ProviderContainer &container);
