/*
 * Shows loyalty members as a searchable list that grows page by page, and builds the page a tapped
 * row opens. The first show, the search button, Enter and the load-more button all lead to load(),
 * which requests one page and, when the answer arrives, updates m_members, redraws the rows from
 * it and lifts the loading state. m_loading keeps this to one request at a time, and the size of
 * m_members is also the offset of the next page. The constructor builds the fixed widgets once;
 * only the rows are thrown away and rebuilt.
 */
#include "ui/loyalty/loyalty_members_page.h"

#include "ui/core/navigation/pushed_page.h"
#include "application/core/providers/provider_container.h"
#include "ui/core/theme/app_theme.h"
#include "foundation/utils/json.h"
#include "foundation/utils/run_async.h"
#include "ui/core/widgets/bd_button.h"
#include "ui/core/widgets/bd_icon_button.h"
#include "ui/core/widgets/bd_icons.h"
#include "ui/core/widgets/bd_list_tile.h"
#include "ui/core/widgets/bd_text_field.h"
#include "application/loyalty/loyalty_actions.h"
#include "application/loyalty/loyalty_repository_provider.h"
#include "domain/sale/loyalty_record.h"
#include "ui/loyalty/loyalty_member_card.h"

#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QScrollArea>
#include <QVBoxLayout>

#include <stdexcept>

namespace {

QScrollArea *scrolling(QWidget *content)
{
    // The scroll area takes ownership of content and, being resizable, stretches it to the
    // viewport, which lets the stretch at the end of a page's body push everything to the top. The
    // area itself has no parent yet, so the caller must add it to a layout.
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(content);
    return scroll;
}

} // namespace

LoyaltyMembersPage::LoyaltyMembersPage(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
{
    setObjectName(QStringLiteral("loyaltyMembersPage"));
    setAutoFillBackground(true);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new PushedPageBar(text("Anggota Loyalty", "Loyalty members")));

    auto *content = new QWidget;
    auto *body = new QVBoxLayout(content);
    body->setContentsMargins(16, 12, 16, 16);
    body->setSpacing(8);
    m_search = new BdTextField;
    m_search->setObjectName(QStringLiteral("loyaltyMemberSearch"));
    m_search->setLabel(text("Cari nama atau telepon", "Search name or phone"));
    auto *searchButton = new BdIconButton(BdIcons::icon(BdIcon::Search));
    searchButton->setObjectName(QStringLiteral("loyaltyMemberSearchButton"));
    connect(searchButton, &QAbstractButton::clicked, this, [this] { load(true); });
    m_searchIcon = searchButton;
    m_search->setSuffix(searchButton);
    // Enter starts over even while a load runs; the running load makes it a no-op.
    m_search->setOnSubmitted([this](const QString &) { load(true); });
    body->addWidget(m_search);
    m_progress = new QProgressBar;
    // A range of 0 to 0 makes Qt draw a busy bar, since a running request reports no percentage.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(4);
    m_progress->hide();
    body->addWidget(m_progress);
    m_error = new QLabel;
    m_error->setObjectName(QStringLiteral("loyaltyMembersError"));
    m_error->setWordWrap(true);
    AppTheme::setTextTone(m_error, AppTextTone::Error);
    m_error->hide();
    body->addWidget(m_error);
    auto *rows = new QWidget;
    m_rows = new QVBoxLayout(rows);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
    body->addWidget(rows);
    m_more = new BdButton(text("Muat berikutnya", "Load more"), BdButtonVariant::Text);
    m_more->setObjectName(QStringLiteral("loyaltyMembersMore"));
    m_more->setOnPressed([this] { load(false); });
    m_more->hide();
    body->addWidget(m_more, 0, Qt::AlignHCenter);
    body->addStretch(1);
    column->addWidget(scrolling(content), 1);
}

QString LoyaltyMembersPage::text(const char *indonesian, const char *english) const
{
    return loyaltyText(m_container, QString::fromUtf8(indonesian), QString::fromUtf8(english));
}

void LoyaltyMembersPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // std::exchange returns the old flag, so only the first show loads. Coming back to the page
    // later keeps the rows already fetched.
    if (!std::exchange(m_started, true))
        load(true);
}

