/*
 * Lets the user edit a business name and logo, and keeps the widgets in step with a few state
 * fields. The constructor stacks three views (loading, failure, form) and then starts the read.
 * Callbacks change the flags or m_logo and call render(), which picks the view and refreshes the
 * preview and buttons from them. A picked image travels through pickLogo() and takePicked() into
 * m_logo, and save() hands the name and logo over for storage.
 */
#include "ui/account/business_profile_page.h"

#include "ui/core/navigation/router/route_page_registry.h"
#include "ui/core/navigation/app_shell.h"
#include "ui/core/navigation/pushed_page.h"
#include "ui/core/theme/app_theme.h"
#include "foundation/utils/run_async.h"
#include "ui/core/widgets/bd_button.h"
#include "ui/core/widgets/bd_card.h"
#include "ui/core/widgets/bd_empty_state.h"
#include "ui/core/widgets/bd_icons.h"
#include "ui/core/widgets/bd_loading.h"
#include "ui/core/widgets/bd_product_image.h"
#include "ui/core/widgets/bd_use_case.h"
#include "ui/core/widgets/bd_text_field.h"
#include "application/account/account_actions.h"
#include "ui/account/image_picker.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

// Shared by the pushed page's bar and the shell's title, so both ways of opening the page show the
// same heading.
const QString pageTitle = QStringLiteral("Profil Bisnis");

} // namespace

