/*
 * Lets the user choose a finished product and a quantity, shows the materials needed against
 * stock, and confirms the production. The form notifier holds the input and signals each change,
 * on which render() redraws the needs, the estimate and the confirm button. The list of products
 * comes from a provider of its own and is drawn separately by renderCandidates(), so a change in
 * one does not rebuild the other. The quantity and note fields are built once and only write to
 * the notifier, so a redraw does not disturb typing.
 */
#include "ui/production/production_form_page.h"

#include "ui/core/navigation/pushed_page.h"
#include "application/core/providers/provider_container.h"
#include "foundation/utils/money.h"
#include "ui/core/widgets/bd_button.h"
#include "ui/core/widgets/bd_card.h"
#include "ui/core/widgets/bd_clear_layout.h"
#include "ui/core/widgets/bd_select.h"
#include "ui/core/widgets/bd_text_field.h"
#include "application/production/production_form_notifier.h"
#include "application/production/production_providers.h"
#include "ui/production/production_widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <memory>

namespace {

using CandidatesNotifier = std::shared_ptr<FutureNotifier<QList<ProductionCandidate>>>;

} // namespace

ProductionFormPage::ProductionFormPage(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_form(new ProductionFormNotifier(ProductionWork::of(container), this))
{
    setObjectName(QStringLiteral("productionFormPage"));
    setAutoFillBackground(true);
    auto *bar = new PushedPageBar(QStringLiteral("Buat Produksi"));

    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(16);
    m_candidatesBox = new QVBoxLayout;
    column->addLayout(m_candidatesBox);

    m_quantity = new BdTextField;
    m_quantity->setObjectName(QStringLiteral("productionQuantity"));
    m_quantity->setLabel(QStringLiteral("Jumlah produk jadi"));
    m_quantity->setKeyboardType(Qt::ImhDigitsOnly);
    // The field is filled from the form once, here; afterwards text flows only from the field to
    // the form.
    m_quantity->setText(m_form->state().quantityText);
    m_quantity->setOnChanged([this](const QString &text) { m_form->setQuantityText(text); });
    column->addWidget(m_quantity);

    m_note = new BdTextField;
    m_note->setObjectName(QStringLiteral("productionNote"));
    m_note->setLabel(QStringLiteral("Catatan (opsional)"));
    m_note->setMaxLength(0); // the cloud keeps a note whole
    m_note->setMaxLines(2);
    m_note->setOnChanged([this](const QString &text) { m_form->setNote(text); });
    column->addWidget(m_note);

    column->addWidget(
        ProductionWidgets::label(QStringLiteral("Kebutuhan bahan"), AppTextRole::TitleSmall));
    // An own layout for the rows lets render() clear them without touching the heading above or
    // the estimate below.
    m_needsBox = new QVBoxLayout;
    m_needsBox->setSpacing(8);
    column->addLayout(m_needsBox);
    m_estimate = ProductionWidgets::label(QString(), AppTextRole::TitleSmall);
    m_estimate->setObjectName(QStringLiteral("productionEstimate"));
    column->addWidget(m_estimate);
    m_confirm = new BdButton(QStringLiteral("Konfirmasi Produksi"));
    m_confirm->setObjectName(QStringLiteral("productionConfirm"));
    column->addWidget(m_confirm);
    column->addStretch(1);

    QWidget *scroll = ProductionWidgets::scrollBody(body);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(scroll, 1);

    // Connected only now because both render methods use the widgets built above. The two direct
    // calls draw the first view, with the selector made before render() sets its value.
    connect(m_form, &ProductionFormNotifier::changed, this, &ProductionFormPage::render);
    container.listen<CandidatesNotifier>(
        productionCandidatesProvider, this,
        [this](const CandidatesNotifier &) { renderCandidates(); });
    renderCandidates();
    render();
}

void ProductionFormPage::renderCandidates()
{
    const auto &state = m_container.read(productionCandidatesProvider)->state();
    bdClearLayout(m_candidatesBox);
    // The old selector went with the cleared box. render() can run while the progress line or the
    // error text stands there, and relies on this being null then.
    m_select = nullptr;
    // Only a first load shows the progress line; during a reload that still has a value the
    // selector stays usable.
    if (state.isLoading() && !state.hasValue()) {
        m_candidatesBox->addWidget(ProductionWidgets::thinProgress());
        return;
    }
    // Not loading and without a value means the load failed. A failed reload that kept its earlier
    // value goes on to the selector instead.
    if (!state.hasValue()) {
        m_candidatesBox->addWidget(
            ProductionWidgets::label(QStringLiteral("Daftar produk produksi gagal dimuat."),
                                     AppTextRole::BodyMedium, AppTextTone::Error));
        return;
    }
    const QList<ProductionCandidate> candidates = state.value();
    // Keyed by item id: two candidates with the same name both stay choosable.
    QList<BdSelectItem> items;
    for (const ProductionCandidate &candidate : candidates)
        items << BdSelectItem{itemDisplayName(candidate.productName, candidate.itemName),
                              candidate.itemId};
    m_select = new BdSelect;
    m_select->setObjectName(QStringLiteral("productionCandidate"));
    m_select->setLabel(QStringLiteral("Produk jadi"));
    m_select->setHint(QStringLiteral("Pilih produk"));
    m_select->setItems(items);
    // The choice lives in the form, so it survives a rebuilt selector. It is put back before the
    // handler is attached, so restoring it cannot call choose().
    if (m_form->state().candidate)
        m_select->setValue(m_form->state().candidate->itemId);
    // The handler keeps its own copy of the list, so choose() looks the id up in the same
    // candidates the selector shows.
    m_select->setOnChanged([this, candidates](const QVariant &value) {
        m_form->choose(value.toString(), candidates);
    });
    m_candidatesBox->addWidget(m_select);
}

void ProductionFormPage::render()
{
    const ProductionFormState &state = m_form->state();
    // An invalid QVariant stands for no choice. The selector is missing while the candidates load
    // or after they failed.
    if (m_select)
        m_select->setValue(state.candidate ? QVariant(state.candidate->itemId) : QVariant());
    bdClearLayout(m_needsBox);
    // These lists point at labels in the rows just cleared, and are filled again only when needs
    // are shown.
    m_needs.clear();
    m_balances.clear();
    m_componentsMessage = nullptr;
    // The first match wins: loading hides an earlier failure, and a failure is shown before the
    // candidate is looked at. Only the third case sets m_componentsMessage, so componentsMessage()
    // is empty in the others, the retry block included.
    if (state.isLoading) {
        m_needsBox->addWidget(ProductionWidgets::thinProgress());
    } else if (state.componentsFailed) {
        m_needsBox->addWidget(
            ProductionWidgets::retryBlock(QStringLiteral("Kebutuhan bahan gagal dimuat."),
                                          [this] { m_form->reloadComponents(); }));
    } else if (!state.candidate) {
        m_componentsMessage =
            ProductionWidgets::label(QStringLiteral("Pilih produk untuk melihat kebutuhan bahan."),
                                     AppTextRole::BodyMedium, AppTextTone::Muted);
        m_needsBox->addWidget(m_componentsMessage);
    } else {
        for (const RecipeComponentView &component : state.components) {
            const qint64 need = m_form->needOf(component);
            // A missing unit and one of blanks both end up empty, so no stray space follows the
            // number: a need of 250 reads "250 g" with the unit "g" and "250" without one.
            const QString unit = component.unitLabel.value_or(QString()).trimmed();
            auto *row = new QWidget;
            auto *line = new QHBoxLayout(row);
            line->setContentsMargins(0, 0, 0, 0);
            line->addWidget(
                ProductionWidgets::label(component.displayName(), AppTextRole::BodyMedium), 1);
            auto *amounts = new QVBoxLayout;
            amounts->setSpacing(2);
            auto *needLabel = ProductionWidgets::label(
                unit.isEmpty() ? QString::number(need) : QString::number(need) + ' ' + unit,
                AppTextRole::TitleSmall);
            needLabel->setAlignment(Qt::AlignRight);
            // Stock turns to the error tone only when it falls short: for a need of 250, a balance
            // of 249 is marked and one of 250 is not.
            auto *balance = ProductionWidgets::label(
                QStringLiteral("Stok ") + QString::number(component.balance),
                AppTextRole::BodySmall,
                component.balance < need ? AppTextTone::Error : AppTextTone::Muted);
            balance->setAlignment(Qt::AlignRight);
            amounts->addWidget(needLabel);
            amounts->addWidget(balance);
            line->addLayout(amounts);
            auto *card = new BdCard;
            card->setPadding(12);
            card->setChild(row);
            m_needsBox->addWidget(card);
            // Both lists grow once per component, so an index gives the need and the stock of the
            // same row.
            m_needs << needLabel;
            m_balances << balance;
        }
    }
    // The text is set even while hidden, so the label is already right when a candidate makes it
    // visible.
    m_estimate->setVisible(state.candidate.has_value());
    m_estimate->setText(QStringLiteral("Estimasi total HPP: ") + Money::format(m_form->estimate()));
    m_confirm->setLoading(state.isSaving);
    // The button is kept from one render to the next, so a handler set earlier must be taken off
    // explicitly; without one it is disabled. canConfirm() is asked again at each change of the
    // form.
    if (m_form->canConfirm())
        m_confirm->setOnPressed([this] { confirm(); });
    else
        m_confirm->setOnPressed({});
}

QString ProductionFormPage::componentsMessage() const
{
    return m_componentsMessage ? m_componentsMessage->text() : QString();
}

// The result may arrive after the page has been closed, so the callback holds a guarded pointer
// and does nothing once the page is gone. The outcome and its message go on to closeOnSuccess()
// together.
void ProductionFormPage::confirm()
{
    const QPointer<ProductionFormPage> self(this);
    m_form->confirm([self](bool saved, const QString &message) {
        if (self)
            ProductionWidgets::closeOnSuccess(self, saved, message);
    });
}
