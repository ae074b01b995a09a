#pragma once

#include "foundation/utils/change_notifier.h"
#include "application/production/production_work.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

struct ProductionFormState
{
    QString quantityText = QStringLiteral("1");
    QString note{};
    std::optional<ProductionCandidate> candidate{};
    QList<RecipeComponentView> components{}; // of the chosen candidate's recipe
    bool isLoading = false;                  // its components are being read
    bool componentsFailed = false;           // the last read of them failed
    bool isSaving = false;

    bool operator==(const ProductionFormState &) const = default;
};

// The batch form: the chosen stock recipe and its components, the quantity and note texts, and
// what they make of needs and cost. A result for an earlier choice is dropped.
class ProductionFormNotifier final : public ChangeNotifier
{
    Q_OBJECT

public:
    // saved: the batch was written; message: what to tell the user.
    using Outcome = std::function<void(bool saved, const QString &message)>;

    explicit ProductionFormNotifier(ProductionWork work, QObject *parent = nullptr);

    [[nodiscard]] const ProductionFormState &state() const { return m_state; }

    // The quantity text as a whole number; 0 when it is none, or when a need or the estimate it
    // leads to would not fit in 64 bits.
    [[nodiscard]] qint64 quantityInUse() const;
    // Per-unit quantity times the quantity in use.
    [[nodiscard]] qint64 needOf(const RecipeComponentView &component) const;
    // Total cost of the components at the quantity in use.
    [[nodiscard]] qint64 estimate() const;
    // A candidate is chosen and its component list is in and not empty.
    [[nodiscard]] bool canConfirm() const;

    void setQuantityText(const QString &text);
    void setNote(const QString &text);
    // Chooses the first candidate with the item id and reads its recipe's components.
    void choose(const QString &itemId, const QList<ProductionCandidate> &candidates);
    // Reads the chosen candidate's components again.
    void reloadComponents();
    // Checks the choice and quantity, then writes the batch; `done` runs once with the outcome,
    // and not at all when the notifier is gone first.
    void confirm(Outcome done);

private:
    void setState(ProductionFormState next);

    ProductionWork m_work;
    ProductionFormState m_state;
    quint64 m_choice = 0; // bumped by every read of components
};
