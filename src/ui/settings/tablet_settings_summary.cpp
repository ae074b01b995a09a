/*
 * Builds a scrolling page of cards from the current settings and rebuilds it whole whenever one of
 * the providers it listens to changes. render() reads each provider afresh, hides and discards the
 * previous body, then fills one grid with status cards and another with module cards. Colours are
 * written into style sheets as the widgets are made, so a theme change also has to go through
 * render(). Each card carries its untranslated title as a property, by which card() and valueOf()
 * find it again in the current body.
 */
#include "ui/settings/tablet_settings_summary.h"

#include "ui/core/navigation/router/app_router.h"
#include "foundation/l10n/app_text.h"
#include "ui/core/theme/app_theme.h"
#include "ui/core/widgets/bd_card.h"
#include "ui/core/widgets/bd_elided_label.h"
#include "ui/core/widgets/bd_icons.h"
#include "ui/core/widgets/bd_skeleton.h"
#include "ui/core/widgets/bd_tappable.h"
#include "ui/core/widgets/bd_wrap_grid.h"
#include "application/settings/feature_flags.h"
#include "application/common/locale_controller.h"
#include "application/settings/settings_providers.h"
#include "application/settings/theme_mode_controller.h"
#include "ui/settings/settings_page.h"
#include "ui/settings/widgets/tap_switch.h"
#include "application/units/unit_providers.h"
#include "application/core/notifications/push_notification_providers.h"
#include "application/core/notifications/push_preference_controller.h"
#include "application/services/printer/printer_providers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

constexpr BdIcon rulerIcon = static_cast<BdIcon>(0xe41c);
constexpr BdIcon notificationsOffIcon = static_cast<BdIcon>(0xe7f6);

// Keeps the alpha channel by writing it first, in the form Qt style sheets read: opaque red,
// 0xffff0000, becomes "#ffff0000".
QString css(QRgb color)
{
    return QColor::fromRgba(color).name(QColor::HexArgb);
}

// The glyph is text in the icon font, so the font family in the style sheet is what turns the
// character into a picture. The tile keeps the colours of the theme in force when it was made.
QLabel *iconTile(BdIcon icon)
{
    auto *tile = new QLabel(BdIcons::text(icon));
    tile->setAlignment(Qt::AlignCenter);
    tile->setFixedSize(36, 36);
    tile->setStyleSheet(QStringLiteral("QLabel { font-family: '%1'; font-size: 20px; color: %2; "
                                       "background: %3; border-radius: 8px; }")
                            .arg(QString::fromLatin1(BdIcons::fontFamily))
                            .arg(css(AppTheme::current().colors.primary))
                            .arg(css(AppTheme::current().colors.primaryContainer)));
    return tile;
}

// Upper-casing happens here, after translation, so callers pass the text in its normal case and
// the lookup still finds it.
QLabel *heading(const QString &text)
{
    auto *shown = new QLabel(text.toUpper());
    AppTheme::setTextRole(shown, AppTextRole::LabelMedium);
    AppTheme::setTextTone(shown, AppTextTone::Muted);
    shown->setStyleSheet(QStringLiteral("font-weight: 700; letter-spacing: 0.6px;"));
    return shown;
}

// A count from an asynchronous list: none while it first loads, 0 when it failed.
template<typename T, typename Count>
std::optional<int> countOf(const AsyncValue<QList<T>> &list, Count count)
{
    // Only a first load counts as unknown. A reload that still has its earlier value goes on to
    // the next line and keeps showing the old count, so the card does not flicker back to a
    // placeholder.
    if (list.isLoading() && !list.hasValue())
        return std::nullopt;
    // An error wins over an older value: a list of 5 whose reload failed gives 0, not 5.
    return list.hasValue() && !list.hasError() ? count(list.value()) : 0;
}

} // namespace

