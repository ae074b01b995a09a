#pragma once

#include "application/core/providers/async_value.h"
#include "foundation/utils/change_notifier.h"
#include "application/production/production_work.h"

#include <QList>
#include <QString>

// The recipes of one product's sellable items, read after the production mirror; load() reads
// them again and drops an answer an earlier load was waiting for.
class ProductRecipesNotifier final : public ChangeNotifier
{
    Q_OBJECT

public:
    using State = AsyncValue<QList<RecipeSummary>>;

    ProductRecipesNotifier(ProductionWork work, QString productId, QObject *parent = nullptr);

    [[nodiscard]] const State &state() const { return m_state; }
    void load();

    // "Produksi Stok · 3 bahan · HPP Rp12.500", or "Belum diatur" without a recipe.
    [[nodiscard]] static QString summaryLine(const RecipeSummary &summary);

private:
    void setState(State next);

    ProductionWork m_work;
    QString m_productId;
    State m_state = State::loading();
    quint64 m_load = 0;
};
