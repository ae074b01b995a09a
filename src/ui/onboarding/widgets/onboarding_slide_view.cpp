/*
 * Holds the texts and pictures of the feature slides and lays one slide out as a column.
 * onboardingSlides() supplies the data, and each OnboardingSlideView turns one entry into an art
 * widget, a title, a body text and, where the entry has one, a badge. The view copies what it
 * needs into its child widgets while it is built and keeps a pointer to the art alone.
 */
#include "ui/onboarding/widgets/onboarding_slide_view.h"

#include "ui/core/theme/app_theme.h"
#include "ui/onboarding/widgets/onboarding_art.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

// Width over height of the slide pictures.
constexpr double artAspect = 0.8;

QLabel *centredLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

} // namespace

// The list is built on the first call and shared from then on, so the returned reference stays
// valid while the program runs. The first four slides leave the badge empty and the last one sets
// it.
const QList<OnboardingSlide> &onboardingSlides()
{
    static const QList<OnboardingSlide> slides{
        {QStringLiteral(":/assets/images/onboarding/onboarding_welcome.png"),
         BdGlyphs::store,
         QStringLiteral("Selamat datang di Brindo"),
         QStringLiteral("Kasir pintar untuk usahamu. Catat penjualan, kelola stok, dan pantau "
                        "untung — semua dari satu aplikasi."),
         {}},
        {QStringLiteral(":/assets/images/onboarding/onboarding_kasir.png"),
         BdGlyphs::pointOfSale,
         QStringLiteral("Transaksi kilat, hitung otomatis"),
         QStringLiteral("Pilih produk tinggal tap. Total, kembalian, diskon, dan pajak dihitung "
                        "otomatis. Cetak & kirim struk seketika."),
         {}},
        {QStringLiteral(":/assets/images/onboarding/onboarding_produk.png"),
         BdGlyphs::inventoryBox,
         QStringLiteral("Produk & stok selalu terpantau"),
         QStringLiteral("Kelola katalog, kategori, dan stok real-time. Catat pembelian dari "
                        "supplier dan tahu saat stok mulai menipis."),
         {}},
        {QStringLiteral(":/assets/images/onboarding/onboarding_laporan.png"),
         BdGlyphs::insights,
         QStringLiteral("Tahu persis untung-rugimu"),
         QStringLiteral("Laporan penjualan, laba, dan arus kas — dari harian sampai bulanan. "
                        "Ambil keputusan berdasar data, bukan kira-kira."),
         {}},
        {QStringLiteral(":/assets/images/onboarding/onboarding_offline.png"), BdGlyphs::wifiOff,
         QStringLiteral("Tanpa internet? Tetap jalan"),
         QStringLiteral("Brindo dapat bekerja offline. Data aman tersimpan di perangkatmu dan bisa "
                        "kamu backup-restore (Lite) atau sinkronisasi online (Pro) kapan saja."),
         QStringLiteral("Offline-First")},
    };
    return slides;
}

OnboardingSlideView::OnboardingSlideView(const OnboardingSlide &slide, QWidget *parent)
    : QWidget(parent)
{
    m_art =
        new OnboardingArt(slide.asset, slide.fallbackIcon, fallbackIconSize, true, artAspect, this);
    // 88 + 32 = 120 pixels, which leaves the fallback icon 16 above and below even when the window
    // is low.
    m_art->setMinimumHeight(fallbackIconSize + 32);
    auto *title = centredLabel(slide.title, this);
    title->setObjectName(QStringLiteral("onboarding_title"));
    AppTheme::setTextRole(title, AppTextRole::HeadlineSmall);
    // Rich text only for the line height the body text is set in.
    auto *text = centredLabel(QStringLiteral("<div style=\"line-height: 150%;\">%1</div>")
                                  .arg(slide.text.toHtmlEscaped()),
                              this);
    // Set outright so that the label does not have to detect the format. The slide text is escaped
    // before it goes into the markup, because it is plain text and holds characters such as a bare
    // ampersand.
    text->setTextFormat(Qt::RichText);
    text->setObjectName(QStringLiteral("onboarding_text"));
    AppTheme::setTextRole(text, AppTextRole::BodyMedium);
    AppTheme::setTextTone(text, AppTextTone::Muted);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 8, 24, 8);
    column->setSpacing(0);
    // The art is the one item with a stretch, so it takes the height the texts leave over.
    column->addWidget(m_art, 1);
    column->addSpacing(24);
    column->addWidget(title);
    column->addSpacing(12);
    column->addWidget(text);
    // Without a badge neither the label nor the gap above it is added.
    if (!slide.badge.isEmpty()) {
        auto *badge = new QLabel(slide.badge, this);
        badge->setObjectName(QStringLiteral("onboarding_badge"));
        AppTheme::setTextRole(badge, AppTextRole::LabelMedium);
        AppTheme::setTextTone(badge, AppTextTone::Primary);
        const AppColorScheme &colors = AppTheme::current().colors;
        // The selector matches the object name set above, so the two must change together. HexArgb
        // keeps the alpha of the tint, which the default colour name would drop.
        badge->setStyleSheet(QStringLiteral("QLabel#onboarding_badge { background: %1; "
                                            "border-radius: 10px; padding: 4px 12px; }")
                                 .arg(withOpacity(colors.primary, 0.12).name(QColor::HexArgb)));
        column->addSpacing(16);
        column->addWidget(badge, 0, Qt::AlignHCenter);
    }
    column->addSpacing(8);
}
