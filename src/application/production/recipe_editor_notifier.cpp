/*
 * Keeps an item's recipe as editable rows and writes it back or retires it. load() fills the state
 * from the repository's answer, the setters change a copy of it row by row, and save() turns the
 * rows into components once they are all complete. Nothing is read on construction: isLoading
 * starts as true, and save() does nothing until a load() has answered. Rows are addressed by key,
 * while quantities() and its users match them by position.
 */
#include "application/production/recipe_editor_notifier.h"

#include "foundation/utils/run_async.h"

#include <exception>
#include <utility>

RecipeEditorNotifier::RecipeEditorNotifier(ProductionWork work, QString itemId, QObject *parent)
    : ChangeNotifier(parent)
    , m_work(std::move(work))
    , m_itemId(std::move(itemId))
{}

std::optional<MaterialCandidate> RecipeEditorNotifier::candidateOf(const RecipeRowState &row) const
{
    // A new row has no material yet. A material missing from the candidates also ends in none, and
    // the row then has its savedLabel to show.
    if (!row.materialItemId)
        return std::nullopt;
    for (const MaterialCandidate &candidate : m_state.candidates) {
        if (candidate.itemId == *row.materialItemId)
            return candidate;
    }
    return std::nullopt;
}

QString RecipeEditorNotifier::qtyLabelOf(const RecipeRowState &row) const
{
    const std::optional<MaterialCandidate> candidate = candidateOf(row);
    // A label of blanks counts as missing, just like no candidate or no label.
    QString unit = candidate && candidate->unitLabel ? candidate->unitLabel->trimmed() : QString();
    if (unit.isEmpty())
        unit = QStringLiteral("satuan utama");
    return QStringLiteral("Qty (%1)").arg(unit);
}

// The result has one entry per row in the same order, which estimate() and save() rely on. Rows of
// 2 at cost 500 and 3 at cost 200 move the total to 1000 and then 1600.
QList<qint64> RecipeEditorNotifier::quantities() const
{
    QList<qint64> out;
    qint64 total = 0;
    for (const RecipeRowState &row : m_state.rows) {
        const qint64 qty = productionQuantity(row.qtyText);
        const std::optional<MaterialCandidate> candidate = candidateOf(row);
        qint64 cost = 0;
        // The builtins write a wrapped value even when they report an overflow, so the sum goes
        // here first and total stays usable.
        qint64 sum = 0;
        if (__builtin_mul_overflow(qty, candidate ? candidate->cost : 0, &cost)
            || __builtin_add_overflow(total, cost, &sum)) {
            // Holds the row's place in the list. Its cost is left out of the total, so later rows
            // are still judged on their own.
            out << 0;
            continue;
        }
        // A row without a known candidate costs 0 but keeps its quantity.
        total = sum;
        out << qty;
    }
    return out;
}

// Adds the same costs in the same order as quantities(), so each step here was already checked
// there.
qint64 RecipeEditorNotifier::estimate() const
{
    const QList<qint64> qty = quantities();
    qint64 total = 0;
    for (int i = 0; i < m_state.rows.size(); ++i) {
        const std::optional<MaterialCandidate> candidate = candidateOf(m_state.rows.at(i));
        // quantities() left 0 wherever the sum would overflow.
        total += qty.at(i) * (candidate ? candidate->cost : 0);
    }
    return total;
}

QString RecipeEditorNotifier::optionLabel(const MaterialCandidate &candidate)
{
    return itemDisplayName(candidate.productName, candidate.itemName) + QStringLiteral(" · stok ")
           + QString::number(candidate.balance);
}

// The counter only goes up, also across loads, so the key of a removed or reloaded row does not
// come to mean another row.
RecipeRowState RecipeEditorNotifier::emptyRow()
{
    RecipeRowState row;
    row.key = m_nextKey++;
    return row;
}

void RecipeEditorNotifier::load()
{
    // Numbers this read, so that when load() is called twice only the later answer is used.
    const quint64 load = ++m_load;
    // The rows and candidates stay in the state while the read runs.
    RecipeEditorState loading = m_state;
    loading.isLoading = true;
    loading.loadFailed = false;
    setState(std::move(loading));
    whenFinished(m_work.editorLoad(m_itemId), this,
                 [this, load](const QFuture<RecipeEditorLoad> &done) {
                     if (load != m_load)
                         return;
                     RecipeEditorState next = m_state;
                     next.isLoading = false;
                     try {
                         // Throws on a failed read before a field below is touched, so the earlier
                         // recipe and rows remain and loadFailed is set.
                         const RecipeEditorLoad answer = resultOf(done);
                         next.recipeId = answer.data.recipeId;
                         // An item without a saved mode starts as stock production.
                         next.mode = answer.data.mode.value_or(ProductionMode::Stock);
                         next.autoUpdateCost = answer.data.autoUpdateCost;
                         next.candidates = answer.candidates;
                         // The answer replaces the rows, edits made during the read included.
                         next.rows.clear();
                         for (const RecipeComponentView &component : answer.data.components) {
                             RecipeRowState row = emptyRow();
                             row.id = component.id;
                             row.materialItemId = component.materialItemId;
                             row.savedLabel = component.displayName();
                             // A saved quantity below 1 leaves the text empty, which save()
                             // refuses until it is filled in.
                             if (component.qty >= 1)
                                 row.qtyText = QString::number(component.qty);
                             next.rows << row;
                         }
                         // An item without components opens with one blank row to fill in.
                         if (next.rows.isEmpty())
                             next.rows << emptyRow();
                     } catch (const std::exception &) {
                         next.loadFailed = true;
                     }
                     setState(std::move(next));
                 });
}

