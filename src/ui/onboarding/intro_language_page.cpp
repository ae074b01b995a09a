/*
 * Lets the user pick one of two languages and stores the pick when the continue button is pressed.
 * A tap on a card runs select(), which records the code in m_selected and marks both cards from
 * it; the locale controller hears of it only in proceed(), which then moves on to LoginPage. Cards
 * are found again by object name, so the name a card gives itself and the one optionCard() builds
 * must stay in step.
 */
#include "ui/onboarding/intro_language_page.h"

#include "ui/core/navigation/router/app_router.h"
#include "ui/core/responsive/breakpoint_x.h"
#include "ui/core/theme/app_theme.h"
#include "foundation/utils/app_exception.h"
#include "ui/core/widgets/bd_button.h"
#include "ui/core/widgets/bd_glyphs.h"
#include "ui/core/widgets/bd_icon_label.h"
#include "ui/core/widgets/bd_snackbar.h"
#include "ui/core/widgets/bd_tappable.h"
#include "application/common/locale_controller.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Shared by the card's fill, outline and tap shade, so that the shade covers the same rounded
// shape.
constexpr int cardRadius = 12;

// One language to pick: its code badge and name, tinted with a check mark when chosen.
class LanguageOptionCard final : public BdTappable
{
public:
    LanguageOptionCard(const QString &badge, const QString &name, QWidget *parent)
        : BdTappable(parent)
    {
        // The lower-cased badge has to equal the language code: badge "ID" gives
        // "language_option_id", which is what optionCard("id") looks for. With a badge that
        // differs from its code the card would not be found and never be marked.
        setObjectName(QStringLiteral("language_option_") + badge.toLower());
        setMinimumHeight(64);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(16, 12, 16, 12);
        row->setSpacing(12);
        m_badge = new QLabel(badge, this);
        m_badge->setAlignment(Qt::AlignCenter);
        m_badge->setFixedSize(40, 28);
        AppTheme::setTextRole(m_badge, AppTextRole::LabelLarge);
        AppTheme::setTextTone(m_badge, AppTextTone::Primary);
        auto *label = new QLabel(name, this);
        AppTheme::setTextRole(label, AppTextRole::TitleMedium);
        m_check = new BdIconLabel(this);
        m_check->setIcon(BdGlyphs::icon(BdGlyphs::checkCircle));
        m_check->setTone(AppTextTone::Primary);
        m_check->setIconSize(22);
        row->addWidget(m_badge);
        row->addWidget(label, 1);
        row->addWidget(m_check);
        // Also sets the check's size policy, so an unchosen card reserves its room from the first
        // layout. m_check must exist by now, because setSelected() uses it.
        setSelected(false);
    }

    void setSelected(bool selected)
    {
        m_selected = selected;
        // The check keeps its room, so the name does not move when it appears.
        QSizePolicy policy = m_check->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        m_check->setSizePolicy(policy);
        m_check->setVisible(selected);
        // The tint and the outline are painted by hand from m_selected, so a change needs a
        // repaint request.
        update();
    }
    [[nodiscard]] bool isSelected() const { return m_selected; }

protected:
    // Paints from back to front: fill and outline, tap shade, then the patch behind the badge. The
    // child labels are drawn after their parent, so the badge text lands on top of its patch.
    void paintEvent(QPaintEvent *) override
    {
        const AppColorScheme &colors = AppTheme::current().colors;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The half-pixel inset puts a 1 px outline on whole pixels inside the widget: a card of
        // 200 by 64 gets a box of 199 by 63 starting at 0.5, 0.5.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(m_selected ? toColor(colors.primary) : toColor(colors.outline),
                            m_selected ? 1.5 : 1.0));
        painter.setBrush(m_selected ? withOpacity(colors.primary, 0.08) : toColor(colors.surface));
        painter.drawRoundedRect(box, cardRadius, cardRadius);
        if (const std::optional<QColor> shade = tapShade()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(*shade);
            painter.drawRoundedRect(box, cardRadius, cardRadius);
        }
        painter.setPen(Qt::NoPen);
        painter.setBrush(withOpacity(colors.primary, 0.12));
        // The label is a child of the card, so its geometry is already in the card's coordinates
        // and the patch follows the layout.
        painter.drawRoundedRect(QRectF(m_badge->geometry()), 6, 6);
    }

private:
    QLabel *m_badge = nullptr;
    BdIconLabel *m_check = nullptr;
    bool m_selected = false;
};

} // namespace

