/*
 * Offers the demo packages as large tiles in a dialog and remembers which one was picked. Each
 * tile is a push button that lays out its own icon, labels and chevron and paints its own frame. A
 * click runs choose(), which stores the package and accepts the dialog; cancelling rejects it and
 * leaves chosen() empty. Callers should therefore read chosen() after the dialog has finished.
 */
#include "ui/auth/demo_package_dialog.h"

#include "foundation/l10n/app_text.h"
#include "ui/core/theme/app_theme.h"
#include "ui/core/widgets/bd_focus_ring.h"
#include "ui/core/widgets/bd_glyphs.h"
#include "ui/core/widgets/bd_icon_label.h"
#include "ui/core/widgets/bd_tap.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A package tile on the dialog's surface: the package icon, the title in bold with the subtitle
// under it, a forward chevron at the end. A button, so Tab reaches it and Space picks it.
class PackageTile final : public QPushButton
{
public:
    PackageTile(QWidget *parent, const QString &key, BdGlyphs::Glyph glyph, const QString &title,
                const QString &subtitle)
        : QPushButton(parent)
    {
        setObjectName(key);
        setCursor(Qt::PointingHandCursor);
        // Repaints the tile when the pointer enters or leaves, which the hover shade in
        // paintEvent() depends on.
        setAttribute(Qt::WA_Hover);
        // Push buttons in a QDialog are auto-default unless told otherwise, and Enter could then
        // pick a package the user did not mean to choose.
        setAutoDefault(false);
        // A push button normally keeps a fixed height. Preferred lets the tile grow with a
        // subtitle that wraps onto more lines.
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(12, 12, 8, 12);
        row->setSpacing(12);
        auto *icon = new BdIconLabel(this);
        icon->setIcon(BdGlyphs::icon(glyph));
        icon->setTone(AppTextTone::Primary);
        icon->setIconSize(24);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *heading = new QLabel(title, this);
        AppTheme::setTextRole(heading, AppTextRole::TitleSmall);
        auto *detail = new QLabel(subtitle, this);
        detail->setWordWrap(true);
        AppTheme::setTextRole(detail, AppTextRole::BodySmall);
        texts->addWidget(heading);
        texts->addWidget(detail);
        auto *chevron = new BdIconLabel(this);
        chevron->setIcon(BdGlyphs::icon(BdGlyphs::chevronRight));
        row->addWidget(icon, 0, Qt::AlignVCenter);
        row->addLayout(texts, 1);
        row->addWidget(chevron, 0, Qt::AlignVCenter);
        // Lets presses and hovering over the icons and labels reach the tile itself. The loop has
        // to stay last, since it only finds children that already exist.
        for (QWidget *child : findChildren<QWidget *>())
            child->setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    // The row's wrapped subtitle decides the height at a given width.
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override
    {
        return layout()->totalHeightForWidth(width);
    }
    // The button has no text or icon of its own, so the push button's hint would ignore the
    // labels; the layout knows their real size.
    [[nodiscard]] QSize sizeHint() const override { return layout()->totalSizeHint(); }
    [[nodiscard]] QSize minimumSizeHint() const override { return layout()->totalMinimumSize(); }

protected:
    void focusInEvent(QFocusEvent *event) override
    {
        // BdFocusRing sees the event before the button handles it; paintEvent() later asks it
        // whether the ring is to be shown.
        BdFocusRing::focusIn(this, *event);
        QPushButton::focusInEvent(event);
    }

    void paintEvent(QPaintEvent *) override
    {
        const AppColorScheme &colors = AppTheme::current().colors;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        // A stroke straddles its path, so the half pixel inset keeps a one pixel outline from
        // being cut off at the widget's edge.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        shape.addRoundedRect(box, AppTheme::radius, AppTheme::radius);
        painter.fillPath(shape, toColor(colors.surface));
        // The shade goes over the surface but under the outline and the focus ring, so those keep
        // their full colour while the tile is hovered or pressed.
        if (isDown() || underMouse())
            painter.fillPath(shape, BdTap::shade(isDown()));
        painter.setPen(QPen(toColor(colors.outline), AppTheme::outlineWidth));
        painter.drawPath(shape);
        if (BdFocusRing::shown(this))
            BdFocusRing::paint(painter, QRectF(rect()), toColor(colors.primary));
    }
};

} // namespace

DemoPackageDialog::DemoPackageDialog(QWidget *context, const QString &language)
    : BdDialog(context, appText(language, QStringLiteral("Pilih Akun Demo")))
{
    setPreferredWidth(maxWidth);
    setIcon(BdGlyphs::icon(BdGlyphs::flask));
    auto *intro = new QLabel(
        appText(language, QStringLiteral("Pilih paket yang ingin dicoba. Data lokal di perangkat "
                                         "ini akan diganti dengan data demo.")),
        this);
    intro->setWordWrap(true);
    intro->setAlignment(Qt::AlignCenter);
    AppTheme::setTextRole(intro, AppTextRole::BodyMedium);
    AppTheme::setTextTone(intro, AppTextTone::Muted);
    body()->addWidget(intro);
    // One row per tile, in display order. The titles and subtitles are the Indonesian texts handed
    // to appText(), so changing one here also changes what is looked up for other languages.
    const struct
    {
        DemoPackage package;
        BdGlyphs::Glyph glyph;
        const char *title;
        const char *subtitle;
    } packages[] = {
        {DemoPackage::Lite, BdGlyphs::store, "Demo Lite",
         "Kasir offline dengan produk, stok, transaksi, dan laporan contoh."},
        {DemoPackage::Pro, BdGlyphs::officeBuilding, "Demo Pro",
         "Coba data cloud, multi-cabang, dan fitur pengelolaan staff."},
    };
    for (const auto &entry : packages) {
        auto *button =
            new PackageTile(this, QStringLiteral("demo_package_") + demoPackageName(entry.package),
                            entry.glyph, appText(language, QString::fromUtf8(entry.title)),
                            appText(language, QString::fromUtf8(entry.subtitle)));
        // The click handler keeps its own copy, because entry refers to an array that is gone once
        // the constructor returns.
        const DemoPackage package = entry.package;
        connect(button, &QPushButton::clicked, this, [this, package] { choose(package); });
        body()->addWidget(button);
    }
    addAction(appText(language, QStringLiteral("Batal")), BdButtonVariant::Text)
        ->setOnPressed([this] { reject(); });
}

// Stores the choice before accepting, because a listener on finished() reads chosen() as soon as
// the dialog closes.
void DemoPackageDialog::choose(DemoPackage package)
{
    m_chosen = package;
    accept();
}
