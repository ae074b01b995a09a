/*
 * Builds a dialog offering two demo packages as large clickable tiles. A click on a tile goes to
 * choose(), which records the package and accepts the dialog; the cancel action rejects it and
 * records nothing. The caller therefore has to look at the dialog's result before relying on the
 * chosen package.
 */
#include "features/auth/presentation/demo_package_dialog.h"

#include "core/l10n/app_text.h"
#include "core/theme/app_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A package tile: title in bold, subtitle under it, a forward chevron at the end.
QPushButton *tile(QWidget *parent, const QString &key, const QString &title,
                  const QString &subtitle)
{
    auto *button = new QPushButton(parent);
    // The key becomes the object name, by which the tile can be found among the dialog's children.
    button->setObjectName(key);
    button->setCursor(Qt::PointingHandCursor);
    auto *row = new QHBoxLayout(button);
    row->setContentsMargins(AppSpacing::md, AppTheme::tilePaddingY, AppSpacing::md,
                            AppTheme::tilePaddingY);
    auto *texts = new QVBoxLayout;
    auto *heading = new QLabel(title, button);
    AppTheme::setTextRole(heading, AppTextRole::TitleSmall);
    auto *detail = new QLabel(subtitle, button);
    detail->setWordWrap(true);
    AppTheme::setTextTone(detail, AppTextTone::Muted);
    texts->addWidget(heading);
    texts->addWidget(detail);
    row->addLayout(texts, 1);
    row->addWidget(new QLabel(QStringLiteral("›"), button));
    // The labels cover most of the button, so they let mouse events through; otherwise a press on
    // the text might not count as a press on the tile.
    for (QLabel *label : button->findChildren<QLabel *>())
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    // A push button sizes itself from its own text and icon, not from a layout placed in it.
    // Without this minimum the two lines of text could be cut off.
    button->setMinimumHeight(row->sizeHint().height());
    return button;
}

} // namespace

DemoPackageDialog::DemoPackageDialog(QWidget *context, const QString &language)
    : BdDialog(context, appText(language, QStringLiteral("Pilih Akun Demo")))
{
    setMaximumWidth(maxWidth);
    auto *intro = new QLabel(
        appText(language, QStringLiteral("Pilih paket yang ingin dicoba. Data lokal di perangkat "
                                         "ini akan diganti dengan data demo.")),
        this);
    intro->setWordWrap(true);
    intro->setAlignment(Qt::AlignCenter);
    body()->addWidget(intro);
    const struct
    {
        DemoPackage package;
        const char *title;
        const char *subtitle;
    } packages[] = {
        {DemoPackage::Lite, "Demo Lite",
         "Kasir offline dengan produk, stok, transaksi, dan laporan contoh."},
        {DemoPackage::Pro, "Demo Pro",
         "Coba data cloud, multi-cabang, dan fitur pengelolaan staff."},
    };
    for (const auto &entry : packages) {
        QPushButton *button =
            tile(this, QStringLiteral("demo_package_") + demoPackageName(entry.package),
                 appText(language, QString::fromUtf8(entry.title)),
                 appText(language, QString::fromUtf8(entry.subtitle)));
        // The click handler runs long after the local array is gone, so it captures the package by
        // value.
        const DemoPackage package = entry.package;
        connect(button, &QPushButton::clicked, this, [this, package] { choose(package); });
        body()->addWidget(button);
    }
    addAction(appText(language, QStringLiteral("Batal")), BdButtonVariant::Text)
        ->setOnPressed([this] { reject(); });
}

void DemoPackageDialog::choose(DemoPackage package)
{
    // Stored before accept(), so that whoever reacts to the dialog being accepted already finds
    // the choice.
    m_chosen = package;
    accept();
}
