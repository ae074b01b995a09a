#pragma once

#include <QList>
#include <QWidget>

class BdButton;
class BdSelect;
class BdTextField;
class ProductionFormNotifier;
class ProviderContainer;
class QLabel;
class QVBoxLayout;

// The batch form pushed over the production page: a stock recipe, the quantity and a note, the
// materials needed against their balances and the estimated cost. It closes after a saved batch.
class ProductionFormPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProductionFormPage)

public:
    explicit ProductionFormPage(ProviderContainer &container, QWidget *parent = nullptr);

    [[nodiscard]] ProductionFormNotifier *notifier() const { return m_form; }
    // Null while the candidates load or after they failed.
    [[nodiscard]] BdSelect *candidateSelect() const { return m_select; }
    [[nodiscard]] BdTextField *quantityField() const { return m_quantity; }
    [[nodiscard]] BdTextField *noteField() const { return m_note; }
    [[nodiscard]] BdButton *confirmButton() const { return m_confirm; }
    [[nodiscard]] QLabel *estimateLabel() const { return m_estimate; }
    // Per component: the need and the balance line.
    [[nodiscard]] const QList<QLabel *> &needLabels() const { return m_needs; }
    [[nodiscard]] const QList<QLabel *> &balanceLabels() const { return m_balances; }
    // The text in place of the component cards, or empty while they show.
    [[nodiscard]] QString componentsMessage() const;

    void confirm();

private:
    void renderCandidates();
    void render();

    ProviderContainer &m_container;
    ProductionFormNotifier *m_form = nullptr;
    QVBoxLayout *m_candidatesBox = nullptr;
    BdSelect *m_select = nullptr;
    BdTextField *m_quantity = nullptr;
    BdTextField *m_note = nullptr;
    QVBoxLayout *m_needsBox = nullptr;
    QLabel *m_estimate = nullptr;
    BdButton *m_confirm = nullptr;
    QList<QLabel *> m_needs;
    QList<QLabel *> m_balances;
    QLabel *m_componentsMessage = nullptr;
};