QString LoyaltyMembersPage::subtitleOf(const Json &member, const QString &active,
                                       const QString &inactive)
{
    // Any status other than exactly "active" counts as inactive: phone "0812" with status
    // "blocked" gives "0812 • " followed by the inactive word.
    const bool isActive = LoyaltyRecord::shownText(member, "status") == QLatin1String("active");
    return LoyaltyRecord::shownText(member, "phone") + QStringLiteral(" • ")
           + (isActive ? active : inactive);
}

void LoyaltyMembersPage::load(bool reset)
{
    // A call during a running load is dropped, not queued, so two answers can never append to the
    // same list.
    if (m_loading)
        return;
    setLoading(true);
    // With 50 members held, loading more passes 50 as the offset; a reset passes 0.
    whenFinished(LoyaltyActions::members(m_container, m_search->text(), pageSize,
                                         reset ? 0 : int(m_members.size())),
                 this, [this, reset](const QFuture<Json> &future) {
                     try {
                         const Json data = resultOf(future);
                         // The new list is built aside and swapped in only after the whole answer
                         // was read, so a failed load, even a reset, leaves the earlier members in
                         // place.
                         QList<Json> next = reset ? QList<Json>() : m_members;
                         // An entry that is not an object becomes an empty one instead of being
                         // skipped, because the next offset is counted from the list's size.
                         for (const Json &member : data)
                             next.append(member.is_object() ? member : Json::object());
                         m_members = std::move(next);
                         // A full page is taken as a sign of more: 50 entries keep the button, 49
                         // hide it. With exactly 100 members a third load returns nothing and then
                         // hides it.
                         m_hasMore = data.size() == std::size_t(pageSize);
                         m_error->clear();
                         m_error->hide();
                     } catch (const std::exception &) {
                         m_error->setText(text("Daftar anggota memerlukan koneksi internet.",
                                               "The member list requires an internet connection."));
                         m_error->show();
                     }
                     // Runs after a failure too. As m_hasMore starts out true, a failed first load
                     // shows the load-more button, and pressing it asks for offset 0 again.
                     renderRows();
                     setLoading(false);
                 });
}

void LoyaltyMembersPage::setLoading(bool loading)
{
    m_loading = loading;
    m_progress->setVisible(loading);
    m_searchIcon->setEnabled(!loading);
    m_more->setEnabled(!loading);
}

void LoyaltyMembersPage::renderRows()
{
    // takeAt() hands over the layout item, which does not own its widget, so both are deleted.
    // Deleting at once works because this runs from a finished load, not from a row's own tap
    // handler.
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QString active = text("Aktif", "Active");
    const QString inactive = text("Nonaktif", "Inactive");
    const QString points = text("poin", "points");
    for (const Json &member : std::as_const(m_members)) {
        auto *row = new BdListTile(BdIcons::icon(BdIcon::Loyalty),
                                   LoyaltyRecord::shownText(member, "name"));
        row->setObjectName(QStringLiteral("loyaltyMemberRow"));
        row->setSubtitle(subtitleOf(member, active, inactive));
        row->setTrailing(
            new QLabel(LoyaltyRecord::shownText(member, "balance") + QLatin1Char(' ') + points));
        // The handler keeps its own copy of the member, so it does not depend on m_members, which
        // a later load replaces.
        row->setOnTap([this, member] { openMember(member); });
        m_rows->addWidget(row);
    }
    m_more->setVisible(m_hasMore);
}

void LoyaltyMembersPage::openMember(const Json &member)
{
    PushedPage::push(this, loyaltyMemberPage(m_container, member));
}

QWidget *loyaltyMemberPage(ProviderContainer &container, const Json &member)
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("loyaltyMemberPage"));
    page->setAutoFillBackground(true);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new PushedPageBar(LoyaltyRecord::shownText(member, "name")));
    auto *content = new QWidget;
    auto *body = new QVBoxLayout(content);
    body->setContentsMargins(16, 12, 16, 16);
    LoyaltyMemberCardOptions options;
    // The row supplies only the title and this customer id; its balance is not passed on to the
    // card.
    options.customerId = LoyaltyRecord::shownText(member, "customer");
    body->addWidget(new LoyaltyMemberCard(container, options));
    body->addStretch(1);
    column->addWidget(scrolling(content), 1);
    return page;
}
