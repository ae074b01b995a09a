/*
 * Holds the batch form's state and turns it into a saved production batch. The setters copy
 * m_state, change the copy and hand it to setState(), which signals when something differs.
 * choose() stores a candidate and starts the read of its components, whose answer arrives later
 * and is merged into the state of that moment. Needs and cost are worked out on request, and
 * confirm() takes its quantity from the same calculation.
 */
#include "application/production/production_form_notifier.h"

#include "foundation/utils/run_async.h"

#include <exception>
#include <utility>

namespace {

// Per-unit quantity × qty, and that × unit cost, summed; none when any of it overflows.
std::optional<qint64> costAt(const QList<RecipeComponentView> &components, qint64 qty)
{
    // Components of 2 at cost 500 and 3 at cost 200, for a qty of 4, give 8 × 500 + 12 × 200 =
    // 6400.
    qint64 total = 0;
    for (const RecipeComponentView &component : components) {
        qint64 need = 0;
        qint64 cost = 0;
        if (__builtin_mul_overflow(component.qty, qty, &need)
            || __builtin_mul_overflow(need, component.unitCost, &cost)
            || __builtin_add_overflow(total, cost, &total))
            return std::nullopt;
    }
    return total;
}

} // namespace

ProductionFormNotifier::ProductionFormNotifier(ProductionWork work, QObject *parent)
    : ChangeNotifier(parent)
    , m_work(std::move(work))
{}

qint64 ProductionFormNotifier::quantityInUse() const
{
    const qint64 qty = productionQuantity(m_state.quantityText);
    // Tests whether a total exists, not whether it is above zero, so free materials or an empty
    // list keep the quantity. A negative number also passes; confirm() refuses it.
    return costAt(m_state.components, qty) ? qty : 0;
}

// The overflow check covers the components in m_state, so pass one of those.
qint64 ProductionFormNotifier::needOf(const RecipeComponentView &component) const
{
    // quantityInUse() is 0 whenever a product would overflow.
    return component.qty * quantityInUse();
}

qint64 ProductionFormNotifier::estimate() const
{
    // The quantity has passed this same calculation or is 0, so costAt() has a value here.
    return costAt(m_state.components, quantityInUse()).value_or(0);
}

bool ProductionFormNotifier::canConfirm() const
{
    // Leaves out the quantity and a save in progress, which confirm() checks itself.
    return m_state.candidate && !m_state.isLoading && !m_state.components.isEmpty();
}

void ProductionFormNotifier::setQuantityText(const QString &text)
{
    ProductionFormState next = m_state;
    next.quantityText = text;
    setState(std::move(next));
}

void ProductionFormNotifier::setNote(const QString &text)
{
    ProductionFormState next = m_state;
    next.note = text;
    setState(std::move(next));
}

void ProductionFormNotifier::choose(const QString &itemId,
                                    const QList<ProductionCandidate> &candidates)
{
    for (const ProductionCandidate &candidate : candidates) {
        if (candidate.itemId != itemId)
            continue;
        ProductionFormState next = m_state;
        next.candidate = candidate;
        // Must come before reloadComponents(), which takes the recipe id from m_state. An unknown
        // item id never gets here and changes nothing.
        setState(std::move(next));
        reloadComponents();
        return;
    }
}

void ProductionFormNotifier::reloadComponents()
{
    if (!m_state.candidate)
        return;
    // Numbers this read. If a second one starts before the first answers, m_choice is 2 while the
    // first callback still holds 1, and its answer is dropped.
    const quint64 choice = ++m_choice;
    const ProductionCandidate candidate = *m_state.candidate;
    ProductionFormState next = m_state;
    next.components.clear();
    next.isLoading = true;
    next.componentsFailed = false;
    setState(std::move(next));
    whenFinished(m_work.componentsOfRecipe(candidate.recipeId), this,
                 [this, choice, candidate](const QFuture<QList<RecipeComponentView>> &done) {
                     if (choice != m_choice || !m_state.candidate
                         || m_state.candidate->itemId != candidate.itemId)
                         return;
                     // Copied now, not when the read began, so quantity and note texts typed
                     // meanwhile survive.
                     ProductionFormState next = m_state;
                     next.isLoading = false;
                     try {
                         next.components = resultOf(done);
                     } catch (const std::exception &) {
                         // The components were cleared when the read began, so after a failure
                         // canConfirm() stays false.
                         next.componentsFailed = true;
                     }
                     setState(std::move(next));
                 });
}

void ProductionFormNotifier::confirm(Outcome done)
{
    // A call during a save is dropped, and its `done` does not run.
    if (m_state.isSaving)
        return;
    if (!m_state.candidate) {
        done(false, QStringLiteral("Pilih produk jadi"));
        return;
    }
    const qint64 qty = quantityInUse();
    if (qty <= 0) {
        done(false, QStringLiteral("Jumlah produk jadi harus lebih dari nol"));
        return;
    }
    const QString trimmed = m_state.note.trimmed();
    // A blank note is passed on as no note.
    const std::optional<QString> note =
        trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
    ProductionFormState next = m_state;
    next.isSaving = true;
    setState(std::move(next));
    whenFinished(m_work.createBatch(*m_state.candidate, qty, note), this,
                 [this, done = std::move(done)](const QFuture<void> &finished) {
                     ProductionFormState after = m_state;
                     after.isSaving = false;
                     // isSaving is cleared before `done` runs, so the callback sees a form that
                     // can be confirmed again.
                     setState(std::move(after));
                     try {
                         // The future has already finished, so this does not block; it rethrows
                         // the work's exception. The copy is needed because waitForFinished() is
                         // not const.
                         QFuture<void>(finished).waitForFinished();
                     } catch (const InsufficientProductionMaterialsException &shortage) {
                         done(false, materialShortageText(shortage.shortages()));
                         return;
                     } catch (...) {
                         done(false, productionFailureText(std::current_exception()));
                         return;
                     }
                     done(true, QStringLiteral("Produksi berhasil disimpan"));
                 });
}

void ProductionFormNotifier::setState(ProductionFormState next)
{
    if (next == m_state)
        return;
    // Stored before the signal, so listeners reading state() get the new values.
    m_state = std::move(next);
    Q_EMIT changed();
}
