/*
 * Fills its area with black and centres a white crossed-out desktop above a notice that names the
 * running platform. The constructor builds the column and composes the text from platformName()
 * and notice().
 */
#include "ui/core/widgets/bd_scanner_view.h"

#include "ui/core/theme/app_theme.h"
#include "ui/core/widgets/bd_glyphs.h"

#include <QLabel>
#include <QPainter>
#include <QSysInfo>
#include <QVBoxLayout>

namespace {

// The crossed-out desktop in white at 70 %.
class DesktopOffMark final : public QWidget
{
public:
    explicit DesktopOffMark(QWidget *parent)
        : QWidget(parent)
    {
        setFixedSize(48, 48);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        BdGlyphs::desktopOff(painter, QRectF(rect()), withOpacity(0xFFFFFFFF, 0.7));
    }
};

} // namespace

BdScannerView::BdScannerView(QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 16, 24, 16);
    // This stretch and the equal one after the notice share the spare height, which keeps the mark
    // and the text centred vertically.
    column->addStretch(1);
    column->addWidget(new DesktopOffMark(this), 0, Qt::AlignHCenter);
    column->addSpacing(12);
    m_notice = new QLabel(notice(platformName()), this);
    m_notice->setAlignment(Qt::AlignCenter);
    m_notice->setWordWrap(true);
    // White on black in either theme.
    m_notice->setStyleSheet(QStringLiteral("color: #FFFFFF;"));
    column->addWidget(m_notice);
    column->addStretch(1);
}

QString BdScannerView::platformName()
{
#if defined(Q_OS_WIN)
    return QStringLiteral("Windows");
#elif defined(Q_OS_MACOS)
    return QStringLiteral("macOS");
#elif defined(Q_OS_LINUX)
    return QStringLiteral("Linux");
#else
    // Other systems show Qt's own identifier, such as "android".
    return QSysInfo::productType();
#endif
}

QString BdScannerView::notice(const QString &platform)
{
    return QStringLiteral("Pemindai kamera tidak tersedia di %1. Gunakan scanner barcode USB "
                          "(mengetik otomatis) atau ketik SKU manual.")
        .arg(platform);
}

void BdScannerView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Child widgets paint after their parent, so the mark and the label land on top of this black.
    painter.fillRect(rect(), Qt::black);
}