IntroLanguagePage::IntroLanguagePage(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
{
    auto *icon = new BdIconLabel(this);
    icon->setIcon(BdGlyphs::icon(BdGlyphs::language));
    icon->setTone(AppTextTone::Primary);
    icon->setIconSize(56);
    auto *title = new QLabel(QStringLiteral("Pilih Bahasa"), this);
    title->setAlignment(Qt::AlignCenter);
    AppTheme::setTextRole(title, AppTextRole::HeadlineMedium);
    auto *subtitle = new QLabel(QStringLiteral("Choose your language"), this);
    subtitle->setAlignment(Qt::AlignCenter);
    AppTheme::setTextTone(subtitle, AppTextTone::Muted);

    // Made without a parent: the column passes to content when its row is added to m_outer, and
    // content passes to the scroll area.
    auto *column = new QWidget;
    column->setMaximumWidth(columnMaxWidth);
    column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *form = new QVBoxLayout(column);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(0);
    form->addWidget(icon, 0, Qt::AlignHCenter);
    form->addSpacing(16);
    form->addWidget(title);
    form->addSpacing(4);
    form->addWidget(subtitle);
    form->addSpacing(28);
    // select() names the same two codes by hand, so a row added here needs its code there too, or
    // its card is never marked.
    const struct
    {
        const char *badge;
        const char *name;
        const char *code;
    } options[] = {{"ID", "Bahasa Indonesia", "id"}, {"EN", "English", "en"}};
    for (const auto &option : options) {
        auto *card = new LanguageOptionCard(QString::fromLatin1(option.badge),
                                            QString::fromUtf8(option.name), column);
        const QString code = QString::fromLatin1(option.code);
        // The code is captured as a copy, because the options array is gone once the constructor
        // returns.
        card->setOnTap([this, code] { select(code); });
        form->addWidget(card);
        form->addSpacing(12);
    }

    auto *content = new QWidget;
    m_outer = new QVBoxLayout(content);
    auto *centred = new QHBoxLayout;
    // The column takes all the width up to its maximum; the stretches share what is left.
    centred->addStretch(0);
    // With 800 px to fill, the column stops at 560 and 120 px remain on each side.
    centred->addWidget(column, 1);
    centred->addStretch(0);
    // The stretches centre the column vertically while it fits; on a low window they shrink to
    // nothing and the area scrolls.
    m_outer->addStretch(1);
    m_outer->addLayout(centred);
    m_outer->addStretch(1);
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(content);

    m_continue = new BdButton(QStringLiteral("Lanjut"), BdButtonVariant::Primary, this);
    m_continue->setMaximumWidth(columnMaxWidth);
    m_continue->setOnPressed([this] { proceed(); });
    auto *bottom = new QHBoxLayout;
    bottom->setContentsMargins(16, 8, 16, 24);
    // The button sits outside the scroll area, so it stays in view however far the cards are
    // scrolled.
    bottom->addWidget(m_continue);

    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(scroll, 1);
    page->addLayout(bottom);

    // Has to come after the scroll area took the content: the cards are searched for below this
    // page, and before that they were not part of its tree. The argument is m_selected itself,
    // which assigns to itself without harm.
    select(m_selected);
}

QWidget *IntroLanguagePage::optionCard(const QString &code) const
{
    return findChild<QWidget *>(QStringLiteral("language_option_") + code);
}

void IntroLanguagePage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int margin = BreakpointX::isTablet(size()) ? 32 : 24;
    m_outer->setContentsMargins(margin, margin, margin, margin);
}

void IntroLanguagePage::select(const QString &code)
{
    m_selected = code;
    for (const QString &each : {QStringLiteral("id"), QStringLiteral("en")}) {
        // The cast holds because only LanguageOptionCard gives out these object names on this
        // page.
        if (auto *card = static_cast<LanguageOptionCard *>(optionCard(each)))
            card->setSelected(each == code);
    }
}

// Stores the language first and navigates only if that worked. After an AppException the page
// stays with the pick intact, so the button can be pressed again; other exceptions are not caught
// here.
void IntroLanguagePage::proceed()
{
    try {
        m_container.read(localeControllerProvider)->setLocale(m_selected);
    } catch (const AppException &error) {
        BdSnackbar::error(this, error.userText());
        return;
    }
    // The first-time user is taken on from there to the carousel by the router.
    m_container.read(routerProvider)->goNamed(QStringLiteral("LoginPage"));
}
