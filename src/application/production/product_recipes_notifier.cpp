/*
 * Turns the asynchronous recipe query into one loading, data or failure state. load() starts the
 * query, its completion callback hands the outcome to setState(), and changed() goes out only when
 * the state differs.
 */
#include "application/production/product_recipes_notifier.h"

#include "foundation/utils/money.h"
#include "foundation/utils/run_async.h"

#include <QtDebug>

#include <utility>

ProductRecipesNotifier::ProductRecipesNotifier(ProductionWork work, QString productId,
                                               QObject *parent)
    : ChangeNotifier(parent)
    , m_work(std::move(work))
    , m_productId(std::move(productId))
{}

void ProductRecipesNotifier::load()
{
    const quint64 load = ++m_load;
    // A fresh load shows the progress indicator, not the rows of the last one.
    setState(State::loading());
    whenFinished(m_work.recipesForProduct(m_productId), this,
                 [this, load](const QFuture<QList<RecipeSummary>> &done) {
                     // With two overlapping loads numbered 1 and 2, m_load is 2, so callback 1
                     // returns here whichever finishes first, and neither its rows nor its error
                     // reach the state.
                     if (load != m_load)
                         return;
                     try {
                         setState(State::data(resultOf(done)));
                     } catch (...) {
                         const std::exception_ptr error = std::current_exception();
                         qWarning().noquote()
                             << "Production recipe load failed: " + productionFailureText(error);
                         setState(State::failure(error));
                     }
                 });
}

QString ProductRecipesNotifier::summaryLine(const RecipeSummary &summary)
{
    // The mode is dereferenced below, so a summary without one must leave here.
    if (!summary.mode)
        return QStringLiteral("Belum diatur");
    return productionModeLabel(*summary.mode) + QStringLiteral(" · ")
           + QString::number(summary.componentCount) + QStringLiteral(" bahan · HPP ")
           + Money::format(summary.estimatedCost);
}

void ProductRecipesNotifier::setState(State next)
{
    if (next == m_state)
        return;
    // Stored before the signal, so a directly connected slot that calls state() reads the new
    // value.
    m_state = std::move(next);
    Q_EMIT changed();
}
