/*
 * Shows an order's job state and lets the user change it. Two subscriptions feed the card, one for
 * the order's detail and one for the stages; each stores its part and calls rebuild, which
 * replaces the whole content. The mark and unmark methods first ask through a dialog, then run a
 * job action and report the outcome in a snackbar. They do not touch the card's own state: the
 * content changes only when a provider delivers a new one. Since a dialog can outlast the card,
 * their callbacks hold it through a QPointer.
 */
#include "ui/jobs/widgets/job_marker_card.h"

#include "ui/core/navigation/feature_views.h"
#include "ui/core/navigation/pushed_page.h"
#include "ui/core/theme/app_theme.h"
#include "foundation/utils/date_x.h"
#include "ui/core/widgets/bd_button.h"
#include "ui/core/widgets/bd_card.h"
#include "ui/core/widgets/bd_confirm.h"
#include "ui/core/widgets/bd_date_picker_dialog.h"
#include "ui/core/widgets/bd_icon_button.h"
#include "ui/core/widgets/bd_icons.h"
#include "ui/core/widgets/bd_snackbar.h"
#include "ui/core/widgets/bd_use_case.h"
#include "application/checkout/order_detail_provider.h"
#include "application/jobs/job_actions.h"
#include "application/jobs/job_providers.h"
#include "ui/jobs/widgets/job_status_chip.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace {

constexpr qint64 day = 86400;

// Wraps its text, so the longer hints fit a narrow card instead of widening it.
QLabel *label(const QString &text, AppTextRole role, QWidget *parent)
{
    auto *out = new QLabel(text, parent);
    out->setWordWrap(true);
    AppTheme::setTextRole(out, role);
    return out;
}

} // namespace

