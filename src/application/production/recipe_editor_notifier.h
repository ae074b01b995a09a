#pragma once

#include "foundation/utils/change_notifier.h"
#include "application/production/production_work.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

// One material line in the editor; key tells the rows apart while they are edited.
struct RecipeRowState
{
    int key = 0;
    std::optional<QString> id{}; // the saved line's id; none for a new one
    std::optional<QString> materialItemId{};
    QString qtyText{};
    // The saved material's name, for when it is no longer a candidate.
    std::optional<QString> savedLabel{};

    bool operator==(const RecipeRowState &) const = default;
};

struct RecipeEditorState
{
    ProductionMode mode = ProductionMode::Stock;
    std::optional<QString> recipeId{};
    bool autoUpdateCost = true;
    QList<MaterialCandidate> candidates{};
    QList<RecipeRowState> rows{};
    bool isLoading = true;
    bool loadFailed = false;
    bool isSaving = false;
    bool isDeleting = false;

    bool operator==(const RecipeEditorState &) const = default;
};

// The recipe of one finished item as the editor holds it: mode, cost switch, the material rows
// with their quantity texts, and the estimate they make.
class RecipeEditorNotifier final : public ChangeNotifier
{
    Q_OBJECT

public:
    // ok: the recipe was written or removed; message: what to tell the user.
    using Outcome = std::function<void(bool ok, const QString &message)>;

    RecipeEditorNotifier(ProductionWork work, QString itemId, QObject *parent = nullptr);

    [[nodiscard]] const RecipeEditorState &state() const { return m_state; }

    // The candidate chosen in the row, when it is still one.
    [[nodiscard]] std::optional<MaterialCandidate> candidateOf(const RecipeRowState &row) const;
    // "Qty (<unit>)", or "Qty (satuan utama)" without a known unit label.
    [[nodiscard]] QString qtyLabelOf(const RecipeRowState &row) const;
    // Each row's quantity: its text as a whole number, 0 when it is none or when its cost or
    // the running estimate would not fit in 64 bits.
    [[nodiscard]] QList<qint64> quantities() const;
    [[nodiscard]] qint64 estimate() const;
    // "<product> · <item> · stok <balance>".
    [[nodiscard]] static QString optionLabel(const MaterialCandidate &candidate);

    // Reads the recipe and the candidates; again after a failed read.
    void load();
    void setMode(ProductionMode mode);
    void setAutoUpdateCost(bool on);
    void addRow();
    void removeRow(int key);
    void setMaterial(int key, const QString &itemId);
    void setQtyText(int key, const QString &text);

    // Checks the rows and writes the recipe; `done` runs once, and not at all when the notifier
    // is gone first. Nothing is written when a row is incomplete.
    void save(Outcome done);
    // Retires the item's recipe (only with one).
    void remove(Outcome done);

private:
    [[nodiscard]] RecipeRowState emptyRow();
    template<typename Edit>
    void editRow(int key, Edit edit);
    void setState(RecipeEditorState next);

    ProductionWork m_work;
    QString m_itemId;
    RecipeEditorState m_state;
    int m_nextKey = 1;
    quint64 m_load = 0;
};