namespace SettingsSummaryLayout {

// The limits match cards of 200 with the 8 gap between them: 4 × 200 + 3 × 8 = 824 and 2 × 200 + 8
// = 408. A width of 823 therefore gets two columns, not three.
int statusColumns(int width)
{
    if (width >= 824)
        return 4;
    return width >= 408 ? 2 : 1;
}

// The same sum with cards of 320: 2 × 320 + 8 = 648. Module cards need more width because icon,
// name, pill and chevron stand side by side.
int moduleColumns(int width)
{
    return width >= 648 ? 2 : 1;
}

} // namespace SettingsSummaryLayout

TabletSettingsSummary::TabletSettingsSummary(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
{
    setObjectName(QStringLiteral("tabletSettingsSummary"));
    // This layout must exist before the first render(), which adds the body through layout().
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // One generic lambda serves all the listeners, whatever type they deliver. It ignores the
    // delivered value because render() reads every provider itself.
    const auto redraw = [this](const auto &) { render(); };
    m_container.listen<std::optional<QString>>(printerNameProvider, this, redraw);
    m_container.listen<std::shared_ptr<LocaleController>>(localeControllerProvider, this, redraw);
    m_container.listen<std::shared_ptr<ThemeModeController>>(themeModeProvider, this, redraw);
    m_container.listen<std::shared_ptr<PushPreferenceController>>(pushPreferenceProvider, this,
                                                                  redraw);
    m_container.listen<std::shared_ptr<FutureNotifier<QList<SettingPaymentMethod>>>>(
        paymentMethodsAllProvider, this, redraw);
    m_container.listen<std::shared_ptr<FutureNotifier<QList<MeasurementUnit>>>>(unitsProvider, this,
                                                                                redraw);
    m_container.listen<std::shared_ptr<FeatureFlagsNotifier>>(featureFlagsProvider, this, redraw);
    render();
}

// Compares the key stored by render(), not the text on screen, so "Satuan" finds its card in any
// language. Only the current body is searched; a replaced one that still awaits deletion is not.
// The returned card lives until the next render().
BdCard *TabletSettingsSummary::card(const QString &title) const
{
    for (BdCard *found : m_body->findChildren<BdCard *>())
        if (found->property("summaryTitle").toString() == title)
            return found;
    return nullptr;
}

QString TabletSettingsSummary::valueOf(const QString &title) const
{
    BdCard *found = card(title);
    if (!found)
        return {};
    // A status card's figure or a feature card's pill.
    if (const auto *figure = found->findChild<BdElidedLabel *>(QStringLiteral("summaryValue")))
        return figure->text();
    // Status cards hold the value in a BdElidedLabel and module cards in a QLabel, both under the
    // same object name. A module card's name is a BdElidedLabel too, but it has no object name and
    // so is not mistaken for the value. A card showing its loading placeholder has neither, which
    // gives the empty string.
    const auto *pill = found->findChild<QLabel *>(QStringLiteral("summaryValue"));
    return pill ? pill->text() : QString();
}

void TabletSettingsSummary::render()
{
    // Until a language is known the page is built in Indonesian, the language its texts are
    // written in.
    const QString language =
        m_container.read(localeControllerProvider)->state().value_or(QStringLiteral("id"));
    // The Indonesian text is itself the key for the lookup, so rewording a literal below also
    // changes the key it is looked up by.
    const auto tr = [&language](const QString &text) { return appText(language, text); };
    if (m_body) {
        // Deletion waits for the event loop because a render can be set off from the tap of a card
        // inside this very body, and that card must survive its own handler. Hiding it at once
        // takes it out of the layout, so the old and new bodies do not share the space meanwhile.
        m_body->hide();
        m_body->deleteLater();
    }
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(12);
    auto *title = new QLabel(tr(QStringLiteral("Ringkasan Pengaturan")));
    AppTheme::setTextRole(title, AppTextRole::HeadlineSmall);
    title->setStyleSheet(QStringLiteral("font-weight: 700;"));
    column->addWidget(title);
    auto *lead = new QLabel(tr(QStringLiteral("Pantau konfigurasi utama dan buka pengaturan yang "
                                              "paling sering digunakan dari satu tempat.")));
    lead->setWordWrap(true);
    AppTheme::setTextRole(lead, AppTextRole::BodyMedium);
    AppTheme::setTextTone(lead, AppTextTone::Muted);
    column->addWidget(lead);
    column->addSpacing(8);
    column->addWidget(heading(tr(QStringLiteral("Status perangkat & aplikasi"))));

    ProviderContainer &container = m_container;
    // Makes a tap handler for a route. The route is copied, since the handler runs long after this
    // call, while the container is held by reference and must outlive the cards. The router is
    // read at the tap, not while building.
    const auto go = [&container](const QString &route) {
        return [&container, route] { container.read(routerProvider)->go(route); };
    };
    // Builds a status card. The key stays untranslated for card(), while shownTitle is what the
    // user reads; a missing value stands for one that is still loading.
    const auto summaryCard = [&](BdIcon icon, const QString &key, const QString &shownTitle,
                                 const std::optional<QString> &value, const QString &route) {
        auto *card = new BdCard;
        card->setProperty("summaryTitle", key);
        card->setOnTap(go(route));
        auto *body = new QWidget;
        auto *inner = new QVBoxLayout(body);
        inner->setContentsMargins(0, 0, 0, 0);
        inner->setSpacing(6);
        inner->addWidget(iconTile(icon));
        auto *name = new QLabel(shownTitle);
        AppTheme::setTextRole(name, AppTextRole::LabelMedium);
        AppTheme::setTextTone(name, AppTextTone::Muted);
        inner->addWidget(name);
        if (value) {
            // A long printer name ends in an ellipsis inside its card.
            auto *shown = new BdElidedLabel(AppTextRole::TitleSmall, 1);
            // valueOf() looks for this name; the placeholder in the other branch goes without it.
            shown->setObjectName(QStringLiteral("summaryValue"));
            shown->setWeight(700);
            shown->setText(*value);
            inner->addWidget(shown);
        } else {
            inner->addWidget(new BdSkeleton(BdSkeleton::unbounded, 18));
        }
        card->setChild(body);
        return card;
    };

    const std::optional<QString> printer = m_container.read(printerNameProvider);
    const AsyncValue<QList<SettingPaymentMethod>> &methods =
        m_container.read(paymentMethodsAllProvider)->state();
    const AsyncValue<QList<MeasurementUnit>> &units = m_container.read(unitsProvider)->state();
    const bool push = m_container.read(pushPreferenceProvider)->state();
    // Only methods whose status is exactly "Active" count: three methods of which two are active
    // give 2, and the card reads "2 metode aktif".
    const std::optional<int> active = countOf(methods, [](const QList<SettingPaymentMethod> &all) {
        return int(std::count_if(all.cbegin(), all.cend(), [](const SettingPaymentMethod &m) {
            return m.status == QLatin1String("Active");
        }));
    });
    const std::optional<int> unitCount =
        countOf(units, [](const QList<MeasurementUnit> &all) { return int(all.size()); });
    // Joins number and suffix, so the suffix must bring its own leading space. No count stays no
    // value, which makes summaryCard() show the placeholder instead of a zero.
    const auto counted = [](const std::optional<int> &count, const QString &suffix) {
        return count ? std::optional(QString::number(*count) + suffix) : std::nullopt;
    };

    // The grid receives the column rule as a function rather than a fixed number, so the rule can
    // be applied to whatever width the grid has.
    auto *status = new BdWrapGrid(SettingsSummaryLayout::statusColumns, SettingsSummaryLayout::gap);
    status->setObjectName(QStringLiteral("summaryStatusGrid"));
    // This card always has a text and so never shows the placeholder: no printer, an empty name
    // and a name of blanks alike read as not chosen.
    status->addWidget(summaryCard(
        BdIcon::Print, QStringLiteral("Printer"), tr(QStringLiteral("Printer")),
        printer && !printer->trimmed().isEmpty() ? *printer : tr(QStringLiteral("Belum dipilih")),
        QStringLiteral("/settingsPrinterPage")));
    // The suffix is picked by language here instead of going through tr(): a count of 3 reads "3
    // active methods" in English and "3 metode aktif" otherwise.
    status->addWidget(summaryCard(
        BdIcon::Payments, QStringLiteral("Pembayaran"), tr(QStringLiteral("Pembayaran")),
        counted(active, language == QLatin1String("en") ? QStringLiteral(" active methods")
                                                        : QStringLiteral(" metode aktif")),
        QStringLiteral("/settingsPaymentMethodsPage")));
    // The language is named in its own words, so this value is not translated. Any code other than
    // "en" reads as Indonesian, in line with the fallback at the top.
    status->addWidget(
        summaryCard(BdIcon::Language, QStringLiteral("Bahasa"), tr(QStringLiteral("Bahasa")),
                    language == QLatin1String("en") ? QStringLiteral("English")
                                                    : QStringLiteral("Bahasa Indonesia"),
                    QStringLiteral("/settingsLanguagePage")));
    status->addWidget(summaryCard(rulerIcon, QStringLiteral("Satuan"), tr(QStringLiteral("Satuan")),
                                  counted(unitCount, QStringLiteral(" satuan")),
                                  QStringLiteral("/settingsUnitsPage")));
    status->addWidget(summaryCard(push ? BdIcon::NotificationsActive : notificationsOffIcon,
                                  QStringLiteral("Notifikasi"), tr(QStringLiteral("Notifikasi")),
                                  tr(push ? QStringLiteral("Aktif") : QStringLiteral("Nonaktif")),
                                  QStringLiteral("/settingsNotificationsPage")));
    column->addWidget(status);

    column->addSpacing(8);
    auto *featuresRow = new QHBoxLayout;
    // The stretch goes to the heading, which pushes the theme link to the far end of the row.
    featuresRow->addWidget(heading(tr(QStringLiteral("Fitur usaha"))), 1);
    auto *themeLink = new TapRow;
    themeLink->setObjectName(QStringLiteral("summaryThemeLink"));
    themeLink->setOnTap(go(QStringLiteral("/settingsThemePage")));
    auto *themeRow = new QHBoxLayout(themeLink);
    themeRow->setContentsMargins(8, 4, 8, 4);
    auto *themeIcon = new QLabel(BdIcons::text(BdIcon::Brightness));
    themeIcon->setStyleSheet(QStringLiteral("font-family: '%1'; font-size: 18px;")
                                 .arg(QString::fromLatin1(BdIcons::fontFamily)));
    themeRow->addWidget(themeIcon);
    auto *themeText = new QLabel(
        SettingsPage::themeLabel(language, m_container.read(themeModeProvider)->state()));
    themeText->setObjectName(QStringLiteral("summaryThemeLabel"));
    themeRow->addWidget(themeText);
    // The link is rebuilt with the body, so a pointer taken from themeLink() holds only until the
    // next render().
    m_themeLink = themeLink;
    featuresRow->addWidget(themeLink);
    column->addLayout(featuresRow);

    const FeatureFlags flags = m_container.read(featureFlagsProvider)->state();
    // Builds a module card. Unlike summaryCard() it takes the finished tap action rather than a
    // route, because the production card switches its module instead of opening a page. The key
    // serves both as the lookup property and as the text to translate.
    const auto featureCard = [&](BdIcon icon, const QString &key, bool on,
                                 std::function<void()> tap) {
        auto *card = new BdCard;
        card->setProperty("summaryTitle", key);
        card->setOnTap(std::move(tap));
        auto *body = new QWidget;
        auto *row = new QHBoxLayout(body);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(12);
        row->addWidget(iconTile(icon));
        auto *name = new BdElidedLabel(AppTextRole::TitleSmall, 1);
        name->setText(tr(key));
        row->addWidget(name, 1);
        auto *pill = new QLabel(tr(on ? QStringLiteral("Aktif") : QStringLiteral("Nonaktif")));
        pill->setObjectName(QStringLiteral("summaryValue"));
        AppTheme::setTextRole(pill, AppTextRole::LabelMedium);
        // The pill for an active module has fixed green colours, while an inactive one takes its
        // colours from the theme.
        pill->setStyleSheet(
            QStringLiteral("QLabel { border-radius: 10px; padding: 2px 10px; color: %1; "
                           "background: %2; }")
                .arg(on ? QStringLiteral("#15803d")
                        : css(AppTheme::current().colors.onSurfaceVariant))
                .arg(on ? QStringLiteral("#dcfce7")
                        : css(AppTheme::current().colors.surfaceContainerHighest)));
        row->addWidget(pill);
        auto *chevron = new QLabel(BdIcons::text(BdIcon::ChevronRight));
        chevron->setStyleSheet(QStringLiteral("font-family: '%1'; font-size: 20px;")
                                   .arg(QString::fromLatin1(BdIcons::fontFamily)));
        row->addWidget(chevron);
        card->setChild(body);
        return card;
    };
    // A flag missing from the map counts as off. The lambda refers to the local flags, so it may
    // be used only while render() runs; a tap handler has to capture a finished value instead.
    const auto isOn = [&flags](QLatin1StringView key) { return flags.value(QString(key), false); };
    const bool production = isOn(FeatureKeys::Production);
    auto *modules =
        new BdWrapGrid(SettingsSummaryLayout::moduleColumns, SettingsSummaryLayout::gap);
    modules->setObjectName(QStringLiteral("summaryModuleGrid"));
    // The handler captures the state as drawn and asks for its opposite. Two taps before a redraw
    // therefore request the same state twice instead of switching there and back. The card itself
    // is not touched: the listener on featureFlagsProvider redraws the page when the flags change.
    modules->addWidget(
        featureCard(BdIcon::PrecisionManufacturing, QStringLiteral("Produksi & Bahan Baku"),
                    production, [&container, production] {
                        // A refused switch leaves the card as the map then holds it.
                        (void)container.read(featureFlagsProvider)
                            ->setEnabled(QString(FeatureKeys::Production), !production);
                    }));
    // This module has no flag of its own here, so its pill is always the active one.
    modules->addWidget(featureCard(BdIcon::RestaurantMenu, QStringLiteral("Operasional Restoran"),
                                   true, go(QStringLiteral("/settingsRestaurantPage"))));
    modules->addWidget(featureCard(BdIcon::TableRestaurant, QStringLiteral("Daftar Meja"),
                                   isOn(FeatureKeys::Tables),
                                   go(QStringLiteral("/settingsTablesPage"))));
    modules->addWidget(featureCard(BdIcon::QrCode, QStringLiteral("Self Order"),
                                   isOn(FeatureKeys::SelfOrder),
                                   go(QStringLiteral("/settingsSelfOrderPage"))));
    modules->addWidget(featureCard(BdIcon::AssignmentTurnedIn, QStringLiteral("Daftar Pekerjaan"),
                                   isOn(FeatureKeys::JobStatus),
                                   go(QStringLiteral("/settingsJobsPage"))));
    modules->addWidget(featureCard(BdIcon::AttachFile, QStringLiteral("Lampiran Order"),
                                   isOn(FeatureKeys::OrderAttachment),
                                   go(QStringLiteral("/settingsAttachmentsPage"))));
    column->addWidget(modules);
    // Takes up the spare height on a tall window, so the cards stay together at the top.
    column->addStretch(1);
    scroll->setWidget(content);
    // From here on card() and valueOf() search the new body, and the next render() knows what to
    // discard.
    m_body = scroll;
    layout()->addWidget(scroll);
}