JobMarkerCard::JobMarkerCard(ProviderContainer &container, const QString &orderId, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_orderId(orderId)
{
    setObjectName(QStringLiteral("jobMarkerCard"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    container.listen<std::shared_ptr<FutureNotifier<OrderDetail>>>(
        orderDetailProvider(orderId), this,
        [this](const std::shared_ptr<FutureNotifier<OrderDetail>> &notifier) {
            const AsyncValue<OrderDetail> &state = notifier->state();
            // A value that is being read again counts as not loaded, so the card hides during a
            // refresh rather than offering buttons for an outdated order.
            m_loaded = state.hasValue() && !state.isLoading();
            // Empty in two cases: the detail has no value, or it has one but holds no order.
            m_order = state.hasValue() ? state.value().order : std::nullopt;
            rebuild();
        },
        true);
    container.listen<std::shared_ptr<FutureNotifier<QList<JobStatus>>>>(
        jobStatusesProvider, this,
        [this](const std::shared_ptr<FutureNotifier<QList<JobStatus>>> &notifier) {
            const AsyncValue<QList<JobStatus>> &state = notifier->state();
            // Stages that are loading or failed become an empty list. This costs only the status
            // chip; the rest of the card still works, and the chip appears with the rebuild that
            // follows their arrival.
            m_statuses = state.hasValue() ? state.value() : QList<JobStatus>();
            rebuild();
        },
        true);
}

void JobMarkerCard::rebuild()
{
    // Deleting the old card also deletes the buttons inside it and takes it out of the layout. The
    // button pointers are cleared before the early return below, so the accessors give null rather
    // than a deleted button while nothing is shown.
    delete m_built;
    m_built = nullptr;
    m_markButton = nullptr;
    m_openButton = nullptr;
    m_unmarkButton = nullptr;
    // The order is tested for presence before its status is read. The comparison is exact,
    // including the capital letter.
    const bool shown = m_loaded && m_order && m_order->status != QStringLiteral("Void");
    setVisible(shown);
    if (!shown)
        return;
    auto *card = new BdCard(this);
    card->setPadding(16);
    auto *inner = new QWidget;
    auto *column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *head = new QHBoxLayout;
    head->setSpacing(8);
    auto *icon = new QLabel(inner);
    icon->setPixmap(BdIcons::icon(BdIcon::AssignmentTurnedIn).pixmap(20, 20));
    head->addWidget(icon);
    head->addWidget(label(QStringLiteral("Pekerjaan"), AppTextRole::TitleSmall, inner), 1);
    column->addLayout(head);

    // Refers into m_order, so it is valid only until the next detail arrives; the handlers below
    // use m_orderId instead.
    const std::optional<QString> &stage = m_order->jobStatus;
    // A missing stage and an empty one both mean that the order is not a job. Only one branch
    // runs, so either markButton is set, or openButton and unmarkButton are.
    if (!stage || stage->isEmpty()) {
        QLabel *hint = label(QStringLiteral("Pantau tahapan pengerjaan transaksi ini — dari "
                                            "diterima sampai siap diambil pelanggan."),
                             AppTextRole::BodySmall, inner);
        AppTheme::setTextTone(hint, AppTextTone::Muted);
        column->addWidget(hint);
        m_markButton =
            new BdButton(QStringLiteral("Jadikan Pekerjaan"), BdButtonVariant::Secondary, inner);
        m_markButton->setIcon(BdIcons::icon(BdIcon::Add));
        m_markButton->setOnPressed([this] { mark(); });
        column->addWidget(m_markButton);
    } else {
        // The stage may be unknown to the list, for instance while the stages are still loading;
        // the card then goes without a chip. As the title takes the stretch, the chip lands at the
        // right end of the head row.
        if (const std::optional<JobStatus> status = jobStatusById(m_statuses, stage))
            head->addWidget(new JobStatusChip(*status, true, inner));
        if (m_order->promisedAt) {
            QLabel *due =
                label(QStringLiteral("Estimasi selesai ") + DateX::date(*m_order->promisedAt),
                      AppTextRole::BodySmall, inner);
            due->setObjectName(QStringLiteral("jobPromisedAt"));
            column->addWidget(due);
        }
        auto *row = new QHBoxLayout;
        row->setSpacing(8);
        m_openButton =
            new BdButton(QStringLiteral("Buka Pekerjaan"), BdButtonVariant::Secondary, inner);
        m_openButton->setIcon(BdIcons::icon(BdIcon::ChevronRight));
        // The page comes from a function looked up at the press. If none is set, the press does
        // nothing.
        m_openButton->setOnPressed([this] {
            const auto views = m_container.read(featureViewsProvider);
            if (views->jobDetailPage)
                PushedPage::push(this, views->jobDetailPage(m_container, m_orderId));
        });
        row->addWidget(m_openButton, 1);
        m_unmarkButton = new BdIconButton(BdIcons::icon(BdIcon::Close), inner);
        m_unmarkButton->setToolTip(QStringLiteral("Keluarkan dari Daftar Pekerjaan"));
        connect(m_unmarkButton, &QAbstractButton::clicked, this, [this] { unmark(); });
        row->addWidget(m_unmarkButton);
        column->addLayout(row);
    }
    card->setChild(inner);
    m_built = card;
    m_layout->addWidget(card);
}

void JobMarkerCard::mark()
{
    const qint64 now = DateX::nowUnix();
    BdDatePickerOptions options;
    // Days are counted from now in steps of 86400 seconds and turned into local dates. Opened on
    // 10 March, the picker starts at 9 March, proposes 11 March and ends 365 days after today.
    options.firstDate = QDateTime::fromSecsSinceEpoch(now - day).date();
    options.initialDate = QDateTime::fromSecsSinceEpoch(now + day).date();
    options.lastDate = QDateTime::fromSecsSinceEpoch(now + 365 * day).date();
    options.helpText = QStringLiteral("Estimasi selesai");
    QPointer<JobMarkerCard> self(this);
    bdPickDate(this, options, [self](std::optional<QDate> picked) {
        // The card may have been destroyed while the picker was open; nothing is marked then.
        if (!self)
            return;
        std::optional<qint64> promisedAt;
        // The chosen day is stored as its local midnight, the start of that day. Without a choice
        // promisedAt stays empty, and the action below still runs.
        if (picked)
            promisedAt = DateX::toUnix(QDateTime(*picked, QTime(0, 0)));
        JobMarkerCard *card = self.data();
        bdRunUseCase(
            card, JobActions::markAsJob(card->m_container, card->m_orderId, promisedAt),
            BdOutcome<bool>{
                .done =
                    [card](bool marked) {
                        // False is a regular answer, not a failure: there are no stages to put the
                        // job in, and the message tells where to set them up. Failures are
                        // described through bdErrorCode instead.
                        if (marked) {
                            // The detail read again may replace this card.
                            BdSnackbar::success(card,
                                                QStringLiteral("Ditambahkan ke Daftar Pekerjaan"));
                        } else {
                            BdSnackbar::error(card, QStringLiteral("Belum ada tahapan pengerjaan. "
                                                                   "Atur dulu di Pengaturan → "
                                                                   "Daftar Pekerjaan."));
                        }
                    },
                .describe = bdErrorCode});
    });
}

void JobMarkerCard::unmark()
{
    QPointer<JobMarkerCard> self(this);
    BdConfirmOptions options;
    options.confirmLabel = QStringLiteral("Keluarkan");
    bdConfirm(this,
              QStringLiteral("Transaksinya tetap ada. Riwayat pengerjaan yang sudah tercatat "
                             "tidak dihapus."),
              QStringLiteral("Keluarkan dari Daftar Pekerjaan?"), options, [self](bool confirmed) {
                  // Declining and losing the card while the question was open end the same way,
                  // with the order left on the list.
                  if (!confirmed || !self)
                      return;
                  JobMarkerCard *card = self.data();
                  // Only the id is passed on. The card goes back to its mark button once the
                  // order's detail arrives without a stage.
                  bdRunUseCase(card, JobActions::unmarkJob(card->m_container, card->m_orderId),
                               BdOutcome<void>{.done =
                                                   [card] {
                                                       BdSnackbar::info(
                                                           card,
                                                           QStringLiteral("Dikeluarkan dari "
                                                                          "Daftar Pekerjaan"));
                                                   },
                                               .describe = bdErrorCode});
              });
}