void RecipeEditorNotifier::setMode(ProductionMode mode)
{
    RecipeEditorState next = m_state;
    next.mode = mode;
    setState(std::move(next));
}

void RecipeEditorNotifier::setAutoUpdateCost(bool on)
{
    RecipeEditorState next = m_state;
    next.autoUpdateCost = on;
    setState(std::move(next));
}

void RecipeEditorNotifier::addRow()
{
    RecipeEditorState next = m_state;
    next.rows << emptyRow();
    setState(std::move(next));
}

void RecipeEditorNotifier::removeRow(int key)
{
    RecipeEditorState next = m_state;
    // An unknown key removes nothing; the state is then equal and setState() sends no signal.
    next.rows.removeIf([key](const RecipeRowState &row) { return row.key == key; });
    setState(std::move(next));
}

// Runs `edit` on the row with the key, before returning, so the callers' lambdas may capture their
// arguments by reference. The template is defined here because its uses are all in this source
// file.
template<typename Edit>
void RecipeEditorNotifier::editRow(int key, Edit edit)
{
    RecipeEditorState next = m_state;
    for (RecipeRowState &row : next.rows) {
        if (row.key == key)
            edit(row);
    }
    setState(std::move(next));
}

void RecipeEditorNotifier::setMaterial(int key, const QString &itemId)
{
    editRow(key, [&itemId](RecipeRowState &row) { row.materialItemId = itemId; });
}

void RecipeEditorNotifier::setQtyText(int key, const QString &text)
{
    editRow(key, [&text](RecipeRowState &row) { row.qtyText = text; });
}

void RecipeEditorNotifier::save(Outcome done)
{
    // Dropped without running `done`: while loading, the rows are about to be replaced, and a
    // second write must not overlap a save or a removal.
    if (m_state.isLoading || m_state.isSaving || m_state.isDeleting)
        return;
    // Taken once for all rows, since the overflow check depends on the running total.
    const QList<qint64> qty = quantities();
    QList<RecipeComponentInput> components;
    for (int i = 0; i < m_state.rows.size(); ++i) {
        const RecipeRowState &row = m_state.rows.at(i);
        // Refuses a row without a material and one whose quantity is unreadable, zero, negative or
        // too large. This happens before isSaving is set, so the editor stays open for correction.
        if (!row.materialItemId || qty.at(i) < 1) {
            done(false, QStringLiteral("Lengkapi bahan dan qty lebih dari nol"));
            return;
        }
        // The saved line's id goes along, and a new row passes none.
        components << RecipeComponentInput{row.id, *row.materialItemId, qty.at(i)};
    }
    RecipeEditorState saving = m_state;
    saving.isSaving = true;
    setState(std::move(saving));
    whenFinished(m_work.saveRecipe(m_itemId, m_state.mode, m_state.autoUpdateCost, components,
                                   m_state.recipeId),
                 this, [this, done = std::move(done)](const QFuture<void> &finished) {
                     // Starts from the present state, so edits made during the write are kept.
                     RecipeEditorState after = m_state;
                     after.isSaving = false;
                     // Comes before `done`, so the callback may start another save or a removal.
                     setState(std::move(after));
                     try {
                         // Does not wait, as the future is finished; it brings out the exception,
                         // if there is one.
                         QFuture<void>(finished).waitForFinished();
                     } catch (...) {
                         done(false, productionFailureText(std::current_exception()));
                         return;
                     }
                     done(true, QStringLiteral("Resep produksi disimpan"));
                 });
}

void RecipeEditorNotifier::remove(Outcome done)
{
    // Without a recipe there is nothing to retire, and `done` is not run then either.
    if (!m_state.recipeId || m_state.isSaving || m_state.isDeleting)
        return;
    RecipeEditorState deleting = m_state;
    // Blocks save() and a second removal until the answer is in.
    deleting.isDeleting = true;
    setState(std::move(deleting));
    whenFinished(m_work.removeRecipe(m_itemId), this,
                 [this, done = std::move(done)](const QFuture<void> &finished) {
                     RecipeEditorState after = m_state;
                     after.isDeleting = false;
                     setState(std::move(after));
                     try {
                         QFuture<void>(finished).waitForFinished();
                     } catch (const std::exception &) {
                         // A fixed text; the error's own words are not shown here, unlike in
                         // save().
                         done(false, QStringLiteral("Gagal menghapus resep"));
                         return;
                     }
                     done(true, QStringLiteral("Resep dihapus"));
                 });
}

void RecipeEditorNotifier::setState(RecipeEditorState next)
{
    // Setters need not check for a real change themselves: typing the same text again ends here.
    if (next == m_state)
        return;
    m_state = std::move(next);
    Q_EMIT changed();
}