BusinessProfilePage::BusinessProfilePage(ProviderContainer &container, bool inShell,
                                         QWidget *parent)
    : QWidget(parent)
    , m_container(container)
{
    setObjectName(QStringLiteral("businessProfilePage"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // In the shell, shellPage() passes the title through the shell options; a bar here would show
    // it a second time.
    if (!inShell)
        column->addWidget(new PushedPageBar(pageTitle, this));
    m_stack = new QStackedLayout;
    column->addLayout(m_stack, 1);

    auto *loading = new QWidget;
    auto *loadingColumn = new QVBoxLayout(loading);
    loadingColumn->addWidget(new BdLoading, 0, Qt::AlignCenter);
    // Has to be the first view added: no field points to it, and render() finds it as widget(0).
    m_stack->addWidget(loading);

    auto *failed = new BdEmptyState(BdIcons::icon(BdIcon::ErrorOutline),
                                    QStringLiteral("Profil bisnis belum dapat dimuat."));
    failed->setAction(QStringLiteral("Coba lagi"), [this] { load(); });
    m_failed = failed;
    m_stack->addWidget(failed);

    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *scrolled = new QWidget;
    auto *scrolledColumn = new QVBoxLayout(scrolled);
    scrolledColumn->setContentsMargins(16, 16, 16, 16);
    auto *card = new BdCard;
    auto *body = new QWidget;
    auto *form = new QVBoxLayout(body);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(12);
    m_preview = new BdProductImage(m_container);
    m_preview->setSize(110);
    form->addWidget(m_preview, 0, Qt::AlignHCenter);
    auto *logoRow = new QHBoxLayout;
    logoRow->addStretch(1);
    m_pick = new BdButton(QStringLiteral("Pilih Logo"), BdButtonVariant::Text);
    m_pick->setObjectName(QStringLiteral("businessLogoPick"));
    m_pick->setExpand(false);
    m_pick->setIcon(BdIcons::icon(static_cast<BdIcon>(0xe3f4)));
    logoRow->addWidget(m_pick);
    m_remove = new BdButton(QStringLiteral("Hapus"), BdButtonVariant::Text);
    m_remove->setObjectName(QStringLiteral("businessLogoRemove"));
    m_remove->setExpand(false);
    m_remove->setIcon(BdIcons::icon(BdIcon::Delete));
    m_remove->setStyleSheet(QStringLiteral("color: %1;")
                                .arg(QColor::fromRgba(AppTheme::current().colors.error).name()));
    // Clears only the logo held in memory. The stored one stays until save(), which passes an
    // empty string when m_logo is unset.
    m_remove->setOnPressed([this] {
        m_logo.reset();
        render();
    });
    logoRow->addWidget(m_remove);
    logoRow->addStretch(1);
    form->addLayout(logoRow);
    m_name = new BdTextField;
    m_name->setObjectName(QStringLiteral("businessNameField"));
    m_name->setLabel(QStringLiteral("Nama Bisnis"));
    m_name->setHint(QStringLiteral("mis. Toko Saya"));
    m_name->setTextCapitalization(BdTextCapitalization::Sentences);
    // The placeholder logo follows the typing.
    m_name->setOnChanged([this](const QString &) { render(); });
    form->addWidget(m_name);
    m_save = new BdButton(QStringLiteral("Simpan"), BdButtonVariant::Primary);
    m_save->setObjectName(QStringLiteral("businessProfileSave"));
    form->addWidget(m_save);
    card->setChild(body);
    scrolledColumn->addWidget(card);
    scrolledColumn->addStretch(1);
    scroll->setWidget(scrolled);
    m_form = scroll;
    m_stack->addWidget(scroll);

    // Has to follow the creation of all the widgets, because render() uses them without null
    // checks. load() needs the same, since it renders before the read starts.
    render();
    load();
}

QWidget *BusinessProfilePage::shellPage(const RoutePageContext &context, QWidget *parent)
{
    AppShellOptions options;
    options.title = pageTitle;
    options.body = new BusinessProfilePage(context.container, true);
    return new AppShell(context.container, context.location, context.pushed, std::move(options),
                        parent);
}

void BusinessProfilePage::load()
{
    m_loading = true;
    // Matters on a retry: render() ranks the failure flag above m_loading, so with the flag still
    // set the failure view would stay up during the new read.
    m_loadFailed = false;
    render();
    whenFinished(AccountActions::businessProfile(m_container), this,
                 [this](QFuture<AccountActions::BusinessProfile> read) {
                     // An exception from the read turns into the failure view with its retry
                     // button. m_loading is cleared after the catch, so both outcomes leave the
                     // loading view.
                     try {
                         const AccountActions::BusinessProfile profile = resultOf(read);
                         // A profile without a name gives an empty field, not a failure.
                         m_name->setText(profile.name.value_or(QString()));
                         m_logo = profile.logo;
                     } catch (const std::exception &) {
                         m_loadFailed = true;
                     }
                     m_loading = false;
                     render();
                 });
}

void BusinessProfilePage::render()
{
    // Failure wins over loading, and loading over the form. At the start m_loadFailed is false and
    // m_loading true, which gives widget(0); a failed read leaves true and false, which gives
    // m_failed; a good read leaves both false, which gives the form.
    m_stack->setCurrentWidget(m_loadFailed ? m_failed : m_loading ? m_stack->widget(0) : m_form);
    const QString trimmed = m_name->text().trimmed();
    // A name made only of spaces counts as empty: "  " trims to "" and the preview uses "Bisnis",
    // while " Toko " gives "Toko". The text in the field itself is not changed.
    m_preview->setName(trimmed.isEmpty() ? QStringLiteral("Bisnis") : trimmed);
    m_preview->setImage(m_logo.value_or(QString()));
    m_pick->setLabel(m_logo ? QStringLiteral("Ubah Logo") : QStringLiteral("Pilih Logo"));
    m_pick->setLoading(m_processing);
    // The handler is taken away while an image is processed, so a press cannot start a second pick
    // whose result would compete for m_logo.
    m_pick->setOnPressed(m_processing ? BdButton::Handler()
                                      : BdButton::Handler([this] { pickLogo(); }));
    m_remove->setVisible(m_logo.has_value());
    m_save->setLoading(m_saving);
    // Saving also waits for the image processing; otherwise it would send the previous logo while
    // the new one is still on its way.
    m_save->setOnPressed(m_processing || m_saving ? BdButton::Handler()
                                                  : BdButton::Handler([this] { save(); }));
}

void BusinessProfilePage::pickLogo()
{
    // The user may take any time to choose, and the page can be destroyed meanwhile. The QPointer
    // then reads null and the path is dropped, where a captured this would dangle.
    const QPointer<BusinessProfilePage> shown(this);
    m_container.read(imageFilePickerProvider)(this, [shown](const QString &path) {
        if (shown)
            shown->takePicked(path);
    });
}

void BusinessProfilePage::takePicked(const QString &path)
{
    // Only the done callback writes m_logo, so a file that cannot be processed leaves the earlier
    // logo in place. The new logo is just previewed until save() runs.
    bdRunUseCase(this, AccountActions::logoFromFile(path, logoMaxWidth, logoQuality),
                 BdOutcome<QString>{.busy =
                                        [this](bool busy) {
                                            m_processing = busy;
                                            render();
                                        },
                                    .done =
                                        [this](const QString &logo) {
                                            m_logo = logo;
                                            render();
                                        },
                                    .describe = bdSays(QStringLiteral("Gagal memproses gambar"))});
}

void BusinessProfilePage::save()
{
    // Repeats the condition render() applies to the button, because save() is public and can be
    // called without a press.
    if (m_saving || m_processing)
        return;
    // The name first: written before a failing logo, it stays written (and shown wherever it is
    // read: the reads follow the settings table).
    bdRunUseCase(this,
                 AccountActions::saveBusinessProfile(m_container, m_name->text().trimmed(),
                                                     m_logo.value_or(QString())),
                 BdOutcome<void>{.busy =
                                     [this](bool busy) {
                                         // Set for the length of the save, this flag both drives
                                         // the button through render() and makes a further save()
                                         // return early.
                                         m_saving = busy;
                                         render();
                                     },
                                 .success = QStringLiteral("Profil bisnis disimpan"),
                                 .describe = bdSays(QStringLiteral("Gagal menyimpan profil "
                                                                   "bisnis"))});
}
